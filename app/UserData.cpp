/*
 * Implements the small reference-counted records the program exchanges as XML, and the number
 * parsing they rely on. Each record describes itself once, in a Write template that takes a sink;
 * with CElementSink this yields an element tree, with CFileSink it goes straight to a file writer,
 * so both forms share the same names and order. The list helpers wrap a run of records in a named
 * element. Records that hold other records keep a reference to each one and release it in their
 * destructor.
 */
#include "app/UserData.h"
#include "app/EventCodeIcon.h"
#include "app/RecordSink.h"
#include "messaging/XMLElement.h"
#include "ui/AlphaImage.h"

IMPLEMENT_DYNAMIC(CLocation, CVKOObject)
IMPLEMENT_DYNAMIC(CEventCode, CVKOObject)
IMPLEMENT_DYNAMIC(CEventFieldValue, CVKOObject)
IMPLEMENT_DYNAMIC(CEventStatus, CVKOObject)
IMPLEMENT_DYNAMIC(CArticle, CVKOObject)
IMPLEMENT_DYNAMIC(CSetting, CVKOObject)

namespace
{

BOOL IsBlank(WCHAR c)
{
    return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n' || c == L'\v' || c == L'\f';
}

// Reads like the C library's decimal conversion but saturates at the bounds given, so that a
// huge number from outside never wraps into a small or negative one.
__int64 ReadDecimal(LPCTSTR pszText, __int64 nMin, __int64 nMax)
{
    // NULL, an empty text and a text without leading digits all give 0; reading stops at the first
    // character that is no digit, so "12ab" gives 12.
    if (pszText == NULL)
        return 0;
    const WCHAR* p = pszText;
    while (IsBlank(*p))
        p++;
    BOOL bNegative = FALSE;
    if (*p == L'+' || *p == L'-')
    {
        bNegative = *p == L'-';
        p++;
    }
    // Accumulated as a negative number: its range reaches one further than the positive one.
    __int64 nValue = 0;
    BOOL bSaturated = FALSE;
    for (; *p >= L'0' && *p <= L'9'; p++)
    {
        int nDigit = *p - L'0';
        if (bSaturated)
            continue;
        // Tests whether the next step would pass nMin without computing it. For int bounds and
        // nValue -214748364, digit 8 gives the limit -214748364 and is taken, reaching
        // -2147483648; digit 9 gives -214748363 and saturates.
        if (nValue < (nMin + nDigit) / 10)
        {
            bSaturated = TRUE;
            continue;
        }
        nValue = nValue * 10 - nDigit;
    }
    if (bNegative)
        return bSaturated ? nMin : nValue;
    // The negative range holds one value more: "2147483648" accumulates without saturating, yet
    // has no positive int and becomes 2147483647.
    if (bSaturated || nValue < -nMax)
        return nMax;
    return -nValue;
}

// For arrays that own one reference per entry. Entries must not be NULL, which the Add methods
// ensure by refusing NULL.
void ReleaseAllIn(CPtrArray& array)
{
    for (INT_PTR i = 0; i < array.GetSize(); i++)
        ((CVKOObject*)array.GetAt(i))->Release();
    array.RemoveAll();
}

template <class T> CXMLElement* BuildElement(const T& record, BOOL bOwnedByParent)
{
    CElementSink sink(bOwnedByParent);
    record.Write(sink);
    return sink.Take();
}

// A list element holding one element per record (null entries left out).
template <class T, class Sink> void WriteList(Sink& sink, LPCTSTR pszName, const CPtrArray& records)
{
    sink.Start(pszName);
    for (INT_PTR i = 0; i < records.GetSize(); i++)
    {
        if (records.GetAt(i) != NULL)
            ((const T*)records.GetAt(i))->Write(sink);
    }
    sink.End();
}

template <class T> CXMLElement* ListToXml(LPCTSTR pszName, const CPtrArray& records)
{
    CElementSink sink(FALSE);
    WriteList<T>(sink, pszName, records);
    return sink.Take();
}

// The result is asked for after the closing element, so it covers the whole list.
template <class T> BOOL WriteListXml(CXMLFileWriter& writer, LPCTSTR pszName, const CPtrArray& records)
{
    CFileSink sink(writer);
    WriteList<T>(sink, pszName, records);
    return sink.IsOk();
}

} // namespace

int ReadDecimalInt(LPCTSTR pszText)
{
    // The bounds passed in make the narrowing cast lossless.
    return (int)ReadDecimal(pszText, INT_MIN, INT_MAX);
}

__int64 ReadDecimalInt64(LPCTSTR pszText)
{
    return ReadDecimal(pszText, LLONG_MIN, LLONG_MAX);
}

