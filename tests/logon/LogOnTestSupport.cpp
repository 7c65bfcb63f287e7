#include "LogOnTestSupport.h"
#include <stdlib.h>
#include "app/ControllerMessages.h"
#include "app/Settings.h"
#include "support/SettingsReset.h"

namespace
{

testing::Environment* const gDeviceKeyEnvironment =
    testing::AddGlobalTestEnvironment(new CDeviceKeyEnvironment(L"LogOnTests"));

}

std::string Narrow(const CString& text)
{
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
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;)
    {
        MSG msg;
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
        MsgWaitForMultipleObjectsEx(0, NULL, left < 50 ? left : 50, sentOnly ? QS_SENDMESSAGE : QS_ALLINPUT,
                                    MWMO_INPUTAVAILABLE);
    }
}

void PumpFor(DWORD ms, bool sentOnly)
{
    PumpUntil([] { return false; }, ms, sentOnly);
}

// --- CTestController -----------------------------------------------------------------------

CTestController::CTestController(const std::wstring& folder)
    : m_hWnd(NULL), m_pManager(NULL), m_refreshes(0), m_dataChanges(0), m_waitCursor(false), m_waitShows(0)
{
    InitializeCriticalSection(&m_lock);
    WNDCLASSW wc = {};
    wc.lpfnWndProc = WindowProc;
    wc.hInstance = GetModuleHandleW(NULL);
    wc.lpszClassName = L"TarvelLogOnTestController";
    RegisterClassW(&wc);
    m_hWnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, wc.hInstance, NULL);
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, (LONG_PTR)this);

    m_store.reset(new CDataStore(this));
    m_store->SetAppFolder(CString((folder + L"\\").c_str()));
    m_queue.reset(new COutgoingQueue((folder + L"\\msg").c_str()));
    m_service.reset(new CQueueService(m_queue.get(), m_store.get()));
}

CTestController::~CTestController()
{
    m_service.reset();
    m_queue.reset();
    m_store.reset();
    // Texts of boxes still queued belong to the window.
    MSG msg;
    while (PeekMessageW(&msg, m_hWnd, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
    DestroyWindow(m_hWnd);
    DeleteCriticalSection(&m_lock);
}

LRESULT CALLBACK CTestController::WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CTestController* self = (CTestController*)GetWindowLongPtrW(hWnd, GWLP_USERDATA);
    if (self == NULL)
        return DefWindowProcW(hWnd, message, wParam, lParam);
    switch (message)
    {
    case WM_CONTROLLER_WAITCURSOR:
        self->m_waitCursor = lParam > 0;
        self->m_waitShows += lParam > 0;
        return 0;
    case WM_CONTROLLER_REFRESH:
        self->m_refreshes++;
        return 0;
    case WM_VKO_DATA_CHANGED:
        self->m_dataChanges++;
        return 0;
    case WM_CONTROLLER_MESSAGEBOX:
    {
        LPCTSTR text = GetMessageBoxText(wParam);
        self->m_boxes.push_back(text != NULL ? text : L"<null>");
        self->m_icons.push_back((UINT)lParam);
        FreeMessageBoxText(wParam);
        return 0;
    }
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

CString CTestController::GetUser()
{
    EnterCriticalSection(&m_lock);
    CString user = m_user;
    LeaveCriticalSection(&m_lock);
    return user;
}

void CTestController::SetUser(LPCTSTR pszUser)
{
    EnterCriticalSection(&m_lock);
    m_user = pszUser;
    LeaveCriticalSection(&m_lock);
}

void CTestController::OnServerResult(CReliableResponse* pResponse)
{
    m_service->OnServerResult(pResponse);
}

void CTestController::CommitServerResults()
{
    m_service->CommitResults();
}

CLogOnResult* CTestController::LogOn()
{
    ShowWaitCursor();
    if (!GetUser().IsEmpty())
    {
        m_service->CommitResults();
        m_store->SaveAll();
        m_store->ClearAll();
    }
    SetUser(g_strUser);
    CLogOnResult* result = m_pManager->LogOn();
    if (result == NULL || !result->IsOk())
    {
        SetUser(_T(""));
        HideWaitCursor();
        return result;
    }
    m_store->LoadAll();
    HideWaitCursor();
    return result;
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
    m_appName.Format(_T("LogOnTest-%lu-%lu-%d"), GetCurrentProcessId(), GetTickCount(), counter++);
    m_app.reset(new CWinApp(m_appName));
    m_app->SetRegistryKey(_T("Velmora"));
    SetSettingsApp(m_app.get());
    ResetSettingVariables();
    LoadSettings();

    m_dir.reset(new TempDir);
    m_server.reset(new CTestServer);
    ASSERT_TRUE(m_server->IsRunning()) << "no test server (run through run-with-server.sh)";
    ASSERT_TRUE(m_server->Do("data demo"));

    m_controller.reset(new CTestController(m_dir->Path()));
    m_manager.reset(new CConnectionManager(m_controller.get(), &m_controller->Store()));
    m_manager->SetReconnectDelay(200);
    m_controller->SetManager(m_manager.get());
    SetControllerWindow(m_controller->GetMessageWindow());
    SetSelfUpdateHook(NULL);
    ResetSelfUpdateRequests();
    UseServer(m_server->Port());
}

void LogOnTest::TearDown()
{
    m_manager.reset();
    SetControllerWindow(NULL);
    m_controller.reset();
    m_server.reset();
    m_dir.reset();
    SetSelfUpdateHook(NULL);

    SetSettingsApp(NULL);
    CString path = _T("Software\\Velmora\\") + m_appName;
    RegDeleteTreeW(HKEY_CURRENT_USER, path);
    RegDeleteKeyW(HKEY_CURRENT_USER, path);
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

CLogOnResult* LogOnTest::LogOnAs(LPCTSTR user, LPCTSTR password)
{
    SetCredentials(user, password);
    return m_controller->LogOn();
}

bool LogOnTest::WaitForUpdate(DWORD timeoutMs)
{
    return PumpUntil([this] { return m_server->Requests("updates") >= 1 && !m_manager->IsUpdatePending(); },
                     timeoutMs);
}
