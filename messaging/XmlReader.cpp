/*
 * Translates tokens into events and builds the reading of whole elements on top of them. Next
 * alone asks the tokenizer for a token; the other reading methods loop on it until the attributes
 * or the element are done. ReadElement passes children to a handler, which may call ReadElement
 * again for a child, so m_depth counts the nesting. The tokenizer holds just the latest name and
 * text, so a name needed later is copied before reading on.
 */
#include "messaging/XmlReader.h"
#include "messaging/XmlTokenizer.h"
#include "messaging/XMLNames.h"
#include <stdlib.h>

namespace
{

// Widens through unsigned char because plain char is signed on this platform: the byte 0xE9 must
// become 0x00E9, not 0xFFE9.
CString WidenName(const char* name, int length)
{
    CString text;
    LPTSTR p = text.GetBuffer(length);
    for (int i = 0; i < length; i++)
        p[i] = (TCHAR)(unsigned char)name[i];
    text.ReleaseBuffer(length);
    return text;
}

// Storing and looking up both build their key here, so "ID" and "id" meet in one entry; a NULL
// name becomes the empty key.
CString LowerName(LPCTSTR name)
{
    CString key(name != NULL ? name : _T(""));
    key.MakeLower();
    return key;
}

// Counts the ReadElement calls in progress, also when a handler's exception unwinds them.
class CDepthGuard
{
public:
    explicit CDepthGuard(int& depth) : m_depth(depth) { m_depth++; }
    ~CDepthGuard() { m_depth--; }

private:
    int& m_depth;
};

}

// ---------------------------------------------------------------------------------------

CXmlAttributes::CXmlAttributes()
    : CMapStringToString(10)
{
    InitHashTable(17);
}

void CXmlAttributes::Init()
{
    // InitHashTable may run only on an empty map, so the entries go first.
    RemoveAll();
    InitHashTable(17);
}

void CXmlAttributes::Set(LPCTSTR name, LPCTSTR value)
{
    // A repeated attribute overwrites the earlier one, whatever its letter case.
    SetAt(LowerName(name), value != NULL ? value : _T(""));
}

BOOL CXmlAttributes::Has(LPCTSTR name) const
{
    CString value;
    return Lookup(LowerName(name), value);
}

CString CXmlAttributes::GetValue(LPCTSTR name) const
{
    CString value;
    if (!Lookup(LowerName(name), value))
        value.Empty();
    return value;
}

CString CXmlAttributes::GetString(LPCTSTR name) const
{
    return GetValue(name);
}

int CXmlAttributes::GetInt(LPCTSTR name) const
{
    CString value;
    if (!Lookup(LowerName(name), value))
        return 0;
    return (int)_wtol(value);
}

__int64 CXmlAttributes::GetInt64(LPCTSTR name) const
{
    return (__int64)GetInt(name);
}

BOOL CXmlAttributes::GetBool(LPCTSTR name) const
{
    CString value;
    if (!Lookup(LowerName(name), value))
        return FALSE;
    return value == _T("1") || value.CompareNoCase(_T("true")) == 0;
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CParseHandler, CObject)

BOOL CParseHandler::OnElement(const CString& name, CXmlReader* reader, void* object)
{
    (void)name;
    (void)reader;
    (void)object;
    // A handler that does not override this has its children skipped by ReadElement.
    return FALSE;
}

void CParseHandler::OnAttributes(CXmlAttributes& attributes, void* object)
{
    (void)attributes;
    (void)object;
}

// ---------------------------------------------------------------------------------------

CXmlReader::CXmlReader()
    : m_tokenizer(NULL), m_input(NULL), m_depth(0), m_ended(FALSE)
{
}

CXmlReader::~CXmlReader()
{
    delete m_tokenizer;
    delete m_input;
}

void CXmlReader::Open(LPCTSTR text)
{
    // The tokenizer reads from the input, so it goes first. Both pointers are cleared before the
    // allocations; otherwise an exception there would leave the destructor to delete them a second
    // time.
    delete m_tokenizer;
    delete m_input;
    m_tokenizer = NULL;
    m_input = NULL;
    m_input = new CXmlStringStream(text);
    m_tokenizer = new CXmlCharRefTokenizer(m_input);
    m_depth = 0;
    m_ended = FALSE;
}

int CXmlReader::Next()
{
    if (m_tokenizer == NULL)
        return EventEndOfInput;
    // The end is reported once as an event; the call after it throws, so a loop that misses the
    // event cannot spin forever.
    if (m_ended)
        throw new CIOException(_T("Reading past EOF"));
    int token = m_tokenizer->NextToken();
    switch (token)
    {
    case CXmlTokenizer::TokenEnd:
        m_ended = TRUE;
        return EventEndOfInput;
    case CXmlTokenizer::TokenStartTag:
        return EventStartTag;
    case CXmlTokenizer::TokenAttribute:
        return EventAttribute;
    case CXmlTokenizer::TokenText:
    // Words and the white space between them are separate runs: "a b" followed by a tag gives
    // three text events.
    case CXmlTokenizer::TokenWhiteSpace:
        return EventText;
    case CXmlTokenizer::TokenEndTag:
        return EventEndTag;
    case CXmlTokenizer::TokenChunk:
        return EventContent;
    default:
        if (token >= CXmlTokenizer::TokenCommentOpen && token <= CXmlTokenizer::TokenEntityClose)
            return EventOther;
        return EventError;
    }
}

