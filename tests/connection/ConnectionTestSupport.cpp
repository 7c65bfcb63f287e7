/*
 * Records what a connection reports and sets up the registry and test server around it. Callbacks
 * turn reports into lines of text in m_events, and a test waits in WaitUntil until those lines
 * meet its condition; a lock guards the list and m_changed wakes the waiter. The fixture sets the
 * registry value Count, starts a server session and then opens connections to it. winsock2.h comes
 * first because windows.h can bring in the older winsock.h, which clashes with it.
 */
#include <winsock2.h>
#include "ConnectionTestSupport.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include "regext.h"

namespace
{

// The initializer registers the environment before main runs. GoogleTest owns the object from then
// on, so nothing here deletes it.
testing::Environment* const gDeviceKeyEnvironment =
    testing::AddGlobalTestEnvironment(new CDeviceKeyEnvironment(L"ConnectionTests"));

}

std::string Narrow(LPCWSTR text, int length)
{
    if (text == NULL)
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text, length, NULL, 0, NULL, NULL);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, NULL, NULL);
    // With length -1 the conversion counts the terminating zero too: L"ab" gives 3 bytes and the
    // last is dropped. With an explicit length a final zero is part of the text and stays.
    if (length < 0 && !out.empty() && out.back() == 0)
        out.pop_back();
    return out;
}

std::wstring Widen(const std::string& text)
{
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), NULL, 0);
    std::wstring out(n, L'\0');
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), &out[0], n);
    return out;
}

// --- CRecordingCallback --------------------------------------------------------------------

CRecordingCallback::CRecordingCallback() : m_changed(CreateEventW(NULL, TRUE, FALSE, NULL)), m_busy(FALSE)
{
    InitializeCriticalSection(&m_lock);
}

CRecordingCallback::~CRecordingCallback()
{
    CloseHandle(m_changed);
    DeleteCriticalSection(&m_lock);
}

void CRecordingCallback::Add(const std::string& event)
{
    EnterCriticalSection(&m_lock);
    m_events.push_back(event);
    LeaveCriticalSection(&m_lock);
    // Set after the event is in the list, so that a woken waiter finds it there.
    SetEvent(m_changed);
}

void CRecordingCallback::OnMessage(LPCTSTR text, int code, BOOL error)
{
    Add("message " + std::to_string(code) + (error ? " e " : " i ") + Narrow(text));
}

void CRecordingCallback::OnStartElement(void*, LPCTSTR name, LPCTSTR* attributes)
{
    std::string event = "start " + Narrow(name);
    // Attributes come as name and value pairs ended by a null pointer, so element a with x="1" is
    // recorded as "start a x=1"; the list itself may be null.
    for (int i = 0; attributes != NULL && attributes[i] != NULL; i += 2)
        event += " " + Narrow(attributes[i]) + "=" + Narrow(attributes[i + 1]);
    Add(event);
}

void CRecordingCallback::OnEndElement(void*, LPCTSTR name)
{
    Add("end " + Narrow(name));
}

void CRecordingCallback::OnCharacterData(void*, LPCTSTR text, int length)
{
    Add("text " + Narrow(text, length));
}

std::vector<std::string> CRecordingCallback::Events()
{
    EnterCriticalSection(&m_lock);
    // Copied under the lock, so callers can walk the result while further reports arrive.
    std::vector<std::string> copy = m_events;
    LeaveCriticalSection(&m_lock);
    return copy;
}

int CRecordingCallback::Count(const std::string& event)
{
    int n = 0;
    for (const std::string& e : Events())
        n += e == event;
    return n;
}

std::vector<std::string> CRecordingCallback::Matching(const std::string& prefix)
{
    std::vector<std::string> out;
    for (const std::string& e : Events())
        if (e.compare(0, prefix.size(), prefix) == 0)
            out.push_back(e);
    return out;
}

bool CRecordingCallback::WaitUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    for (;;)
    {
        // The reset must come before the check. A report arriving after the check then leaves the
        // event set and the wait ends at once; a reset after the check could lose it.
        ResetEvent(m_changed);
        if (condition())
            return true;
        ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        // Waits at most 50 ms at a time, since a condition may depend on something that doesn't
        // set the event.
        WaitForSingleObject(m_changed, (DWORD)(deadline - now < 50 ? deadline - now : 50));
    }
}

bool CRecordingCallback::WaitFor(const std::string& event, int count, DWORD timeoutMs)
{
    // Events recorded before the call count too, back to the last Clear.
    return WaitUntil([&] { return Count(event) >= count; }, timeoutMs);
}

void CRecordingCallback::Clear()
{
    EnterCriticalSection(&m_lock);
    m_events.clear();
    LeaveCriticalSection(&m_lock);
}