BOOL ReadDecimalFlag(LPCTSTR pszText)
{
    // Saturation matters here too: 4294967296 stays nonzero and gives TRUE, where cutting it to 32
    // bits would give 0.
    return ReadDecimal(pszText, INT_MIN, INT_MAX) != 0;
}

// ---------------------------------------------------------------------------------------

CLocation::CLocation()
{
}

CLocation::~CLocation()
{
}

CString CLocation::GetText() const
{
    // A location without a name is shown by its id.
    return m_strName.IsEmpty() ? m_strId : m_strName;
}

template <class Sink> void CLocation::Write(Sink& sink) const
{
    sink.Start(_T("lo"));
    sink.Text(_T("id"), m_strId);
    sink.Text(_T("nm"), m_strName);
    sink.End();
}

CXMLElement* CLocation::ToXml(BOOL bOwnedByParent) const
{
    return BuildElement(*this, bOwnedByParent);
}

// ---------------------------------------------------------------------------------------

CEventCode::CEventCode()
    : m_pIcon(NULL), m_pIconSource(NULL), m_bUs(0), m_bRw(0), m_bEp(0), m_bSpe(0)
{
}

// Three kinds of ownership end here: a reference to each location, the directly set icon, which is
// deleted, and a reference to the shared icon source.
CEventCode::~CEventCode()
{
    ReleaseAllIn(m_locations);
    delete m_pIcon;
    if (m_pIconSource != NULL)
        m_pIconSource->Release();
}

void CEventCode::SetIcon(CAlphaImage* pIcon)
{
    // Setting the icon already held must do nothing, or the image would be deleted and then kept.
    // Any other pointer passes into this object's ownership; NULL just drops the old one.
    if (pIcon == m_pIcon)
        return;
    delete m_pIcon;
    m_pIcon = pIcon;
}

void CEventCode::SetIconSource(CEventCodeIcon* pSource)
{
    // The new source gains its reference before the old one loses its own, so setting the same
    // source again can't destroy it in between.
    if (pSource != NULL)
        pSource->AddRef();
    if (m_pIconSource != NULL)
        m_pIconSource->Release();
    m_pIconSource = pSource;
}

// An icon set directly wins over the source. The image stays owned by whichever of them supplied
// it, so the caller must not delete it; with neither, the result is NULL.
CAlphaImage* CEventCode::GetIcon() const
{
    if (m_pIcon != NULL || m_pIconSource == NULL)
        return m_pIcon;
    return m_pIconSource->GetImage();
}

void CEventCode::AddLocation(CLocation* pLocation)
{
    if (pLocation == NULL)
        return;
    // The event code takes its own reference; the caller keeps, and must still release, the one it
    // has.
    pLocation->AddRef();
    m_locations.Add(pLocation);
}

// The pointer is lent without an extra reference, so a caller that keeps it beyond the event
// code's life needs its own AddRef.
CLocation* CEventCode::GetLocation(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_locations.GetSize())
        return NULL;
    return (CLocation*)m_locations.GetAt(nIndex);
}

CString CEventCode::GetText() const
{
    return m_strName.IsEmpty() ? m_strId : m_strName;
}

template <class Sink> void CEventCode::Write(Sink& sink) const
{
    sink.Start(_T("ec"));
    sink.Text(_T("id"), m_strId);
    sink.Text(_T("nm"), m_strName);
    // Flags are written as exactly 1 or 0, whatever nonzero value the field holds.
    sink.Number(_T("us"), m_bUs ? 1 : 0);
    sink.Number(_T("rw"), m_bRw ? 1 : 0);
    sink.Text(_T("ip"), m_strIconPath);
    sink.Number(_T("ep"), m_bEp ? 1 : 0);
    sink.Number(_T("spe"), m_bSpe ? 1 : 0);
    // The locations follow the event code's own fields as direct children, with no list element
    // around them.
    for (INT_PTR i = 0; i < m_locations.GetSize(); i++)
        ((const CLocation*)m_locations.GetAt(i))->Write(sink);
    sink.End();
}

CXMLElement* CEventCode::ToXml(BOOL bOwnedByParent) const
{
    return BuildElement(*this, bOwnedByParent);
}

// ---------------------------------------------------------------------------------------

CEventFieldValue::CEventFieldValue()
{
}

CEventFieldValue::~CEventFieldValue()
{
}

CString CEventFieldValue::GetText() const
{
    return m_strEfvt;
}

template <class Sink> void CEventFieldValue::Write(Sink& sink) const
{
    sink.Start(_T("efv"));
    sink.Text(_T("id"), m_strId);
    sink.Text(_T("efvt"), m_strEfvt);
    sink.End();
}

