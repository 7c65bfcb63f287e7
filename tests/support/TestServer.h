#pragma once
// The client of the test server's control channel (tests/server/tarvel_server.py), shared by
// the programs that run beside a server of their own (tests/connection/run-with-server.sh).
#include <windows.h>
#include <gtest/gtest.h>
#include <string>

// One scripted session of the test server, reached through its control channel. Ending the
// object ends the session and its client connections.
class CTestServer
{
public:
    CTestServer();
    ~CTestServer();
    CTestServer(const CTestServer&) = delete;
    CTestServer& operator=(const CTestServer&) = delete;

    bool IsRunning() const;
    unsigned Port() const { return m_port; }

    // One command line; the answer line.
    std::string Command(const std::string& line);
    // The command answered "ok" (a failure is reported to the test).
    bool Do(const std::string& line);
    // Decoded client stream (after the log-on block) and log-on block of client i (1-based;
    // 0 the newest).
    std::string Received(int i = 0);
    std::string LogOnBlock(int i = 0, std::string* verified = nullptr);
    int Connections();
    int LogOns();
    // "updates" or "reliables" answered so far.
    int Requests(const std::string& kind);

private:
    bool ReadLine(std::string& line);

    UINT_PTR m_control;
    unsigned m_port;
    std::string m_pending;
};

// Each run of a test program steers the device stand-ins through a registry key of its own
// (below Software\TarvelTest\<program>), so that programs running at the same time keep
// theirs; it also starts the sockets the test server is reached through.
class CDeviceKeyEnvironment : public testing::Environment
{
public:
    explicit CDeviceKeyEnvironment(const wchar_t* program) : m_program(program) {}
    void SetUp() override;
    void TearDown() override;

private:
    std::wstring m_program;
    std::wstring m_key;
};

// The key (under HKEY_LOCAL_MACHINE) of this test program's network count "Count"
// (regext.h: CeGetConnectionsKey).
std::wstring ConnectionsKey();

// A port on loopback that refuses connections: bound while the object lives, so that no other
// program can take it up meanwhile, but never listening.
class CDeadPort
{
public:
    CDeadPort();
    ~CDeadPort();
    CDeadPort(const CDeadPort&) = delete;
    CDeadPort& operator=(const CDeadPort&) = delete;

    unsigned Port() const { return m_port; }

private:
    UINT_PTR m_socket;
    unsigned m_port;
};

std::string HexDecode(const std::string& hex);

