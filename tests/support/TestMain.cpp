#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <cwchar>

namespace
{

// How long the normal exit (static destructors, library shutdown) may take once the results
// are printed.
const DWORD kExitBoundMs = 30000;

// The device's network state (regext.h: CeGetConnectionsKey) in a key of this process's own:
// test programs run side by side in one prefix, and one test's lost network must not be
// another's.
class ProcessConnectionsKey
{
public:
    ProcessConnectionsKey()
    {
        swprintf(m_parent, MAX_PATH, L"Software\\TarvelTest\\Process-%lu", GetCurrentProcessId());
        wchar_t key[MAX_PATH];
        swprintf(key, MAX_PATH, L"%ls\\Connections", m_parent);
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_parent);   // left by an earlier process of this id
        SetEnvironmentVariableW(L"TARVEL_CONNECTIONS_KEY", key);
    }
    ~ProcessConnectionsKey()
    {
        RegDeleteTreeW(HKEY_LOCAL_MACHINE, m_parent);
        RegDeleteKeyW(HKEY_LOCAL_MACHINE, m_parent);
    }

private:
    wchar_t m_parent[MAX_PATH];
};

// A thread that a library left behind (Winsock's, the multimedia timer's) can hold the exit
// up under Wine; past the bound the process ends by force with the tests' result, and says so,
// so that a hang at shutdown shows without holding the whole run up.
DWORD WINAPI ExitWatchdog(LPVOID result)
{
    Sleep(kExitBoundMs);
    fprintf(stderr, "test program: the exit did not finish within %lu s; ended by force\n",
            (unsigned long)(kExitBoundMs / 1000));
    fflush(stderr);
    TerminateProcess(GetCurrentProcess(), (UINT)(UINT_PTR)result);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    // A crash must fail the test, not wait for someone to close an error box.
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    int result;
    {
        ProcessConnectionsKey connections;
        testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    fflush(stdout);
    fflush(stderr);
    HANDLE watchdog = CreateThread(NULL, 0, ExitWatchdog, (LPVOID)(UINT_PTR)result, 0, NULL);
    if (watchdog != NULL)
        CloseHandle(watchdog);
    // The static destructors run from here on: a fault in them ends the program with its code.
    return result;
}
