#pragma once
// Drives the real TarvelMobile.exe from outside, as a user's taps and keys would: the program
// is copied into a fresh folder, started as a process, its windows found by class, title and
// control id, and steered through the messages that commands, typed text and taps send.
#include <winsock2.h>
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

// Polls the condition until it holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 20000);

std::wstring WindowText(HWND hwnd);
std::wstring WindowClass(HWND hwnd);
// The visible top-level windows of a process.
std::vector<HWND> TopWindows(DWORD pid);
// The first descendant of root (depth first) that matches, or NULL.
HWND FindDescendant(HWND root, const std::function<bool(HWND)>& match);
// A visible descendant with this control id (and class, when given).
HWND FindControl(HWND root, int id, LPCWSTR className = nullptr);
// The rows of a list that answers as a list box does.
std::vector<std::wstring> ListRows(HWND list);
// A tap on the list's row: press and release at its middle.
void TapRow(HWND list, int index);
// A tap on a button (a toolbar's among them): press and release at its middle; with
// refreshed, that window is told that data changed (WM_USER+20) while the pen is down.
void TapButton(HWND button, HWND refreshed = NULL);
// The process's windows as text (class, title, id, visibility; children indented): what a
// failed test prints.
std::string DescribeWindows(DWORD pid);
// Types the text into an edit field, replacing what it held.
void TypeText(HWND edit, const std::wstring& text);
void PostCommand(HWND hwnd, UINT id);

std::wstring WindowsPath(const std::string& unixPath);
std::string ReadTextFile(const std::string& unixPath);

// The program's own registry key (the framework's profile of "TarvelMobile" under the maker's
// key) and the values the tests read and set.
extern const wchar_t kProgramKey[];
void ClearProgramKey();
bool SetProgramString(LPCWSTR section, LPCWSTR name, const std::wstring& value);
bool SetProgramNumber(LPCWSTR section, LPCWSTR name, DWORD value);
bool GetProgramString(LPCWSTR section, LPCWSTR name, std::wstring& value);
bool GetProgramNumber(LPCWSTR section, LPCWSTR name, DWORD& value);

// One run of the program from its folder.
class CProgramProcess
{
public:
    CProgramProcess() : m_process(NULL), m_pid(0) {}
    ~CProgramProcess();
    CProgramProcess(const CProgramProcess&) = delete;
    CProgramProcess& operator=(const CProgramProcess&) = delete;

    bool Start(const std::wstring& exePath);
    // Takes up a run that another program started (the updater starts the program again).
    bool Attach(DWORD pid);
    DWORD Pid() const { return m_pid; }
    bool IsRunning() const;
    // TRUE once the process has ended within the time; its exit code.
    bool WaitExit(DWORD timeoutMs, DWORD* pExitCode = nullptr);
    // The controller's window: class "PROCESSCONTROLLER", title "TARVELMobile".
    HWND WaitMainWindow(DWORD timeoutMs = 30000);
    // A visible top-level window of the process, other than the controller, whose title is
    // the text (a message box), or NULL after the time.
    HWND WaitMessageBox(const std::wstring& text, DWORD timeoutMs = 20000);
    // The program's notification popup (a captioned dialog titled with the program's name,
    // its text painted), or NULL after the time.
    HWND WaitNotification(DWORD timeoutMs = 20000);
    // Any message box of the process now: the program's own (a full-screen dialog titled with
    // its text) or the platform's (#32770); its text, or empty.
    std::wstring OpenMessageBoxText(HWND* pBox = nullptr);
    // Until no window of the process waits to be painted, and its queue has been through.
    bool WaitPainted(DWORD timeoutMs = 20000);
    // Ends a process that is still running (a test that failed half-way).
    void Kill();

private:
    HANDLE m_process;
    DWORD m_pid;
};
