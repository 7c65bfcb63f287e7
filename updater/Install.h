#pragma once
// Installing the update package with the platform's CAB installer, and what must hold
// before and after it: the main program has ended, and the package does not outlive the run.
#include "afx.h"

class CSignedFile;

enum InstallResult
{
    InstallNotStarted,   // the installer could not be started
    InstallFailed,       // it ran and answered with an exit code other than 0
    InstallDone
};

// One run of the installer. The caller owns the job; with a completion event the installer
// runs on a thread of its own, which sets the event once the result is in.
class CInstallJob
{
public:
    CInstallJob(LPCTSTR pszPackage, BOOL bSilent, HANDLE hDone);

    HANDLE m_hDone;
    CString m_strPackage;
    BYTE m_bSilent;
    // The checked package, held until the installer has started, so that what it opens is
    // what was checked; closed by the job.
    CSignedFile* m_pHeld;
    InstallResult m_result;
    DWORD m_dwExitCode;
};

// The installer: "\windows\wceload.exe" (cepaths.h takes it below the device root).
LPCTSTR GetInstallerPath();

// Runs the job on a new thread when it has a completion event, else on the calling thread
// (which then has the result on return). FALSE when no thread could be started; the job's
// result then says so and the event is not set.
BOOL StartInstall(CInstallJob* pJob);
DWORD WINAPI InstallThreadProc(LPVOID pJob);

// Deletes a file; FALSE when it could not (a missing file included).
BOOL RemoveFile(LPCTSTR pszPath);

// Waits, dispatching messages, until no process runs pszProgram any more or dwTimeoutMs has
// passed; TRUE when none runs it.
BOOL WaitForProgramEnd(LPCTSTR pszProgram, DWORD dwTimeoutMs);
