/*
 * Builds a tree of XML elements in memory and writes it out as one text. Attributes and text are
 * stored raw, and escaping is left to ToXml. GetXml estimates the length of the whole tree with
 * GetPlainLength, reserves that once and lets ToXml append element by element, each one's text
 * before its children. Attributes lie in a flat array as name, value, name, value. Children are
 * bare pointers, and a flag in each child tells whether the parent's destructor deletes it.
 */
#include "messaging/XMLElement.h"
#include "messaging/XMLChars.h"
#include <stdio.h>
#include <utility>

namespace
{

const WCHAR kCDataStart[] = L"<![CDATA[";

void AppendRun(CString& output, const WCHAR* text, int length)
{
    if (length > 0)
        output.Append(text, length);
}

// One character reference form for the white space that attribute-value normalisation would
// turn into spaces. Two hex digits, so that the program's own pull reader decodes them too.
const WCHAR* AttributeEntity(WCHAR c)
{
    switch (c)
    {
    case L'<': return L"&lt;";
    case L'>': return L"&gt;";
    case L'&': return L"&amp;";
    case L'"': return L"&quot;";
    case L'\n': return L"&#xA;";
    case L'\t': return L"&#x09;";
    case L'\r': return L"&#x0D;";
    default: return NULL;
    }
}

// Tabs and line feeds get no reference here, since only attribute values have them normalised into
// spaces.
const WCHAR* TextEntity(WCHAR c)
{
    switch (c)
    {
    case L'<': return L"&lt;";
    case L'>': return L"&gt;";
    case L'&': return L"&amp;";
    case L'"': return L"&quot;";
    default: return NULL;
    }
}

// A character that is written as it is whichever entities apply: no entity names it and
// XML carries it. Everything else takes the careful path below.
inline BOOL IsPlain(WCHAR c)
{
    return c >= 0x20 && c < 0xD800 && c != L'<' && c != L'>' && c != L'&' && c != L'"';
}

// Copies text, replacing what entity() names and dropping characters that XML cannot carry.
void AppendEscaped(CString& output, const CString& value, const WCHAR* (*entity)(WCHAR))
{
    const WCHAR* text = value;
    int length = value.GetLength();
    int runStart = 0;
    int i = 0;
    while (i < length)
    {
        // Plain characters are only stepped over and copied later as one run: for a&b the run "a"
        // goes out when the & is met, its entity follows, and the run "b" is added after the loop.
        while (i < length && IsPlain(text[i]))
            i++;
        if (i == length)
            break;
        const WCHAR* replacement = entity ? entity(text[i]) : NULL;
        // Starts as non-zero, so that a character is dropped only when DecodeXmlChar sets 0; one
        // that is kept just stays in the current run.
        unsigned int code = 1;
        int units = replacement ? 1 : DecodeXmlChar(text, length, i, code);
        if (replacement || code == 0)
        {
            AppendRun(output, text + runStart, i - runStart);
            if (replacement)
                output += replacement;
            runStart = i + units;
        }
        i += units;
    }
    AppendRun(output, text + runStart, length - runStart);
}

// Appends a name and its value, moved into place: copying them in would allocate each twice.
void AddPair(CStringArray& attributes, CString name, CString value)
{
    INT_PTR count = attributes.GetSize();
    attributes.SetSize(count + 2);
    attributes[count] = std::move(name);
    attributes[count + 1] = std::move(value);
}

CString Int64ToText(__int64 value)
{
    // Room for 23 characters and the terminator; the lowest value, the longest to write, takes 20
    // with its sign.
    WCHAR digits[24];
    int pos = 23;
    digits[pos] = 0;
    // Negated as unsigned, because the lowest __int64 has no positive counterpart and negating it
    // as signed would overflow.
    unsigned __int64 magnitude = value < 0 ? 0 - (unsigned __int64)value : (unsigned __int64)value;
    do
    {
        digits[--pos] = (WCHAR)(L'0' + (int)(magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[--pos] = L'-';
    return CString(digits + pos);
}

} // namespace

CXMLElement::CXMLElement(LPCTSTR name, BOOL ownedByParent)
    : m_name(name ? name : _T("")), m_ownedByParent(ownedByParent), m_escape(1)
{
}

CXMLElement::CXMLElement(BOOL ownedByParent)
    : m_ownedByParent(ownedByParent), m_escape(1)
{
}

// Deletes the children marked as owned, and each of them does the same for its own. The others
// stay the caller's, but must still be alive here, as the flag is read from the child.
CXMLElement::~CXMLElement()
{
    for (INT_PTR i = 0; i < m_children.GetSize(); i++)
    {
        CXMLElement* child = (CXMLElement*)m_children.GetAt(i);
        if (child->m_ownedByParent)
            delete child;
    }
    m_children.RemoveAll();
}

void CXMLElement::SetName(LPCTSTR name)
{
    m_name = name ? name : _T("");
}

void CXMLElement::SetText(LPCTSTR text)
{
    m_text = text ? text : _T("");
}

// An absent or empty value adds no attribute at all, while the integer forms add one even for 0.
void CXMLElement::AddAttribute(LPCTSTR name, LPCTSTR value)
{
    if (value == NULL || value[0] == 0)
        return;
    AddPair(m_attributes, name ? name : _T(""), value);
}

void CXMLElement::TakeAttribute(LPCTSTR name, CString& value)
{
    if (value.IsEmpty())
        return;
    AddPair(m_attributes, name ? name : _T(""), std::move(value));
    value.Empty();
}

void CXMLElement::AddAttributeInt(LPCTSTR name, int value)
{
    AddPair(m_attributes, name ? name : _T(""), Int64ToText(value));
}

void CXMLElement::AddAttributeInt64(LPCTSTR name, __int64 value)
{
    AddPair(m_attributes, name ? name : _T(""), Int64ToText(value));
}

void CXMLElement::AddAttributeDouble(LPCTSTR name, double value)
{
    // "%f" of the largest double needs 317 characters.
    WCHAR text[400];
    int length = swprintf(text, sizeof(text) / sizeof(text[0]), L"%f", value);
    if (length < 0)
        return;
    // Cuts trailing zeros and then a bare point: 2.500000 becomes 2.5, and 10.000000 becomes 10,
    // because the point stops this loop before the zero of 10.
    while (length > 0 && text[length - 1] == L'0')
        length--;
    if (length > 0 && text[length - 1] == L'.')
        length--;
    text[length] = 0;
    AddAttribute(name, text);
}

// A NULL or nameless child is ignored and not taken over; naming it afterwards does not bring it
// in.
void CXMLElement::AddChild(CXMLElement* child)
{
    if (child == NULL || child->m_name.IsEmpty())
        return;
    m_children.Add(child);
}

CXMLElement* CXMLElement::AddTextChild(LPCTSTR name, LPCTSTR text)
{
    CXMLElement* child = new CXMLElement(name, TRUE);
    child->SetText(text);
    AddChild(child);
    return child;
}

CXMLElement* CXMLElement::GetChild(int index) const
{
    if (index < 0 || index >= m_children.GetSize())
        return NULL;
    return (CXMLElement*)m_children.GetAt(index);
}

CString CXMLElement::GetAttributeName(int index) const
{
    if (index < 0 || index >= GetAttributeCount())
        return CString();
    return m_attributes.GetAt(index * 2);
}

CString CXMLElement::GetAttributeValue(int index) const
{
    if (index < 0 || index >= GetAttributeCount())
        return CString();
    return m_attributes.GetAt(index * 2 + 1);
}

CString CXMLElement::GetXml() const
{
    CString output;
    // Grown as it is written, a large text would be copied at every doubling and held in
    // both sizes at the last one; the margin is for entities.
    int length = GetPlainLength();
    // The cap in GetPlainLength leaves room for the margin: 0x3FFFFFFF plus its 32nd part plus 64
    // still fits an int.
    ToXml(output, length + length / 32 + 64);
    return output;
}

int CXMLElement::GetPlainLength() const
{
    // The 5 is the markup of a start and an end tag; the 2 per string below adds up to an
    // attribute's space, equals sign and two quotes. Name "a" with text "hi" gives 2 + 5 + 2 = 9.
    // Entities are not counted.
    long long length = 2LL * m_name.GetLength() + 5 + m_text.GetLength();
    for (INT_PTR i = 0; i < m_attributes.GetSize(); i++)
        length += m_attributes.GetAt(i).GetLength() + 2;
    for (INT_PTR i = 0; i < m_children.GetSize(); i++)
        length += ((const CXMLElement*)m_children.GetAt(i))->GetPlainLength();
    return length < 0x3FFFFFFF ? (int)length : 0x3FFFFFFF;
}

void CXMLElement::ToXml(CString& output, int reserve) const
{
    if (reserve > 0)
        output.Preallocate(output.GetLength() + reserve);

    output += _T('<');
    output += m_name;
    for (INT_PTR i = 0; i + 1 < m_attributes.GetSize(); i += 2)
    {
        output += _T(' ');
        output += m_attributes.GetAt(i);
        output += _T("=\"");
        if (m_escape)
            AppendEscaped(output, m_attributes.GetAt(i + 1), AttributeEntity);
        else
            output += m_attributes.GetAt(i + 1);
        output += _T('"');
    }

    if (m_children.GetSize() == 0 && m_text.IsEmpty())
    {
        output += _T("/>");
        return;
    }
    output += _T('>');

    // A text that begins as a CDATA section gets no entities and loses only the characters that
    // XML cannot carry; its closing mark must already be in the text. With escaping off, the text
    // goes out untouched.
    if (!m_text.IsEmpty())
    {
        if (!m_escape)
            output += m_text;
        else if (wcsncmp(m_text, kCDataStart, 9) == 0)
            AppendEscaped(output, m_text, NULL);
        else
            AppendEscaped(output, m_text, TextEntity);
    }

    for (INT_PTR i = 0; i < m_children.GetSize(); i++)
        ((const CXMLElement*)m_children.GetAt(i))->ToXml(output, 0);

    output += _T("</");
    output += m_name;
    output += _T('>');
}
