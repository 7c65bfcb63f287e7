// The program end to end: TarvelMobile.exe started as a process in a fresh folder, against
// the test server, driven through its windows' messages.
#include "program/ProgramHarness.h"
#include "program/ProgramFixture.h"
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include <time.h>
#include "support/Screenshot.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

namespace {

// Runs the real program on fresh settings and in a fresh folder for each test, and checks its
// windows as well as what it leaves in the registry, on disk and at the test server. The usual
// path is Start, WaitMainWindow and the log-on page, then LogOn to the main menu or a command to
// another page. The program works in its own process, so its reactions are polled for, and handles
// are asserted before the next step uses them. Offline tests need a finished RunOnline first,
// because it leaves the stored credentials and data behind. The environment object belongs to
// googletest once it is registered.
testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new CDeviceKeyEnvironment(L"ProgramTests"));

using namespace programtest;

TEST_F(ProgramTest, OnlineLogOnShowsTheEventCodesAndExitEndsTheProgram)
{
    CProgramProcess& program = Start();
    HWND main = program.WaitMainWindow();
    ASSERT_NE(nullptr, main);
    // Full screen below the device's top bar.
    RECT rc;
    GetWindowRect(main, &rc);
    // Three edges must meet the screen's edges; the top is left unchecked because the bar above
    // takes some of the height.
    EXPECT_EQ(0, rc.left);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), rc.right);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), rc.bottom);
    ASSERT_NE(nullptr, WaitLogOnPage(main));
    Photograph(program, L"logon");

    HWND menu = LogOn(program, main, L"demo", L"demo");
    ASSERT_NE(nullptr, menu) << "no main menu after an online log-on";
    HWND list = FindControl(menu, kListId);
    ASSERT_NE(nullptr, list);
    std::vector<std::wstring> expected = DemoEventCodes();
    // An empty expectation would match a list that was never filled, and the comparison below
    // would prove nothing.
    ASSERT_FALSE(expected.empty());
    // Polled, because the menu page can show before its rows have arrived.
    EXPECT_TRUE(WaitFor([&] { return ListRows(list) == expected; }))
        << "the main menu does not list the demo data's event codes in the server's order";
    EXPECT_EQ(L"Unsent items: 0", WindowText(menu));
    EXPECT_EQ(1, m_server.LogOns());
    Photograph(program, L"mainmenu");

    ExitFromMenu(program, menu);
    // The pid still means this run, since the fixture's object keeps the process handle open.
    EXPECT_TRUE(TopWindows(program.Pid()).empty());
    std::wstring user;
    EXPECT_TRUE(GetProgramString(L"settings", L"user", user));
    EXPECT_EQ(L"demo", user);
    // The user's data was written whole to the user's folder: it holds the event codes.
    std::string data;
    ASSERT_TRUE(ReadFileBytes(m_folder / L"demo\\data.dat", data)) << "no data file after Exit";
    // The names are narrowed character by character, the reverse of how DemoEventCodes widened
    // them, so the search uses the bytes of the demo file.
    for (const std::wstring& name : expected)
        EXPECT_NE(std::string::npos, data.find(std::string(name.begin(), name.end())));
}

TEST_F(ProgramTest, OfflineLogOnUsesTheStoredCredentialsAndData)
{
    // A failed ASSERT inside a helper only returns from that helper; this macro makes it end the
    // test as well.
    ASSERT_NO_FATAL_FAILURE(RunOnline(false));
    // The server is gone: nothing listens on its port any more.
    CDeadPort unreachable;
    // Changed between the two runs, so the first logs on to the live server and the second finds
    // nothing at the stored port.
    ASSERT_TRUE(SetProgramNumber(L"settings", L"port", unreachable.Port()));
    CProgramProcess& second = Start();
    HWND main = second.WaitMainWindow();
    ASSERT_NE(nullptr, main);
    std::wstring notice;
    HWND menu = LogOn(second, main, L"demo", L"demo", false, &notice);
    ASSERT_NE(nullptr, menu) << "no main menu after an offline log-on:\n" << DescribeWindows(second.Pid());
    // LogOn picked this text up while it dismissed the box on the way to the menu.
    EXPECT_EQ(L"You are now offline as 'demo'\n\nYou need to log in to send data", notice);
    // Still the one log-on of the first run: the second got to the menu without the server.
    EXPECT_EQ(1, m_server.LogOns());
    HWND list = FindControl(menu, kListId);
    EXPECT_TRUE(WaitFor([&] { return ListRows(list) == DemoEventCodes(); }))
        << "the offline main menu lacks the stored event codes";
    ExitFromMenu(second, menu);
}

