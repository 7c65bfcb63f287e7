/*
 * Keeps the up or down state of this process's input panel and computes the panel's place and the
 * remaining desktop from the screen size and the bar heights. The raise and lower calls meet in
 * SetSipUp, which changes the state first and then updates the picture window, the menu bars and
 * one notified window, so a handler that asks during the message gets the new state. The
 * rectangles do not depend on the picture window.
 */
#include "sipapi.h"
#include "aygshell.h"
#include "ceshellpriv.h"

namespace
{

volatile LONG gSipUp = 0;
HWND gPanel = NULL;

LRESULT CALLBACK PanelProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg)
    {
    case WM_MOUSEACTIVATE:
        // A tap on the panel must not take the activation from the window being typed into.
        return MA_NOACTIVATE;
    case WM_PAINT:
    {
        // A few rows of blank keys, so that a screenshot shows what a panel would cover.
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(hwnd, &ps);
        RECT rc;
        GetClientRect(hwnd, &rc);
        FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        const int rows = 4, cols = 10;
        int h = rc.bottom / rows, w = rc.right / cols;
        HBRUSH face = GetSysColorBrush(COLOR_WINDOW);
        HBRUSH edge = GetSysColorBrush(COLOR_BTNSHADOW);
        for (int r = 0; r < rows; r++)
        {
            for (int c = 0; c < cols; c++)
            {
                RECT key = { c * w + 1, r * h + 1, (c + 1) * w - 1, (r + 1) * h - 1 };
                // In the bottom row columns 2 to 7 form one key: column 2 is drawn wide and 3 to 7
                // are skipped. With 24-pixel columns it runs from 49 to 191.
                if (r == rows - 1 && c > 1 && c < cols - 2)
                {
                    if (c != 2)
                        continue;
                    key.right = (cols - 2) * w - 1;   // the space bar
                }
                FillRect(dc, &key, face);
                FrameRect(dc, &key, edge);
            }
        }
        EndPaint(hwnd, &ps);
        return 0;
    }
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void ShowPanel(BOOL up)
{
    if (!up)
    {
        if (gPanel != NULL && IsWindow(gPanel))
            ShowWindow(gPanel, SW_HIDE);
        return;
    }
    // A window dies with the thread that created it, so the kept handle may be stale and the panel
    // is then made again.
    if (gPanel == NULL || !IsWindow(gPanel))
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = PanelProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.hCursor = LoadCursorW(NULL, IDC_ARROW);
        wc.lpszClassName = CE_SIPPANEL_CLASS;
        RegisterClassW(&wc);   // fails harmlessly once registered
        gPanel = CreateWindowExW(WS_EX_TOPMOST | WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW, CE_SIPPANEL_CLASS,
                                 L"", WS_POPUP, 0, 0, 0, 0, NULL, NULL, wc.hInstance, NULL);
        if (gPanel == NULL)
            return;   // the state still changes; only the picture is missing
    }
    RECT rc;
    // Placed anew on each raise, so a changed screen size is followed.
    CeGetSipRect(&rc);
    SetWindowPos(gPanel, HWND_TOPMOST, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                 SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

// As on a device, the foreground window hears of every change; when another program is in
// the foreground, this thread's active window stands in for it.
void NotifyChange()
{
    HWND target = GetForegroundWindow();
    DWORD pid = 0;
    if (target != NULL)
        GetWindowThreadProcessId(target, &pid);
    // GetActiveWindow sees the calling thread's windows alone; it may give NULL, and then nobody
    // is told.
    if (target == NULL || pid != GetCurrentProcessId())
        target = GetActiveWindow();
    if (target != NULL)
        target = GetAncestor(target, GA_ROOT);
    if (target != NULL)
    {
        DWORD_PTR result;
        // The time limit keeps a window of another thread that does not answer from blocking the
        // caller for good.
        SendMessageTimeoutW(target, WM_SETTINGCHANGE, SPI_SETSIPINFO, 0, SMTO_NORMAL, 5000, &result);
    }
}

BOOL SetSipUp(BOOL up)
{
    // The exchange returns the old state, so a repeated request ends here without a message, and
    // of two threads raising at once one does the work.
    if (InterlockedExchange(&gSipUp, up ? 1 : 0) == (up ? 1 : 0))
        return TRUE;
    ShowPanel(up);
    CeRefreshMenuBars();
    NotifyChange();
    return TRUE;
}

} // namespace

BOOL CeIsSipUp()
{
    return gSipUp != 0;
}

int CeGetSipPanelHeight()
{
    return CeScaleY(80);
}

BOOL CeGetWorkArea(RECT* prc)
{
    if (prc == NULL)
        return FALSE;
    prc->left = 0;
    prc->top = CeGetTopBarHeight();
    prc->right = GetSystemMetrics(SM_CXSCREEN);
    prc->bottom = GetSystemMetrics(SM_CYSCREEN) - CeGetMenuBarHeight();
    return TRUE;
}

BOOL CeGetSipRect(RECT* prc)
{
    if (prc == NULL)
        return FALSE;
    prc->left = 0;
    prc->right = GetSystemMetrics(SM_CXSCREEN);
    prc->bottom = GetSystemMetrics(SM_CYSCREEN) - CeGetMenuBarHeight();
    prc->top = prc->bottom - CeGetSipPanelHeight();
    return TRUE;
}

BOOL CeGetVisibleDesktop(RECT* prc)
{
    if (!CeGetWorkArea(prc))
        return FALSE;
    if (CeIsSipUp())
    {
        RECT sip;
        CeGetSipRect(&sip);
        // A panel reaching above the work area leaves an empty rectangle, not an inverted one. In
        // a work area from 26 to 294, a panel top of 214 gives bottom 214, and a top of 10 gives
        // 26.
        if (sip.top < prc->bottom)
            prc->bottom = sip.top > prc->top ? sip.top : prc->top;
    }
    return TRUE;
}

BOOL SipShowIM(DWORD dwFlag)
{
    return SetSipUp((dwFlag & SIPF_ON) != 0);
}

BOOL SipGetInfo(SIPINFO* pSipInfo)
{
    // A larger cbSize passes as well; pvImData is left as the caller had it.
    if (pSipInfo == NULL || pSipInfo->cbSize < sizeof(SIPINFO))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    pSipInfo->fdwFlags = SIPF_DOCKED | (CeIsSipUp() ? SIPF_ON : 0);
    CeGetVisibleDesktop(&pSipInfo->rcVisibleDesktop);
    CeGetSipRect(&pSipInfo->rcSipRect);
    pSipInfo->dwImDataSize = 0;
    return TRUE;
}

BOOL SipSetInfo(SIPINFO* pSipInfo)
{
    if (pSipInfo == NULL || pSipInfo->cbSize < sizeof(SIPINFO))
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return SetSipUp((pSipInfo->fdwFlags & SIPF_ON) != 0);
}

BOOL SHSipPreference(HWND hwnd, SIPSTATE st)
{
    // The window is checked but otherwise unused, since the state belongs to the whole process;
    // NULL is accepted.
    if (hwnd != NULL && !IsWindow(hwnd))
    {
        SetLastError(ERROR_INVALID_WINDOW_HANDLE);
        return FALSE;
    }
    switch (st)
    {
    case SIP_UP:
        return SetSipUp(TRUE);
    case SIP_DOWN:
    case SIP_FORCEDOWN:
        return SetSipUp(FALSE);
    case SIP_UNCHANGED:
    case SIP_INPUTDIALOG:
        return TRUE;
    }
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
}

BOOL SHSipInfo(UINT uiAction, UINT uiParam, PVOID pvParam, UINT fWinIni)
{
    (void)uiParam;
    (void)fWinIni;
    // The two functions called here refuse a NULL pvParam or one with too small a cbSize.
    switch (uiAction)
    {
    case SPI_GETSIPINFO:
        return SipGetInfo((SIPINFO*)pvParam);
    case SPI_SETSIPINFO:
        return SipSetInfo((SIPINFO*)pvParam);
    }
    SetLastError(ERROR_NOT_SUPPORTED);
    return FALSE;
}
