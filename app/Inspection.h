#pragma once
// One inspection control: for one departure (its route number), how many of which articles
// were found, at most one entry per article id. Its document "inspection" is built when the
// user finishes. User-interface thread only.
#include "afxcoll.h"
#include "foundation/VKOObject.h"

class CArticle;
class CXMLElement;

class CInspection : public CVKOObject
{
    DECLARE_DYNAMIC(CInspection)

public:
    enum
    {
        ValidOk = 0,
        ValidNoRouteNumber = 1,
        ValidNoArticle = 2
    };

    // A new GUID, no route number, no article.
    CInspection();
    // Releases every article.
    virtual ~CInspection();

    const CString& GetGuid() const { return m_strGuid; }
    const CString& GetRouteNumber() const { return m_strRouteNumber; }
    void SetRouteNumber(LPCTSTR pszNumber) { m_strRouteNumber = pszNumber != NULL ? pszNumber : _T(""); }

    // The articles in the order they were last set.
    const CPtrArray& GetArticles() const { return m_articles; }
    int GetArticleCount() const { return (int)m_articles.GetSize(); }
    // The first article whose id is exactly that text, or NULL.
    CArticle* FindArticle(LPCTSTR pszId) const;
    BOOL HasArticle(LPCTSTR pszId) const { return FindArticle(pszId) != NULL; }
    // The first article of that id released and taken out; nothing when there is none.
    void RemoveArticle(LPCTSTR pszId);
    // Takes a reference and appends; an article of the same id is replaced and the new one
    // stands at the end.
    void SetArticle(CArticle* pArticle);

    int Validate() const;
    BOOL IsComplete() const { return Validate() == ValidOk; }

    // A new "inspection" element that the caller deletes: "guid", "route_number", then one
    // "article" per article in array order.
    CXMLElement* ToXml() const;

private:
    CString m_strGuid;
    CString m_strRouteNumber;
    CPtrArray m_articles;   // CArticle*, one reference each

    CInspection(const CInspection&) = delete;
    CInspection& operator=(const CInspection&) = delete;
};
