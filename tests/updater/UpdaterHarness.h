#pragma once
// One device for a run of the real updater: a fresh device root (the "DeviceRoot" of this
// test program's device key) with the test installer at \windows\wceload.exe, the main
// program's folder "\Program Files\TarvelMobile" with the stand-in main program (or a real
// one), and the updater at \Swaprunner.exe, where the main program puts it. The updater is
// started as the main program starts it; what it shows (its status window, its message
// boxes) is read through the windows of its process, and every message box is answered.
#include <windows.h>
#include "support/TempDir.h"
#include <string>
#include <vector>

class CUpdateInfo;

namespace updatertest
{

// The test doubles and programs of the build.
std::wstring PackageOf(const wchar_t* pszSigner);   // "maker", "other" or "none"
std::wstring UpdaterProgram();
std::wstring SignedUpdaterProgram();                // as the distribution server serves it

// A window's text, read from another process.
std::wstring WindowText(HWND hWnd);

// A process of that program (running, or just ended) other than the one with id exceptPid, opened for waits
// and queries, and its id; NULL when none runs it.
HANDLE OpenProcessOf(const std::wstring& program, DWORD exceptPid = 0, DWORD* pPid = nullptr);

struct InstallerRun
{
    std::wstring commandLine;
    bool mainRunning;   // the main program still ran when the installer started
};

class UpdaterDevice
{
public:
    UpdaterDevice();
    ~UpdaterDevice();
    UpdaterDevice(const UpdaterDevice&) = delete;
    UpdaterDevice& operator=(const UpdaterDevice&) = delete;

    bool Ok() const { return m_bOk; }
    const std::wstring& Root() const { return m_root; }
    std::wstring ProgramFolder() const { return m_root + L"\\Program Files\\TarvelMobile"; }
    std::wstring MainProgram() const { return ProgramFolder() + L"\\TarvelMobile.exe"; }
    std::wstring RequestPath() const { return ProgramFolder() + L"\\update.dat"; }
    std::wstring Installer() const { return m_root + L"\\windows\\wceload.exe"; }
    std::wstring PackagePath() const { return m_root + L"\\update.cab"; }
    std::wstring RunPath() const { return m_root + L"\\Swaprunner.exe"; }

    // Puts another program (the real TarvelMobile) in place of the stand-in.
    bool InstallMainProgram(const std::wstring& program);
    // The request as the main program writes it.
    bool WriteRequest(const CUpdateInfo& info);
    bool WriteRequestBytes(const std::string& bytes);
    void SetInstallerExitCode(int nCode);
    bool RemoveInstaller();
    // While held, the installer waits before it installs (until Release or a minute).
    void HoldInstaller();
    void ReleaseInstaller();
    // Starts the stand-in main program so that it runs until ReleaseMain.
    bool StartHeldMain();
    void ReleaseMain();

    // Starts \Swaprunner.exe with the argument quoted, as the main program does.
    bool StartUpdater(const std::wstring& argument);
    bool StartUpdater() { return StartUpdater(RequestPath()); }
    // Takes up the updater that another program (the real main program) started at
    // \Swaprunner.exe, once it runs; FALSE when none did in time.
    bool AttachUpdater(DWORD timeoutMs = 30000);
    DWORD UpdaterProcessId() const { return m_pid; }
    // A top-level window of the updater of that class (NULL when none).
    HWND FindUpdaterWindow(const wchar_t* pszClass) const;
    HWND StatusWindow() const;
    // Answers every message box until the updater has ended; their texts in order. FALSE
    // when it did not end in time.
    bool RunUntilEnd(std::vector<std::wstring>& boxes, DWORD timeoutMs = 60000);
    // Whether RunUntilEnd saw the status window, and the texts that it saw it show (each
    // change once, in order; a text shown for only a moment may be missed).
    bool SawStatusWindow() const { return m_bSawStatusWindow; }
    const std::vector<std::wstring>& Titles() const { return m_titles; }
    DWORD UpdaterExitCode() const;

    std::vector<InstallerRun> InstallerRuns() const;
    // The command lines that the main program was started with, once it has run n times.
    std::vector<std::wstring> MainRuns(size_t nAtLeast = 0) const;
    // The package as the installer "installed" it (empty when it did not).
    std::string InstalledPackage() const;

private:
    TempDir m_dir;
    std::wstring m_root;
    std::wstring m_mutexName;
    HANDLE m_hInstallerHold;
    HANDLE m_hMainRelease;
    HANDLE m_hUpdater;
    HANDLE m_hMain;
    DWORD m_pid;
    bool m_bOk;
    bool m_bSawStatusWindow;
    std::vector<std::wstring> m_titles;
};

}
