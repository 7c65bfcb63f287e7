/*
 * Counts the references to an object, which deletes itself when the count reaches zero, and gives
 * the default text, order, identity and filter test; order and filter read the text through the
 * virtual GetText, so a class that overrides GetText alone changes both.
 */
#include "foundation/VKOObject.h"
#include <string>

IMPLEMENT_DYNAMIC(CVKOObject, CObject)

CVKOObject::CVKOObject()
    : m_nRefCount(1)
{
}

CVKOObject::~CVKOObject()
{
}

void CVKOObject::AddRef()
{
    ++m_nRefCount;
}

void CVKOObject::Release()
{
    if (--m_nRefCount == 0)
        delete this;
}

CVKOObject* CVKOObject::Autorelease()
{
    RegisterInScope(this);
    return this;
}

CString CVKOObject::GetText() const
{
    return CString();
}

int CVKOObject::Compare(const CVKOObject* pOther) const
{
    if (pOther == NULL)
        return 1;
    // Ordinal on purpose: the lists sort by character code, capitals first.
    return wcscmp(GetText(), pOther->GetText());
}

BOOL CVKOObject::IsEqual(const CVKOObject* pOther) const
{
    return pOther == this;
}

BOOL CVKOObject::Matches(LPCTSTR pszFilter, UINT nFlags) const
{
    CString text = GetText();
    LPCTSTR pszSafeFilter = pszFilter != NULL ? pszFilter : _T("");
    if (nFlags & matchSubstring)
    {
        // The locale's lower-casing, so that letters beyond ASCII match too.
        std::wstring lowText = text.str();
        std::wstring lowFilter = pszSafeFilter;
        if (!lowText.empty())
            CharLowerBuffW(&lowText[0], (DWORD)lowText.size());
        if (!lowFilter.empty())
            CharLowerBuffW(&lowFilter[0], (DWORD)lowFilter.size());
        return lowText.find(lowFilter) != std::wstring::npos;
    }
    int n = lstrlen(pszSafeFilter);
    // Cutting the text to the filter's length turns the whole-string comparison into a test of the
    // beginning: with filter "ab", "Abc" is cut to "Ab" and matches.
    if (text.GetLength() > n)
        text = text.Left(n);
    return lstrcmpi(text, pszSafeFilter) == 0;
}