TEST_F(ProgramTest, DisconnectAndConnectFromTheMainMenu)
{
    CProgramProcess& program = Start();
    HWND main = program.WaitMainWindow();
    ASSERT_NE(nullptr, main);
    HWND menu = LogOn(program, main, L"demo", L"demo");
    ASSERT_NE(nullptr, menu);
    ASSERT_EQ(1, m_server.LogOns());

    // Online, once the user's data is in (the list, and the buttons its settings ask for): a
    // tap on the button disconnects, the server sees the connection close and the button
    // offers to connect again. The server's data may refresh the page while the pen is down.
    HWND button = NULL;
    // The rows, the Route button and the Disconnect caption must all be there in the same turn. A
    // button fetched earlier could be replaced when the user's settings arrive.
    ASSERT_TRUE(WaitFor([&] {
        return ListRows(FindControl(menu, kListId)) == DemoEventCodes() && ToolbarButton(menu, kIdMenuRoute, L"Route")
            && (button = ToolbarButton(menu, kIdMenuConnect, L"Disconnect")) != NULL;
    })) << DescribeWindows(program.Pid());
    // Passing main posts the refresh between press and release, so the tap has to survive a page
    // update.
    TapButton(button, main);
    // Only the start of the reply is compared, since more may follow the "ok".
    EXPECT_EQ("ok", m_server.Command("wait-closed 10000").substr(0, 2)) << "the program did not disconnect";
    // Connect and Disconnect share one command id, so the caption alone tells which state the
    // button is in.
    ASSERT_TRUE(WaitFor([&] { return (button = ToolbarButton(menu, kIdMenuConnect, L"Connect")) != NULL; }))
        << DescribeWindows(program.Pid());
    Photograph(program, L"mainmenu-offline");
    // Offline: a tap starts a log-on above the main menu, which comes back after it.
    TapButton(button);
    HWND user = WaitLogOnPage(main);
    ASSERT_NE(nullptr, user) << DescribeWindows(program.Pid());
    EXPECT_FALSE(IsWindowVisible(menu));
    // The menu is taken from LogOn again, and the checks below use that handle rather than the
    // earlier one.
    HWND again = LogOn(program, main, L"demo", L"demo");
    ASSERT_NE(nullptr, again) << DescribeWindows(program.Pid());
    // One log-on from the start and one from the Connect button.
    EXPECT_EQ(2, m_server.LogOns());
    EXPECT_TRUE(WaitFor([&] { return ListRows(FindControl(again, kListId)) == DemoEventCodes(); }));
    ExitFromMenu(program, again);
}

