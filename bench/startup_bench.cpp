// Start-up of TarvelMobile.exe: from CreateProcess to its log-on page shown, side by side with a
// bare Win32 program that opens one full-screen window, started the same way (this program
// itself, with --bare-window), over several turns; then the program's memory once it has
// logged on to a small server of this benchmark's own and shows its main menu.
//   startup_bench.exe [path\to\TarvelMobile.exe] [turns]
// The default path is ..\app\TarvelMobile.exe beside this program's folder (the build tree).
#include <winsock2.h>
#include <windows.h>
#include <psapi.h>
#include <algorithm>
#include <functional>
#include <stdio.h>
#include <string>
#include <vector>
#include "BenchTiming.h"

namespace
{

// Measures another process purely from outside: it starts the process, polls the desktop's windows
// until one satisfies a predicate, reads the clock and ends the process. LogOnPage, BareWindow and
// MainMenu are those predicates, and WaitWindow serves both the timed turns and the final memory
// reading. The measured program runs from a temporary copy and gets its server address from the
// registry, so the folder, the loopback server and the settings must be in place before the first
// start. Background threads answer the log-on and later requests while the main thread waits.
const wchar_t kBareClass[] = L"StartupBenchBareWindow";
const wchar_t kSettingsKey[] = L"Software\\Velmora\\TarvelMobile\\settings";
// Control ids in the measured program's log-on page. They must equal the ids that program gives
// its two fields, or the page is never recognised or the password never reaches its field.
const int kUserNameId = 1001;
const int kPasswordId = 1002;

// --- the bare program --------------------------------------------------------------------

LRESULT CALLBACK BareProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_DESTROY)
    {
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(hwnd, message, wParam, lParam);
}

// Returns 1 when the window cannot be made; the process then exits, and the waiting benchmark
// notices that instead of sitting out its timeout.
int RunBareWindow()
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = BareProc;
    wc.hInstance = GetModuleHandleW(NULL);
    // A system colour passed as a class brush needs the + 1, so that colour number 0 is not taken
    // for a null brush.
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kBareClass;
    RegisterClassW(&wc);
    HWND hwnd = CreateWindowExW(0, kBareClass, L"bare", WS_POPUP | WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                GetSystemMetrics(SM_CYSCREEN), NULL, NULL, wc.hInstance, NULL);
    if (hwnd == NULL)
        return 1;
    MSG msg;
    // GetMessageW returns 0 for WM_QUIT and -1 on an error; testing for > 0 ends the loop on both.
    while (GetMessageW(&msg, NULL, 0, 0) > 0)
    {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    return 0;
}

// --- windows of another process ----------------------------------------------------------

std::wstring TextOf(HWND hwnd)
{
    // For a window of another process GetWindowTextW reads the stored caption and sends no
    // message, so a busy process cannot stall the search. Longer texts are cut to 255 characters,
    // and a failure leaves the empty string.
    wchar_t text[256] = L"";
    GetWindowTextW(hwnd, text, 256);
    return text;
}

std::wstring ClassOf(HWND hwnd)
{
    wchar_t name[256] = L"";
    GetClassNameW(hwnd, name, 256);
    return name;
}

// Travels through both enumeration callbacks as their LPARAM. found stays NULL until match accepts
// a window, and this is how FindTop learns that the search among the children has succeeded.
struct FindState
{
    DWORD pid;
    std::function<bool(HWND)> match;
    HWND found;
};

// EnumChildWindows also visits grandchildren and deeper windows, so no recursion is needed here.
// Returning FALSE stops the enumeration at the first hit.
BOOL CALLBACK FindChild(HWND hwnd, LPARAM lParam)
{
    FindState* state = (FindState*)lParam;
    if (IsWindowVisible(hwnd) && state->match(hwnd))
    {
        state->found = hwnd;
        return FALSE;
    }
    return TRUE;
}

BOOL CALLBACK FindTop(HWND hwnd, LPARAM lParam)
{
    FindState* state = (FindState*)lParam;
    DWORD pid = 0;
    GetWindowThreadProcessId(hwnd, &pid);
    // A hidden top-level window is skipped with its children, since IsWindowVisible is false for a
    // child whose parent is hidden.
    if (pid != state->pid || !IsWindowVisible(hwnd))
        return TRUE;
    if (state->match(hwnd))
    {
        state->found = hwnd;
        return FALSE;
    }
    EnumChildWindows(hwnd, FindChild, lParam);
    // The return value of EnumChildWindows carries no meaning, so found decides: NULL goes on to
    // the next top-level window, anything else ends the search.
    return state->found == NULL;
}

// A visible window of the process (top-level or child) that matches, or NULL.
HWND FindWindowOf(DWORD pid, const std::function<bool(HWND)>& match)
{
    FindState state = { pid, match, NULL };
    EnumWindows(FindTop, (LPARAM)&state);
    return state.found;
}

