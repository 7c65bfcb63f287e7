/* Test stand-in for the main program. Beside itself (P = its own path) it appends its
   command line and a line feed to P.log. While it runs it holds the mutex that
   TARVEL_TEST_MAIN_MUTEX names; started with "/hold" it runs until the event that
   TARVEL_TEST_MAIN_RELEASE names is set (at most a minute). Test code only. */
#include <windows.h>

static BOOL EnvValue(LPCWSTR name, LPWSTR value, DWORD cch)
{
    DWORD n = GetEnvironmentVariableW(name, value, cch);
    return n > 0 && n < cch;
}

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrev, LPWSTR pszCmdLine, int nShow)
{
    WCHAR path[MAX_PATH + 16], name[256], line[4096];
    HANDLE hMutex = NULL, h;
    DWORD written = 0;
    (void)hInstance;
    (void)hPrev;
    (void)nShow;
    if (EnvValue(L"TARVEL_TEST_MAIN_MUTEX", name, 256))
        hMutex = CreateMutexW(NULL, FALSE, name);
    if (GetModuleFileNameW(NULL, path, MAX_PATH) == 0)
        return 1;
    lstrcatW(path, L".log");
    lstrcpynW(line, GetCommandLineW(), 4000);
    lstrcatW(line, L"\n");
    h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h != INVALID_HANDLE_VALUE)
    {
        WriteFile(h, line, (DWORD)(lstrlenW(line) * sizeof(WCHAR)), &written, NULL);
        CloseHandle(h);
    }
    if (lstrcmpW(pszCmdLine, L"/hold") == 0 && EnvValue(L"TARVEL_TEST_MAIN_RELEASE", name, 256))
    {
        h = OpenEventW(SYNCHRONIZE, FALSE, name);
        if (h != NULL)
        {
            WaitForSingleObject(h, 60000);
            CloseHandle(h);
        }
    }
    if (hMutex != NULL)
        CloseHandle(hMutex);
    return 0;
}
