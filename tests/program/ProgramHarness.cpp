/*
 * Finds a process's windows by enumeration and steers them with window messages, so the program
 * under test needs no hooks of its own. Messages that need an answer go out with a five-second
 * limit, while commands and taps are posted, so that neither a hung window nor a modal box can
 * hold the test for good. Progress is seen by polling: the CProgramProcess waits run WaitFor over
 * a fresh TopWindows list on each turn. The registry helpers all work below kProgramKey under the
 * current user.
 */
#include "program/ProgramHarness.h"
#include <fstream>
#include <sstream>

const wchar_t kProgramKey[] = L"Software\\Velmora\\TarvelMobile";

bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        // Tested before the clock, so the condition runs at least once even with a timeout of 0.
        // Time spent inside it counts too, and a slow condition can overrun the limit.
        if (condition())
            return true;
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // it gives 0x20, 32 ms.
        if (GetTickCount() - start >= timeoutMs)
            return false;
        Sleep(50);
    }
}

std::wstring WindowText(HWND hwnd)
{
    wchar_t text[1024] = L"";
    DWORD_PTR result = 0;
    // A window that does not answer in time reads as empty, just like one without a title. Text
    // beyond 1023 characters is cut to fit the buffer.
    if (!SendMessageTimeoutW(hwnd, WM_GETTEXT, 1024, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, &result))
        return L"";
    return text;
}

std::wstring WindowClass(HWND hwnd)
{
    wchar_t name[256] = L"";
    GetClassNameW(hwnd, name, 256);
    return name;
}

std::vector<HWND> TopWindows(DWORD pid)
{
    struct Search { DWORD pid; std::vector<HWND> found; } search = { pid, {} };
    // The callback can capture nothing, so the pid and the result list travel through lParam.
    EnumWindows([](HWND hwnd, LPARAM lParam) -> BOOL {
        Search* s = (Search*)lParam;
        DWORD owner = 0;
        GetWindowThreadProcessId(hwnd, &owner);
        if (owner == s->pid && IsWindowVisible(hwnd))
            s->found.push_back(hwnd);
        return TRUE;
    }, (LPARAM)&search);
    return search.found;
}

HWND FindDescendant(HWND root, const std::function<bool(HWND)>& match)
{
    struct Search { const std::function<bool(HWND)>* match; HWND found; } search = { &match, NULL };
    // EnumChildWindows also walks the children of children, and it returns before search and match
    // go out of scope, so plain pointers to them are enough.
    EnumChildWindows(root, [](HWND hwnd, LPARAM lParam) -> BOOL {
        Search* s = (Search*)lParam;
        if ((*s->match)(hwnd))
        {
            s->found = hwnd;
            // FALSE ends the enumeration, which makes the first match the result.
            return FALSE;
        }
        return TRUE;
    }, (LPARAM)&search);
    return search.found;
}

HWND FindControl(HWND root, int id, LPCWSTR className)
{
    return FindDescendant(root, [&](HWND hwnd) {
        // Ids repeat between pages (1002 is the password field, the port field and the menu's
        // list), so visibility and, where given, the class decide which one is meant.
        return GetDlgCtrlID(hwnd) == id && IsWindowVisible(hwnd)
            && (className == nullptr || _wcsicmp(WindowClass(hwnd).c_str(), className) == 0);
    });
}

std::vector<std::wstring> ListRows(HWND list)
{
    std::vector<std::wstring> rows;
    DWORD_PTR count = 0;
    if (!SendMessageTimeoutW(list, LB_GETCOUNT, 0, 0, SMTO_ABORTIFHUNG, 5000, &count))
        return rows;
    // A window that answers LB_ERR gives a count of -1 and the loop does not run, so the result is
    // empty, as it is after a timeout.
    for (int i = 0; i < (int)count; i++)
    {
        wchar_t text[512] = L"";
        DWORD_PTR length = 0;
        SendMessageTimeoutW(list, LB_GETTEXTLEN, i, 0, SMTO_ABORTIFHUNG, 5000, &length);
        // LB_ERR shows up as a negative length. A row of 511 characters still fits with its
        // terminator; a longer one gets a marker, which keeps its place in the order.
        if ((LONG_PTR)length < 0 || length >= 512)
            rows.push_back(L"<unreadable>");
        else if (SendMessageTimeoutW(list, LB_GETTEXT, i, (LPARAM)text, SMTO_ABORTIFHUNG, 5000, &length))
            rows.push_back(text);
    }
    return rows;
}