// Shown: visible, and its thread has handled everything queued before this question.
bool Answers(HWND hwnd)
{
    // WM_NULL does nothing in the receiver; a nonzero return only proves that its thread got round
    // to processing messages. A hung thread, or 10 seconds without an answer, counts as not shown
    // yet.
    DWORD_PTR result = 0;
    return SendMessageTimeoutW(hwnd, WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 10000, &result) != 0;
}

// Returns NULL when the time is up or the process has exited; a zero wait giving WAIT_TIMEOUT
// means it still runs. The deadline is checked between polls, so a slow Answers call can carry the
// wait past it.
HWND WaitWindow(HANDLE process, DWORD pid, const std::function<bool(HWND)>& match, DWORD timeoutMs)
{
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (GetTickCount64() < deadline && WaitForSingleObject(process, 0) == WAIT_TIMEOUT)
    {
        HWND hwnd = FindWindowOf(pid, match);
        if (hwnd != NULL && Answers(hwnd))
            return hwnd;
        // Gives up the processor between polls, so that the search competes less with the start it
        // is timing. The length of this sleep also limits how finely a start can be timed.
        Sleep(1);
    }
    return NULL;
}

bool LogOnPage(HWND hwnd)
{
    // Ids are unique only within one parent, so the class is checked as well.
    return GetDlgCtrlID(hwnd) == kUserNameId && ClassOf(hwnd) == L"Edit";
}

bool MainMenu(HWND hwnd)
{
    // rfind with position 0 tries only the start of the text, which makes this a prefix test:
    // "Unsent items: 3" matches whatever the number is.
    return TextOf(hwnd).rfind(L"Unsent items: ", 0) == 0;
}

bool BareWindow(HWND hwnd)
{
    return ClassOf(hwnd) == kBareClass;
}

// Owns the process handle from Start until End closes it. A NULL process means that nothing was
// started or that it has already been ended.
struct Started
{
    HANDLE process = NULL;
    DWORD pid = 0;
};

Started Start(const std::wstring& exe, const std::wstring& arguments, const std::wstring& folder)
{
    // The path is quoted because it may hold spaces, and arguments must bring its own leading
    // space, as in L" --bare-window". CreateProcessW may write into the command line, hence the
    // modifiable string.
    std::wstring command = L"\"" + exe + L"\"" + arguments;
    STARTUPINFOW startup = { sizeof(startup) };
    PROCESS_INFORMATION info = {};
    Started started;
    if (CreateProcessW(exe.c_str(), &command[0], NULL, NULL, FALSE, 0, NULL, folder.c_str(), &startup, &info))
    {
        CloseHandle(info.hThread);
        started.process = info.hProcess;
        started.pid = info.dwProcessId;
    }
    return started;
}

void End(Started& started)
{
    if (started.process == NULL)
        return;
    TerminateProcess(started.process, 0);
    // TerminateProcess only begins the ending. Waiting keeps a dying process from weighing on the
    // next turn and from still holding its exe file when the folder is removed.
    WaitForSingleObject(started.process, 30000);
    CloseHandle(started.process);
    started.process = NULL;
}

// Seconds from the start to the window shown, or -1.
double TimeStart(const std::wstring& exe, const std::wstring& arguments, const std::wstring& folder,
                 const std::function<bool(HWND)>& shown)
{
    double begin = Now();
    Started started = Start(exe, arguments, folder);
    if (started.process == NULL)
        return -1;
    HWND hwnd = WaitWindow(started.process, started.pid, shown, 60000);
    // The time is taken before End, so that shutting the process down is not counted.
    double seconds = hwnd != NULL ? Now() - begin : -1;
    End(started);
    return seconds;
}

// --- a server that lets anyone log on ----------------------------------------------------

struct Server
{
    // AcceptLoop reads this through a pointer to the Server, so the object must outlive that
    // thread's use of it.
    SOCKET listener = INVALID_SOCKET;
    unsigned port = 0;
};

// One thread per connection. It sends the challenge first, takes anything up to a blank line as a
// log-on, and from then on answers updates and pings until the client closes or an error occurs.
DWORD WINAPI ServeClient(LPVOID param)
{
    SOCKET s = (SOCKET)(UINT_PTR)param;
    send(s, "challenge\n", 10, 0);
    std::string got;
    char buffer[4096];
    bool loggedOn = false;
    for (;;)
    {
        int n = recv(s, buffer, sizeof(buffer), 0);
        if (n <= 0)
            break;
        // TCP keeps no message boundaries, so pieces are gathered here until a marker is complete:
        // "<pi" followed by "ng/>" is still recognised.
        got.append(buffer, n);
        if (!loggedOn && got.find("\n\n") != std::string::npos)
        {
            loggedOn = true;
            // Keeps what came after the blank line: "name\n\n<update" leaves "<update", which the
            // next test answers in the same pass.
            got.erase(0, got.find("\n\n") + 2);
            send(s, "220 OK\n", 7, 0);
        }
        if (loggedOn && got.find("<update") != std::string::npos)
        {
            // Emptied so that the next piece received does not find the same request and answer it
            // twice.
            got.clear();
            send(s, "<update/>", 9, 0);
        }
        if (loggedOn && got.find("<ping/>") != std::string::npos)
        {
            got.clear();
            send(s, "<pong/>", 7, 0);
        }
    }
    closesocket(s);
    return 0;
}

