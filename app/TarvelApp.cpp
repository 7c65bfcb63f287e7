/*
 * Runs the program from start to exit: a message loop that drains a release scope between bursts
 * of messages, and an application object that owns the main controller. InitInstance tests the
 * clock before it sets anything up, and ExitInstance, called from the loop on quit, takes it down
 * in reverse.
 */
#include "app/TarvelApp.h"
#include "app/MainController.h"
#include "foundation/ObjectScope.h"
#include "messaging/DateTimeText.h"
#include "resources/resource.h"
#include "aygshell.h"
#include "ceclock.h"

CVKOApp::CVKOApp()
{
}

int CVKOApp::Run()
{
    if (m_pMainWnd == NULL)
        AfxPostQuitMessage(0);
    CObjectScope scope;
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    for (;;)
    {
        while (bIdle && !::PeekMessage(&m_msgCur, NULL, 0, 0, PM_NOREMOVE))
        {
            if (!OnIdle(lIdleCount++))
                bIdle = FALSE;
        }
        do
        {
            if (!PumpMessage())
            {
                // The scope is emptied after ExitInstance, so objects handed over during the
                // shutdown are released as well.
                int nResult = ExitInstance();
                scope.ReleaseAll();
                return nResult;
            }
            if (IsIdleMessage(&m_msgCur))
            {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessage(&m_msgCur, NULL, 0, 0, PM_NOREMOVE));
        scope.ReleaseAll();
    }
}

// ---------------------------------------------------------------------------------------

CTarvelApp::CTarvelApp()
    : m_pController(NULL)
{
}

CString CTarvelApp::FormatClockMessage(__int64 now)
{
    CString format, text;
    format.LoadString(IDS_CLOCK_IN_PAST);
    text.Format(format, (LPCTSTR)FormatDateTime(now, TRUE, TRUE));
    return text;
}

BOOL CTarvelApp::InitInstance()
{
    SYSTEMTIME clock;
    CeGetSystemTime(&clock);
    __int64 now = SystemTimeToUnixTime(clock);
    // The first moment accepted is EarliestClock itself; one second less shows the message and
    // ends the start.
    if (now < EarliestClock)
    {
        AfxMessageBox(FormatClockMessage(now), MB_ICONEXCLAMATION | MB_OK);
        return FALSE;
    }

    AfxEnableControlContainer();
    // Set before the controller exists, so that profile access during its creation already uses
    // this root.
    SetRegistryKey(_T("Velmora"));
    CPropertyEditorHooks::Install(&m_editors);

    m_pController = new CMainController();
    m_pMainWnd = m_pController;
    int top = CeGetTopBarHeight();
    CRect rect(0, top, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
    if (!m_pController->Create(_T("TARVELMobile"), rect, TRUE, _T("PROCESSCONTROLLER")))
        return FALSE;
    return TRUE;
}

int CTarvelApp::ExitInstance()
{
    // The framework's pointer refers to the same controller, so it is cleared before the object is
    // deleted.
    m_pMainWnd = NULL;
    delete m_pController;
    m_pController = NULL;
    // The hooks point at a member of this object and are withdrawn only once the controller no
    // longer exists.
    CPropertyEditorHooks::Install(NULL);
    return CVKOApp::ExitInstance();
}
