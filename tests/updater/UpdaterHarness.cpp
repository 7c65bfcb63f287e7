#include "UpdaterHarness.h"
#include "devices/HttpTestSupport.h"
#include "devices/UpdateManager.h"
#include "ceplatform.h"
#include "support/ProcessStart.h"
#include "support/TempDir.h"
#include <atomic>
#include <tlhelp32.h>

namespace updatertest
{

namespace
{

std::wstring Doubles()
{
    return httptest::WinePath(TARVEL_TEST_DOUBLES_DIR);
}

// This program's own device key, so that test programs running at once keep apart.
void UseOwnDeviceKey()
{
    // The key is set once per process, and each later device in this process shares it.
    static bool s_bSet = false;
    if (s_bSet)
        return;
    wchar_t key[128];
    wsprintfW(key, L"Software\\TarvelTest\\UpdaterDevice-%lu", GetCurrentProcessId());
    SetEnvironmentVariableW(CE_DEVICE_KEY_ENV, key);
    s_bSet = true;
}

// Process id and counter together keep the names of kernel objects apart, both between test
// programs and between devices in one program. In process 1234 the first call with "main" gives
// "TarvelUpdaterTest-main-1234-0".
std::wstring UniqueName(const wchar_t* pszWhat)
{
    static std::atomic<unsigned> counter{0};
    wchar_t name[128];
    wsprintfW(name, L"TarvelUpdaterTest-%s-%lu-%u", pszWhat, GetCurrentProcessId(), counter++);
    return name;
}

// Returns the lines without their line feeds, or nothing if the file can't be read.
std::vector<std::wstring> Lines(const std::wstring& path)
{
    std::vector<std::wstring> lines;
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return lines;
    std::wstring text = httptest::Utf16(bytes);
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(L'\n', start);
        // A last line without a line feed is left out, because its writer may not have finished
        // it: "a\nb" gives only "a".
        if (end == std::wstring::npos)
            break;
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// On success the caller owns hProcess and must close it; on failure hProcess and pPid stay as they
// were. The program's path is quoted because it may hold spaces, while the arguments are passed as
// they are, so callers quote them where needed.
bool StartProgram(const std::wstring& program, const std::wstring& arguments, HANDLE& hProcess, DWORD* pPid)
{
    std::wstring commandLine = L"\"" + program + L"\"" + (arguments.empty() ? L"" : L" " + arguments);
    STARTUPINFOW startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info;
    // CreateProcessW may write into the command line, hence the pointer into the string's own
    // buffer instead of c_str().
    if (!CreateProcessRetrying(program.c_str(), &commandLine[0], FALSE, &startup, &info))
        return false;
    CloseHandle(info.hThread);
    hProcess = info.hProcess;
    if (pPid != NULL)
        *pPid = info.dwProcessId;
    return true;
}

struct FindWindowOf
{
    DWORD pid;
    const wchar_t* pszClass;
    HWND hWnd;
};

// Called by EnumWindows for each top-level window. FALSE ends the search at the first window with
// the right process and class; without a match hWnd stays as the caller set it, at NULL.
BOOL CALLBACK FindProcessWindow(HWND hWnd, LPARAM lParam)
{
    FindWindowOf* pFind = (FindWindowOf*)lParam;
    DWORD pid = 0;
    GetWindowThreadProcessId(hWnd, &pid);
    wchar_t cls[64];
    if (pid == pFind->pid && GetClassNameW(hWnd, cls, 64) && lstrcmpW(cls, pFind->pszClass) == 0)
    {
        pFind->hWnd = hWnd;
        return FALSE;
    }
    return TRUE;
}

}

std::wstring PackageOf(const wchar_t* pszSigner)
{
    return Doubles() + L"\\updater_test_package_" + pszSigner + L"\\package.exe";
}

std::wstring UpdaterProgram()
{
    return httptest::WinePath(TARVEL_TEST_UPDATER_EXE);
}

std::wstring SignedUpdaterProgram()
{
    return Doubles() + L"\\signed-updater\\updater.exe";
}

std::wstring WindowText(HWND hWnd)
{
    wchar_t text[1024];
    int n = GetWindowTextW(hWnd, text, 1024);
    return std::wstring(text, n > 0 ? n : 0);
}

// Finds a running program by its full path, ignoring case, and returns a handle that the caller
// must close, or NULL. exceptPid leaves out one process, such as an earlier instance of the same
// program.
HANDLE OpenProcessOf(const std::wstring& program, DWORD exceptPid, DWORD* pPid)
{
    HANDLE hSnapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (hSnapshot == INVALID_HANDLE_VALUE)
        return NULL;
    HANDLE hFound = NULL;
    PROCESSENTRY32W entry;
    entry.dwSize = sizeof(entry);
    for (BOOL bMore = Process32FirstW(hSnapshot, &entry); bMore && hFound == NULL;
         bMore = Process32NextW(hSnapshot, &entry))
    {
        if (entry.th32ProcessID == exceptPid)
            continue;
        // The query right is enough for the image path and the exit code, and SYNCHRONIZE is
        // needed to wait for the process to end. Processes that can't be opened are passed over.
        HANDLE hProcess = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, entry.th32ProcessID);
        if (hProcess == NULL)
            continue;
        wchar_t image[MAX_PATH * 2];
        DWORD cch = MAX_PATH * 2;
        if (QueryFullProcessImageNameW(hProcess, 0, image, &cch) && lstrcmpiW(image, program.c_str()) == 0)
        {
            hFound = hProcess;
            if (pPid != nullptr)
                *pPid = entry.th32ProcessID;
        }
        else
            CloseHandle(hProcess);
    }
    CloseHandle(hSnapshot);
    return hFound;
}

UpdaterDevice::UpdaterDevice()
    : m_mutexName(UniqueName(L"main")), m_hInstallerHold(NULL), m_hMainRelease(NULL), m_hUpdater(NULL),
      m_hMain(NULL), m_pid(0), m_bOk(false), m_bSawStatusWindow(false)
{
    UseOwnDeviceKey();
    // A folder that only this device made: process ids repeat between test programs that
    // run beside each other (each has a Wine server of its own) and share the temporary folder.
    m_root = m_dir.Path();
    // The chain stops at the first step that fails and leaves m_bOk false. The order matters: each
    // folder has to exist before something is created in it or copied to it.
    m_bOk = !m_root.empty() && CreateDirectoryW((m_root + L"\\windows").c_str(), NULL)
        && CreateDirectoryW((m_root + L"\\Program Files").c_str(), NULL)
        && CreateDirectoryW(ProgramFolder().c_str(), NULL)
        && CopyFileW((Doubles() + L"\\updater_test_installer\\wceload.exe").c_str(), Installer().c_str(), FALSE)
        && CopyFileW((Doubles() + L"\\updater_test_main\\TarvelMobile.exe").c_str(), MainProgram().c_str(), FALSE)
        && CopyFileW(UpdaterProgram().c_str(), RunPath().c_str(), FALSE);
    httptest::SetDeviceString(L"DeviceRoot", m_root);
    SetEnvironmentVariableW(L"TARVEL_TEST_MAIN_MUTEX", m_mutexName.c_str());
    SetEnvironmentVariableW(L"TARVEL_TEST_MAIN_PROGRAM", MainProgram().c_str());
    // Clears holds that an earlier device in this process may have left, since each program
    // started from here on inherits these variables.
    SetEnvironmentVariableW(L"TARVEL_TEST_INSTALLER_HOLD", NULL);
    SetEnvironmentVariableW(L"TARVEL_TEST_MAIN_RELEASE", NULL);
}

UpdaterDevice::~UpdaterDevice()
{
    // Both holds are lifted before the waits below; otherwise a held program would sit out its
    // full minute and the ten seconds would run out first.
    ReleaseInstaller();
    ReleaseMain();
    for (HANDLE* ph : { &m_hUpdater, &m_hMain })
    {
        if (*ph == NULL)
            continue;
        // Nothing that this test started outlives it.
        if (WaitForSingleObject(*ph, 10000) != WAIT_OBJECT_0)
            TerminateProcess(*ph, 1);
        // TerminateProcess returns before the process is gone, so this waits for the actual end.
        // After a normal exit it returns at once.
        WaitForSingleObject(*ph, 5000);
        CloseHandle(*ph);
    }
    // The restarted main program may still be writing its log.
    if (!m_root.empty())
    {
        // Files in use can't be deleted, so the removal is repeated until the folder is gone or
        // five seconds have passed.
        httptest::WaitFor([&] {
            TempDir::RemoveTree(m_root);
            return GetFileAttributesW(m_root.c_str()) == INVALID_FILE_ATTRIBUTES;
        }, 5000);
    }
    httptest::SetDeviceString(L"DeviceRoot", L"");
    SetEnvironmentVariableW(L"TARVEL_TEST_INSTALLER_HOLD", NULL);
    SetEnvironmentVariableW(L"TARVEL_TEST_MAIN_RELEASE", NULL);
}

bool UpdaterDevice::InstallMainProgram(const std::wstring& program)
{
    return CopyFileW(program.c_str(), MainProgram().c_str(), FALSE) != FALSE;
}

bool UpdaterDevice::WriteRequest(const CUpdateInfo& info)
{
    CString text = CUpdateDataFile::Format(info);
    // The length is in units and has to become bytes. No byte-order mark is written, as it would
    // spoil the first key of the request.
    return WriteRequestBytes(std::string((const char*)(LPCTSTR)text, text.GetLength() * sizeof(wchar_t)));
}

bool UpdaterDevice::WriteRequestBytes(const std::string& bytes)
{
    return WriteFileBytes(RequestPath(), bytes);
}

void UpdaterDevice::SetInstallerExitCode(int nCode)
{
    WriteFileBytes(Installer() + L".exitcode", std::to_string(nCode));
}

bool UpdaterDevice::RemoveInstaller()
{
    return DeleteFileW(Installer().c_str()) != FALSE;
}

// Call this before StartUpdater: a process gets its environment when it is created, and the
// installer receives the event's name by way of the updater. The event is a manual-reset one, so
// once set it stays set.
void UpdaterDevice::HoldInstaller()
{
    std::wstring name = UniqueName(L"installer");
    m_hInstallerHold = CreateEventW(NULL, TRUE, FALSE, name.c_str());
    SetEnvironmentVariableW(L"TARVEL_TEST_INSTALLER_HOLD", name.c_str());
}

void UpdaterDevice::ReleaseInstaller()
{
    if (m_hInstallerHold == NULL)
        return;
    // An installer already waiting has its own handle and wakes up. One that starts later finds no
    // event of that name once the last handle is closed, and goes on without waiting.
    SetEvent(m_hInstallerHold);
    CloseHandle(m_hInstallerHold);
    m_hInstallerHold = NULL;
}

bool UpdaterDevice::StartHeldMain()
{
    std::wstring name = UniqueName(L"release");
    m_hMainRelease = CreateEventW(NULL, TRUE, FALSE, name.c_str());
    SetEnvironmentVariableW(L"TARVEL_TEST_MAIN_RELEASE", name.c_str());
    bool bStarted = StartProgram(MainProgram(), L"/hold", m_hMain, NULL);
    // The variable is needed only while the process is created, and programs started later
    // shouldn't inherit it.
    SetEnvironmentVariableW(L"TARVEL_TEST_MAIN_RELEASE", NULL);
    // Running once it has said so.
    return bStarted && httptest::WaitFor([&] { return MainRuns().size() >= 1; });
}

void UpdaterDevice::ReleaseMain()
{
    if (m_hMainRelease == NULL)
        return;
    SetEvent(m_hMainRelease);
    CloseHandle(m_hMainRelease);
    m_hMainRelease = NULL;
}

// A second start first gives the previous updater up to 30 seconds to end, then forgets its handle
// and its recorded titles. An empty argument starts the updater with no argument at all, not with
// an empty one.
bool UpdaterDevice::StartUpdater(const std::wstring& argument)
{
    if (m_hUpdater != NULL)
    {
        WaitForSingleObject(m_hUpdater, 30000);
        CloseHandle(m_hUpdater);
        m_hUpdater = NULL;
    }
    m_bSawStatusWindow = false;
    m_titles.clear();
    return StartProgram(RunPath(), argument.empty() ? L"" : L"\"" + argument + L"\"", m_hUpdater, &m_pid);
}

// For an updater that another program started from RunPath: looks for its process until it appears
// or the time is up. It is meant for a device that holds no updater yet, because m_hUpdater is
// overwritten.
bool UpdaterDevice::AttachUpdater(DWORD timeoutMs)
{
    return httptest::WaitFor([&] {
        m_hUpdater = OpenProcessOf(RunPath(), 0, &m_pid);
        return m_hUpdater != NULL;
    }, timeoutMs);
}

HWND UpdaterDevice::FindUpdaterWindow(const wchar_t* pszClass) const
{
    FindWindowOf find = { m_pid, pszClass, NULL };
    if (m_pid != 0)
        EnumWindows(FindProcessWindow, (LPARAM)&find);
    return find.hWnd;
}

HWND UpdaterDevice::StatusWindow() const
{
    return FindUpdaterWindow(L"VKO_AUTOUPDATE_WND");
}

// Polls until the updater exits, noting status titles and pressing OK in each message box it
// meets. Returns false if no updater was started or the time runs out. Texts are added to boxes,
// which isn't cleared first.
bool UpdaterDevice::RunUntilEnd(std::vector<std::wstring>& boxes, DWORD timeoutMs)
{
    if (m_hUpdater == NULL)
        return false;
    // An answered box may still be there at the next look, as the click is only posted.
    // Remembering its handle keeps its text from being recorded twice.
    HWND hAnswered = NULL;
    return httptest::WaitFor([&] {
        HWND hStatus = StatusWindow();
        if (hStatus != NULL)
        {
            m_bSawStatusWindow = true;
            std::wstring title = WindowText(hStatus);
            // Only changes are recorded: looks that see A, A, B, A leave A, B, A. A title shown
            // only between two looks is missed.
            if (!title.empty() && (m_titles.empty() || m_titles.back() != title))
                m_titles.push_back(title);
        }
        HWND hBox = FindUpdaterWindow(L"#32770");
        if (hBox != NULL && hBox != hAnswered && IsWindowVisible(hBox))
        {
            boxes.push_back(WindowText(GetDlgItem(hBox, 0xFFFF)));
            hAnswered = hBox;
            PostMessageW(hBox, WM_COMMAND, IDOK, 0);
        }
        return WaitForSingleObject(m_hUpdater, 0) == WAIT_OBJECT_0;
    }, timeoutMs);
}

// STILL_ACTIVE means that the updater is still running or that none was started.
DWORD UpdaterDevice::UpdaterExitCode() const
{
    DWORD code = STILL_ACTIVE;
    if (m_hUpdater != NULL)
        GetExitCodeProcess(m_hUpdater, &code);
    return code;
}

std::vector<InstallerRun> UpdaterDevice::InstallerRuns() const
{
    std::vector<InstallerRun> runs;
    for (const std::wstring& line : Lines(Installer() + L".log"))
    {
        // The flag follows the last tab, so tabs within the command line do no harm. A line ending
        // in a tab and "1" means the main program was running; without a tab the whole line is the
        // command line and the flag is false.
        size_t tab = line.rfind(L'\t');
        InstallerRun run;
        run.commandLine = line.substr(0, tab);
        run.mainRunning = tab != std::wstring::npos && line.substr(tab + 1) == L"1";
        runs.push_back(run);
    }
    return runs;
}

// Waits up to 20 seconds for the wanted number of runs, since a restarted program may log only
// after the updater has ended. It returns what it found even if that is fewer, so callers must
// check the size. A run from StartHeldMain counts too.
std::vector<std::wstring> UpdaterDevice::MainRuns(size_t nAtLeast) const
{
    std::vector<std::wstring> runs;
    httptest::WaitFor([&] {
        runs = Lines(MainProgram() + L".log");
        return runs.size() >= nAtLeast;
    }, nAtLeast > 0 ? 20000 : 0);
    return runs;
}

std::string UpdaterDevice::InstalledPackage() const
{
    std::string bytes;
    ReadFileBytes(Installer() + L".installed", bytes);
    return bytes;
}

}
