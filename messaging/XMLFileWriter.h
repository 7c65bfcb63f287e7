#pragma once
// Writes the program's XML files as a stream of start tags, attributes, raw text and end
// tags. Files are single-byte (read back as ISO-8859-1) and are replaced whole: what is
// written goes to a temporary file beside the target, which Close moves over the target
// only when every write succeeded.
#include "afx.h"
#include "messaging/AtomicFile.h"

class CStringStack
{
public:
    enum { Capacity = 200 };

    CStringStack() : m_top(-1) {}
    // FALSE when Capacity strings are held.
    BOOL Push(LPCTSTR text);
    // The top string, or the empty string when the stack is empty.
    CString Pop();
    // The same without taking it off, and taking it off without a copy.
    const CString& Top() const;
    void Drop();
    int GetCount() const { return m_top + 1; }
    BOOL IsEmpty() const { return m_top < 0; }

private:
    CString m_items[Capacity];
    int m_top;
};

class CXMLFileWriter
{
public:
    explicit CXMLFileWriter(LPCTSTR path);
    // Closes (and so commits) a file that is still open.
    virtual ~CXMLFileWriter();

    // Starts a new version of the file; the old file stays as it is until Close.
    BOOL Open();
    // FALSE when no file is open, a write failed, or 200 elements are already open.
    BOOL StartElement(LPCTSTR name);
    // Must follow the start tag directly; an empty value writes nothing.
    BOOL WriteAttribute(LPCTSTR name, LPCTSTR value);
    // Text as it is, typically a whole document made by CXMLElement::ToXml.
    BOOL WriteRaw(LPCTSTR text);
    BOOL EndElement();
    // FALSE when no file is open or the data could not be written.
    BOOL Flush();
    // TRUE only when every write succeeded and the new file replaced the old one; otherwise
    // the old file is left as it was. The writer has no file afterwards in every case.
    BOOL Close();
    // Drops what was written; the old file stays.
    void Abort();

    BOOL IsOpen() const { return m_file.IsOpen(); }
    // A write failed since Open; Close will then keep the old file.
    BOOL HasFailed() const { return m_failed; }
    const CString& GetPath() const { return m_path; }

private:
    BOOL CloseStartTag();
    BOOL PutByte(char c);
    BOOL PutAscii(const char* text);
    BOOL PutName(LPCTSTR name);
    BOOL PutCharRef(unsigned int code);
    BOOL FlushBuffer();

    CAtomicFile m_file;
    CString m_path;
    CString m_currentName;
    CStringStack m_openNames;
    BOOL m_startTagOpen;
    BOOL m_failed;
    // Each write to a file costs a call into the system: large files go out in few of them.
    enum { BufferSize = 64 * 1024 };
    char* m_buffer;
    int m_used;

    CXMLFileWriter(const CXMLFileWriter&);
    CXMLFileWriter& operator=(const CXMLFileWriter&);
};