// The toolbar's pages of the main process: each opens above the hidden menu, and its back key
// comes back to it.
TEST_F(ProgramTest, ToolbarPagesOpenAboveTheMainMenuAndCloseBackToIt)
{
    CProgramProcess& program = Start();
    HWND main = program.WaitMainWindow();
    ASSERT_NE(nullptr, main);
    HWND menu = LogOn(program, main, L"demo", L"demo");
    ASSERT_NE(nullptr, menu);

    const struct
    {
        UINT command;
        const wchar_t* name;
    } pages[] = {
        { kIdMenuHistory, L"history" },
        { kIdMenuGpsStatus, L"gps" },
    };
    for (const auto& p : pages)
    {
        SCOPED_TRACE(std::string(p.name, p.name + wcslen(p.name)));
        PostCommand(menu, p.command);
        HWND header = NULL, list = NULL;
        ASSERT_TRUE(WaitFor([&] {
            // The menu hidden first, then a visible header that is not the menu's own.
            if (IsWindowVisible(menu))
                return false;
            // The menu has a header with the same text, so the parent tells them apart. That
            // parent is also the page which gets the back command below.
            header = FindDescendant(main, [&](HWND hwnd) {
                return IsWindowVisible(hwnd) && WindowText(hwnd) == L"CVKOHeader" && GetParent(hwnd) != menu;
            });
            if (header == NULL)
                return false;
            list = FindDescendant(GetParent(header), [](HWND hwnd) { return IsWindowVisible(hwnd) && WindowText(hwnd) == L"CVKOScrollView"; });
            // Only the history page has to show its scroll view before the test goes on; for the
            // other page list may stay NULL.
            return p.command != kIdMenuHistory || list != NULL;
        })) << DescribeWindows(program.Pid());
        // The demo user has registered nothing yet.
        if (p.command == kIdMenuHistory)
        {
            EXPECT_TRUE(ListRows(list).empty());
        }
        Photograph(program, p.name);
        // IDCANCEL goes to the page itself, not to the controller's window.
        PostCommand(GetParent(header), IDCANCEL);
        // The wait also ends when the program dies, so the next line has to tell a closed page
        // from a crash.
        ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(menu) != FALSE || !program.IsRunning(); }))
            << DescribeWindows(program.Pid());
        ASSERT_TRUE(program.IsRunning());
    }
    ExitFromMenu(program, menu);
}

// A registration that waits in the queue, as the queue and the history keep it on the device,
// counts as unsent while the program is offline, goes out once it is online and stops counting
// when the server confirms it.
TEST_F(ProgramTest, TheUnsentCountFollowsTheQueue)
{
    // The online run leaves the stored credentials for the offline log-on and the "demo" folder
    // into which the history file is written.
    ASSERT_NO_FATAL_FAILURE(RunOnline(false));
    const std::string guid = "0a1b2c3d-0000-4000-8000-0000000000c1";
    // The result is not checked: the folder may already exist, and the write that follows fails if
    // it is missing.
    CreateDirectoryW((m_folder / L"msg").c_str(), NULL);
    // The guid names the queue file and stands in the history item too, which ties the two
    // together. The content is escaped once: &lt;ph pn=&quot;PKG-1&quot;/&gt; stands for <ph
    // pn="PKG-1"/>, the document expected at the server later.
    ASSERT_TRUE(WriteFileBytes(m_folder / std::wstring(L"msg\\") + std::wstring(guid.begin(), guid.end()) + L".msg",
                               "<reliable guid=\"" + guid + "\" content=\"&lt;ph pn=&quot;PKG-1&quot;/&gt;\" "
                               "failed_attempts=\"0\"/>"));
    // acked="0" marks the item as not yet confirmed; the end of the test looks for acked="1" in
    // the same file.
    ASSERT_TRUE(WriteFileBytes(m_folder / L"demo\\package_header_history.dat",
                               "<history_items><history_item message_guid=\"" + guid + "\" timestamp=\"" +
                                   std::to_string((long long)time(NULL)) + "\" "
                               "item_count=\"1\" acked=\"0\" failed=\"0\"/></history_items>"));
    ASSERT_TRUE(m_server.Do("reliable SUCCESS"));

    // The server takes each connection and ends it at once: the log-on goes offline.
    ASSERT_TRUE(m_server.Do("refuse on"));
    CProgramProcess& program = Start();
    HWND main = program.WaitMainWindow();
    ASSERT_NE(nullptr, main);
    std::wstring notice;
    HWND menu = LogOn(program, main, L"demo", L"demo", false, &notice);
    ASSERT_NE(nullptr, menu) << DescribeWindows(program.Pid());
    EXPECT_EQ(L"You are now offline as 'demo'\n\nYou need to log in to send data", notice);
    EXPECT_EQ(L"Unsent items: 1", WindowText(menu));
    // Nothing has reached the server yet, so a document found later must come from the connection
    // made below.
    EXPECT_EQ("err no document", m_server.Command("document?"));

    // Connect: online, the entry goes out, the server confirms it and the count follows.
    ASSERT_TRUE(m_server.Do("refuse off"));
    HWND button = NULL;
    ASSERT_TRUE(WaitFor([&] { return (button = ToolbarButton(menu, kIdMenuConnect, L"Connect")) != NULL; }))
        << DescribeWindows(program.Pid());
    TapButton(button);
    HWND again = LogOn(program, main, L"demo", L"demo");
    ASSERT_NE(nullptr, again) << DescribeWindows(program.Pid());
    // The title is polled because sending and confirming go on after the menu has shown.
    EXPECT_TRUE(WaitFor([&] { return WindowText(again) == L"Unsent items: 0"; }, 30000))
        << "still " << testing::PrintToString(WindowText(again));
    // The server counts a confirmation once it has sent it, which can be after the program read it.
    EXPECT_TRUE(WaitFor([&] { return m_server.Requests("reliables") == 1; })) << m_server.Requests("reliables");
    // The server answers in hex, so the expected document is put through HexOf before the
    // comparison.
    EXPECT_EQ("ok " + HexOf("<ph pn=\"PKG-1\"/>"), m_server.Command("document?"));
    ExitFromMenu(program, again);
    // Confirmed: the queue file is gone, and the history remembers the confirmation.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES,
              GetFileAttributesW((m_folder / std::wstring(L"msg\\") + std::wstring(guid.begin(), guid.end()) + L".msg").c_str()));
    std::string history;
    ASSERT_TRUE(ReadFileBytes(m_folder / L"demo\\package_header_history.dat", history));
    EXPECT_NE(std::string::npos, history.find("acked=\"1\"")) << history;
}

