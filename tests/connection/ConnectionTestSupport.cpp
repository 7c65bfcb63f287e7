#include <winsock2.h>
#include "ConnectionTestSupport.h"
#include <gtest/gtest.h>
#include <stdlib.h>
#include "regext.h"

namespace
{

// Each run of this program steers the desktop's device stand-ins through a key of its own,
// so that other test programs running at the same time keep theirs.
class DeviceKeyEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        wchar_t key[128];
        swprintf(key, 128, L"Software\\TarvelTest\\ConnectionTests\\%lu", GetCurrentProcessId());
        SetEnvironmentVariableW(L"TARVEL_DEVICE_KEY", key);
        m_key = key;
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
    }
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str());
        WSACleanup();
    }

private:
    std::wstring m_key;
};

testing::Environment* const gDeviceKeyEnvironment = testing::AddGlobalTestEnvironment(new DeviceKeyEnvironment);

}

std::string Narrow(LPCWSTR text, int length)
{
    if (text == NULL)
        return std::string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text, length, NULL, 0, NULL, NULL);
    std::string out(n > 0 ? n : 0, '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text, length, &out[0], n, NULL, NULL);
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

std::string HexDecode(const std::string& hex)
{
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += (char)strtol(hex.substr(i, 2).c_str(), NULL, 16);
    return out;
}

// --- CTestServer ---------------------------------------------------------------------------

CTestServer::CTestServer() : m_control(INVALID_SOCKET), m_port(0)
{
    char port[16];
    DWORD n = GetEnvironmentVariableA("TARVEL_TEST_SERVER_CONTROL", port, sizeof(port));
    if (n == 0 || n >= sizeof(port))
        return;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)atoi(port));
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    if (connect(s, (sockaddr*)&address, sizeof(address)) != 0)
    {
        closesocket(s);
        return;
    }
    m_control = s;
    std::string greeting;
    if (!ReadLine(greeting) || greeting.compare(0, 3, "ok ") != 0)
    {
        closesocket(s);
        m_control = INVALID_SOCKET;
        return;
    }
    m_port = (unsigned)atoi(greeting.c_str() + 3);
}

CTestServer::~CTestServer()
{
    if (m_control != INVALID_SOCKET)
        closesocket(m_control);
}

bool CTestServer::ReadLine(std::string& line)
{
    for (;;)
    {
        size_t end = m_pending.find('\n');
        if (end != std::string::npos)
        {
            line = m_pending.substr(0, end);
            m_pending.erase(0, end + 1);
            return true;
        }
        char buffer[4096];
        int n = recv(m_control, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        m_pending.append(buffer, n);
    }
}

std::string CTestServer::Command(const std::string& line)
{
    if (m_control == INVALID_SOCKET)
        return "err no server";
    std::string text = line + "\n";
    if (send(m_control, text.data(), (int)text.size(), 0) != (int)text.size())
        return "err send";
    std::string answer;
    return ReadLine(answer) ? answer : "err closed";
}

bool CTestServer::Do(const std::string& line)
{
    std::string answer = Command(line);
    if (answer.compare(0, 2, "ok") != 0)
    {
        ADD_FAILURE() << "server command '" << line << "' answered '" << answer << "'";
        return false;
    }
    return true;
}

std::string CTestServer::Received(int i)
{
    std::string answer = Command(i > 0 ? "received? " + std::to_string(i) : "received?");
    return answer.compare(0, 3, "ok ") == 0 ? HexDecode(answer.substr(3)) : std::string();
}

std::string CTestServer::LogOnBlock(int i, std::string* verified)
{
    std::string answer = Command(i > 0 ? "logon? " + std::to_string(i) : "logon?");
    size_t v = answer.find("verified=");
    size_t b = answer.find(" block=");
    if (answer.compare(0, 3, "ok ") != 0 || v == std::string::npos || b == std::string::npos)
        return std::string();
    if (verified != nullptr)
        *verified = answer.substr(v + 9, b - v - 9);
    return HexDecode(answer.substr(b + 7));
}

int CTestServer::Connections()
{
    std::string answer = Command("count?");
    size_t at = answer.find("connections=");
    return at == std::string::npos ? -1 : atoi(answer.c_str() + at + 12);
}

int CTestServer::LogOns()
{
    std::string answer = Command("count?");
    size_t at = answer.find("logons=");
    return at == std::string::npos ? -1 : atoi(answer.c_str() + at + 7);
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
    SetEvent(m_changed);
}

void CRecordingCallback::OnMessage(LPCTSTR text, int code, BOOL error)
{
    Add("message " + std::to_string(code) + (error ? " e " : " i ") + Narrow(text));
}

void CRecordingCallback::OnStartElement(void*, LPCTSTR name, LPCTSTR* attributes)
{
    std::string event = "start " + Narrow(name);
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
        ResetEvent(m_changed);
        if (condition())
            return true;
        ULONGLONG now = GetTickCount64();
        if (now >= deadline)
            return false;
        WaitForSingleObject(m_changed, (DWORD)(deadline - now < 50 ? deadline - now : 50));
    }
}

bool CRecordingCallback::WaitFor(const std::string& event, int count, DWORD timeoutMs)
{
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
    : m_count(HKEY_LOCAL_MACHINE, L"System\\State\\Connections", L"Count")
{
}

void ConnectionTest::SetUp()
{
    m_count.SetDword(1);
    m_server.reset(new CTestServer);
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
    m_connection.reset();
    m_server.reset();
}

bool ConnectionTest::Connect()
{
    m_connection.reset();
    m_connection.reset(new CXMLConnection(&m_callback, TRUE));
    return m_connection->Connect(&m_params) != FALSE;
}

bool ConnectionTest::LogOn()
{
    return Connect() && m_callback.WaitFor("loggedon");
}

bool ConnectionTest::WaitLogOns(int n, DWORD timeoutMs)
{
    return m_server->Command("wait-logon " + std::to_string(n) + " " + std::to_string(timeoutMs)) == "ok"
        && m_callback.WaitFor("loggedon", n, timeoutMs);
}