CString CXmlReader::GetElementName() const
{
    if (m_tokenizer == NULL)
        return CString();
    return WidenName(m_tokenizer->GetElementName(), m_tokenizer->GetElementNameLength());
}

CString CXmlReader::GetName() const
{
    return GetElementName();
}

BOOL CXmlReader::IsElement(LPCTSTR name) const
{
    return NameIs(GetElementName(), name != NULL ? name : _T(""));
}

CString CXmlReader::GetValue() const
{
    if (m_tokenizer == NULL)
        return CString();
    return CString(m_tokenizer->GetText(), m_tokenizer->GetTextLength());
}

CString CXmlReader::GetAttributeName() const
{
    if (m_tokenizer == NULL)
        return CString();
    return WidenName(m_tokenizer->GetAttributeName(), m_tokenizer->GetAttributeNameLength());
}

// Adds to what the map already holds. The event that stops the loop is already consumed, so the
// caller must handle it before calling Next: "<a x="1">hi</a>" stores x and returns the text
// event.
int CXmlReader::ReadAttributes(CXmlAttributes& attributes)
{
    for (;;)
    {
        int event = Next();
        if (event != EventAttribute)
            return event;
        CString value = GetValue();
        // Line feeds that a writer escaped once more than the reader decodes.
        if (value.Find(_T('&')) >= 0)
        {
            // "&amp;#xa;" reaches this point as "&#xa;", since the tokenizer decodes one level.
            value.Replace(_T("&#xa;"), _T("\n"));
            value.Replace(_T("&#xA;"), _T("\n"));
        }
        attributes.Set(GetAttributeName(), value);
    }
}

void CXmlReader::ThrowInvalidToken(const CString& name)
{
    CString message;
    message.Format(_T("Invalid token occured while parsing element %s"), (LPCTSTR)name);
    throw new CParseException(message);
}

CString CXmlReader::ReadElementText()
{
    CString name = GetElementName();
    CString text;
    for (;;)
    {
        int event = Next();
        switch (event)
        {
        case EventText:
            // Text may arrive in several runs, broken at white space, references and comments, so
            // they are joined.
            text.Append(m_tokenizer->GetText(), m_tokenizer->GetTextLength());
            break;
        case EventEndTag:
            return text;
        case EventEndOfInput:
            throw new CIOException(_T("Reading past EOF"));
        case EventError:
            ThrowInvalidToken(name);
            break;
        default:
            break;
        }
    }
}

void CXmlReader::SkipElement()
{
    CString name = GetElementName();
    // The XML declaration closes with "?>" and has no end tag to wait for; its attributes follow
    // as events that ReadElement passes over.
    if (name == _T("?xml"))
        return;
    // Elements of the same name inside the skipped one are counted, so that the skip ends
    // at the skipped element's own end tag.
    int open = 1;
    for (;;)
    {
        int event = Next();
        switch (event)
        {
        case EventStartTag:
            if (IsElement(name))
                open++;
            break;
        case EventEndTag:
            // "<item><item/></item>" counts 1, then 2, back to 1 at "/>" and 0 at "</item>".
            if (IsElement(name) && --open == 0)
                return;
            break;
        case EventEndOfInput:
        {
            CString message;
            message.Format(_T("Reached end of file while skipping element %s\n"), (LPCTSTR)name);
            throw new CParseException(message);
        }
        case EventError:
            ThrowInvalidToken(name);
            break;
        default:
            break;
        }
    }
}

void CXmlReader::ReadElement(CParseHandler* handler, void* object)
{
    CString name = GetElementName();
    // Raised before the check, so that the throw below also lowers the count again; 256 nested
    // calls pass and the next one throws.
    CDepthGuard guard(m_depth);
    if (m_depth > MaxNestingDepth)
    {
        CString message;
        message.Format(_T("Elements nested too deeply while parsing element %s"), (LPCTSTR)name);
        throw new CParseException(message);
    }
    int event;
    // An empty name means that no tag has been read yet: the loop then runs over the whole
    // document, and there are no attributes to collect.
    if (!name.IsEmpty())
    {
        CXmlAttributes attributes;
        event = ReadAttributes(attributes);
        if (handler != NULL)
            handler->OnAttributes(attributes, object);
    }
    else
        event = Next();
    for (;;)
    {
        switch (event)
        {
        case EventStartTag:
            // On TRUE the handler must have read past the child's end tag. A child of the same
            // name left half read would end this element at the child's tag.
            if (handler == NULL || !handler->OnElement(GetElementName(), this, object))
                SkipElement();
            break;
        case EventEndTag:
            if (IsElement(name))
                return;
            break;
        case EventEndOfInput:
            // Only a reading that started before the first element may end here; an
            // element without its end tag is a truncated document.
            if (!name.IsEmpty())
            {
                CString message;
                message.Format(_T("Reached end of file while parsing element %s"), (LPCTSTR)name);
                throw new CParseException(message);
            }
            return;
        case EventError:
            ThrowInvalidToken(name);
            break;
        default:
            break;
        }
        // Comes last because the first event was already fetched above the loop.
        event = Next();
    }
}
