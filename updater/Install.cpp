/*
 * Runs the platform's installer on a package and waits for a program to end. StartInstall runs the
 * job on a new thread when it has an event to signal, otherwise on the calling thread; either way
 * InstallThreadProc leaves the outcome in the job. WaitForProgramEnd finds the processes by their
 * image path and waits for them within one shared time limit.
 */
#include "updater/Install.h"
#include "updater/CodeSignature.h"
#include "updater/MessagePump.h"
#include "cepaths.h"
#include "ceprocess.h"
#include <tlhelp32.h>
#include <vector>

namespace
{

// A path as the file system spells it, so that two spellings of one file compare equal.
CString LongPath(const CString& path)
{
    TCHAR full[MAX_PATH];
    DWORD n = GetFullPathName(path, MAX_PATH, full, NULL);
    // A return of MAX_PATH or more means that the buffer was too small, so the path from the step
    // before is kept. The same happens below when the long name cannot be found.
    CString result = n > 0 && n < MAX_PATH ? CString(full) : path;
    TCHAR longer[MAX_PATH];
    n = GetLongPathName(result, longer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? CString(longer) : result;
}

// Handles of the processes that run the program (the updater's own excluded).
std::vector<HANDLE> OpenProgramProcesses(const CString& program)
{
    std::vector<HANDLE> processes;
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return processes;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Process32FirstW(hSnapshot, &entry); bMore; bMore = Process32NextW(hSnapshot, &entry))
    {
        if (entry.th32ProcessID == GetCurrentProcessId() || entry.th32ProcessID == 0)
            continue;
        // SYNCHRONIZE is needed for waiting, the other right for asking the image path. Processes
        // that cannot be opened are left out.
        HANDLE hProcess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (hProcess == NULL)
            continue;
        WCHAR image[MAX_PATH * 2];
        DWORD cch = _countof(image);
        // Matching handles pass to the caller, who must close them.
        if (QueryFullProcessImageNameW(hProcess, 0, image, &cch) && LongPath(image).CompareNoCase(program) == 0)
            processes.push_back(hProcess);
        else
            CloseHandle(hProcess);
    }
    CloseHandle(hSnapshot);
    return processes;
}

}

CInstallJob::CInstallJob(LPCTSTR pszPackage, BOOL bSilent, HANDLE hDone)
    : m_hDone(hDone), m_strPackage(pszPackage), m_bSilent(bSilent ? 1 : 0), m_pHeld(NULL),
      m_result(InstallNotStarted), m_dwExitCode(0)
{
}

LPCTSTR GetInstallerPath()
{
    return _T("\\windows\\wceload.exe");
}

DWORD WINAPI InstallThreadProc(LPVOID pParam)
{
    CInstallJob* pJob = (CInstallJob*)pParam;
    // The installer deletes the package once it is installed.
    CString arguments;
    arguments.Format(pJob->m_bSilent ? _T("\"%s\" /silent /delete %d") : _T("\"%s\" /delete %d"),
                     (LPCTSTR)CeDevicePath(pJob->m_strPackage), 1);
    PROCESS_INFORMATION info;
    ZeroMemory(&info, sizeof(info));
    BOOL bStarted = CeCreateProcess(GetInstallerPath(), arguments, &info);
    // Released once process creation has returned, whether it succeeded or not: the installer is
    // told to delete the package, which an open hold could prevent.
    if (pJob->m_pHeld != NULL)
        pJob->m_pHeld->Close();
    if (bStarted)
    {
        WaitForSingleObject(info.hProcess, 0xFFFFFFFE);
        DWORD dwExitCode = 0;
        // If the exit code cannot be read, the error code takes its place, so that the job counts
        // as failed.
        if (!GetExitCodeProcess(info.hProcess, &dwExitCode))
            dwExitCode = GetLastError();
        pJob->m_dwExitCode = dwExitCode;
        pJob->m_result = dwExitCode == 0 ? InstallDone : InstallFailed;
        CloseHandle(info.hThread);
        CloseHandle(info.hProcess);
    }
    else
        pJob->m_result = InstallNotStarted;
    // Signalled last, after the result is stored; from here on the job is not touched, so the
    // waiter may dispose of it.
    if (pJob->m_hDone != NULL)
        SetEvent(pJob->m_hDone);
    return 0;
}

BOOL StartInstall(CInstallJob* pJob)
{
    if (pJob->m_hDone == NULL)
    {
        // TRUE here means only that the job has run; whether it installed anything is in m_result.
        InstallThreadProc(pJob);
        return TRUE;
    }
    HANDLE hThread = CreateThread(NULL, 0, InstallThreadProc, pJob, 0, NULL);
    if (hThread == NULL)
    {
        // No thread will release the hold, so it is done here. The event stays unset, and the
        // caller must go by FALSE.
        if (pJob->m_pHeld != NULL)
            pJob->m_pHeld->Close();
        pJob->m_result = InstallNotStarted;
        return FALSE;
    }
    // Closing the handle does not stop the thread, so the job must outlive it.
    CloseHandle(hThread);
    return TRUE;
}

BOOL RemoveFile(LPCTSTR pszPath)
{
    return pszPath != NULL && *pszPath != 0 && DeleteFile(CeDevicePath(pszPath));
}

BOOL WaitForProgramEnd(LPCTSTR pszProgram, DWORD dwTimeoutMs)
{
    if (pszProgram == NULL || *pszProgram == 0)
        return TRUE;
    CString program = LongPath(CeDevicePath(pszProgram));
    DWORD start = GetTickCount();
    BOOL bEnded = TRUE;
    // The list is taken once; a process started later is not waited for.
    std::vector<HANDLE> processes = OpenProgramProcesses(program);
    for (HANDLE hProcess : processes)
    {
        DWORD elapsed = GetTickCount() - start;
        // The limit covers all processes together: of 5000 ms, 3800 remain after 1200. Once it is
        // used up the rest get 0, which avoids an unsigned underflow, and their handles are still
        // closed.
        if (!WaitPumping(hProcess, elapsed >= dwTimeoutMs ? 0 : dwTimeoutMs - elapsed))
            bEnded = FALSE;
        CloseHandle(hProcess);
    }
    return bEnded;
}