std::string CRecordingCallback::Dump()
{
    std::string out;
    for (const std::string& e : Events())
        out += "  " + e + "\n";
    return out;
}

// --- registry ------------------------------------------------------------------------------

CRegistryValueGuard::CRegistryValueGuard(HKEY root, const std::wstring& key, const std::wstring& value)
    : m_root(root), m_key(key), m_value(value), m_savedType(0), m_existed(false)
{
    HKEY hKey;
    // If the key or value can't be read, m_existed stays false and the destructor removes the
    // value instead of restoring one.
    if (RegOpenKeyExW(root, key.c_str(), 0, KEY_QUERY_VALUE, &hKey) == ERROR_SUCCESS)
    {
        DWORD size = 0;
        if (RegQueryValueExW(hKey, value.c_str(), NULL, &m_savedType, NULL, &size) == ERROR_SUCCESS)
        {
            m_saved.resize(size);
            m_existed = RegQueryValueExW(hKey, value.c_str(), NULL, &m_savedType,
                                         m_saved.empty() ? NULL : &m_saved[0], &size) == ERROR_SUCCESS;
        }
        RegCloseKey(hKey);
    }
}

CRegistryValueGuard::~CRegistryValueGuard()
{
    if (m_existed)
        RegSetKeyValueW(m_root, m_key.c_str(), m_value.c_str(), m_savedType,
                        m_saved.empty() ? NULL : &m_saved[0], (DWORD)m_saved.size());
    else
        Remove();
}

void CRegistryValueGuard::SetDword(DWORD data)
{
    RegSetKeyValueW(m_root, m_key.c_str(), m_value.c_str(), REG_DWORD, &data, sizeof(data));
}

void CRegistryValueGuard::SetText(const std::wstring& text)
{
    // The size is in bytes and includes the terminating zero: "ab" takes 6.
    RegSetKeyValueW(m_root, m_key.c_str(), m_value.c_str(), REG_SZ, text.c_str(),
                    (DWORD)((text.size() + 1) * sizeof(wchar_t)));
}

void CRegistryValueGuard::Remove()
{
    RegDeleteKeyValueW(m_root, m_key.c_str(), m_value.c_str());
}

std::wstring DeviceKey()
{
    wchar_t key[MAX_PATH];
    CeGetDeviceKey(key, MAX_PATH);
    return key;
}

DWORD ReadDeviceDword(const std::wstring& value, DWORD fallback)
{
    DWORD data = fallback;
    if (FAILED(RegistryGetDWORD(HKEY_CURRENT_USER, DeviceKey().c_str(), value.c_str(), &data)))
        data = fallback;
    return data;
}

// --- ConnectionTest ------------------------------------------------------------------------

ConnectionTest::ConnectionTest()
    : m_count(HKEY_LOCAL_MACHINE, ConnectionsKey(), L"Count")
{
}

void ConnectionTest::SetUp()
{
    m_count.SetDword(1);
    m_server.reset(new CTestServer);
    // A fatal failure leaves SetUp before the port is read; GoogleTest then skips the test body
    // but still runs TearDown.
    ASSERT_TRUE(m_server->IsRunning()) << "no test server (run through run-with-server.sh)";
    m_params.SetHost(L"127.0.0.1");
    m_params.SetPort(m_server->Port());
    m_params.SetUser(L"driver");
    m_params.SetPassword(L"secret");
    m_params.SetAppName(L"TarvelMobile");
    m_params.SetClientRevision(26);
    m_params.SetClientId(L"no");
    m_params.SetReconnectDelayMs(100);
    m_params.SetKeepAliveIntervalMs(0);
}

void ConnectionTest::TearDown()
{
    // The connection goes first, while its server and the callback and parameters it was given
    // still exist.
    m_connection.reset();
    m_server.reset();
}

bool ConnectionTest::Connect()
{
    // The old connection is destroyed first; the next line alone would build the new one while the
    // old still existed.
    m_connection.reset();
    m_connection.reset(new CXMLConnection(&m_callback, TRUE));
    if (m_busySilenceIntervals > 0)
        m_connection->SetBusySilenceIntervals(m_busySilenceIntervals);
    return m_connection->Connect(&m_params) != FALSE;
}

bool ConnectionTest::LogOn()
{
    return Connect() && m_callback.WaitFor("loggedon");
}

bool ConnectionTest::WaitLogOns(int n, DWORD timeoutMs)
{
    // The client's count includes log-ons already recorded. Each of the two waits gets the full
    // timeout, so the call can take about twice timeoutMs.
    return m_server->Command("wait-logon " + std::to_string(n) + " " + std::to_string(timeoutMs)) == "ok"
        && m_callback.WaitFor("loggedon", n, timeoutMs);
}
