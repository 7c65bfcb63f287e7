/*
 * Talks to the test server over a loopback TCP connection in lines of text: a command goes out as
 * one line and the next line that comes in is taken as its answer, from which the queries cut a
 * number or hex data. Bytes received beyond a line wait in m_pending for the next read.
 * CDeviceKeyEnvironment starts Winsock, which the sockets of the other two classes need.
 * winsock2.h comes before TestServer.h, whose windows.h could otherwise bring in the older,
 * conflicting winsock.h.
 */
#include <winsock2.h>
#include "support/TestServer.h"
#include <stdlib.h>
#include "regext.h"

std::string HexDecode(const std::string& hex)
{
    std::string out;
    // Two digits make one byte and an odd last digit is dropped: "41424" gives "AB".
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out += (char)strtol(hex.substr(i, 2).c_str(), NULL, 16);
    return out;
}

std::wstring ConnectionsKey()
{
    wchar_t key[MAX_PATH];
    CeGetConnectionsKey(key, MAX_PATH);
    return key;
}

// --- CDeadPort -----------------------------------------------------------------------------

CDeadPort::CDeadPort() : m_socket(INVALID_SOCKET), m_port(0)
{
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    // The address still has port 0 here, so bind lets the system choose a free port and
    // getsockname tells which.
    if (s != INVALID_SOCKET && bind(s, (sockaddr*)&address, sizeof(address)) == 0
        && getsockname(s, (sockaddr*)&address, &size) == 0)
    {
        m_socket = s;
        m_port = ntohs(address.sin_port);
    }
    else if (s != INVALID_SOCKET)
        closesocket(s);
    EXPECT_NE(0u, m_port) << "no loopback port to hold";
}

CDeadPort::~CDeadPort()
{
    if (m_socket != INVALID_SOCKET)
        closesocket(m_socket);
}

// --- CDeviceKeyEnvironment -----------------------------------------------------------------

void CDeviceKeyEnvironment::SetUp()
{
    wchar_t key[128];
    swprintf(key, 128, L"Software\\TarvelTest\\%ls\\%lu", m_program.c_str(), GetCurrentProcessId());
    SetEnvironmentVariableW(L"TARVEL_DEVICE_KEY", key);
    m_key = key;
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}

void CDeviceKeyEnvironment::TearDown()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, m_key.c_str());
    WSACleanup();
}

// --- CTestServer ---------------------------------------------------------------------------

CTestServer::CTestServer() : m_control(INVALID_SOCKET), m_port(0)
{
    char port[16];
    DWORD n = GetEnvironmentVariableA("TARVEL_TEST_SERVER_CONTROL", port, sizeof(port));
    // A return of at least the buffer's size means that the value did not fit. Without a usable
    // value the object stays unconnected and Command answers "err no server".
    if (n == 0 || n >= sizeof(port))
        return;
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)atoi(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, (sockaddr*)&address, sizeof(address)) != 0)
    {
        closesocket(s);
        return;
    }
    // Set before the greeting is checked, because ReadLine receives from m_control. A greeting "ok
    // 5000" makes 5000 the port.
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

bool CTestServer::IsRunning() const
{
    return m_control != INVALID_SOCKET;
}

bool CTestServer::ReadLine(std::string& line)
{
    for (;;)
    {
        // TCP keeps no line borders: one recv may bring half a line or several. From "ok 1\nok"
        // the first call returns "ok 1" and leaves "ok" to be completed by a later recv.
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
    // Two characters are compared, so a bare "ok" passes; the queries below want "ok " with data
    // after it.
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
    // An error and a client that sent nothing both give an empty string.
    return answer.compare(0, 3, "ok ") == 0 ? HexDecode(answer.substr(3)) : std::string();
}

std::string CTestServer::LogOnBlock(int i, std::string* verified)
{
    std::string answer = Command(i > 0 ? "logon? " + std::to_string(i) : "logon?");
    size_t v = answer.find("verified=");
    size_t b = answer.find(" block=");
    if (answer.compare(0, 3, "ok ") != 0 || v == std::string::npos || b == std::string::npos)
        return std::string();
    // In "ok verified=yes block=4142", v is 3 and b is 15: three characters from 12 give "yes",
    // and the hex from 22 decodes to "AB". On a malformed answer *verified keeps its old value.
    if (verified != nullptr)
        *verified = answer.substr(v + 9, b - v - 9);
    return HexDecode(answer.substr(b + 7));
}

int CTestServer::Connections()
{
    std::string answer = Command("count?");
    size_t at = answer.find("connections=");
    // -1 tells a missing figure from a true count of 0; 12 is the length of "connections=".
    return at == std::string::npos ? -1 : atoi(answer.c_str() + at + 12);
}

int CTestServer::LogOns()
{
    std::string answer = Command("count?");
    size_t at = answer.find("logons=");
    return at == std::string::npos ? -1 : atoi(answer.c_str() + at + 7);
}

int CTestServer::Requests(const std::string& kind)
{
    std::string answer = Command("requests?");
    size_t at = answer.find(kind + "=");
    // The number starts after the kind and its equals sign: for "updates=4" that is 8 characters
    // on.
    return at == std::string::npos ? -1 : atoi(answer.c_str() + at + kind.size() + 1);
}