namespace {

std::string Narrow(const std::wstring& text)
{
    std::string out;
    // Characters outside ASCII become '?', so the dump prints the same in any console.
    for (wchar_t c : text)
        out += c < 128 ? (char)c : '?';
    return out;
}

void Describe(HWND hwnd, int depth, std::string& out)
{
    char line[128];
    RECT rc;
    GetWindowRect(hwnd, &rc);
    snprintf(line, sizeof(line), " id=%d (%ld,%ld)-(%ld,%ld)%s\n", GetDlgCtrlID(hwnd), rc.left, rc.top, rc.right,
             rc.bottom, IsWindowVisible(hwnd) ? "" : " hidden");
    out += std::string(depth * 2, ' ') + Narrow(WindowClass(hwnd)) + " \"" + Narrow(WindowText(hwnd)) + "\"" + line;
    // Goes through the direct children only and recurses for the rest, which gives the depth for
    // the indent. Hidden children are listed too, marked as such.
    for (HWND child = GetWindow(hwnd, GW_CHILD); child != NULL; child = GetWindow(child, GW_HWNDNEXT))
        Describe(child, depth + 1, out);
}

} // namespace

std::string DescribeWindows(DWORD pid)
{
    std::string out;
    for (HWND top : TopWindows(pid))
        Describe(top, 0, out);
    // The foreground window may belong to another process, so it is looked up apart from the list
    // above.
    HWND front = GetForegroundWindow();
    DWORD frontPid = 0;
    GetWindowThreadProcessId(front, &frontPid);
    out += "in front: " + Narrow(WindowClass(front)) + " \"" + Narrow(WindowText(front)) + "\" of pid "
         + std::to_string(frontPid) + (frontPid == pid ? " (this program)" : "") + "\n";
    return out;
}

