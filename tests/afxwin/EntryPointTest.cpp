// An executable that has only an application object runs through the framework's entry
// point, and a second copy of it gives way to the first.
#include "AfxWinTestSupport.h"

#include <string>

namespace
{

std::wstring EntryAppPath()
{
    WCHAR path[MAX_PATH];
    DWORD n = GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring s(path, n);
    return s.substr(0, s.find_last_of(L"\\/") + 1) + L"afxwin_entry_app.exe";
}

HANDLE Start(const std::wstring& args)
{
    std::wstring cmd = L"\"" + EntryAppPath() + L"\"" + (args.empty() ? L"" : L" " + args);
    STARTUPINFOW si;
    ZeroMemory(&si, sizeof(si));
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi;
    // CreateProcessW may write into its command line, so it gets the string's own buffer and not a
    // constant.
    if (!CreateProcessW(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return NULL;
    CloseHandle(pi.hThread);
    return pi.hProcess;
}

// Takes over the handle and closes it on both paths, so a handle may be passed in once. A process
// that overruns is killed and reported as -2, which matches neither 0 nor 23.
DWORD WaitExit(HANDLE hProcess, DWORD ms = 20000)
{
    if (WaitForSingleObject(hProcess, ms) != WAIT_OBJECT_0)
    {
        TerminateProcess(hProcess, 99);
        WaitForSingleObject(hProcess, 5000);
        CloseHandle(hProcess);
        return (DWORD)-2;
    }
    DWORD code = (DWORD)-1;
    GetExitCodeProcess(hProcess, &code);
    CloseHandle(hProcess);
    return code;
}

TEST(EntryPoint, ApplicationObjectAloneMakesARunnableProgram)
{
    HANDLE hProcess = Start(L"");
    ASSERT_TRUE(hProcess != NULL) << GetLastError();
    EXPECT_EQ(23u, WaitExit(hProcess));
}

TEST(EntryPoint, SecondInstanceGivesWayToTheFirst)
{
    std::wstring suffix = std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(GetTickCount());
    std::wstring ready = L"AfxWinEntryReady-" + suffix, release = L"AfxWinEntryRelease-" + suffix;
    HANDLE hReady = CreateEventW(NULL, TRUE, FALSE, ready.c_str());
    HANDLE hRelease = CreateEventW(NULL, TRUE, FALSE, release.c_str());
    ASSERT_TRUE(hReady != NULL && hRelease != NULL);

    HANDLE hFirst = Start(L"wait " + ready + L" " + release);
    ASSERT_TRUE(hFirst != NULL);
    // If the first copy dies early, index 1 is signalled and the assertion fails at once instead
    // of after 20 seconds.
    HANDLE waits[2] = { hReady, hFirst };
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, waits, FALSE, 20000));

    HANDLE hSecond = Start(L"");
    ASSERT_TRUE(hSecond != NULL);
    EXPECT_EQ(0u, WaitExit(hSecond));   // refused: never ran InitInstance

    // Set after the second copy has exited, so the two are sure to overlap.
    SetEvent(hRelease);
    EXPECT_EQ(23u, WaitExit(hFirst));
    CloseHandle(hReady);
    CloseHandle(hRelease);
}

} // namespace
