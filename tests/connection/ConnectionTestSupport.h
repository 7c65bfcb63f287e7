#pragma once
// What the connection tests share besides the test server's client: a callback that
// records what the connection reports, and registry scaffolding.
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "messaging/XMLConnectionCallback.h"
#include "support/TestServer.h"

// Every report of the connection, in order, as text:
//   "loggedon" "disconnected" "reconnecting" "reconnected" "complete"
//   "message <code> <e|i> <text>" "start <name>[ attr=value...]" "end <name>" "text <chars>"
class CRecordingCallback : public CXMLConnectionCallback
{
public:
    CRecordingCallback();
    ~CRecordingCallback();

    void OnLoggedOn() override { Add("loggedon"); }
    void OnDisconnected() override { Add("disconnected"); }
    void OnReconnecting() override { Add("reconnecting"); }
    void OnReconnected() override { Add("reconnected"); }
    void OnElementComplete(CXMLConnection*) override { Add("complete"); }
    void OnMessage(LPCTSTR text, int code, BOOL error) override;
    BOOL IsBusy() override { return m_busy; }
    void OnStartElement(void*, LPCTSTR name, LPCTSTR* attributes) override;
    void OnEndElement(void*, LPCTSTR name) override;
    void OnCharacterData(void*, LPCTSTR text, int length) override;

    void SetBusy(BOOL busy) { m_busy = busy; }
    std::vector<std::string> Events();
    int Count(const std::string& event);
    // Events that start with prefix, in order.
    std::vector<std::string> Matching(const std::string& prefix);
    // Waits until count events equal to event have come (default one).
    bool WaitFor(const std::string& event, int count = 1, DWORD timeoutMs = 30000);
    bool WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs = 30000);
    void Clear();
    // The recorded events, for failure messages.
    std::string Dump();

private:
    void Add(const std::string& event);

    CRITICAL_SECTION m_lock;
    HANDLE m_changed;
    std::vector<std::string> m_events;
    volatile BOOL m_busy;
};

std::string Narrow(LPCWSTR text, int length = -1);
std::wstring Widen(const std::string& text);

// Sets a DWORD (or removes the value for a null value) and puts back what was there when
// the object ends.
class CRegistryValueGuard
{
public:
    CRegistryValueGuard(HKEY root, const std::wstring& key, const std::wstring& value);
    ~CRegistryValueGuard();
    void SetDword(DWORD data);
    void SetText(const std::wstring& text);
    void Remove();

private:
    HKEY m_root;
    std::wstring m_key;
    std::wstring m_value;
    std::vector<BYTE> m_saved;
    DWORD m_savedType;
    bool m_existed;
};

// The device key of this test program (regext.h: CeGetDeviceKey).
std::wstring DeviceKey();
DWORD ReadDeviceDword(const std::wstring& value, DWORD fallback = 0);

#include <gtest/gtest.h>
#include <memory>
#include "messaging/XMLConnection.h"
#include "messaging/XMLConnectionParams.h"

// A test server session, a connection to it with short intervals, and the device's network
// up ("Count" 1) unless a test changes it.
class ConnectionTest : public testing::Test
{
protected:
    ConnectionTest();
    void SetUp() override;
    void TearDown() override;

    // A new connection (through the Connection Manager) connected to the session.
    bool Connect();
    // Connect and wait for "220".
    bool LogOn();
    // Waits for the server's n-th log-on and the client's report of it.
    bool WaitLogOns(int n, DWORD timeoutMs = 30000);

    CRecordingCallback m_callback;
    CXMLConnectionParams m_params;
    CRegistryValueGuard m_count;
    std::unique_ptr<CTestServer> m_server;
    std::unique_ptr<CXMLConnection> m_connection;
    // Given to each new connection before it connects, when set.
    int m_busySilenceIntervals = 0;
};