TEST_F(ProgramTest, PasswordIsPrefilledOnlyWhenSaved)
{
    // The order matters: registry and folder carry over between the rounds, so the second also
    // shows that logging on without the check mark removes the password saved by the first.
    for (bool save : { true, false })
    {
        SCOPED_TRACE(save ? "saved" : "not saved");
        ASSERT_NO_FATAL_FAILURE(RunOnline(save));
        CProgramProcess& next = Start();
        HWND main = next.WaitMainWindow();
        ASSERT_NE(nullptr, main);
        HWND user = WaitLogOnPage(main);
        ASSERT_NE(nullptr, user);
        HWND page = GetParent(user);
        // The user name is filled in either way; only the password depends on the check box.
        EXPECT_EQ(L"demo", WindowText(user));
        EXPECT_EQ(save ? L"demo" : L"", WindowText(FindControl(page, kPasswordId, L"Edit")));
        DWORD_PTR check = 0;
        SendMessageTimeoutW(FindControl(page, kSavePasswordId), BM_GETCHECK, 0, 0, SMTO_ABORTIFHUNG, 5000, &check);
        EXPECT_EQ(save ? (DWORD_PTR)BST_CHECKED : (DWORD_PTR)BST_UNCHECKED, check);
        // This copy is ended without Exit. Left running, it would meet the next RunOnline, whose
        // new copy would bring it to the front and end.
        next.Kill();
    }
}

TEST_F(ProgramTest, LogOnPageErrors)
{
    // A null message means that the answer comes as a notification, whose text cannot be read from
    // a control.
    struct Case { const wchar_t* user; const wchar_t* password; const wchar_t* message; };
    // The server's refusal comes as a notification (its text is covered by the log-on tests).
    const Case cases[] = {
        { L"", L"demo", L"Username may not be empty" },
        { L"demo", L"", L"Password may not be empty" },
        { L"demo", L"wrong", nullptr },
    };
    CProgramProcess& program = Start();
    HWND main = program.WaitMainWindow();
    ASSERT_NE(nullptr, main);
    // One run serves all the cases, since TypeText replaces whatever the previous case left in
    // both fields.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.user) + L"/" + c.password));
        HWND user = WaitLogOnPage(main);
        ASSERT_NE(nullptr, user);
        HWND page = GetParent(user);
        TypeText(user, c.user);
        TypeText(FindControl(page, kPasswordId, L"Edit"), c.password);
        PostCommand(page, IDOK);
        // The case decides which wait is used: WaitMessageBox compares the exact text,
        // WaitNotification goes by class, title and the missing controls.
        HWND box = c.message != nullptr ? program.WaitMessageBox(c.message) : program.WaitNotification();
        ASSERT_NE(nullptr, box) << DescribeWindows(program.Pid());
        DismissBox(program, box);
        // Still on the log-on page, no main menu.
        EXPECT_EQ(nullptr, FindMainMenu(main));
        EXPECT_NE(nullptr, WaitLogOnPage(main));
    }
}

