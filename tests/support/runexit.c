/* Runs a program and writes its exit code to a file. The test runner starts test programs
   inside a Wine virtual desktop, whose launcher does not pass the exit code on. */
#include <windows.h>
#include <stdio.h>
#include <wchar.h>

static void AppendQuoted(wchar_t* out, size_t cap, const wchar_t* arg)
{
    size_t n = wcslen(out);
    if (n + 1 < cap) out[n++] = L'"';
    for (const wchar_t* p = arg; *p && n + 3 < cap; ++p)
    {
        if (*p == L'"') out[n++] = L'\\';
        out[n++] = *p;
    }
    if (n + 2 < cap) { out[n++] = L'"'; out[n++] = L' '; }
    out[n] = 0;
}

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3)
    {
        fwprintf(stderr, L"usage: runexit <exit-code file> <program> [arguments...]\n");
        return 2;
    }
    static wchar_t cmd[32768];
    cmd[0] = 0;
    for (int i = 2; i < argc; ++i)
        AppendQuoted(cmd, sizeof(cmd) / sizeof(cmd[0]), argv[i]);
    STARTUPINFOW si = { sizeof(si) };
    PROCESS_INFORMATION pi;
    DWORD code = 255;
    /* Wine now and then fails to start a process on a machine that is very busy (an internal
       error, 1359): a few more tries, each said. */
    BOOL started = FALSE;
    for (int attempt = 1; attempt <= 5 && !started; ++attempt)
    {
        started = CreateProcessW(NULL, cmd, NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi);
        if (!started && attempt < 5)
        {
            fwprintf(stderr, L"runexit: starting %ls failed with error %lu; trying again\n", argv[2], GetLastError());
            Sleep(200);
        }
    }
    if (started)
    {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    else
        fwprintf(stderr, L"runexit: cannot start %ls (error %lu)\n", argv[2], GetLastError());
    // Whole or not at all: the runner reads the file as soon as it is there.
    static wchar_t tmp[32768];
    _snwprintf(tmp, sizeof(tmp) / sizeof(tmp[0]) - 1, L"%ls.tmp", argv[1]);
    FILE* f = _wfopen(tmp, L"w");
    if (f)
    {
        fprintf(f, "%lu\n", code);
        fclose(f);
        MoveFileExW(tmp, argv[1], MOVEFILE_REPLACE_EXISTING);
    }
    return (int)code;
}
