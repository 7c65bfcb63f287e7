#include "messaging/XMLFileWriter.h"
#include "messaging/XMLChars.h"
#include <stdio.h>
#include <string.h>

namespace
{

// A unit that DecodeXmlChar keeps as itself and that fits in one byte.
inline BOOL IsOwnByte(unsigned int c)
{
    return c < 0x100 && (c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D);
}

}

BOOL CStringStack::Push(LPCTSTR text)
{
    if (m_top + 1 >= Capacity)
        return FALSE;
    m_items[++m_top] = text ? text : _T("");
    return TRUE;
}

CString CStringStack::Pop()
{
    if (m_top < 0)
        return CString();
    CString top = m_items[m_top];
    m_items[m_top].Empty();
    m_top--;
    return top;
}

CXMLFileWriter::CXMLFileWriter(LPCTSTR path)
    : m_path(path ? path : _T("")), m_startTagOpen(FALSE), m_failed(FALSE), m_used(0)
{
}

CXMLFileWriter::~CXMLFileWriter()
{
    if (IsOpen())
        Close();
}

BOOL CXMLFileWriter::Open()
{
    if (IsOpen())
        Abort();
    while (!m_openNames.IsEmpty())
        m_openNames.Pop();
    m_currentName.Empty();
    m_startTagOpen = FALSE;
    m_used = 0;
    m_failed = FALSE;
    if (!m_file.Open(m_path))
    {
        m_failed = TRUE;
        return FALSE;
    }
    return TRUE;
}

BOOL CXMLFileWriter::FlushBuffer()
{
    if (m_used > 0)
    {
        if (!m_file.Write(m_buffer, (DWORD)m_used))
            m_failed = TRUE;
        m_used = 0;
    }
    return !m_failed;
}

BOOL CXMLFileWriter::PutByte(char c)
{
    if (m_used == (int)sizeof(m_buffer) && !FlushBuffer())
        return FALSE;
    m_buffer[m_used++] = c;
    return TRUE;
}

BOOL CXMLFileWriter::PutAscii(const char* text)
{
    for (; *text; text++)
    {
        if (!PutByte(*text))
            return FALSE;
    }
    return TRUE;
}

BOOL CXMLFileWriter::PutCharRef(unsigned int code)
{
    char ref[16];
    snprintf(ref, sizeof(ref), "&#x%X;", code);
    return PutAscii(ref);
}

// Names are the program's own and plain ASCII; a character without a single-byte form
// becomes "?".
BOOL CXMLFileWriter::PutName(LPCTSTR name)
{
    for (; name && *name; name++)
    {
        unsigned int c = (unsigned short)*name;
        if (!PutByte(c <= 0xFF ? (char)c : '?'))
            return FALSE;
    }
    return TRUE;
}

BOOL CXMLFileWriter::CloseStartTag()
{
    if (!m_startTagOpen)
        return TRUE;
    m_startTagOpen = FALSE;
    return PutByte('>');
}

BOOL CXMLFileWriter::StartElement(LPCTSTR name)
{
    if (!IsOpen() || m_failed)
        return FALSE;
    // A start tag that cannot be ended would leave the file malformed: fail the whole file.
    if (m_openNames.GetCount() >= CStringStack::Capacity)
    {
        m_failed = TRUE;
        return FALSE;
    }
    CloseStartTag();
    PutByte('<');
    PutName(name);
    m_startTagOpen = TRUE;
    m_currentName = name ? name : _T("");
    m_openNames.Push(m_currentName);
    return !m_failed;
}

BOOL CXMLFileWriter::WriteAttribute(LPCTSTR name, LPCTSTR value)
{
    if (!IsOpen() || m_failed)
        return FALSE;
    if (value == NULL || value[0] == 0)
        return TRUE;
    // After the start tag's ">" the attribute would end up in the element's text.
    if (!m_startTagOpen)
        return FALSE;

    PutByte(' ');
    PutName(name);
    PutAscii("=\"");
    int length = lstrlen(value);
    for (int i = 0; i < length && !m_failed;)
    {
        unsigned int code = 0;
        i += DecodeXmlChar(value, length, i, code);
        if (code == 0)
            continue;
        switch (code)
        {
        case '"': PutAscii("&quot;"); break;
        case '&': PutAscii("&amp;"); break;
        case '<': PutAscii("&lt;"); break;
        case '>': PutAscii("&gt;"); break;
        default:
            if (code < 32 || code > 127)
                PutCharRef(code);
            else
                PutByte((char)code);
            break;
        }
    }
    PutByte('"');
    return !m_failed;
}

BOOL CXMLFileWriter::WriteRaw(LPCTSTR text)
{
    if (!IsOpen() || m_failed)
        return FALSE;
    CloseStartTag();
    int length = text ? (int)wcslen(text) : 0;
    int i = 0;
    while (i < length && !m_failed)
    {
        // Most text is characters that are their own byte: they go straight into the buffer.
        while (i < length && m_used < (int)sizeof(m_buffer) && IsOwnByte((unsigned short)text[i]))
            m_buffer[m_used++] = (char)text[i++];
        if (i == length)
            break;
        if (m_used == (int)sizeof(m_buffer))
        {
            FlushBuffer();
            continue;
        }
        unsigned int code = 0;
        i += DecodeXmlChar(text, length, i, code);
        if (code == 0)
            continue;
        // The file is single-byte; a reference keeps any other character intact in text
        // and attribute values, which is where the program's documents carry them.
        if (code > 0xFF)
            PutCharRef(code);
        else
            PutByte((char)code);
    }
    return !m_failed;
}

BOOL CXMLFileWriter::EndElement()
{
    if (!IsOpen() || m_failed)
        return FALSE;
    CString name = m_openNames.Pop();
    if (name == m_currentName && m_startTagOpen)
    {
        PutAscii("/>");
    }
    else
    {
        CloseStartTag();
        PutAscii("</");
        PutName(name);
        PutByte('>');
    }
    m_currentName.Empty();
    m_startTagOpen = FALSE;
    return !m_failed;
}

BOOL CXMLFileWriter::Flush()
{
    if (!IsOpen())
        return FALSE;
    return FlushBuffer();
}

BOOL CXMLFileWriter::Close()
{
    if (!IsOpen())
        return FALSE;
    BOOL ok = FlushBuffer() && m_file.Commit();
    if (!ok)
    {
        m_file.Abort();
        m_failed = TRUE;
    }
    m_used = 0;
    m_startTagOpen = FALSE;
    return ok;
}

void CXMLFileWriter::Abort()
{
    m_file.Abort();
    m_used = 0;
    m_startTagOpen = FALSE;
}