TEST_F(ProgramTest, ServerSettingsPageStoresIpAndPort)
{
    CProgramProcess& program = Start();
    HWND main = program.WaitMainWindow();
    ASSERT_NE(nullptr, main);
    HWND user = WaitLogOnPage(main);
    ASSERT_NE(nullptr, user);
    PostCommand(GetParent(user), kIdServerSettings);
    HWND server = NULL;
    ASSERT_TRUE(WaitFor([&] {
        // The user name field has the id 1001 as well, so a field on the log-on page is ruled out
        // by its parent.
        server = FindDescendant(main, [&](HWND hwnd) {
            return IsWindowVisible(hwnd) && GetDlgCtrlID(hwnd) == kServerId && GetParent(hwnd) != GetParent(user);
        });
        return server != NULL;
    })) << "no server settings page";
    HWND page = GetParent(server);
    HWND port = FindControl(page, kPortId, L"Edit");
    ASSERT_NE(nullptr, port);
    EXPECT_EQ(L"127.0.0.1", WindowText(server));
    EXPECT_EQ(std::to_wstring(m_server.Port()), WindowText(port));
    // Digits only: the field refuses other characters as they are typed.
    EXPECT_TRUE(GetWindowLongW(port, GWL_STYLE) & ES_NUMBER);
    Photograph(program, L"server");

    // 65536 is one above the largest port, 99999999999 does not fit in 32 bits, and "80a" would
    // pass as 80 if the parser stopped at the first letter.
    const wchar_t* refused[] = { L"65536", L"99999999999", L"80a" };
    for (const wchar_t* text : refused)
    {
        SCOPED_TRACE(testing::PrintToString(std::wstring(text)));
        // Sets the text directly, which gets the letter in "80a" past the digits-only style and
        // leaves the refusal to the page's own check.
        TypeText(port, text);
        PostCommand(page, IDOK);
        HWND box = program.WaitMessageBox(L"The port must be a number from 0 to 65535.");
        ASSERT_NE(nullptr, box) << DescribeWindows(program.Pid());
        DismissBox(program, box);
        DWORD stored = 0;
        EXPECT_TRUE(GetProgramNumber(L"settings", L"port", stored));
        // Still the port from SetUp: a refused entry must not reach the registry.
        EXPECT_EQ(m_server.Port(), stored);
    }
    TypeText(server, L"10.20.30.40");
    // The highest port allowed, the neighbour of the refused 65536.
    TypeText(port, L"65535");
    PostCommand(page, IDOK);
    // Hidden or destroyed, either counts as closed.
    ASSERT_TRUE(WaitFor([&] { return !IsWindowVisible(page) || !IsWindow(page); })) << "the page stayed";
    std::wstring storedServer;
    DWORD storedPort = 0;
    EXPECT_TRUE(GetProgramString(L"settings", L"server", storedServer));
    EXPECT_TRUE(GetProgramNumber(L"settings", L"port", storedPort));
    EXPECT_EQ(L"10.20.30.40", storedServer);
    EXPECT_EQ(65535u, storedPort);
}

