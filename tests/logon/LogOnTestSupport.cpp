/*
 * Pumps the test thread's messages, records what the main controller's window receives, and builds
 * and removes the surroundings of each log-on test. SetUp prepares the registry, the settings, the
 * folder and the server session before it creates the controller, and TearDown removes the
 * controller before the server and the folder. The two hooks find their recorder through
 * gRecording, so one CTestController can record at a time. Posted messages are counted when they
 * are taken off the queue, so a test has to pump before it checks the counts.
 */
#include "LogOnTestSupport.h"
#include <stdlib.h>
#include "app/SelfUpdate.h"
#include "app/Settings.h"
#include "support/SettingsReset.h"

namespace
{

// Registered while static objects are initialised, so it is in place before RUN_ALL_TESTS;
// googletest owns the object and deletes it.
testing::Environment* const gDeviceKeyEnvironment =
    testing::AddGlobalTestEnvironment(new CDeviceKeyEnvironment(L"LogOnTests"));

}

std::string Narrow(const CString& text)
{
    // The first call only measures. The explicit length keeps a terminator out of the count, and
    // an empty text gives 0, which returns an empty string.
    int n = WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), NULL, 0, NULL, NULL);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, text.GetLength(), &out[0], n, NULL, NULL);
    return out;
}

std::wstring Wide(const CString& text)
{
    return std::wstring((LPCTSTR)text, text.GetLength());
}

// --- message pump --------------------------------------------------------------------------

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs, bool sentOnly)
{
    // The condition is tested after each round of messages and before the clock, so it gets at
    // least one try even with a time-out of 0.
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;)
    {
        MSG msg;
        // PeekMessageW delivers waiting sent messages as a side effect; PM_NOREMOVE leaves the
        // posted ones in the queue, where GetMessageHook does not count them.
        if (sentOnly)
            PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
        else
        {
            while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
            {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
        }
        if (condition())
            return true;
        ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        DWORD left = (DWORD)(deadline - now);
        // Waits at most 50 ms at a time, because a condition can come true on another thread or in
        // the server without any message here. With 20 ms left it waits 20, with 3000 left it
        // waits 50.
        MsgWaitForMultipleObjectsEx(0, NULL, left < 50 ? left : 50, sentOnly ? QS_SENDMESSAGE : QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

void PumpFor(DWORD ms, bool sentOnly)
{
    PumpUntil([] { return false; }, ms, sentOnly);
}

// --- CTestController -----------------------------------------------------------------------

namespace
{

// Hook procedures get no context argument, so this is how they reach the controller under test.
CTestController* gRecording = nullptr;

}

CTestController::CTestController(const std::wstring& folder)
    : m_hGetMessage(NULL), m_hCallWndProc(NULL), m_refreshes(0), m_dataChanges(0), m_waitShows(0)
{
    m_main.reset(new CMainController((folder + L"\\").c_str()));
    // The tests send the queue themselves, with clocks of their own.
    m_main->GetSender()->Stop();
    // Set before the hooks and the window exist, so that messages are recorded from the start.
    gRecording = this;
    m_hGetMessage = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, NULL, GetCurrentThreadId());
    m_hCallWndProc = SetWindowsHookExW(WH_CALLWNDPROC, CallWndProcHook, NULL, GetCurrentThreadId());
    m_main->Create(_T("TARVELMobile"), CRect(0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)), FALSE,
                   _T("PROCESSCONTROLLER"));
}

CTestController::~CTestController()
{
    if (m_main->GetSafeHwnd() != NULL)
        m_main->DestroyWindow();
    // The hooks are still installed here, which is why they test m_main for null before they use
    // it.
    m_main.reset();
    if (m_hGetMessage != NULL)
        UnhookWindowsHookEx(m_hGetMessage);
    if (m_hCallWndProc != NULL)
        UnhookWindowsHookEx(m_hCallWndProc);
    gRecording = nullptr;
}

void CTestController::Record(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_CONTROLLER_WAITCURSOR:
        // Adds 1 for a positive lParam and nothing for zero or a negative one, so hiding the
        // cursor does not lower the count.
        m_waitShows += (LONG_PTR)lParam > 0;
        break;
    case WM_CONTROLLER_REFRESH:
        m_refreshes++;
        break;
    case WM_VKO_DATA_CHANGED:
        m_dataChanges++;
        break;
    case WM_CONTROLLER_MESSAGEBOX:
    {
        // Text and icon are stored together, so the same index in Boxes and BoxIcons belongs to
        // the same message.
        LPCTSTR text = GetMessageBoxText(wParam);
        m_boxes.push_back(text != NULL ? text : L"<null>");
        m_icons.push_back((UINT)lParam);
        break;
    }
    }
}

LRESULT CALLBACK CTestController::GetMessageHook(int code, WPARAM wParam, LPARAM lParam)
{
    MSG* msg = (MSG*)lParam;
    CTestController* self = gRecording;
    // PM_REMOVE keeps a message that is peeked first and removed later from being counted twice.
    if (code == HC_ACTION && wParam == PM_REMOVE && self != nullptr && msg != nullptr && self->m_main != nullptr
        && msg->hwnd == self->m_main->GetSafeHwnd())
        self->Record(msg->message, msg->wParam, msg->lParam);
    return CallNextHookEx(NULL, code, wParam, lParam);
}

