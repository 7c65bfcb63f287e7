/*
 * Carries a message text to another thread as a heap copy that belongs to the window once the post
 * succeeds.
 */
#include "app/ControllerLink.h"

BOOL PostMessageBoxTo(HWND hWnd, LPCTSTR pszText, UINT nIconType)
{
    if (hWnd == NULL)
        return FALSE;
    TCHAR* pCopy = NULL;
    if (pszText != NULL)
    {
        // The count includes the terminating zero, which the copy needs.
        size_t cch = wcslen(pszText) + 1;
        pCopy = new TCHAR[cch];
        memcpy(pCopy, pszText, cch * sizeof(TCHAR));
    }
    if (!::PostMessage(hWnd, WM_CONTROLLER_MESSAGEBOX, (WPARAM)pCopy, (LPARAM)nIconType))
    {
        delete[] pCopy;
        return FALSE;
    }
    return TRUE;
}

LPCTSTR GetMessageBoxText(WPARAM wParam)
{
    return (LPCTSTR)wParam;
}

void FreeMessageBoxText(WPARAM wParam)
{
    delete[] (TCHAR*)wParam;
}