TEST_F(ProgramTest, OptionsPageStoresTheScanPolicy)
{
    CProgramProcess& program = Start();
    HWND main = program.WaitMainWindow();
    ASSERT_NE(nullptr, main);
    HWND user = WaitLogOnPage(main);
    ASSERT_NE(nullptr, user);
    // Each choice differs from the one before, so a tap that stored nothing would leave the
    // previous value and fail the comparison.
    const int choices[] = { 2, 1, 0 };
    for (int choice : choices)
    {
        SCOPED_TRACE(choice);
        PostCommand(GetParent(user), kIdOptions);
        HWND list = NULL;
        ASSERT_TRUE(WaitFor([&] {
            list = FindDescendant(main, [&](HWND hwnd) {
                // The list is known by its three rows alone. Windows that are not lists give no
                // rows through ListRows and drop out.
                return IsWindowVisible(hwnd) && ListRows(hwnd).size() == 3;
            });
            return list != NULL;
        })) << "no options page";
        EXPECT_EQ((std::vector<std::wstring>{ L"No warning", L"Ask if the barcode should be registered",
                                              L"Show warning. Barcode is not registered" }),
                  ListRows(list));
        if (choice == 2)
        {
            Photograph(program, L"options");
        }
        // The tap alone stores the choice and closes the page; no OK is posted.
        TapRow(list, choice);
        ASSERT_TRUE(WaitFor([&] { return !IsWindow(list) || !IsWindowVisible(list); })) << "the page stayed";
        // 99 is none of the choices, so a failed read cannot pass for a stored value.
        DWORD stored = 99;
        EXPECT_TRUE(GetProgramNumber(L"settings", L"scanmd", stored));
        EXPECT_EQ((DWORD)choice, stored);
    }
}

TEST_F(ProgramTest, SecondStartBringsTheFirstToTheFrontAndEnds)
{
    CProgramProcess& first = Start();
    HWND main = first.WaitMainWindow();
    ASSERT_NE(nullptr, main);
    ASSERT_NE(nullptr, WaitLogOnPage(main));
    // Something else in front first.
    HWND other = CreateWindowExW(WS_EX_TOPMOST, L"STATIC", L"other", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50,
                                 NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, other);
    SetForegroundWindow(other);
    DestroyWindow(other);

    CProgramProcess& second = Start();
    DWORD code = 99;
    EXPECT_TRUE(second.WaitExit(30000, &code)) << "the second copy kept running";
    // The second copy must leave no window behind, while the first keeps running.
    EXPECT_TRUE(TopWindows(second.Pid()).empty());
    EXPECT_TRUE(first.IsRunning());
    // Compared with the handle found before the second start, so it has to be the same window and
    // not a new one.
    EXPECT_TRUE(WaitFor([&] { return GetForegroundWindow() == main; }, 10000))
        << "the first copy is not in front:\n" << DescribeWindows(first.Pid());
}

TEST_F(ProgramTest, ClockGuardRefusesAClockInThePast)
{
    wchar_t key[256] = L"";
    // The key's name comes from the environment, as in the fixture's TearDown, which deletes
    // ClockSeconds again so that later tests run on the normal clock.
    ASSERT_NE(0u, GetEnvironmentVariableW(L"TARVEL_DEVICE_KEY", key, 256));
    // 2003-01-01 00:00:00 UTC.
    const wchar_t seconds[] = L"1041379200";
    // sizeof counts bytes with the terminator: (10 + 1) * 2 = 22, as a REG_SZ value needs.
    ASSERT_EQ(ERROR_SUCCESS, RegSetKeyValueW(HKEY_CURRENT_USER, key, L"ClockSeconds", REG_SZ, seconds,
                                             sizeof(seconds)));
    CProgramProcess& program = Start();
    std::wstring text;
    HWND box = NULL;
    // Also ends when the program does; the text is then empty and the comparison below reports it.
    ASSERT_TRUE(WaitFor([&] { text = program.OpenMessageBoxText(&box); return !text.empty() || !program.IsRunning(); }));
    EXPECT_EQ(L"System time is in the past(1/1/2003 12:00 AM) and must be corrected before running TARVELMobile.",
              text);
    // Nothing else was started.
    EXPECT_EQ(nullptr, program.WaitMainWindow(500));
    PostCommand(box, IDOK);
    DWORD code = 0;
    // OK on the message must end the program by itself; the fixture's Kill comes only later, in
    // TearDown.
    EXPECT_TRUE(program.WaitExit(20000, &code)) << "the program stayed after the clock message";
    // The guard has to act before the program turns to the network, so not even a connection may
    // be counted.
    EXPECT_EQ(0, m_server.Connections());
}

} // namespace
