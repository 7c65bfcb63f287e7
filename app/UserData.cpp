#include "app/UserData.h"
#include "app/EventCodeIcon.h"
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
        if (nValue < (nMin + nDigit) / 10)
        {
            bSaturated = TRUE;
            continue;
        }
        nValue = nValue * 10 - nDigit;
    }
    if (bNegative)
        return bSaturated ? nMin : nValue;
    if (bSaturated || nValue < -nMax)
        return nMax;
    return -nValue;
}

void ReleaseAllIn(CPtrArray& array)
{
    for (INT_PTR i = 0; i < array.GetSize(); i++)
        ((CVKOObject*)array.GetAt(i))->Release();
    array.RemoveAll();
}

CXMLElement* ListToXml(LPCTSTR pszName, const CPtrArray& records, CXMLElement* (*pfnItem)(const void*))
{
    CXMLElement* pList = new CXMLElement(pszName);
    for (INT_PTR i = 0; i < records.GetSize(); i++)
    {
        if (records.GetAt(i) == NULL)
            continue;
        CXMLElement* pChild = pfnItem(records.GetAt(i));
        if (pChild != NULL)
            pList->AddChild(pChild);
    }
    return pList;
}

} // namespace

int ReadDecimalInt(LPCTSTR pszText)
{
    return (int)ReadDecimal(pszText, INT_MIN, INT_MAX);
}

__int64 ReadDecimalInt64(LPCTSTR pszText)
{
    return ReadDecimal(pszText, LLONG_MIN, LLONG_MAX);
}

BOOL ReadDecimalFlag(LPCTSTR pszText)
{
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
    return m_strName.IsEmpty() ? m_strId : m_strName;
}

CXMLElement* CLocation::ToXml(BOOL bOwnedByParent) const
{
    CXMLElement* pElement = new CXMLElement(_T("lo"), bOwnedByParent);
    pElement->AddAttribute(_T("id"), m_strId);
    pElement->AddAttribute(_T("nm"), m_strName);
    return pElement;
}

// ---------------------------------------------------------------------------------------

CEventCode::CEventCode()
    : m_pIcon(NULL), m_pIconSource(NULL), m_bUs(0), m_bRw(0), m_bEp(0), m_bSpe(0)
{
}

CEventCode::~CEventCode()
{
    ReleaseAllIn(m_locations);
    delete m_pIcon;
    if (m_pIconSource != NULL)
        m_pIconSource->Release();
}

void CEventCode::SetIcon(CAlphaImage* pIcon)
{
    if (pIcon == m_pIcon)
        return;
    delete m_pIcon;
    m_pIcon = pIcon;
}

void CEventCode::SetIconSource(CEventCodeIcon* pSource)
{
    if (pSource != NULL)
        pSource->AddRef();
    if (m_pIconSource != NULL)
        m_pIconSource->Release();
    m_pIconSource = pSource;
}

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
    pLocation->AddRef();
    m_locations.Add(pLocation);
}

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

CXMLElement* CEventCode::ToXml(BOOL bOwnedByParent) const
{
    CXMLElement* pElement = new CXMLElement(_T("ec"), bOwnedByParent);
    pElement->AddAttribute(_T("id"), m_strId);
    pElement->AddAttribute(_T("nm"), m_strName);
    pElement->AddAttributeInt(_T("us"), m_bUs ? 1 : 0);
    pElement->AddAttributeInt(_T("rw"), m_bRw ? 1 : 0);
    pElement->AddAttribute(_T("ip"), m_strIconPath);
    pElement->AddAttributeInt(_T("ep"), m_bEp ? 1 : 0);
    pElement->AddAttributeInt(_T("spe"), m_bSpe ? 1 : 0);
    for (INT_PTR i = 0; i < m_locations.GetSize(); i++)
    {
        pElement->AddChild(((const CLocation*)m_locations.GetAt(i))->ToXml(TRUE));
    }
    return pElement;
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

CXMLElement* CEventFieldValue::ToXml(BOOL bOwnedByParent) const
{
    CXMLElement* pElement = new CXMLElement(_T("efv"), bOwnedByParent);
    pElement->AddAttribute(_T("id"), m_strId);
    pElement->AddAttribute(_T("efvt"), m_strEfvt);
    return pElement;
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
    pValue->AddRef();
    m_values.Add(pValue);
}

CEventFieldValue* CEventStatus::GetValue(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_values.GetSize())
        return NULL;
    return (CEventFieldValue*)m_values.GetAt(nIndex);
}

CXMLElement* CEventStatus::ToXml(BOOL bOwnedByParent) const
{
    CXMLElement* pElement = new CXMLElement(_T("es"), bOwnedByParent);
    pElement->AddAttributeInt(_T("esiu"), m_bEsiu ? 1 : 0);
    pElement->AddAttribute(_T("eslc"), m_strEslc);
    for (INT_PTR i = 0; i < m_values.GetSize(); i++)
    {
        pElement->AddChild(((const CEventFieldValue*)m_values.GetAt(i))->ToXml(TRUE));
    }
    return pElement;
}

// ---------------------------------------------------------------------------------------

CArticle::CArticle()
    : m_nCount(0)
{
}

CArticle::~CArticle()
{
}

CArticle* CArticle::Clone() const
{
    CArticle* pCopy = new CArticle;
    pCopy->m_strId = m_strId;
    pCopy->m_strName = m_strName;
    pCopy->m_nCount = m_nCount;
    return pCopy;
}

CXMLElement* CArticle::ToXml(BOOL bOwnedByParent) const
{
    CXMLElement* pElement = new CXMLElement(_T("article"), bOwnedByParent);
    pElement->AddAttribute(_T("id"), m_strId);
    pElement->AddAttribute(_T("name"), m_strName);
    pElement->AddAttributeInt(_T("count"), m_nCount);
    return pElement;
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
    return GetInt() == 1;
}

CXMLElement* CSetting::ToXml(BOOL bOwnedByParent) const
{
    CXMLElement* pElement = new CXMLElement(_T("setting"), bOwnedByParent);
    pElement->AddAttribute(_T("key"), m_strKey);
    pElement->AddAttribute(_T("value"), m_strValue);
    return pElement;
}

// ---------------------------------------------------------------------------------------

namespace
{

template<class T>
CXMLElement* OwnedChildOf(const void* pRecord)
{
    return ((const T*)pRecord)->ToXml(TRUE);
}

} // namespace

CXMLElement* EventCodesToXml(const CPtrArray& eventCodes)
{
    return ListToXml(_T("ecs"), eventCodes, OwnedChildOf<CEventCode>);
}

CXMLElement* ArticlesToXml(const CPtrArray& articles)
{
    return ListToXml(_T("articles"), articles, OwnedChildOf<CArticle>);
}

CXMLElement* SettingsToXml(const CPtrArray& settings)
{
    return ListToXml(_T("settings"), settings, OwnedChildOf<CSetting>);
}