void TapRow(HWND list, int index)
{
    DWORD_PTR height = 0;
    SendMessageTimeoutW(list, LB_GETITEMHEIGHT, 0, 0, SMTO_ABORTIFHUNG, 5000, &height);
    RECT client;
    GetClientRect(list, &client);
    // With rows 40 high, index 2 is tapped at y = 80 + 20 = 100. This takes equal row heights and
    // a list scrolled to its top, with the row in view.
    LPARAM at = MAKELPARAM(client.right / 4, (int)height * index + (int)height / 2);
    PostMessageW(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(list, WM_LBUTTONUP, 0, at);
}

void TapButton(HWND button, HWND refreshed)
{
    RECT client;
    GetClientRect(button, &client);
    LPARAM at = MAKELPARAM(client.right / 2, client.bottom / 2);
    PostMessageW(button, WM_LBUTTONDOWN, MK_LBUTTON, at);
    // Messages posted to one thread are taken out in the order they were posted, so when both
    // windows share a thread the refresh falls between press and release.
    if (refreshed != NULL)
        PostMessageW(refreshed, WM_USER + 20, 0, 0);
    PostMessageW(button, WM_LBUTTONUP, 0, at);
}

void TypeText(HWND edit, const std::wstring& text)
{
    DWORD_PTR result = 0;
    // Sets the whole text at once and sends no keystrokes, so a filter on typed characters, such
    // as ES_NUMBER, does not see it.
    SendMessageTimeoutW(edit, WM_SETTEXT, 0, (LPARAM)text.c_str(), SMTO_ABORTIFHUNG, 5000, &result);
}

void PostCommand(HWND hwnd, UINT id)
{
    // Posted, not sent: a handler that opens a modal dialog would not return until the dialog
    // closes.
    PostMessageW(hwnd, WM_COMMAND, MAKEWPARAM(id, 0), 0);
}

std::wstring WindowsPath(const std::string& unixPath)
{
    // "/tmp/a.xml" becomes "Z:\tmp\a.xml". Bytes are widened one by one, which keeps ASCII paths
    // intact.
    std::wstring path = L"Z:";
    for (char c : unixPath)
        path += c == '/' ? L'\\' : (wchar_t)(unsigned char)c;
    return path;
}

std::string ReadTextFile(const std::string& unixPath)
{
    // Binary mode leaves line ends as they are. A file that cannot be opened gives an empty
    // string.
    std::ifstream in(WindowsPath(unixPath).c_str(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void ClearProgramKey()
{
    RegDeleteTreeW(HKEY_CURRENT_USER, kProgramKey);
}

namespace {

std::wstring SectionKey(LPCWSTR section)
{
    return std::wstring(kProgramKey) + L"\\" + section;
}

} // namespace

bool SetProgramString(LPCWSTR section, LPCWSTR name, const std::wstring& value)
{
    // Creates the section's key when it is missing. The size is in bytes and includes the
    // terminator: "demo" takes (4 + 1) * 2 = 10.
    return RegSetKeyValueW(HKEY_CURRENT_USER, SectionKey(section).c_str(), name, REG_SZ, value.c_str(),
                           (DWORD)((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool SetProgramNumber(LPCWSTR section, LPCWSTR name, DWORD value)
{
    return RegSetKeyValueW(HKEY_CURRENT_USER, SectionKey(section).c_str(), name, REG_DWORD, &value,
                           sizeof(value)) == ERROR_SUCCESS;
}

bool GetProgramString(LPCWSTR section, LPCWSTR name, std::wstring& value)
{
    wchar_t text[1024];
    DWORD size = sizeof(text);
    // A value of another type, or one too long for the buffer, counts as a failure and leaves the
    // caller's string as it was.
    if (RegGetValueW(HKEY_CURRENT_USER, SectionKey(section).c_str(), name, RRF_RT_REG_SZ, NULL, text, &size)
        != ERROR_SUCCESS)
        return false;
    value = text;
    return true;
}

bool GetProgramNumber(LPCWSTR section, LPCWSTR name, DWORD& value)
{
    DWORD size = sizeof(value);
    return RegGetValueW(HKEY_CURRENT_USER, SectionKey(section).c_str(), name, RRF_RT_REG_DWORD, NULL, &value,
                        &size) == ERROR_SUCCESS;
}

// --- CProgramProcess ---------------------------------------------------------------------

CProgramProcess::~CProgramProcess()
{
    Kill();
    if (m_process != NULL)
        CloseHandle(m_process);
}

bool CProgramProcess::Start(const std::wstring& exePath)
{
    std::wstring folder = exePath.substr(0, exePath.find_last_of(L'\\'));
    // CreateProcessW may write into the command line, so it needs a buffer of its own; the quotes
    // keep a path with spaces together.
    std::wstring command = L"\"" + exePath + L"\"";
    STARTUPINFOW startup = { sizeof(startup) };
    PROCESS_INFORMATION info = {};
    if (!CreateProcessW(exePath.c_str(), &command[0], NULL, NULL, FALSE, 0, NULL, folder.c_str(), &startup,
                        &info))
        return false;
    CloseHandle(info.hThread);
    // The open handle also keeps the pid from being given to another process, so searches by m_pid
    // stay valid after the program ends.
    m_process = info.hProcess;
    m_pid = info.dwProcessId;
    return true;
}

bool CProgramProcess::Attach(DWORD pid)
{
    // SYNCHRONIZE is for the waits, the query right for the exit code and the terminate right for
    // Kill.
    HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | PROCESS_TERMINATE | SYNCHRONIZE, FALSE, pid);
    if (process == NULL)
        return false;
    // The old handle goes only after the new one is open, so a failed Attach leaves the earlier
    // run in place.
    if (m_process != NULL)
        CloseHandle(m_process);
    m_process = process;
    m_pid = pid;
    return true;
}

bool CProgramProcess::IsRunning() const
{
    // A wait of 0 only asks for the state: the handle is signalled once the process has ended.
    return m_process != NULL && WaitForSingleObject(m_process, 0) == WAIT_TIMEOUT;
}

bool CProgramProcess::WaitExit(DWORD timeoutMs, DWORD* pExitCode)
{
    if (m_process == NULL || WaitForSingleObject(m_process, timeoutMs) != WAIT_OBJECT_0)
        return false;
    if (pExitCode != nullptr)
        GetExitCodeProcess(m_process, pExitCode);
    return true;
}

HWND CProgramProcess::WaitMainWindow(DWORD timeoutMs)
{
    HWND found = NULL;
    WaitFor([&] {
        for (HWND hwnd : TopWindows(m_pid))
        {
            if (WindowClass(hwnd) == L"PROCESSCONTROLLER" && WindowText(hwnd) == L"TARVELMobile")
            {
                found = hwnd;
                return true;
            }
        }
        // A process that has ended opens no more windows, so the wait stops early and found stays
        // NULL.
        return !IsRunning();
    }, timeoutMs);
    return found;
}

std::wstring CProgramProcess::OpenMessageBoxText(HWND* pBox)
{
    for (HWND hwnd : TopWindows(m_pid))
    {
        std::wstring cls = WindowClass(hwnd);
        if (cls == L"#32770")
        {
            // The platform's box: its text is the static control 0xFFFF.
            HWND text = GetDlgItem(hwnd, 0xFFFF);
            if (text == NULL && GetDlgItem(hwnd, IDOK) == NULL)
                continue;   // a notification: its text is painted
            if (pBox != nullptr)
                *pBox = hwnd;
            // Without the static control the title stands in for the text.
            return text != NULL ? WindowText(text) : WindowText(hwnd);
        }
        if (cls == L"PROCESSCONTROLLER" || cls == L"TarvelMenuBar")
            continue;
        // The program's own box: a full-screen dialog with an OK button.
        if (GetDlgItem(hwnd, IDOK) != NULL)
        {
            if (pBox != nullptr)
                *pBox = hwnd;
            return WindowText(hwnd);
        }
    }
    return L"";
}

HWND CProgramProcess::WaitMessageBox(const std::wstring& text, DWORD timeoutMs)
{
    HWND box = NULL;
    WaitFor([&] {
        HWND candidate = NULL;
        // The text must not be empty: "no box" also reads as empty, and the wait would end at once
        // with NULL.
        if (OpenMessageBoxText(&candidate) == text)
        {
            box = candidate;
            return true;
        }
        return !IsRunning();
    }, timeoutMs);
    return box;
}

bool CProgramProcess::WaitPainted(DWORD timeoutMs)
{
    return WaitFor([&] {
        std::vector<HWND> windows = TopWindows(m_pid);
        for (HWND top : windows)
        {
            DWORD_PTR result = 0;
            // Answered only when the window's thread handles messages again, so a thread still
            // busy in a handler holds the wait.
            if (!SendMessageTimeoutW(top, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 5000, &result))
                return false;
            if (GetUpdateRect(top, NULL, FALSE))
                return false;
            if (FindDescendant(top, [](HWND hwnd) { return IsWindowVisible(hwnd) && GetUpdateRect(hwnd, NULL, FALSE); }))
                return false;
        }
        // A process without visible windows does not count as painted. The end of the process does
        // not shorten this wait.
        return !windows.empty();
    }, timeoutMs);
}

HWND CProgramProcess::WaitNotification(DWORD timeoutMs)
{
    HWND found = NULL;
    WaitFor([&] {
        for (HWND hwnd : TopWindows(m_pid))
        {
            // Looks for the same dialog that OpenMessageBoxText passes over: neither a text
            // control nor an OK button.
            if (WindowClass(hwnd) == L"#32770" && WindowText(hwnd) == L"TarvelMobile" &&
                GetDlgItem(hwnd, 0xFFFF) == NULL && GetDlgItem(hwnd, IDOK) == NULL)
            {
                found = hwnd;
                return true;
            }
        }
        return !IsRunning();
    }, timeoutMs);
    return found;
}

void CProgramProcess::Kill()
{
    if (IsRunning())
    {
        TerminateProcess(m_process, 99);
        // TerminateProcess returns before the process is gone; the wait gives the system time to
        // release its files and windows.
        WaitForSingleObject(m_process, 10000);
    }
}
