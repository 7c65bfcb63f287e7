#pragma once
// Shared pieces of the window framework tests: the test program's application object,
// message pumping with a time limit, in-memory dialog templates and a plain top-level window.

#include <gtest/gtest.h>
#include "afxwin.h"
#include "afxcmn.h"
#include "support/FrameworkPump.h"

#include <functional>
#include <vector>

// Pumps the thread's messages through the framework until done() holds or timeoutMs
// passes. FALSE on timeout or when WM_QUIT arrives.
inline BOOL PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 20000)
{
    return PumpFrameworkUntil(done, timeoutMs, TRUE);
}

inline void PumpPending()
{
    PumpUntil([] { return false; }, 50);
}

// A dialog template without controls, built in memory as the system's dialogs are.
struct DialogTemplate
{
    DLGTEMPLATE dlg;
    WORD menu;
    WORD windowClass;
    WORD title;
    WORD pad;

    DialogTemplate(DWORD style, short cx, short cy)
    {
        ZeroMemory(this, sizeof(*this));
        dlg.style = style;
        dlg.cx = cx;
        dlg.cy = cy;
    }
    LPCDLGTEMPLATE Get() const { return &dlg; }
};

// The visible top-level window that the tests' windows live in. Made once and kept: under
// Wine without a window manager, hiding or destroying a visible top-level window waits two
// seconds for a manager that never answers, so the tests keep to one such window.
inline CWnd* TestDesk()
{
    static CWnd* pDesk = NULL;
    if (pDesk == NULL)
    {
        pDesk = new CWnd;
        pDesk->CreateEx(0, AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1)),
                        L"desk", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0, 240, 320, NULL, NULL);
    }
    return pDesk;
}

// A visible window on the desk that parents controls.
class CTestFrame : public CWnd
{
public:
    BOOL CreateFrame(int cx = 200, int cy = 200)
    {
        return Create(AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1)),
                      L"frame", WS_CHILD | WS_VISIBLE, CRect(0, 0, cx, cy), TestDesk(), 0);
    }
};

// Makes w the application's main window for one scope (and forgets it again before the
// window goes, so that its destruction does not end the message loop).
class CMainWndScope
{
public:
    explicit CMainWndScope(CWnd* pWnd) : m_pOld(AfxGetApp()->m_pMainWnd), m_bActive(TRUE) { AfxGetApp()->m_pMainWnd = pWnd; }
    ~CMainWndScope() { Restore(); }
    void Restore()
    {
        if (m_bActive)
            AfxGetApp()->m_pMainWnd = m_pOld;
        m_bActive = FALSE;
    }
private:
    CWnd* m_pOld;
    BOOL m_bActive;
};