DWORD WINAPI AcceptLoop(LPVOID param)
{
    Server* server = (Server*)param;
    for (;;)
    {
        SOCKET s = accept(server->listener, NULL, NULL);
        // Closing the listener at the end of main makes accept fail, which ends this thread.
        if (s == INVALID_SOCKET)
            return 0;
        HANDLE thread = CreateThread(NULL, 0, ServeClient, (LPVOID)(UINT_PTR)s, 0, NULL);
        // Closing the handle does not stop the thread; it only gives up a reference that is not
        // needed.
        if (thread != NULL)
            CloseHandle(thread);
    }
}

// The address keeps port 0, so the system picks a free one, and getsockname reads back which. The
// port arrives in network byte order: the bytes C3 50 become 50000. The accepting thread starts
// only after the port is stored.
bool StartServer(Server& server)
{
    server.listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    int size = sizeof(address);
    if (server.listener == INVALID_SOCKET || bind(server.listener, (sockaddr*)&address, sizeof(address)) != 0
        || listen(server.listener, 8) != 0 || getsockname(server.listener, (sockaddr*)&address, &size) != 0)
        return false;
    server.port = ntohs(address.sin_port);
    HANDLE thread = CreateThread(NULL, 0, AcceptLoop, &server, 0, NULL);
    if (thread != NULL)
        CloseHandle(thread);
    return thread != NULL;
}

// --- the program's surroundings ----------------------------------------------------------

std::wstring MakeFolder()
{
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    wchar_t name[MAX_PATH];
    // GetTempPathW ends its result with a backslash, so the format adds none. Process id and tick
    // count keep the folders of different runs apart.
    swprintf(name, MAX_PATH, L"%lsstartup_bench-%lu-%llu", temp, GetCurrentProcessId(),
             (unsigned long long)GetTickCount64());
    CreateDirectoryW(name, NULL);
    return name;
}

