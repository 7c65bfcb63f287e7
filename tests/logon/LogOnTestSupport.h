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
#include "app/ControllerLink.h"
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

// The main controller as the connection manager sees it until the real one exists: a window
// on the test's thread that records the messages it gets, the data store, the queue and the
// log-on steps of the controller.
class CTestController : public CControllerLink
{
public:
    explicit CTestController(const std::wstring& folder);
    virtual ~CTestController();

    virtual CString GetUser();
    virtual void OnServerResult(CReliableResponse* pResponse);
    virtual void CommitServerResults();
    virtual HWND GetMessageWindow() { return m_hWnd; }

    void SetUser(LPCTSTR pszUser);
    void SetManager(CConnectionManager* pManager) { m_pManager = pManager; }

    // The controller's log-on: the previous user's files saved and the store emptied, the
    // user set, the manager's log-on, and the new user's files loaded on success.
    CLogOnResult* LogOn();

    CDataStore& Store() { return *m_store; }
    COutgoingQueue& Queue() { return *m_queue; }
    CQueueService& Service() { return *m_service; }

    // What the window got.
    std::vector<std::wstring> Boxes();
    std::vector<UINT> BoxIcons();
    int Refreshes() const { return m_refreshes; }
    int DataChanges() const { return m_dataChanges; }
    bool IsWaitCursorShown() const { return m_waitCursor; }
    int WaitCursorShows() const { return m_waitShows; }

private:
    static LRESULT CALLBACK WindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd;
    CRITICAL_SECTION m_lock;
    CString m_user;
    CConnectionManager* m_pManager;
    std::unique_ptr<CDataStore> m_store;
    std::unique_ptr<COutgoingQueue> m_queue;
    std::unique_ptr<CQueueService> m_service;
    std::vector<std::wstring> m_boxes;
    std::vector<UINT> m_icons;
    int m_refreshes;
    int m_dataChanges;
    bool m_waitCursor;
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
    std::unique_ptr<CConnectionManager> m_manager;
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
