#pragma once
// What the log-on tests share besides the test server's client: a stand-in for the main
// controller with a real window on the test's thread, and a fixture that puts a connection
// manager, a data store and a queue over a fresh folder and registry profile.
#include <winsock2.h>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "afxwin.h"
#include "app/ConnectionManager.h"
#include "app/MainController.h"
#include "app/DataStore.h"
#include "app/OutgoingQueue.h"
#include "app/QueueService.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

std::string Narrow(const CString& text);
std::wstring Wide(const CString& text);

// Handles the test thread's messages until condition holds or the time is up. With
// sentOnly, posted messages stay queued (only messages sent from other threads are
// handled), as they would while the user-interface thread is busy.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 30000, bool sentOnly = false);
void PumpFor(DWORD ms, bool sentOnly = false);

// The real main controller over the test's folder, with its window on the test's thread,
// and what that window gets: the messages the connection manager posts and sends to it are
// seen on their way in (hooks of the test's thread), before the controller handles them.
class CTestController
{
public:
    explicit CTestController(const std::wstring& folder);
    ~CTestController();

    CMainController& Main() { return *m_main; }
    CString GetUser() { return m_main->GetUser(); }
    HWND GetMessageWindow() { return m_main->GetSafeHwnd(); }
    // The controller's log-on.
    CLogOnResult* LogOn() { return m_main->LogOn(); }

    CDataStore& Store() { return *m_main->GetDataStore(); }
    COutgoingQueue& Queue() { return *m_main->GetQueue(); }
    CQueueService& Service() { return *m_main->GetQueueService(); }
    CConnectionManager& Manager() { return *m_main->GetConnectionManager(); }

    // What the window got.
    std::vector<std::wstring> Boxes();
    std::vector<UINT> BoxIcons();
    int Refreshes() const { return m_refreshes; }
    int DataChanges() const { return m_dataChanges; }
    bool IsWaitCursorShown() const { return m_main->IsWaitCursorShown() != FALSE; }
    int WaitCursorShows() const { return m_waitShows; }

private:
    static LRESULT CALLBACK GetMessageHook(int code, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK CallWndProcHook(int code, WPARAM wParam, LPARAM lParam);
    void Record(UINT message, WPARAM wParam, LPARAM lParam);

    std::unique_ptr<CMainController> m_main;
    HHOOK m_hGetMessage;
    HHOOK m_hCallWndProc;
    std::vector<std::wstring> m_boxes;
    std::vector<UINT> m_icons;
    int m_refreshes;
    int m_dataChanges;
    int m_waitShows;
};

// A fresh folder, registry profile and server session per test, the device's network up,
// and a manager with a short reconnect delay.
class LogOnTest : public testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // The settings a log-on reads.
    void SetCredentials(LPCTSTR user, LPCTSTR password);
    void UseServer(unsigned port);
    // The controller's log-on as user with password against the session.
    CLogOnResult* LogOnAs(LPCTSTR user, LPCTSTR password);
    // Waits until the data that the log-on asked for has come.
    bool WaitForUpdate(DWORD timeoutMs = 30000);

    std::unique_ptr<TempDir> m_dir;
    CString m_appName;
    std::unique_ptr<CWinApp> m_app;
    std::unique_ptr<CTestServer> m_server;
    std::unique_ptr<CTestController> m_controller;
    CConnectionManager* m_manager = nullptr;
    std::vector<BYTE> m_savedCount;
    bool m_hadCount = false;
};

// Releases a log-on result at the end of a scope.
struct ResultHolder
{
    explicit ResultHolder(CLogOnResult* result) : p(result) {}
    ~ResultHolder() { if (p != nullptr) p->Release(); }
    ResultHolder(const ResultHolder&) = delete;
    ResultHolder& operator=(const ResultHolder&) = delete;
    CLogOnResult* operator->() const { return p; }
    CLogOnResult* p;
};
