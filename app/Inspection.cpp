/*
 * Holds the counted articles as raw pointers in a CPtrArray, each backed by one reference that the
 * destructor or RemoveArticle gives back. SetArticle goes through RemoveArticle, and that through
 * FindArticle, which is what keeps the ids unique. ToXml writes whatever is there, so a caller
 * that needs a complete document checks Validate first.
 */
#include "app/Inspection.h"
#include "app/UserData.h"
#include "messaging/GuidText.h"
#include "messaging/XMLElement.h"

IMPLEMENT_DYNAMIC(CInspection, CVKOObject)

CInspection::CInspection()
{
    NewGuidText(m_strGuid);
}

CInspection::~CInspection()
{
    for (INT_PTR i = 0; i < m_articles.GetSize(); i++)
        ((CArticle*)m_articles.GetAt(i))->Release();
    m_articles.RemoveAll();
}

CArticle* CInspection::FindArticle(LPCTSTR pszId) const
{
    // NULL is looked up as the empty id; the comparison is case-sensitive.
    CString id(pszId != NULL ? pszId : _T(""));
    for (INT_PTR i = 0; i < m_articles.GetSize(); i++)
    {
        CArticle* pArticle = (CArticle*)m_articles.GetAt(i);
        if (pArticle->GetId() == id)
            return pArticle;
    }
    return NULL;
}

void CInspection::RemoveArticle(LPCTSTR pszId)
{
    CArticle* pArticle = FindArticle(pszId);
    if (pArticle == NULL)
        return;
    for (INT_PTR i = 0; i < m_articles.GetSize(); i++)
    {
        if (m_articles.GetAt(i) == pArticle)
        {
            m_articles.RemoveAt(i);
            break;
        }
    }
    pArticle->Release();
}

void CInspection::SetArticle(CArticle* pArticle)
{
    if (pArticle == NULL)
        return;
    // The reference first: the article may be the very one being replaced.
    pArticle->AddRef();
    // Setting an article already held moves it to the end: A, B, C with A set again becomes B, C,
    // A.
    RemoveArticle(pArticle->GetId());
    m_articles.Add(pArticle);
}

int CInspection::Validate() const
{
    // The route number is tested first, so an inspection with nothing in it reports
    // ValidNoRouteNumber.
    if (m_strRouteNumber.IsEmpty())
        return ValidNoRouteNumber;
    if (m_articles.GetSize() == 0)
        return ValidNoArticle;
    return ValidOk;
}

CXMLElement* CInspection::ToXml() const
{
    CXMLElement* pElement = new CXMLElement(_T("inspection"), FALSE);
    pElement->AddAttribute(_T("guid"), m_strGuid);
    pElement->AddAttribute(_T("route_number"), m_strRouteNumber);
    for (INT_PTR i = 0; i < m_articles.GetSize(); i++)
        pElement->AddChild(((const CArticle*)m_articles.GetAt(i))->ToXml(TRUE));
    return pElement;
}
