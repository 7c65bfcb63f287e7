/* Test stand-in for the updater: writes the command line it was started with (UTF-16, as
   GetCommandLineW gives it) to a file named after itself with ".cmdline" appended, then
   ends. Test code only. */
#include <windows.h>

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrev, LPWSTR pszCmdLine, int nShow)
{
    WCHAR path[MAX_PATH + 16];
    DWORD n = GetModuleFileNameW(NULL, path, MAX_PATH);
    (void)hInstance;
    (void)hPrev;
    (void)pszCmdLine;
    (void)nShow;
    if (n == 0 || n >= MAX_PATH)
        return 1;
    lstrcatW(path, L".cmdline");
    WCHAR temp[MAX_PATH + 24];
    lstrcpyW(temp, path);
    lstrcatW(temp, L".tmp");
    LPCWSTR line = GetCommandLineW();
    HANDLE hFile = CreateFileW(temp, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written = 0;
    BOOL ok = WriteFile(hFile, line, (DWORD)(lstrlenW(line) * sizeof(WCHAR)), &written, NULL);
    CloseHandle(hFile);
    /* Whole or not at all: the test waits for the file to appear. */
    return ok && MoveFileExW(temp, path, MOVEFILE_REPLACE_EXISTING) ? 0 : 1;
}
