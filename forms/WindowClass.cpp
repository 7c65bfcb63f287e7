/*
 * Registers a window class on first use of its name; later calls find it and succeed.
 */
#include "forms/WindowClass.h"

BOOL RegisterFormsWindowClass(LPCTSTR pszName)
{
    WNDCLASS wc;
    if (::GetClassInfo(AfxGetInstanceHandle(), pszName, &wc))
        return TRUE;
    ZeroMemory(&wc, sizeof(wc));
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
    // Windows takes a system colour here as its index plus one.
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = pszName;
    return AfxRegisterClass(&wc);
}
