#pragma once
// Element and attribute names read from the server and from the program's files are
// compared without regard to case, ordinally (the platform's upper-case table, not the
// user's language), and the attributes that expat hands over are walked the same way
// everywhere.
#include "afx.h"

// pszName equals pszExpected but for letter case; FALSE for a NULL name.
BOOL NameIs(LPCTSTR pszName, LPCTSTR pszExpected);

// Walks a start tag's attributes as expat gives them (name, value, name, value ..., ended by
// a NULL name) up to the end or a name without a value.
//
//     for (CAttributeList a(attributes); a.Next();)
//         if (a.Is(_T("id")))
//             SetId(a.Value());
class CAttributeList
{
public:
    explicit CAttributeList(LPCTSTR* attributes) : m_pNext(attributes), m_pszName(NULL), m_pszValue(NULL) {}
    BOOL Next()
    {
        if (m_pNext == NULL || m_pNext[0] == NULL || m_pNext[1] == NULL)
            return FALSE;
        m_pszName = m_pNext[0];
        m_pszValue = m_pNext[1];
        m_pNext += 2;
        return TRUE;
    }
    BOOL Is(LPCTSTR pszName) const { return NameIs(m_pszName, pszName); }
    LPCTSTR Name() const { return m_pszName; }
    LPCTSTR Value() const { return m_pszValue; }

private:
    LPCTSTR* m_pNext;
    LPCTSTR m_pszName;
    LPCTSTR m_pszValue;
};