// Works depth first, because RemoveDirectoryW removes only an empty folder.
void RemoveTree(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE)
    {
        do
        {
            std::wstring name = data.cFileName;
            // Following these two entries would recurse into the folder itself and its parent. In
            // a do-while loop, continue still evaluates FindNextFileW, so the search moves on.
            if (name == L"." || name == L"..")
                continue;
            std::wstring path = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

// Takes its own copy, since sorting the caller's list would break the pairing of turns that main
// needs for the differences. The list must not be empty. Seven values give the fourth as median;
// four values of 300, 310, 330 and 400 ms give 320.
void Summarise(const char* what, std::vector<double> seconds)
{
    std::sort(seconds.begin(), seconds.end());
    size_t n = seconds.size();
    double median = n % 2 ? seconds[n / 2] : (seconds[n / 2 - 1] + seconds[n / 2]) / 2;
    printf("%-28s min %7.1f ms   median %7.1f ms   max %7.1f ms\n", what, seconds.front() * 1000, median * 1000,
           seconds.back() * 1000);
}

}

int main(int argc, char** argv)
{
    // Tested before any setup, because this same exe is started as the bare program and its start
    // must carry none of the benchmark's work.
    if (argc > 1 && strcmp(argv[1], "--bare-window") == 0)
        return RunBareWindow();

    wchar_t self[MAX_PATH];
    GetModuleFileNameW(NULL, self, MAX_PATH);
    std::wstring selfPath = self;
    std::wstring selfFolder = selfPath.substr(0, selfPath.find_last_of(L'\\'));
    std::wstring program = selfFolder + L"\\..\\app\\TarvelMobile.exe";
    if (argc > 1)
    {
        wchar_t given[MAX_PATH];
        MultiByteToWideChar(CP_ACP, 0, argv[1], -1, given, MAX_PATH);
        program = given;
    }
    int turns = argc > 2 ? atoi(argv[2]) : 7;
    // atoi gives 0 for text that is not a number, so such an argument means one turn; Summarise
    // needs at least one value.
    if (turns < 1)
        turns = 1;

    // The program writes beside itself: a copy in a folder of this run's own.
    std::wstring folder = MakeFolder();
    std::wstring exe = folder + L"\\TarvelMobile.exe";
    if (!CopyFileW(program.c_str(), exe.c_str(), FALSE))
    {
        fprintf(stderr, "startup_bench: cannot copy %ls (%lu)\n", program.c_str(), GetLastError());
        RemoveTree(folder);
        return 1;
    }
    WSADATA wsa;
    WSAStartup(MAKEWORD(2, 2), &wsa);
    Server server;
    if (!StartServer(server))
    {
        fprintf(stderr, "startup_bench: no loopback server\n");
        RemoveTree(folder);
        return 1;
    }
    // The size is in bytes and includes the terminating null: 10 wide characters, 20 bytes.
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"server", REG_SZ, L"127.0.0.1", sizeof(L"127.0.0.1"));
    DWORD port = server.port;
    RegSetKeyValueW(HKEY_CURRENT_USER, kSettingsKey, L"port", REG_DWORD, &port, sizeof(port));

    // Turns alternate, so that whatever else the machine does weighs on both alike.
    std::vector<double> tarvel, bare;
    bool failed = false;
    for (int i = 0; i < turns && !failed; i++)
    {
        double a = TimeStart(exe, L"", folder, LogOnPage);
        double b = TimeStart(selfPath, L" --bare-window", selfFolder, BareWindow);
        // The -1 of a failed start is still stored, but the loop then stops and the figures are
        // skipped, so the summaries see only complete turns.
        failed = a < 0 || b < 0;
        tarvel.push_back(a);
        bare.push_back(b);
    }
    if (failed)
    {
        fprintf(stderr, "startup_bench: a start did not show its window\n");
    }
    else
    {
        printf("start to first page shown, %d turns\n", turns);
        Summarise("TarvelMobile (log-on page)", tarvel);
        Summarise("bare Win32 window", bare);
        std::vector<double> extra;
        // Subtracts within each turn, so a slow spell of the machine that hit both starts largely
        // cancels out.
        for (int i = 0; i < turns; i++)
            extra.push_back(tarvel[i] - bare[i]);
        Summarise("difference per turn", extra);
        std::vector<double> sorted = tarvel, sortedBare = bare;
        std::sort(sorted.begin(), sorted.end());
        std::sort(sortedBare.begin(), sortedBare.end());
        printf("ratio of the medians          %.2f\n", sorted[turns / 2] / sortedBare[turns / 2]);
    }

    // Memory once logged on: the user types, the program logs on and shows its main menu.
    Started started = Start(exe, L"", folder);
    // The window found is the user name field itself, not the page around it.
    HWND user = started.process != NULL ? WaitWindow(started.process, started.pid, LogOnPage, 60000) : NULL;
    HWND menu = NULL;
    if (user != NULL)
    {
        HWND page = GetParent(user);
        DWORD_PTR result = 0;
        // Windows carries the text of WM_SETTEXT across processes, whereas SetWindowText cannot
        // change a control in another process.
        SendMessageTimeoutW(user, WM_SETTEXT, 0, (LPARAM)L"bench", SMTO_ABORTIFHUNG, 5000, &result);
        SendMessageTimeoutW(GetDlgItem(page, kPasswordId), WM_SETTEXT, 0, (LPARAM)L"bench", SMTO_ABORTIFHUNG, 5000,
                            &result);
        // Posted rather than sent, so this thread does not wait inside the page's handling of the
        // button and can go straight on to polling for the menu.
        PostMessageW(page, WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
        menu = WaitWindow(started.process, started.pid, MainMenu, 60000);
    }
    PROCESS_MEMORY_COUNTERS_EX memory = {};
    memory.cb = sizeof(memory);
    // Read while the process still runs and the menu is up, hence before End. The menu test comes
    // first, so a failed start never reaches the query.
    if (menu != NULL && GetProcessMemoryInfo(started.process, (PROCESS_MEMORY_COUNTERS*)&memory, sizeof(memory)))
    {
        printf("after log-on, main menu shown:\n");
        // Committed private memory (PrivateUsage, which not every platform fills in, is the same).
        printf("  private bytes      %8.1f MiB\n", memory.PagefileUsage / 1048576.0);
        printf("  peak private bytes %8.1f MiB\n", memory.PeakPagefileUsage / 1048576.0);
        printf("  working set        %8.1f MiB\n", memory.WorkingSetSize / 1048576.0);
        printf("  peak working set   %8.1f MiB\n", memory.PeakWorkingSetSize / 1048576.0);
    }
    else
    {
        fprintf(stderr, "startup_bench: the program did not reach its main menu\n");
        // Makes the exit code 1 even when all the timings succeeded.
        failed = true;
    }
    // The process must be gone before RemoveTree, as Windows does not delete the exe file of a
    // running program.
    End(started);

    RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\Velmora\\TarvelMobile");
    closesocket(server.listener);
    RemoveTree(folder);
    WSACleanup();
    return failed ? 1 : 0;
}
