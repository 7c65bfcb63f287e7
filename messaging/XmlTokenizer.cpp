/*
 * Cuts a character stream into tokens, one for each call of NextToken, with m_state remembering
 * between calls whether the reading stands in text, in a start tag or in a comment, CDATA section
 * or entity declaration. TagStep chooses the state from which the next call continues. Characters
 * come in blocks through Read, and a single character can be pushed back for the next step. Names
 * and text stay in buffers that later tokens overwrite, so a caller copies what it wants to keep.
 * References are decoded in text and in quoted values, where a malformed one gives TokenMalformed.
 */
#include "messaging/XmlTokenizer.h"
#include "messaging/VKOException.h"
#include <string.h>
#include <limits.h>

namespace
{

// 0 is not white, so the loops that skip white space stop at the end of the input.
inline BOOL IsWhite(WCHAR c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

inline BOOL IsEntityChar(WCHAR c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#';
}

// Names are kept in 8 bits; what does not fit becomes the substitute character, which no
// name can hold ("?" would read "<\x0100xml>" as the XML declaration).
inline char Narrow(WCHAR c)
{
    return c <= 0xFF ? (char)c : '\x1A';
}

inline BOOL IsXmlChar(int code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF) ||
           (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

const int InitialTextCapacity = 1024;

}

int CXmlInputStream::ReadChars(WCHAR* buffer, int count)
{
    int n = 0;
    while (n < count)
    {
        WCHAR c = ReadChar();
        if (c == 0)
            break;
        buffer[n++] = c;
    }
    return n;
}

CXmlStringStream::CXmlStringStream(LPCTSTR text)
    : m_source(text != NULL ? text : _T("")), m_position(0)
{
    m_length = (int)wcslen(m_source);
}

WCHAR CXmlStringStream::ReadCharImpl()
{
    if (m_position < m_length)
        return ((LPCWSTR)m_source)[m_position++];
    if (m_position == m_length)
    {
        // Stepping past m_length marks the end as delivered: "ab" gives a, b and 0, and the fourth
        // read throws.
        m_position++;
        return 0;
    }
    throw new CIOException(_T("Reading past EOF"));
}

int CXmlStringStream::ReadChars(WCHAR* buffer, int count)
{
    int n = m_length - m_position;
    if (n > count)
        n = count;
    // n is -1 when ReadCharImpl has already delivered the end, since m_position is then m_length +
    // 1.
    if (n <= 0)
        return 0;
    memcpy(buffer, (LPCWSTR)m_source + m_position, n * sizeof(WCHAR));
    m_position += n;
    return n;
}

// Without an input the stream counts as done, so Refill never touches the NULL pointer and the
// first token is TokenEnd.
CXmlTokenizer::CXmlTokenizer(CXmlInputStream* input)
    : m_state(StateText), m_textLength(0), m_textCapacity(InitialTextCapacity),
      m_elementNameLength(0), m_attributeNameLength(0), m_input(input), m_pushBack(0),
      m_lastChunk(FALSE), m_inputDone(input == NULL), m_blockPosition(0), m_blockLength(0),
      m_closeToken(0), m_held(0), m_inQuote(FALSE)
{
    m_text = new WCHAR[m_textCapacity];
    m_text[0] = 0;
    m_elementName[0] = 0;
    m_attributeName[0] = 0;
}

CXmlTokenizer::~CXmlTokenizer()
{
    delete[] m_text;
}

WCHAR CXmlTokenizer::Refill()
{
    m_blockPosition = 0;
    m_blockLength = 0;
    if (m_inputDone)
        return 0;
    int n = m_input->ReadChars(m_block, BlockLength);
    // Set before the return below, so that from then on Refill answers 0 as often as it is asked
    // and leaves the stream alone. 600 characters arrive as 512 and then 88, which sets the flag.
    if (n < BlockLength)
        m_inputDone = TRUE;
    if (n <= 0)
        return 0;
    m_blockLength = n;
    m_blockPosition = 1;
    return m_block[0];
}

void CXmlTokenizer::Grow()
{
    // Runs are bounded by the input, which is held in memory; only a run beyond what an
    // int can count is refused.
    if (m_textCapacity > INT_MAX / 2)
        throw new CParseException(_T("Text run too long"));
    int capacity = m_textCapacity * 2;
    // Allocated before the old buffer is freed, so a failed allocation leaves the text intact.
    WCHAR* text = new WCHAR[capacity];
    memcpy(text, m_text, m_textLength * sizeof(WCHAR));
    delete[] m_text;
    m_text = text;
    m_textCapacity = capacity;
}

void CXmlTokenizer::AppendCodePoint(int code)
{
    if (code > 0xFFFF)
    {
        // U+1F600 becomes 0xF600, which splits into 0xD800 + 0x3D and 0xDC00 + 0x200, the pair
        // D83D DE00.
        code -= 0x10000;
        Append((WCHAR)(0xD800 + (code >> 10)));
        Append((WCHAR)(0xDC00 + (code & 0x3FF)));
    }
    else
        Append((WCHAR)code);
}

int CXmlTokenizer::NextToken()
{
    switch (m_state)
    {
    case StateAttribute:
        return AttributeStep();
    case StateComment:
    case StateCData:
    case StateEntity:
        return ChunkStep();
    case StateClose:
        // The close token takes a call of its own: "<!--x-->" gives the opening, the chunk "x" and
        // the closing, the last with empty text.
        m_state = StateText;
        ClearText();
        return m_closeToken;
    default:
        return TextStep();
    }
}

int CXmlTokenizer::TextStep()
{
    ClearText();
    WCHAR c = Read();
    if (c == 0)
        return TokenEnd;
    if (c == '<')
        return TagStep();
    BOOL white = FALSE;
    // A reference starts a run and, in the loop below, ends one: "a&amp;b" before a tag gives "a"
    // and then "&b". The run counts as text even when the reference stands for a space.
    if (c == '&')
    {
        if (!DecodeEntity())
            return TokenMalformed;
    }
    else
    {
        white = IsWhite(c);
        Append(c == '\r' ? LineEnd() : c);
    }
    for (;;)
    {
        // Copies within the current block; the Read below crosses into the next. A carriage return
        // stops both scans, since it has to pass through LineEnd.
        if (white)
            AppendWhile([](WCHAR k) { return !IsWhite(k) || k == '\r'; });
        else
            AppendWhile([](WCHAR k) { return k == '<' || k == '&' || k == 0 || IsWhite(k); });
        c = Read();
        if (c == 0)
            return TokenEnd;    // a run without markup after it is not delivered
        if (c == '<' || c == '&' || IsWhite(c) != white)
        {
            PushBack(c);
            break;
        }
        Append(c == '\r' ? LineEnd() : c);
    }
    return white ? TokenWhiteSpace : TokenText;
}

int CXmlTokenizer::TagStep()
{
    static const char comment[] = "!--";
    static const char entity[] = "!ENTITY";
    static const char cdata[] = "![CDATA[";

    BOOL endTag = FALSE;
    WCHAR c = Read();
    if (c == '/')
    {
        endTag = TRUE;
        c = Read();
    }
    // Kept apart until the tag is known to be an element, so that comments and CDATA sections
    // leave the last element name in place.
    char name[MaxNameLength + 1];
    int length = 0;
    int count = 0;
    for (;;)
    {
        if (c == 0 || c == '<')
            return TokenMalformed;
        if (IsWhite(c) || c == '/' || c == '>')
            break;
        // Characters past the limit are read and dropped, so two longer names that agree in their
        // first 127 characters count as equal.
        if (length < MaxNameLength)
            name[length++] = Narrow(c);
        count++;
        // Tested while the name grows, because content may follow without a gap: in "<!--note-->"
        // the name would otherwise run on to "!--note--".
        if (!endTag && count <= 8)
        {
            if (count == 3 && memcmp(name, comment, 3) == 0)
            {
                m_state = StateComment;
                m_closeToken = TokenCommentClose;
                m_held = 0;
                return TokenCommentOpen;
            }
            if (count == 7 && memcmp(name, entity, 7) == 0)
            {
                m_state = StateEntity;
                m_closeToken = TokenEntityClose;
                m_inQuote = FALSE;
                return TokenEntityOpen;
            }
            if (count == 8 && memcmp(name, cdata, 8) == 0)
            {
                m_state = StateCData;
                m_closeToken = TokenCDataClose;
                m_held = 0;
                return TokenCDataOpen;
            }
        }
        c = Read();
    }
    while (IsWhite(c))
        c = Read();
    if (length == 0)
        return TokenMalformed;
    memcpy(m_elementName, name, length);
    m_elementName[length] = 0;
    m_elementNameLength = length;
    if (endTag)
    {
        if (c != '>')
            return TokenMalformed;
        m_state = StateText;
        return TokenEndTag;
    }
    // Hands AttributeStep the ">", the "/" or the first character of an attribute. At the end of
    // the input c is 0, which pushes nothing back, and the next Read returns 0 again.
    PushBack(c);
    m_state = StateAttribute;
    return TokenStartTag;
}

int CXmlTokenizer::AttributeStep()
{
    ClearText();
    WCHAR c = Read();
    while (IsWhite(c))
        c = Read();
    if (c == '>')
    {
        m_state = StateText;
        // The ">" has no token of its own; the call goes straight on to what follows the tag.
        return TextStep();
    }
    if (c == '/')
    {
        if (Read() != '>')
            return TokenMalformed;
        m_state = StateText;
        return TokenEndTag;
    }
    if (c == 0)
        return TokenEnd;
    if (c == '<' || c == '=')
        return TokenMalformed;

    m_attributeNameLength = 0;
    for (;;)
    {
        if (m_attributeNameLength < MaxNameLength)
            m_attributeName[m_attributeNameLength++] = Narrow(c);
        c = Read();
        if (c == 0)
        {
            m_attributeName[m_attributeNameLength] = 0;
            return TokenEnd;
        }
        if (c == '<')
            return TokenMalformed;
        if (IsWhite(c) || c == '=' || c == '>' || c == '/')
            break;
    }
    m_attributeName[m_attributeNameLength] = 0;

    // An attribute without "=" is delivered with empty text; the "?" that closes an XML
    // declaration arrives this way.
    if (c == '>' || c == '/')
    {
        PushBack(c);
        return TokenAttribute;
    }
    while (IsWhite(c))
        c = Read();
    if (c != '=')
    {
        PushBack(c);
        return TokenAttribute;
    }
    c = Read();
    while (IsWhite(c))
        c = Read();
    if (c == '"' || c == '\'')
    {
        WCHAR quote = c;
        for (;;)
        {
            // Stops at the characters that need work; the others, "<" among them, are copied as
            // they are.
            AppendWhile([quote](WCHAR k) { return k == quote || k == '&' || k == 0 || k == '\t' || k == '\n' || k == '\r'; });
            c = Read();
            if (c == 0)
                return TokenMalformed;
            if (c == quote)
                break;
            if (c == '&')
            {
                if (!DecodeEntity())
                    return TokenMalformed;
            }
            else if (c == '\t' || c == '\n' || c == '\r')
            {
                // Literal white space in a value reads as a space; only a reference keeps
                // a line feed or a tab.
                if (c == '\r')
                    LineEnd();
                // LineEnd has also taken a line feed after the carriage return, so the pair gives
                // one space and not two.
                Append(' ');
            }
            else
                Append(c);
        }
        return TokenAttribute;
    }
    // An unquoted value runs to white space or ">", with "/" and "&" as plain characters: in "<a
    // b=x/>" the value is "x/" and the tag stays open.
    for (;;)
    {
        if (c == 0)
            return TokenAttribute;
        if (IsWhite(c))
            break;
        if (c == '>')
        {
            PushBack(c);
            break;
        }
        Append(c);
        c = Read();
    }
    return TokenAttribute;
}

int CXmlTokenizer::ChunkStep()
{
    ClearText();
    m_lastChunk = FALSE;
    const WCHAR repeated = m_state == StateComment ? '-' : ']';
    for (;;)
    {
        // m_state and m_held outlive the return, so a "-->" that falls across two chunks is still
        // found.
        if (m_textLength >= ChunkLength)
            return TokenChunk;
        WCHAR c = Read();
        if (c == 0)
            return TokenEnd;
        if (m_state == StateEntity)
        {
            // A ">" inside double quotes belongs to the declared value and does not end the
            // declaration.
            if (c == '"')
                m_inQuote = !m_inQuote;
            else if (c == '>' && !m_inQuote)
            {
                m_lastChunk = TRUE;
                m_state = StateClose;
                return TokenChunk;
            }
            Append(c);
            continue;
        }
        if (c == '\r')
            c = LineEnd();
        // "-->" or "]]>": up to two repeated characters are held back until it is known
        // whether they close the section.
        if (c == repeated)
        {
            // With "a--->" two dashes are held, the third is appended and ">" closes, which leaves
            // "a-".
            if (m_held < 2)
                m_held++;
            else
                Append(c);
            continue;
        }
        if (c == '>' && m_held == 2)
        {
            m_held = 0;
            m_lastChunk = TRUE;
            m_state = StateClose;
            return TokenChunk;
        }
        for (; m_held > 0; m_held--)
            Append(repeated);
        Append(c);
    }
}

WCHAR CXmlTokenizer::LineEnd()
{
    WCHAR next = Read();
    if (next != '\n')
        PushBack(next);
    return '\n';
}

BOOL CXmlTokenizer::DecodeEntity()
{
    // A numeric reference may carry any number of leading zeros; a run of them is kept as
    // one so that the stored name stays short. Past MaxEntityNameLength a numeric reference is
    // out of range whatever follows, so the rest of it is read and dropped.
    WCHAR name[MaxEntityNameLength + 1];
    int length = 0;
    BOOL numeric = FALSE;
    BOOL digits = FALSE;    // a digit other than a leading zero has been stored
    BOOL zero = FALSE;      // a leading zero has been stored
    BOOL terminated = FALSE;
    for (;;)
    {
        WCHAR c = Read();
        if (c == ';')
        {
            terminated = TRUE;
            break;
        }
        if (!IsEntityChar(c))
        {
            // The character belongs to what follows the reference; it may be the closing quote of
            // a value or a "<".
            PushBack(c);
            break;
        }
        if (length == 0 && c == '#')
        {
            numeric = TRUE;
            name[length++] = c;
            continue;
        }
        if (numeric)
        {
            if (length == 1 && c == 'x' && !zero)
            {
                name[length++] = c;
                continue;
            }
            // "&#x00041;" is stored as "#x041".
            if (c == '0' && !digits)
            {
                if (!zero)
                    name[length++] = c;
                zero = TRUE;
                continue;
            }
            digits = TRUE;
            if (length < MaxEntityNameLength)
                name[length++] = c;
            else
                name[MaxEntityNameLength - 1] = 'z';   // keeps the reference invalid
            continue;
        }
        name[length++] = c;
        if (length == MaxEntityNameLength)
            break;
    }
    name[length] = 0;

    struct Named { const char* name; WCHAR c; };
    static const Named named[] = { { "gt", '>' }, { "lt", '<' }, { "amp", '&' }, { "apos", '\'' }, { "quot", '"' } };
    for (size_t i = 0; i < sizeof(named) / sizeof(named[0]); i++)
    {
        const char* n = named[i].name;
        int k = 0;
        while (k < length && n[k] != 0 && name[k] == (WCHAR)n[k])
            k++;
        // Both must end together, so neither "g" nor "gtx" passes for "gt".
        if (k == length && n[k] == 0)
        {
            Append(named[i].c);
            return TRUE;
        }
    }
    int code = ResolveEntity(name, length, terminated);
    if (code == BadReference)
        return FALSE;
    if (code > 0)
    {
        AppendCodePoint(code);
        return TRUE;
    }
    Append('&');
    for (int i = 0; i < length; i++)
        Append(name[i]);
    Append(';');
    return TRUE;
}

int CXmlTokenizer::ResolveEntity(LPCWSTR name, int length, BOOL terminated)
{
    (void)name;
    (void)length;
    (void)terminated;
    // The base class knows no further entity, so here even "&#65;" stays in the text as written.
    return 0;
}

int CXmlCharRefTokenizer::ResolveEntity(LPCWSTR name, int length, BOOL terminated)
{
    if (length < 1 || name[0] != '#')
        return 0;
    if (!terminated)
        return BadReference;
    int i = 1;
    int base = 10;
    if (i < length && name[i] == 'x')
    {
        base = 16;
        i++;
    }
    if (i == length)
        return BadReference;
    int code = 0;
    for (; i < length; i++)
    {
        WCHAR c = name[i];
        int digit;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        else
            return BadReference;
        // The limit is tested after each digit, so code is at most 0x10FFFF before the next
        // multiplication and cannot overflow an int. "#x41" gives 4, then 4 * 16 + 1 = 65, the
        // letter A.
        code = code * base + digit;
        if (code > 0x10FFFF)
            return BadReference;
    }
    return IsXmlChar(code) ? code : BadReference;
}
