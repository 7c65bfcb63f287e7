/*
 * Starts a program by building one command line from its mapped path and its arguments, then
 * passing both path and line to CreateProcess.
 */
#include "ceprocess.h"
#include "cepaths.h"

BOOL CeCreateProcess(LPCTSTR pszProgram, LPCTSTR pszArguments, PROCESS_INFORMATION* pInfo)
{
    if (pszProgram == NULL || *pszProgram == 0)
        return FALSE;
    CString program = CeDevicePath(pszProgram);
    CString commandLine;
    // Without the quotes, a path holding spaces would be split into several words by the started
    // program.
    commandLine.Format(_T("\"%s\""), (LPCTSTR)program);
    if (pszArguments != NULL && *pszArguments != 0)
    {
        commandLine += _T(" ");
        commandLine += pszArguments;
    }
    STARTUPINFO startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info;
    ZeroMemory(&info, sizeof(info));
    // CreateProcess may write to the command line.
    LPTSTR pBuffer = commandLine.GetBuffer(commandLine.GetLength() + 1);
    BOOL bStarted = CreateProcess(program, pBuffer, NULL, NULL, FALSE, 0, NULL, NULL, &startup, &info);
    commandLine.ReleaseBuffer();
    if (!bStarted)
        return FALSE;
    if (pInfo != NULL)
        *pInfo = info;
    else
    {
        // Closing the handles does not end the process; it only gives up this process's hold on
        // it.
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    return TRUE;
}
