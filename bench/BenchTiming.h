#pragma once
// The benchmarks' clock (seconds from the performance counter) and their child runs.
#include <windows.h>
#include <string>

inline double Now()
{
    static LARGE_INTEGER frequency = { 0 };
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// Runs this program again with the arguments and returns what it printed: a figure of memory
// must come from a process that did nothing else. FALSE when it could not be started.
inline bool RunSelf(const std::wstring& arguments, std::string& output)
{
    WCHAR exe[MAX_PATH];
    GetModuleFileNameW(NULL, exe, MAX_PATH);
    std::wstring line = L"\"" + std::wstring(exe) + L"\" " + arguments;
    SECURITY_ATTRIBUTES sa = { sizeof(sa), NULL, TRUE };
    HANDLE readPipe = NULL, writePipe = NULL;
    if (!CreatePipe(&readPipe, &writePipe, &sa, 0))
        return false;
    SetHandleInformation(readPipe, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = { sizeof(si) };
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writePipe;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi;
    BOOL started = CreateProcessW(NULL, &line[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi);
    CloseHandle(writePipe);
    output.clear();
    char buffer[256];
    DWORD read = 0;
    while (started && ReadFile(readPipe, buffer, sizeof(buffer), &read, NULL) && read > 0)
        output.append(buffer, read);
    CloseHandle(readPipe);
    if (!started)
        return false;
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
    return true;
}
