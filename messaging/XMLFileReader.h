#pragma once
// Reads the program's XML files (and, fed block by block, any XML byte stream) with expat
// and hands each start tag, end tag and text run to a CXMLElementHandler.
#include "afx.h"

struct XML_ParserStruct;

// What a reader reports. Strings are UTF-16 as expat delivers them; userData is always NULL.
class CXMLElementHandler
{
public:
    // attributes: name, value, name, value ..., ended by NULL.
    virtual void OnStartElement(void* userData, LPCTSTR name, LPCTSTR* attributes) = 0;
    virtual void OnEndElement(void* userData, LPCTSTR name) = 0;
    // text is not terminated; length is in characters.
    virtual void OnCharacterData(void* userData, LPCTSTR text, int length) = 0;
    virtual ~CXMLElementHandler() {}
};

class CXMLFileReader
{
public:
    enum { BufferSize = 16384, MaxBlockSize = 16 * 1024 * 1024, DefaultMaxDepth = 256 };

    // The handler belongs to the caller and must outlive the reader. Each reader forwards to
    // its own handler, so several readers may be active at once (on one thread each).
    explicit CXMLFileReader(CXMLElementHandler* handler);
    ~CXMLFileReader();

    // TRUE when the whole file parsed without error. The bytes are read as ISO-8859-1,
    // whatever the file declares. The handler may have had callbacks for the part before
    // an error. FALSE at once while an incremental parse is open (see EndParse).
    BOOL ParseFile(LPCTSTR path);
    // Parses every file of folder matching extension ("msg", ".msg" and "*.msg" are the
    // same); returns how many parsed without error.
    int ParseFolder(LPCTSTR folder, LPCTSTR extension);

    // Incremental parsing, for input that arrives in blocks. BeginParse makes a parser
    // (encoding NULL means ISO-8859-1); each ParseBlock feeds one block. After the first
    // error (malformed input, nesting beyond the limit, StopParsing) ParseBlock returns FALSE
    // at once and the handler gets no further callbacks until the next BeginParse.
    BOOL BeginParse(LPCTSTR encoding = NULL);
    BOOL ParseBlock(const void* data, int length, BOOL isFinal);
    void EndParse();
    BOOL IsParsing() const { return m_parser != NULL; }
    // From inside a handler callback: ends the current parse as failed.
    void StopParsing();

    // Outcome of the last parse (ParseFile or the incremental one).
    BOOL HasFailed() const { return m_failed; }
    // Why the last parse failed, with line and column when expat knows them; empty on success.
    const CString& GetErrorText() const { return m_errorText; }

    // Deepest element nesting accepted; deeper input fails the parse. 0 means no limit.
    void SetMaxDepth(int maxDepth) { m_maxDepth = maxDepth; }
    int GetMaxDepth() const { return m_maxDepth; }
    int GetDepth() const { return m_depth; }

private:
    friend struct CXMLFileReaderCallbacks;

    void Fail(LPCTSTR reason);
    void FailFromParser();

    CXMLElementHandler* m_handler;
    XML_ParserStruct* m_parser;
    XML_ParserStruct* m_spare;      // the last parse's parser, kept for the next
    int m_depth;
    int m_maxDepth;
    BOOL m_failed;
    BOOL m_inParse;
    CString m_errorText;

    CXMLFileReader(const CXMLFileReader&);
    CXMLFileReader& operator=(const CXMLFileReader&);
};
