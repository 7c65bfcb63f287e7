/* Test stand-in for the platform's CAB installer. Beside itself (P = its own path) it
   appends to P.log one line per run: its command line, a tab, and 1 or 0 for whether the
   main program was running (the mutex that TARVEL_TEST_MAIN_MUTEX names exists, or a process
   runs the program that TARVEL_TEST_MAIN_PROGRAM names: the real one holds no mutex). While the
   event that TARVEL_TEST_INSTALLER_HOLD names is not set (at most a minute) it waits. Its
   exit code is the number in P.exitcode (0 without the file). With exit code 0 it "installs"
   the package (its first argument): a copy goes to P.installed, and with "/delete" and a
   non-zero number after it the package is deleted. Test code only. */
#include <windows.h>
#include <shellapi.h>
#include <tlhelp32.h>

static void Append(LPCWSTR path, LPCWSTR text)
{
    HANDLE h = CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ, NULL, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    DWORD written = 0;
    if (h == INVALID_HANDLE_VALUE)
        return;
    WriteFile(h, text, (DWORD)(lstrlenW(text) * sizeof(WCHAR)), &written, NULL);
    CloseHandle(h);
}

static BOOL EnvValue(LPCWSTR name, LPWSTR value, DWORD cch)
{
    DWORD n = GetEnvironmentVariableW(name, value, cch);
    return n > 0 && n < cch;
}

static BOOL ProgramRuns(LPCWSTR program)
{
    PROCESSENTRY32W entry;
    BOOL more, found = FALSE;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return FALSE;
    entry.dwSize = sizeof(entry);
    for (more = Process32FirstW(snapshot, &entry); more && !found; more = Process32NextW(snapshot, &entry))
    {
        WCHAR image[MAX_PATH * 2];
        DWORD cch = MAX_PATH * 2;
        HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (process == NULL)
            continue;
        found = QueryFullProcessImageNameW(process, 0, image, &cch) && lstrcmpiW(image, program) == 0
            && WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return found;
}

int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrev, LPWSTR pszCmdLine, int nShow)
{
    WCHAR self[MAX_PATH], path[MAX_PATH + 16], name[256];
    WCHAR line[4096];
    int argc = 0, i, exitCode = 0;
    BOOL mainRunning = FALSE, remove = FALSE;
    LPWSTR* argv;
    HANDLE h;
    (void)hInstance;
    (void)hPrev;
    (void)pszCmdLine;
    (void)nShow;
    if (GetModuleFileNameW(NULL, self, MAX_PATH) == 0)
        return 90;

    if (EnvValue(L"TARVEL_TEST_MAIN_MUTEX", name, 256))
    {
        h = OpenMutexW(SYNCHRONIZE, FALSE, name);
        mainRunning = h != NULL;
        if (h != NULL)
            CloseHandle(h);
    }
    if (!mainRunning && EnvValue(L"TARVEL_TEST_MAIN_PROGRAM", path, MAX_PATH))
        mainRunning = ProgramRuns(path);
    lstrcpynW(line, GetCommandLineW(), 4000);
    lstrcatW(line, mainRunning ? L"\t1\n" : L"\t0\n");
    lstrcpyW(path, self);
    lstrcatW(path, L".log");
    Append(path, line);

    if (EnvValue(L"TARVEL_TEST_INSTALLER_HOLD", name, 256))
    {
        h = OpenEventW(SYNCHRONIZE, FALSE, name);
        if (h != NULL)
        {
            WaitForSingleObject(h, 60000);
            CloseHandle(h);
        }
    }

    lstrcpyW(path, self);
    lstrcatW(path, L".exitcode");
    h = CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (h != INVALID_HANDLE_VALUE)
    {
        char text[32];
        DWORD n = 0;
        if (ReadFile(h, text, sizeof(text) - 1, &n, NULL))
        {
            text[n] = 0;
            for (i = 0; text[i] >= '0' && text[i] <= '9'; i++)
                exitCode = exitCode * 10 + (text[i] - '0');
        }
        CloseHandle(h);
    }

    argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv == NULL || argc < 2)
        return exitCode != 0 ? exitCode : 91;
    for (i = 2; i + 1 < argc; i++)
    {
        if (lstrcmpiW(argv[i], L"/delete") == 0 && lstrcmpW(argv[i + 1], L"0") != 0)
            remove = TRUE;
    }
    if (exitCode == 0)
    {
        lstrcpyW(path, self);
        lstrcatW(path, L".installed");
        if (!CopyFileW(argv[1], path, FALSE))
            exitCode = 92;
        else if (remove)
            DeleteFileW(argv[1]);
    }
    LocalFree(argv);
    return exitCode;
}
