#pragma once
// Shared pieces of the page, header, soft-key bar and layout tests: a pump that runs the
// framework's PreTranslateMessage walk, the screen the runner set up, and a plain top-level
// window that stands where a process would and records what pages send it.
#include <gtest/gtest.h>
#include "afxwin.h"
#include "aygshell.h"
#include "ui/Dpi.h"
#include "support/FrameworkPump.h"
#include <functional>
#include <string>
#include <vector>

namespace pagetest
{

// Messages through the framework (PreTranslateMessage included) until done() holds or the
// time is up.
inline BOOL PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000)
{
    return PumpFrameworkUntil(done, timeoutMs, FALSE);
}

inline void Pump()
{
    PumpUntil([] { return false; }, 30);
}

// The size of the virtual desktop the runner made (TARVEL_EXPECT_SCREEN), if it said.
inline BOOL ExpectedScreen(int& cx, int& cy)
{
    wchar_t value[32];
    DWORD n = GetEnvironmentVariableW(L"TARVEL_EXPECT_SCREEN", value, 32);
    return n > 0 && n < 32 && swscanf(value, L"%dx%d", &cx, &cy) == 2;
}

inline std::wstring ScreenName()
{
    wchar_t name[32];
    swprintf(name, 32, L"%dx%d", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return name;
}

// Where a process window stands on the device: below the shell's top bar, down to the
// bottom of the screen (the soft-key bar covers the last strip of it). It hears the pages'
// WM_USER+1 and the commands of soft keys whose bar it owns.
class COwnerWnd : public CWnd
{
public:
    BOOL CreateOwner()
    {
        int top = CeGetTopBarHeight();
        LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
        if (!CreateEx(0, cls, L"owner", WS_POPUP | WS_CLIPCHILDREN, 0, top, GetSystemMetrics(SM_CXSCREEN),
                      GetSystemMetrics(SM_CYSCREEN) - top, NULL, NULL))
            return FALSE;
        ShowWindow(SW_SHOW);
        SetForegroundWindow();
        return TRUE;
    }
    CRect GetClientArea() const
    {
        CRect rc;
        GetClientRect(&rc);
        return rc;
    }

    std::vector<WPARAM> donePages;
    std::vector<LPARAM> doneParams;
    std::vector<WPARAM> commands;

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_USER + 1)
        {
            donePages.push_back(wParam);
            doneParams.push_back(lParam);
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam)
    {
        (void)lParam;
        commands.push_back(wParam);
        return TRUE;
    }
};

// Tap on a key of a soft-key bar, as the tests of the shell layer do.
inline RECT KeyRect(HWND bar, int index)
{
    RECT rc = {};
    SendMessage(bar, TB_GETITEMRECT, index, (LPARAM)&rc);
    return rc;
}

inline void TapKey(HWND bar, int index)
{
    RECT rc = KeyRect(bar, index);
    LPARAM pt = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    SendMessage(bar, WM_LBUTTONDOWN, MK_LBUTTON, pt);
    SendMessage(bar, WM_LBUTTONUP, 0, pt);
}

inline std::wstring KeyText(HWND bar, int index, int* command = NULL, BYTE* state = NULL)
{
    wchar_t text[64] = L"";
    TBBUTTONINFO info = {};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT | TBIF_COMMAND | TBIF_STATE;
    info.pszText = text;
    info.cchText = 64;
    SendMessage(bar, TB_GETBUTTONINFO, index, (LPARAM)&info);
    if (command != NULL)
        *command = info.idCommand;
    if (state != NULL)
        *state = info.fsState;
    return text;
}

inline CRect WindowRectIn(const CWnd* pWnd, const CWnd* pParent)
{
    CRect rc;
    pWnd->GetWindowRect(&rc);
    pParent->ScreenToClient(&rc);
    return rc;
}

}
