#include "messaging/XMLNames.h"

namespace
{

WCHAR FoldAscii(WCHAR c)
{
    return c >= L'a' && c <= L'z' ? (WCHAR)(c - L'a' + L'A') : c;
}

}

BOOL NameIs(LPCTSTR pszName, LPCTSTR pszExpected)
{
    if (pszName == NULL || pszExpected == NULL)
        return FALSE;
    // While both are ASCII a folded comparison gives the platform's answer without a system
    // call for each of the thousands of names in a file.
    for (int i = 0;; i++)
    {
        WCHAR c = pszName[i];
        WCHAR e = pszExpected[i];
        if (c >= 0x80 || e >= 0x80)
            return CompareStringOrdinal(pszName, -1, pszExpected, -1, TRUE) == CSTR_EQUAL;
        if (FoldAscii(c) != FoldAscii(e))
            return FALSE;
        if (c == 0)
            return TRUE;
    }
}