LRESULT CALLBACK CTestController::CallWndProcHook(int code, WPARAM wParam, LPARAM lParam)
{
    CWPSTRUCT* call = (CWPSTRUCT*)lParam;
    CTestController* self = gRecording;
    // This hook sees sent messages and the other one posted messages. Of the sent ones only the
    // wait cursor is recorded.
    if (code == HC_ACTION && self != nullptr && call != nullptr && self->m_main != nullptr
        && call->hwnd == self->m_main->GetSafeHwnd() && call->message == WM_CONTROLLER_WAITCURSOR)
        self->Record(call->message, call->wParam, call->lParam);
    return CallNextHookEx(NULL, code, wParam, lParam);
}

std::vector<std::wstring> CTestController::Boxes()
{
    return m_boxes;
}

std::vector<UINT> CTestController::BoxIcons()
{
    return m_icons;
}

// --- LogOnTest -----------------------------------------------------------------------------

void LogOnTest::SetUp()
{
    // The device's network is up, so the connection needs no bring-up.
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, ConnectionsKey().c_str(), 0, NULL, 0, KEY_ALL_ACCESS, NULL, &key, NULL)
        == ERROR_SUCCESS)
    {
        DWORD size = 0;
        // Asks for the size first; whether the value existed decides if TearDown writes it back or
        // deletes it.
        m_hadCount = RegQueryValueExW(key, L"Count", NULL, NULL, NULL, &size) == ERROR_SUCCESS;
        if (m_hadCount)
        {
            m_savedCount.resize(size);
            RegQueryValueExW(key, L"Count", NULL, NULL, m_savedCount.data(), &size);
        }
        DWORD one = 1;
        RegSetValueExW(key, L"Count", 0, REG_DWORD, (const BYTE*)&one, sizeof(one));
        RegCloseKey(key);
    }

    static int counter = 0;
    // The counter keeps names apart when two tests of one process start within the same tick.
    m_appName.Format(_T("LogOnTest-%lu-%lu-%d"), GetCurrentProcessId(), GetTickCount(), counter++);
    m_app.reset(new CWinApp(m_appName));
    m_app->SetRegistryKey(_T("Velmora"));
    SetSettingsApp(m_app.get());
    ResetSettingVariables();
    LoadSettings();

    m_dir.reset(new TempDir);
    m_server.reset(new CTestServer);
    // A fatal failure here skips the test body, but TearDown still runs, so it has to cope with
    // members that were never created.
    ASSERT_TRUE(m_server->IsRunning()) << "no test server (run through run-with-server.sh)";
    ASSERT_TRUE(m_server->Do("data demo"));

    m_controller.reset(new CTestController(m_dir->Path()));
    m_manager = &m_controller->Manager();
    m_manager->SetReconnectDelay(200);
    SetSelfUpdateHook(NULL);
    ResetSelfUpdateRequests();
    UseServer(m_server->Port());
}

void LogOnTest::TearDown()
{
    // Points into the controller, so it is cleared before its owner goes.
    m_manager = nullptr;
    m_controller.reset();
    m_server.reset();
    m_dir.reset();
    SetSelfUpdateHook(NULL);

    SetSettingsApp(NULL);
    CString path = _T("Software\\Velmora\\") + m_appName;
    RegDeleteTreeW(HKEY_CURRENT_USER, path);
    RegDeleteKeyW(HKEY_CURRENT_USER, path);
    // RegDeleteKeyW fails on a key that has subkeys, so the shared key stays while another profile
    // lies under it.
    RegDeleteKeyW(HKEY_CURRENT_USER, _T("Software\\Velmora"));
    m_app.reset();
    ResetSettingVariables();

    if (m_hadCount)
        RegSetKeyValueW(HKEY_LOCAL_MACHINE, ConnectionsKey().c_str(), L"Count", REG_DWORD, m_savedCount.data(),
                        (DWORD)m_savedCount.size());
    else
        RegDeleteKeyValueW(HKEY_LOCAL_MACHINE, ConnectionsKey().c_str(), L"Count");
}

void LogOnTest::SetCredentials(LPCTSTR user, LPCTSTR password)
{
    g_strUser = user;
    g_strPassword = password;
}

void LogOnTest::UseServer(unsigned port)
{
    g_strServer = _T("127.0.0.1");
    g_nPort = (int)port;
}

// The result may be null and otherwise has to be released, which the tests leave to ResultHolder.
CLogOnResult* LogOnTest::LogOnAs(LPCTSTR user, LPCTSTR password)
{
    SetCredentials(user, password);
    return m_controller->LogOn();
}

bool LogOnTest::WaitForUpdate(DWORD timeoutMs)
{
    // Not pending alone could also mean not yet asked, hence the request count. That count covers
    // the whole server session, so after a second log-on this can be true at once.
    return PumpUntil([this] { return m_server->Requests("updates") >= 1 && !m_manager->IsUpdatePending(); },
                     timeoutMs);
}
