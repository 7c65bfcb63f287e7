#include "messaging/XMLFileWriter.h"
#include "messaging/XMLChars.h"
#include <stdio.h>
#include <string.h>
#include <new>
#include <emmintrin.h>

namespace
{

// A unit that DecodeXmlChar keeps as itself and that fits in one byte.
inline BOOL IsOwnByte(unsigned int c)
{
    return c < 0x100 && (c >= 0x20 || c == 0x09 || c == 0x0A || c == 0x0D);
}

// A character that an attribute value carries as itself.
inline BOOL IsPlainAttributeChar(unsigned int c)
{
    return c >= 0x20 && c <= 0x7F && c != '"' && c != '&' && c != '<' && c != '>';
}

// Eight characters at once: a mask of those inside [low, high], as 16-bit lanes.
inline __m128i InRange(__m128i v, short low, short high)
{
    return _mm_and_si128(_mm_cmpgt_epi16(v, _mm_set1_epi16((short)(low - 1))),
                         _mm_cmplt_epi16(v, _mm_set1_epi16((short)(high + 1))));
}

// Copies characters while they pass the test, at most room of them; returns how many. The
// counts live in locals (stores through a char pointer could alias any member), and blocks
// of eight that pass whole go at once with SSE2.
template <BOOL (*Plain)(unsigned int), BOOL bAttribute>
int CopyPlain(char* out, int room, const WCHAR* in, int count)
{
    int n = count < room ? count : room;
    int i = 0;
    for (; i + 8 <= n; i += 8)
    {
        __m128i v = _mm_loadu_si128((const __m128i*)(in + i));
        __m128i ok = InRange(v, 0x20, bAttribute ? 0x7F : 0xFF);
        if (bAttribute)
        {
            __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('"')),
                                                        _mm_cmpeq_epi16(v, _mm_set1_epi16('&'))),
                                           _mm_or_si128(_mm_cmpeq_epi16(v, _mm_set1_epi16('<')),
                                                        _mm_cmpeq_epi16(v, _mm_set1_epi16('>'))));
            ok = _mm_andnot_si128(special, ok);
        }
        if (_mm_movemask_epi8(ok) != 0xFFFF)
            break;
        _mm_storel_epi64((__m128i*)(out + i), _mm_packus_epi16(v, v));
    }
    while (i < n && Plain((unsigned short)in[i]))
    {
        out[i] = (char)in[i];
        i++;
    }
    return i;
}

}

BOOL CStringStack::Push(LPCTSTR text)
{
    if (m_top + 1 >= Capacity)
        return FALSE;
    m_items[++m_top] = text ? text : _T("");
    return TRUE;
}

const CString& CStringStack::Top() const
{
    static const CString empty;
    return m_top >= 0 ? m_items[m_top] : empty;
}

void CStringStack::Drop()
{
    if (m_top >= 0)
        m_items[m_top--].Empty();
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
    : m_path(path ? path : _T("")), m_startTagOpen(FALSE), m_failed(FALSE), m_buffer(NULL), m_used(0)
{
}

CXMLFileWriter::~CXMLFileWriter()
{
    if (IsOpen())
        Close();
    delete[] m_buffer;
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
    if (m_buffer == NULL)
        m_buffer = new (std::nothrow) char[BufferSize];
    if (m_buffer == NULL || !m_file.Open(m_path))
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
    if (m_used == BufferSize && !FlushBuffer())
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
    int length = name != NULL ? (int)wcslen(name) : 0;
    while (length > 0)
    {
        if (m_used == BufferSize && !FlushBuffer())
            return FALSE;
        int n = length < BufferSize - m_used ? length : BufferSize - m_used;
        char* out = m_buffer + m_used;
        for (int i = 0; i < n; i++)
        {
            unsigned int c = (unsigned short)name[i];
            out[i] = c <= 0xFF ? (char)c : '?';
        }
        m_used += n;
        name += n;
        length -= n;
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

    int nameLength = name != NULL ? (int)wcslen(name) : 0;
    int length = (int)wcslen(value);
    // The common case in one pass: a value of plain characters that fits in the buffer.
    if (length < BufferSize && nameLength < BufferSize && nameLength + length + 4 <= BufferSize - m_used)
    {
        char* out = m_buffer + m_used;
        out[0] = ' ';
        for (int i = 0; i < nameLength; i++)
        {
            unsigned int c = (unsigned short)name[i];
            out[1 + i] = c <= 0xFF ? (char)c : '?';
        }
        char* quoted = out + 1 + nameLength;
        quoted[0] = '=';
        quoted[1] = '"';
        if (CopyPlain<IsPlainAttributeChar, TRUE>(quoted + 2, length, value, length) == length)
        {
            quoted[2 + length] = '"';
            m_used += nameLength + length + 4;
            return TRUE;
        }
    }

    PutByte(' ');
    PutName(name);
    PutAscii("=\"");
    for (int i = 0; i < length && !m_failed;)
    {
        // Most values are plain printable ASCII: such runs go straight into the buffer.
        int copied = CopyPlain<IsPlainAttributeChar, TRUE>(m_buffer + m_used, BufferSize - m_used, value + i, length - i);
        m_used += copied;
        i += copied;
        if (i == length)
            break;
        if (m_used == BufferSize)
        {
            FlushBuffer();
            continue;
        }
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
        int copied = CopyPlain<IsOwnByte, FALSE>(m_buffer + m_used, BufferSize - m_used, text + i, length - i);
        m_used += copied;
        i += copied;
        if (i == length)
            break;
        if (m_used == BufferSize)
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
    if (m_startTagOpen && !m_openNames.IsEmpty() && m_openNames.Top() == m_currentName)
    {
        m_openNames.Drop();
        PutAscii("/>");
    }
    else
    {
        CString name = m_openNames.Pop();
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
