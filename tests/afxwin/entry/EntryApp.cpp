// An application with no entry point of its own. Without arguments it creates its main
// window and closes it at once; with "wait <ready event> <release event>" it signals that it
// runs and closes when released. The exit code tells the test how far it got.
#include "afxwin.h"
#include <shellapi.h>

namespace
{

class CEntryWnd : public CWnd
{
public:
    HANDLE hRelease = NULL;
    afx_msg void OnTimer(UINT_PTR)
    {
        if (WaitForSingleObject(hRelease, 0) == WAIT_OBJECT_0)
            PostMessage(WM_CLOSE);
    }
    virtual void PostNcDestroy() { delete this; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CEntryWnd, CWnd)
    ON_WM_TIMER()
END_MESSAGE_MAP()

class CEntryApp : public CWinApp
{
public:
    BOOL m_bInitialised = FALSE;

    virtual BOOL InitInstance()
    {
        m_bInitialised = TRUE;
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
        CEntryWnd* pWnd = new CEntryWnd;
        if (!pWnd->CreateEx(0, AfxRegisterWndClass(0), L"entry", WS_POPUP, 0, 0, 10, 10, NULL, NULL))
            return FALSE;
        m_pMainWnd = pWnd;
        if (argv != NULL && argc == 4 && lstrcmpW(argv[1], L"wait") == 0)
        {
            pWnd->hRelease = OpenEventW(SYNCHRONIZE, FALSE, argv[3]);
            HANDLE hReady = OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]);
            if (pWnd->hRelease == NULL || hReady == NULL)
                return FALSE;
            pWnd->SetTimer(1, 20, NULL);
            SetEvent(hReady);
            CloseHandle(hReady);
        }
        else
        {
            pWnd->PostMessage(WM_CLOSE);
        }
        LocalFree(argv);
        return TRUE;
    }

    // 23: started through InitInstance, and the main window's end ended the loop.
    virtual int ExitInstance()
    {
        return m_bInitialised && m_pMainWnd == NULL ? 23 : 1;
    }
};

CEntryApp theApp;

} // namespace
