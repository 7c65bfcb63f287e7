#pragma once
// The character sources and the tokenizer under CXmlReader: small XML documents held in a
// string (compressed values, signatures, markup) are cut into tags, attributes, text runs
// and the chunks of comments, CDATA sections and entity declarations.
#include "afx.h"
#include <string.h>

class CXmlInputStream
{
public:
    // The next character, 0 at the end of the input.
    virtual WCHAR ReadChar() { return ReadCharImpl(); }
    virtual ~CXmlInputStream() {}
    // Up to count characters, fewer only at the end of the input; the 0 that ends the
    // input is not stored. After a short count the stream is not read again.
    virtual int ReadChars(WCHAR* buffer, int count);

protected:
    virtual WCHAR ReadCharImpl() = 0;
};

class CXmlStringStream : public CXmlInputStream
{
public:
    // A character 0 inside the text ends the input there.
    explicit CXmlStringStream(LPCTSTR text);

    virtual int ReadChars(WCHAR* buffer, int count);

protected:
    // 0 once at the end; any read after that throws CIOException "Reading past EOF".
    virtual WCHAR ReadCharImpl();

private:
    CString m_source;
    int m_position;
    int m_length;
};

class CXmlTokenizer
{
public:
    enum
    {
        TokenEnd = 0,
        TokenMalformed = -1,
        TokenStartTag = 1,
        TokenEndTag = 2,        // also "/>", with the name of the last start tag
        TokenAttribute = 3,
        TokenText = 4,
        TokenWhiteSpace = 5,
        TokenChunk = 6,         // part of a comment, CDATA section or entity declaration
        TokenCommentOpen = 7,
        TokenCommentClose = 8,
        TokenCDataOpen = 9,
        TokenCDataClose = 10,
        TokenEntityOpen = 13,
        TokenEntityClose = 14
    };
    enum
    {
        ChunkLength = 16383,    // characters per chunk of a comment, CDATA or declaration
        MaxNameLength = 127,    // longer element and attribute names are cut
        MaxEntityNameLength = 31
    };
    // ResolveEntity's answer for a reference that can never be well-formed.
    enum { BadReference = -1 };

    // The input stays the caller's.
    explicit CXmlTokenizer(CXmlInputStream* input);
    virtual ~CXmlTokenizer();

    int NextToken();

    // Text run, attribute value or chunk of the last token; always terminated.
    LPCWSTR GetText() const
    {
        m_text[m_textLength] = 0;
        return m_text;
    }
    int GetTextLength() const { return m_textLength; }
    // Name of the last start or end tag.
    const char* GetElementName() const { return m_elementName; }
    int GetElementNameLength() const { return m_elementNameLength; }
    const char* GetAttributeName() const { return m_attributeName; }
    int GetAttributeNameLength() const { return m_attributeNameLength; }
    // The last chunk token was the final one of its comment, CDATA section or declaration.
    BOOL IsLastChunk() const { return m_lastChunk; }

protected:
    // The code point of an entity other than the five named ones: 0 when the name is not
    // known (it then stays in the text), BadReference when it is a malformed reference.
    // terminated tells whether a ";" ended the name.
    virtual int ResolveEntity(LPCWSTR name, int length, BOOL terminated);

private:
    enum State { StateText, StateAttribute, StateComment, StateCData, StateEntity, StateClose };

    int TextStep();
    int TagStep();
    int AttributeStep();
    int ChunkStep();
    // After "&": appends the decoded characters; FALSE for a malformed reference.
    BOOL DecodeEntity();
    // After a carriage return: a line feed for it, and for the line feed that follows it
    // (XML reads "\r\n" and a lone "\r" as "\n").
    WCHAR LineEnd();

    enum { BlockLength = 512 };

    WCHAR Read()
    {
        if (m_pushBack != 0)
        {
            WCHAR c = m_pushBack;
            m_pushBack = 0;
            return c;
        }
        if (m_blockPosition < m_blockLength)
            return m_block[m_blockPosition++];
        return Refill();
    }
    WCHAR Refill();
    void PushBack(WCHAR c) { m_pushBack = c; }
    // The text is terminated when it is handed out; room for the terminator is kept.
    void Append(WCHAR c)
    {
        if (m_textLength + 1 >= m_textCapacity)
            Grow();
        m_text[m_textLength++] = c;
    }
    void AppendRun(const WCHAR* text, int length)
    {
        while (m_textLength + length >= m_textCapacity)
            Grow();
        memcpy(m_text + m_textLength, text, length * sizeof(WCHAR));
        m_textLength += length;
    }
    // Appends the characters of the current block up to the first one that stop() accepts.
    template <typename Stop>
    void AppendWhile(Stop stop)
    {
        if (m_pushBack != 0)
            return;
        int start = m_blockPosition;
        int end = start;
        while (end < m_blockLength && !stop(m_block[end]))
            end++;
        if (end > start)
            AppendRun(m_block + start, end - start);
        m_blockPosition = end;
    }
    void AppendCodePoint(int code);
    void Grow();
    void ClearText() { m_textLength = 0; }

    State m_state;
    WCHAR* m_text;
    int m_textLength;
    int m_textCapacity;
    char m_elementName[MaxNameLength + 1];
    int m_elementNameLength;
    char m_attributeName[MaxNameLength + 1];
    int m_attributeNameLength;
    CXmlInputStream* m_input;
    WCHAR m_pushBack;
    BOOL m_lastChunk;
    BOOL m_inputDone;       // the stream has delivered its last characters
    WCHAR m_block[BlockLength];
    int m_blockPosition;
    int m_blockLength;
    int m_closeToken;       // token that ends the current comment, CDATA or declaration
    int m_held;             // closing characters seen but not yet known to close
    BOOL m_inQuote;         // inside double quotes of an entity declaration

    CXmlTokenizer(const CXmlTokenizer&);
    CXmlTokenizer& operator=(const CXmlTokenizer&);
};

// Resolves character references, decimal ("&#65;") and hexadecimal ("&#x41;"), of any
// length. A reference to a code point that XML does not allow (0, most control
// characters, surrogates, U+FFFE, U+FFFF, beyond U+10FFFF), one without digits or one
// not ended by ";" is malformed.
class CXmlCharRefTokenizer : public CXmlTokenizer
{
public:
    explicit CXmlCharRefTokenizer(CXmlInputStream* input) : CXmlTokenizer(input) {}

protected:
    virtual int ResolveEntity(LPCWSTR name, int length, BOOL terminated);
};
