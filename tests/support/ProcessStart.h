#pragma once
// Starting a child process from a test. Wine now and then fails to start a process on a
// machine that is very busy (an internal error, 1359); that is never what a test is about,
// so a few more tries are given, each said.
#include <windows.h>
#include <stdio.h>

inline BOOL CreateProcessRetrying(LPCWSTR application, LPWSTR commandLine, BOOL inheritHandles,
                                  STARTUPINFOW* startup, PROCESS_INFORMATION* process)
{
    for (int attempt = 1;; attempt++)
    {
        if (CreateProcessW(application, commandLine, NULL, NULL, inheritHandles, 0, NULL, NULL, startup, process))
            return TRUE;
        if (attempt == 5)
            return FALSE;
        printf("starting a child process failed with error %lu; trying again\n", GetLastError());
        Sleep(200);
    }
}