CXMLElement* CEventFieldValue::ToXml(BOOL bOwnedByParent) const
{
    return BuildElement(*this, bOwnedByParent);
}

// ---------------------------------------------------------------------------------------

CEventStatus::CEventStatus()
    : m_bEsiu(0)
{
}

CEventStatus::~CEventStatus()
{
    ReleaseAllIn(m_values);
}

void CEventStatus::AddValue(CEventFieldValue* pValue)
{
    if (pValue == NULL)
        return;
    // Held by reference, not copied: a later change to the value object also shows in this status.
    pValue->AddRef();
    m_values.Add(pValue);
}

CEventFieldValue* CEventStatus::GetValue(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_values.GetSize())
        return NULL;
    return (CEventFieldValue*)m_values.GetAt(nIndex);
}

template <class Sink> void CEventStatus::Write(Sink& sink) const
{
    sink.Start(_T("es"));
    sink.Number(_T("esiu"), m_bEsiu ? 1 : 0);
    sink.Text(_T("eslc"), m_strEslc);
    for (INT_PTR i = 0; i < m_values.GetSize(); i++)
        ((const CEventFieldValue*)m_values.GetAt(i))->Write(sink);
    sink.End();
}

CXMLElement* CEventStatus::ToXml(BOOL bOwnedByParent) const
{
    return BuildElement(*this, bOwnedByParent);
}

// ---------------------------------------------------------------------------------------

CArticle::CArticle()
    : m_nCount(0)
{
}

CArticle::~CArticle()
{
}

// The copy is a separate object whose first reference belongs to the caller; changing its count
// leaves this article alone.
CArticle* CArticle::Clone() const
{
    CArticle* pCopy = new CArticle;
    pCopy->m_strId = m_strId;
    pCopy->m_strName = m_strName;
    pCopy->m_nCount = m_nCount;
    return pCopy;
}

template <class Sink> void CArticle::Write(Sink& sink) const
{
    sink.Start(_T("article"));
    sink.Text(_T("id"), m_strId);
    sink.Text(_T("name"), m_strName);
    sink.Number(_T("count"), m_nCount);
    sink.End();
}

CXMLElement* CArticle::ToXml(BOOL bOwnedByParent) const
{
    return BuildElement(*this, bOwnedByParent);
}

// ---------------------------------------------------------------------------------------

CSetting::CSetting()
{
}

CSetting::~CSetting()
{
}

int CSetting::GetInt() const
{
    return ReadDecimalInt(m_strValue);
}

BOOL CSetting::GetBool() const
{
    // Stricter than ReadDecimalFlag: only the number 1 counts as true, so "2" and "true" both give
    // FALSE, the latter because it reads as 0.
    return GetInt() == 1;
}

template <class Sink> void CSetting::Write(Sink& sink) const
{
    sink.Start(_T("setting"));
    sink.Text(_T("key"), m_strKey);
    sink.Text(_T("value"), m_strValue);
    sink.End();
}

CXMLElement* CSetting::ToXml(BOOL bOwnedByParent) const
{
    return BuildElement(*this, bOwnedByParent);
}

// ---------------------------------------------------------------------------------------


CXMLElement* EventCodesToXml(const CPtrArray& eventCodes)
{
    // The record type and the list name must match the array's contents; WriteEventCodesXml uses
    // the same pair, so tree and file agree.
    return ListToXml<CEventCode>(_T("ecs"), eventCodes);
}

CXMLElement* ArticlesToXml(const CPtrArray& articles)
{
    return ListToXml<CArticle>(_T("articles"), articles);
}

CXMLElement* SettingsToXml(const CPtrArray& settings)
{
    return ListToXml<CSetting>(_T("settings"), settings);
}

BOOL WriteEventCodesXml(CXMLFileWriter& writer, const CPtrArray& eventCodes)
{
    return WriteListXml<CEventCode>(writer, _T("ecs"), eventCodes);
}

BOOL WriteArticlesXml(CXMLFileWriter& writer, const CPtrArray& articles)
{
    return WriteListXml<CArticle>(writer, _T("articles"), articles);
}

BOOL WriteSettingsXml(CXMLFileWriter& writer, const CPtrArray& settings)
{
    return WriteListXml<CSetting>(writer, _T("settings"), settings);
}

// Unlike the lists above, a status is written on its own as the outermost element, with its values
// nested inside.
BOOL WriteEventStatusXml(CXMLFileWriter& writer, const CEventStatus& status)
{
    CFileSink sink(writer);
    status.Write(sink);
    return sink.IsOk();
}
