/*
 * Drives the shell functions for menu bars, the input panel, full-screen state, the Done button
 * and the back key with windows on the screen, and compares what the windows hear and what the
 * screen shows with expected values. Each test window carries a Recorder in its user data, which
 * OwnerProc fills. A test sends taps straight to a bar, then calls Pump, because a key's command
 * is posted and arrives once the queue is run, and reads the Recorder afterwards. The ShellTest
 * fixture supplies a foreground owner and puts the input panel down around each test, since that
 * state is shared between them.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <string>
#include <vector>
#include "aygshell.h"
#include "support/Screenshot.h"
#include "WinceTestIds.h"

namespace
{

const wchar_t kOwnerClass[] = L"WinceTestOwner";
const UINT_PTR kPopupTimer = 7;

// What a window of the tests hears, and what it does when a soft key's menu opens.
struct Recorder
{
    // PickFirst chooses the first entry by keyboard as the menu opens; CancelLater lets the menu
    // show and closes it from a timer.
    enum PopupAction { PickFirst, CancelLater };
    PopupAction action = CancelLater;
    std::vector<WPARAM> commands;
    std::vector<LPARAM> commandSources;
    std::vector<WPARAM> settings;
    std::vector<LPARAM> hotKeys;
    int initPopups = 0;
    HMENU lastPopup = NULL;
    // How many commands had arrived when the menu was being prepared. Zero here with one command
    // at the end proves that the preparation came first.
    size_t commandsAtPopup = 0;
    // Screen coordinates of the open menu, taken by the timer; stays empty when no menu window was
    // found.
    RECT popupRect = {};
    int ticks = 0;
    std::wstring screenshot;   // taken while the menu is open, when set
    BOOL screenshotSaved = FALSE;
};

Recorder* RecorderOf(HWND hwnd)
{
    return (Recorder*)GetWindowLongPtrW(hwnd, GWLP_USERDATA);
}

LRESULT CALLBACK OwnerProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    Recorder* rec = RecorderOf(hwnd);
    // Messages sent while CreateWindowExW runs arrive before CreateOwner has stored the pointer,
    // so they get the default handling.
    if (rec == NULL)
        return DefWindowProcW(hwnd, msg, wp, lp);
    switch (msg)
    {
    case WM_COMMAND:
        rec->commands.push_back(wp);
        rec->commandSources.push_back(lp);
        return 0;
    case WM_SETTINGCHANGE:
        rec->settings.push_back(wp);
        return 0;
    case WM_HOTKEY:
        rec->hotKeys.push_back(lp);
        return 0;
    // Sent before the menu shows. From then on this thread is inside the menu's own loop and the
    // test cannot act until the menu closes, so the way it will end has to be arranged here.
    case WM_INITMENUPOPUP:
        rec->initPopups++;
        rec->lastPopup = (HMENU)wp;
        rec->commandsAtPopup = rec->commands.size();
        if (rec->action == Recorder::PickFirst)
        {
            // The menu loop reads the keys from this thread's queue.
            PostMessageW(hwnd, WM_KEYDOWN, VK_DOWN, 0);
            // Down moves from no selection to the first entry and the Enter character chooses it,
            // which gives command 201 with the menu of BuildMenu.
            PostMessageW(hwnd, WM_CHAR, L'\r', 0);
        }
        else
        {
            // Starts the count afresh, so that each menu gets its full time on the screen, in
            // ticks of 100 ms.
            rec->ticks = 0;
            SetTimer(hwnd, kPopupTimer, 100, NULL);
        }
        return 0;
    case WM_TIMER:
        // A few ticks of the menu's own loop bring the open menu to the screen; on a busy
        // machine more, so the picture waits until the menu shows in it.
        if (wp == kPopupTimer && ++rec->ticks >= (rec->screenshot.empty() ? 1 : 5))
        {
            // "#32768" is the system's window class for menus.
            HWND popup = FindWindowW(L"#32768", NULL);
            if (popup != NULL)
                GetWindowRect(popup, &rec->popupRect);
            if (!rec->screenshot.empty())
            {
                ScreenImage menu;
                // One or two colours in the picture count as a menu that is not painted yet.
                bool shows = popup != NULL && GrabScreenRect(rec->popupRect, menu) && menu.CountColours() > 2;
                // With a screenshot wanted, the first try comes at tick 5, about half a second in,
                // and further tries follow until tick 100, about ten seconds. Returning here keeps
                // both the timer and the menu alive. At tick 100 the picture is saved as it is,
                // but screenshotSaved stays FALSE if the menu does not show.
                if (!shows && rec->ticks < 100)
                    return 0;
                rec->screenshotSaved = SaveScreenPng(rec->screenshot.c_str()) && shows;
            }
            // The timer stops before the menu does, so that no further tick is started for a menu
            // already gone. The posted message also wakes the menu's loop, which might otherwise
            // sit waiting for input.
            KillTimer(hwnd, kPopupTimer);
            PostMessageW(hwnd, WM_CANCELMODE, 0, 0);
            EndMenu();
            return 0;
        }
        break;
    }
    return DefWindowProcW(hwnd, msg, wp, lp);
}

// The static makes the registration happen once per process; registering the same class name again
// would fail and give 0. The function returns nothing because ASSERT_NE can only be used in a void
// function.
void RegisterOwnerClass()
{
    static const ATOM atom = []() {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = OwnerProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.hbrBackground = GetSysColorBrush(COLOR_WINDOW);
        wc.lpszClassName = kOwnerClass;
        return RegisterClassW(&wc);
    }();
    ASSERT_NE(0, atom);
}

// Shown without activation first: under Wine on a bare X server, a window that was activated
// as it was shown takes seconds to destroy.
HWND CreateOwner(Recorder* rec, HWND parent = NULL, BOOL foreground = FALSE)
{
    RegisterOwnerClass();
    RECT rc;
    CeGetWorkArea(&rc);
    DWORD style = parent != NULL ? WS_CHILD : WS_POPUP;
    // A child is placed in its parent's client area, so the work area's screen coordinates do not
    // fit it and a small square in the corner is used.
    if (parent != NULL)
        SetRect(&rc, 0, 0, 100, 100);
    HWND hwnd = CreateWindowExW(0, kOwnerClass, L"Owner", style, rc.left, rc.top,
                                rc.right - rc.left, rc.bottom - rc.top, parent, NULL,
                                GetModuleHandleW(NULL), NULL);
    // The window keeps a bare pointer, so the Recorder must outlive the window or at least its
    // last message.
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, (LONG_PTR)rec);
    ShowWindow(hwnd, SW_SHOWNOACTIVATE);
    if (foreground)
        SetForegroundWindow(hwnd);
    return hwnd;
}

// The first round empties the queue; after a short sleep the second picks up what came in
// meanwhile. Tests that expect silence call it too, since without it a posted message would go
// unnoticed.
void Pump()
{
    MSG msg;
    for (int round = 0; round < 2; round++)
    {
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        Sleep(1);
    }
}

// Turns a size given for 96 dpi into pixels, rounded to the nearest with halves away from zero. At
// 120 dpi, 26 is 32.5 and gives (3120 + 48) / 96 = 33. Negative values are turned round first,
// because integer division cuts towards zero; -26 gives -33.
int Scale(int v, int cap)
{
    HDC dc = GetDC(NULL);
    int dpi = GetDeviceCaps(dc, cap);
    ReleaseDC(NULL, dc);
    return v < 0 ? -((-v * dpi + 48) / 96) : (v * dpi + 48) / 96;
}

// "Left" (101) and a pop-up "Menu" with "First" (201) and "Second" (202).
HMENU BuildMenu()
{
    HMENU menu = CreateMenu();
    HMENU popup = CreatePopupMenu();
    AppendMenuW(popup, MF_STRING, 201, L"First");
    AppendMenuW(popup, MF_STRING, 202, L"Second");
    AppendMenuW(menu, MF_STRING, 101, L"Left");
    // From here the pop-up belongs to the menu, so callers destroy just the returned handle.
    AppendMenuW(menu, MF_POPUP, (UINT_PTR)popup, L"Menu");
    return menu;
}

// With SHCMBF_HMENU, id is either a menu resource's number or a menu handle cast to an integer;
// the tests use both. NULL means that no bar was made.
HWND CreateBar(HWND owner, DWORD flags, UINT_PTR id)
{
    SHMENUBARINFO mbi = {};
    mbi.cbSize = sizeof(mbi);
    mbi.hwndParent = owner;
    mbi.dwFlags = flags;
    mbi.nToolBarId = id;
    if (!SHCreateMenuBar(&mbi))
        return NULL;
    return mbi.hwndMB;
}

// In the bar's client coordinates, the same that TapAt takes. Zeroed first, so a bar that writes
// nothing leaves an empty rectangle.
RECT KeyRect(HWND bar, int index)
{
    RECT rc = {};
    SendMessageW(bar, TB_GETITEMRECT, index, (LPARAM)&rc);
    return rc;
}

// Sent, not posted, so the bar has dealt with press and release on return. The command they cause
// still waits in the queue until Pump.
void TapAt(HWND bar, POINT pt)
{
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
}

void TapKey(HWND bar, int index)
{
    RECT rc = KeyRect(bar, index);
    TapAt(bar, { (rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2 });
}

// Between the left and the right key of a two-key bar.
// The input-panel button sits in the middle of a bar of up to two keys.
void TapSipButton(HWND bar)
{
    RECT rc;
    GetClientRect(bar, &rc);
    // A client rectangle starts at 0, 0, so half of right and bottom is the centre; a bar of 240
    // by 26 is tapped at 120, 13.
    TapAt(bar, { rc.right / 2, rc.bottom / 2 });
}

// byIndex is TBIF_BYINDEX when key is a position, or 0 when key is a command. The optional result
// receives the message's answer, which is the key's index, or -1 when there is no such key.
std::wstring KeyText(HWND bar, WPARAM key, DWORD byIndex, int* command = NULL, BYTE* state = NULL,
                     LRESULT* result = NULL)
{
    wchar_t text[64] = L"";
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT | TBIF_COMMAND | TBIF_STATE | byIndex;
    info.pszText = text;
    info.cchText = 64;
    LRESULT r = SendMessageW(bar, TB_GETBUTTONINFOW, key, (LPARAM)&info);
    if (command != NULL)
        *command = info.idCommand;
    if (state != NULL)
        *state = info.fsState;
    if (result != NULL)
        *result = r;
    return text;
}

// Just the fields named in mask count; the other arguments are fillers. With TBIF_STATE, a state
// of 0 disables the key, because TBSTATE_ENABLED is missing from it.
BOOL SetKey(HWND bar, WPARAM key, DWORD mask, LPCWSTR text, int command, BYTE state)
{
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof(info);
    info.dwMask = mask;
    info.pszText = (LPWSTR)text;
    info.idCommand = command;
    info.fsState = state;
    return (BOOL)SendMessageW(bar, TB_SETBUTTONINFOW, key, (LPARAM)&info);
}

// Base of all tests here. Both rec and owner are new for each test, so counts of messages start at
// zero.
class ShellTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SipShowIM(SIPF_OFF);
        // Put in the foreground because the input-panel and full-screen tests depend on the owner
        // being the front window.
        owner = CreateOwner(&rec, NULL, TRUE);
        ASSERT_TRUE(owner != NULL);
        Pump();
        // Setting up may itself bring setting changes; they are run through by Pump and forgotten,
        // so that a test counts its own.
        rec.settings.clear();
    }
    void TearDown() override
    {
        SipShowIM(SIPF_OFF);
        // A test may have destroyed the owner itself, as the geometry test does.
        if (IsWindow(owner))
            DestroyWindow(owner);
        // Runs what is left in this thread's queue, so that it does not turn up in the next test.
        Pump();
    }

    Recorder rec;
    HWND owner = NULL;
};

TEST_F(ShellTest, MenuBarGeometryFollowsTheScreen)
{
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    int barHeight = Scale(26, LOGPIXELSY);
    EXPECT_EQ(barHeight, CeGetMenuBarHeight());
    EXPECT_EQ(barHeight, CeGetTopBarHeight());

    HMENU menu = BuildMenu();
    HWND bar = CreateBar(owner, SHCMBF_HMENU, (UINT_PTR)menu);
    ASSERT_TRUE(bar != NULL);
    RECT rc;
    GetWindowRect(bar, &rc);
    EXPECT_EQ(0, rc.left);
    EXPECT_EQ(cx, rc.right);
    EXPECT_EQ(cy, rc.bottom);
    EXPECT_EQ(barHeight, rc.bottom - rc.top);
    EXPECT_TRUE(IsWindowVisible(bar));
    EXPECT_EQ(owner, GetWindow(bar, GW_OWNER));
    EXPECT_EQ(0, GetWindowLongW(bar, GWL_STYLE) & WS_CHILD);

    // Two keys with the input-panel button between them, together the bar's width.
    RECT left = KeyRect(bar, 0), right = KeyRect(bar, 1);
    EXPECT_EQ(0, left.left);
    EXPECT_EQ(cx, right.right);
    EXPECT_EQ(Scale(36, LOGPIXELSX), right.left - left.right);
    EXPECT_EQ(barHeight, left.bottom - left.top);

    RECT work, visible, sip;
    ASSERT_TRUE(CeGetWorkArea(&work));
    ASSERT_TRUE(CeGetVisibleDesktop(&visible));
    ASSERT_TRUE(CeGetSipRect(&sip));
    // The top bar and the menu bar are equally high. On a screen of 240 by 320 at 96 dpi the work
    // area runs from 26 to 294, and the panel's place from 214 to 294. The panel is down, so the
    // visible desktop equals the work area.
    RECT expectedWork = { 0, barHeight, cx, cy - barHeight };
    EXPECT_TRUE(EqualRect(&expectedWork, &work));
    EXPECT_TRUE(EqualRect(&work, &visible));
    EXPECT_EQ(work.bottom, sip.bottom);
    EXPECT_EQ(Scale(80, LOGPIXELSY), sip.bottom - sip.top);
    EXPECT_EQ(CeGetSipPanelHeight(), sip.bottom - sip.top);
    EXPECT_EQ(cx, sip.right - sip.left);

    // Destroyed early on purpose: the bar has to go with its window, while the menu the test built
    // must survive and be destroyed by the test.
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(bar));
    EXPECT_TRUE(IsMenu(menu));   // a built menu stays its builder's
    DestroyMenu(menu);
}

TEST_F(ShellTest, BuiltMenuGivesOneKeyPerTopLevelItem)
{
    HMENU menu = BuildMenu();
    HWND bar = CreateBar(owner, SHCMBF_HMENU, (UINT_PTR)menu);
    ASSERT_TRUE(bar != NULL);
    EXPECT_EQ(bar, SHFindMenuBar(owner));
    EXPECT_EQ(NULL, SHFindMenuBar(NULL));
    EXPECT_EQ(NULL, SHFindMenuBar(GetDesktopWindow()));
    EXPECT_EQ(2, SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
    EXPECT_EQ(L"Left", KeyText(bar, 0, TBIF_BYINDEX));
    EXPECT_EQ(L"Menu", KeyText(bar, 1, TBIF_BYINDEX));
    EXPECT_EQ((LRESULT)menu, SendMessageW(bar, SHCMBM_GETMENU, 0, 0));
    // The last parameter names a command. 0 finds the pop-up key of this menu; 101 is the plain
    // key, which has no submenu.
    EXPECT_EQ((LRESULT)GetSubMenu(menu, 1), SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 0));
    EXPECT_EQ(0, SendMessageW(bar, SHCMBM_GETSUBMENU, 0, 101));
    EXPECT_TRUE(SendMessageW(bar, SHCMBM_OVERRIDEKEY, VK_TBACK,
                             MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY)));

    // A plain key posts its command, as a menu does (no control in lParam).
    TapKey(bar, 0);
    // Nothing has arrived before Pump, which shows that the command is posted and not sent from
    // within the tap.
    EXPECT_TRUE(rec.commands.empty());
    Pump();
    ASSERT_EQ(1u, rec.commands.size());
    EXPECT_EQ(MAKEWPARAM(101, 0), rec.commands[0]);
    EXPECT_EQ(0, rec.commandSources[0]);

    // Nothing reaches a window that takes no input, nor from a press that ends elsewhere.
    EnableWindow(owner, FALSE);
    TapKey(bar, 0);
    EnableWindow(owner, TRUE);
    RECT left = KeyRect(bar, 0), right = KeyRect(bar, 1);
    // Pressed on the left key and released on the right one: neither the left key's command nor
    // the right key's menu may follow.
    SendMessageW(bar, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(left.left + 2, 2));
    SendMessageW(bar, WM_LBUTTONUP, 0, MAKELPARAM(right.right - 2, 2));
    Pump();
    // Still the one command of the first tap, after Pump has given anything wrongly posted the
    // chance to arrive.
    EXPECT_EQ(1u, rec.commands.size());
    EXPECT_EQ(0, rec.initPopups);
    DestroyWindow(bar);
    DestroyMenu(menu);
}

TEST_F(ShellTest, PopupKeyOpensItsMenuAboveTheBar)
{
    HMENU menu = BuildMenu();
    HWND bar = CreateBar(owner, SHCMBF_HMENU, (UINT_PTR)menu);
    ASSERT_TRUE(bar != NULL);
    RECT barRect;
    GetWindowRect(bar, &barRect);

    // Cancelled: the owner prepared the menu first, and no command follows.
    rec.action = Recorder::CancelLater;
    TapKey(bar, 1);
    Pump();
    EXPECT_EQ(1, rec.initPopups);
    EXPECT_EQ(GetSubMenu(menu, 1), rec.lastPopup);
    EXPECT_TRUE(rec.commands.empty());
    // OwnerProc fills this rectangle when it finds the menu's window, so it also proves that the
    // menu was really on the screen.
    EXPECT_FALSE(IsRectEmpty(&rec.popupRect));
    EXPECT_LE(rec.popupRect.bottom, barRect.top);
    EXPECT_EQ(barRect.right, rec.popupRect.right);   // the right key's menu keeps to the right

    // Chosen: the chosen entry's command is posted, after the menu was prepared.
    rec.action = Recorder::PickFirst;
    TapKey(bar, 1);
    Pump();
    // One opening from each half of the test; the counter is not reset between them.
    EXPECT_EQ(2, rec.initPopups);
    EXPECT_EQ(0u, rec.commandsAtPopup);
    ASSERT_EQ(1u, rec.commands.size());
    EXPECT_EQ(MAKEWPARAM(201, 0), rec.commands[0]);

    // A menu that its builder has destroyed no longer opens.
    DestroyMenu(menu);
    TapKey(bar, 1);
    Pump();
    EXPECT_EQ(2, rec.initPopups);
}

TEST_F(ShellTest, ButtonInfoByIndexAndByCommand)
{
    HMENU menu = BuildMenu();
    HWND bar = CreateBar(owner, SHCMBF_HMENU, (UINT_PTR)menu);
    ASSERT_TRUE(bar != NULL);

    // By index, text and command (how a page relabels a soft key).
    ASSERT_TRUE(SetKey(bar, 0, TBIF_BYINDEX | TBIF_TEXT | TBIF_COMMAND, L"Send", 150, 0));
    int command = 0;
    BYTE state = 0;
    // Begins with a value that is neither a key's index nor the -1 of a refusal.
    LRESULT index = -2;
    EXPECT_EQ(L"Send", KeyText(bar, 0, TBIF_BYINDEX, &command, &state));
    EXPECT_EQ(150, command);
    EXPECT_EQ(L"Send", KeyText(bar, 150, 0, NULL, NULL, &index));
    EXPECT_EQ(0, index);
    // The key took command 150 above, so its former command 101 no longer finds it.
    KeyText(bar, 101, 0, NULL, NULL, &index);
    EXPECT_EQ(-1, index);
    EXPECT_EQ(0, SendMessageW(bar, TB_COMMANDTOINDEX, 150, 0));

    // By command, text only (how a window relabels the key of a command).
    ASSERT_TRUE(SetKey(bar, 150, TBIF_TEXT, L"Post", 0, 0));
    // The 0 for command and state passed just before was outside the mask, so the key keeps
    // command 150 and stays enabled.
    EXPECT_EQ(L"Post", KeyText(bar, 0, TBIF_BYINDEX, &command, &state));
    EXPECT_EQ(150, command);
    EXPECT_EQ(TBSTATE_ENABLED, state & TBSTATE_ENABLED);

    // Disabled by state: greyed and deaf to taps, until enabled again.
    ASSERT_TRUE(SetKey(bar, 150, TBIF_STATE, NULL, 0, 0));
    KeyText(bar, 0, TBIF_BYINDEX, NULL, &state);
    EXPECT_EQ(0, state & TBSTATE_ENABLED);
    EXPECT_FALSE(SendMessageW(bar, TB_ISBUTTONENABLED, 150, 0));
    TapKey(bar, 0);
    Pump();
    EXPECT_TRUE(rec.commands.empty());
    EXPECT_TRUE(SendMessageW(bar, TB_ENABLEBUTTON, 150, TRUE));
    TapKey(bar, 0);
    Pump();
    ASSERT_EQ(1u, rec.commands.size());
    EXPECT_EQ(MAKEWPARAM(150, 0), rec.commands[0]);

    // A short buffer gets what fits; unknown keys and short records are refused.
    wchar_t small[3] = L"xx";
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof(info);
    info.dwMask = TBIF_TEXT | TBIF_BYINDEX;
    info.pszText = small;
    info.cchText = 3;
    // Room for three characters includes the terminating zero, so "Post" is cut to "Po".
    EXPECT_EQ(0, SendMessageW(bar, TB_GETBUTTONINFOW, 0, (LPARAM)&info));
    EXPECT_STREQ(L"Po", small);
    EXPECT_FALSE(SetKey(bar, 5, TBIF_BYINDEX | TBIF_TEXT, L"x", 0, 0));
    EXPECT_FALSE(SetKey(bar, 999, TBIF_TEXT, L"x", 0, 0));
    KeyText(bar, 5, TBIF_BYINDEX, NULL, NULL, &index);
    EXPECT_EQ(-1, index);
    // A record size below the full structure has to be refused by both messages, whatever the
    // other fields hold.
    info.cbSize = sizeof(info) / 2;
    EXPECT_EQ(-1, SendMessageW(bar, TB_GETBUTTONINFOW, 0, (LPARAM)&info));
    EXPECT_FALSE(SendMessageW(bar, TB_SETBUTTONINFOW, 0, (LPARAM)&info));
    // The bar has keys 0 and 1, so index 2 is the first one past the end; info merely serves as
    // memory for the rectangle.
    EXPECT_FALSE(SendMessageW(bar, TB_GETITEMRECT, 2, (LPARAM)&info));
    DestroyWindow(bar);
    DestroyMenu(menu);
}

TEST_F(ShellTest, MenuResourceBelongsToTheBar)
{
    struct Case
    {
        UINT id;
        std::vector<std::wstring> texts;
        std::vector<BOOL> enabled;
        // Position of the item that opens a menu, or -1 when the resource has none.
        int popupIndex;
    };
    const Case cases[] = {
        { IDM_TEST_LOGON, { L"Log on", L"&Menu" }, { TRUE, TRUE }, 1 },
        { IDM_TEST_GRAYED, { L"Save", L"Later", L"Third" }, { TRUE, FALSE, TRUE }, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.id);
        // A window and Recorder of its own for each case, so that the command counts below start
        // at zero and the fixture's owner stays out of it.
        Recorder r;
        HWND window = CreateOwner(&r);
        HWND bar = CreateBar(window, SHCMBF_HMENU, c.id);
        ASSERT_TRUE(bar != NULL);
        ASSERT_EQ((LRESULT)c.texts.size(), SendMessageW(bar, TB_BUTTONCOUNT, 0, 0));
        for (size_t i = 0; i < c.texts.size(); i++)
        {
            BYTE state = 0;
            EXPECT_EQ(c.texts[i], KeyText(bar, i, TBIF_BYINDEX, NULL, &state));
            EXPECT_EQ(c.enabled[i], (state & TBSTATE_ENABLED) != 0);
        }
        HMENU menu = (HMENU)SendMessageW(bar, SHCMBM_GETMENU, 0, 0);
        ASSERT_TRUE(IsMenu(menu));
        if (c.popupIndex >= 0)
        {
            HMENU popup = GetSubMenu(menu, c.popupIndex);
            EXPECT_EQ(4, GetMenuItemCount(popup));
            TapKey(bar, 0);
            Pump();
            ASSERT_EQ(1u, r.commands.size());
            EXPECT_EQ(MAKEWPARAM(IDOK, 0), r.commands[0]);
        }
        // The disabled key takes no tap; the one after it does.
        if (c.id == IDM_TEST_GRAYED)
        {
            // Both keys are tapped before the queue is run. Exactly one command, 4 from the last
            // key, shows that the disabled key was silent and did not block its neighbour.
            TapKey(bar, 1);
            TapKey(bar, 2);
            Pump();
            ASSERT_EQ(1u, r.commands.size());
            EXPECT_EQ(MAKEWPARAM(4, 0), r.commands[0]);
        }
        // Here the bar got a resource number and so holds a menu of its own: destroying the window
        // ends the bar and the menu with it, unlike a menu handed in as a handle.
        DestroyWindow(window);
        EXPECT_FALSE(IsWindow(bar));
        EXPECT_FALSE(IsMenu(menu));
    }
}

TEST_F(ShellTest, CreateMenuBarFlagsAndErrors)
{
    struct Case
    {
        const char* name;
        DWORD flags;
        UINT_PTR id;
        BOOL ok;
        BOOL visible;
        // Compared just for the cases that are expected to fail.
        DWORD error;
    };
    const Case cases[] = {
        { "empty bar", SHCMBF_EMPTYBAR, 0, TRUE, TRUE, 0 },
        { "hidden empty bar", SHCMBF_EMPTYBAR | SHCMBF_HIDDEN | SHCMBF_HIDESIPBUTTON, 0, TRUE, FALSE, 0 },
        { "hidden resource bar", SHCMBF_HMENU | SHCMBF_HIDDEN, IDM_TEST_LOGON, TRUE, FALSE, 0 },
        { "toolbar resource", 0, IDM_TEST_LOGON, FALSE, FALSE, ERROR_NOT_SUPPORTED },
        { "missing resource", SHCMBF_HMENU, IDM_TEST_MISSING, FALSE, FALSE, ERROR_RESOURCE_NAME_NOT_FOUND },
        { "not a menu", SHCMBF_HMENU, 0x7654321, FALSE, FALSE, ERROR_INVALID_MENU_HANDLE },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SHMENUBARINFO mbi = {};
        mbi.cbSize = sizeof(mbi);
        mbi.hwndParent = owner;
        mbi.dwFlags = c.flags;
        mbi.nToolBarId = c.id;
        // A value that is no real window, so the check for NULL after a failure proves that the
        // call cleared the field.
        mbi.hwndMB = (HWND)1;
        // Keeps an error left by an earlier call from passing for the expected one.
        SetLastError(0);
        EXPECT_EQ(c.ok, SHCreateMenuBar(&mbi));
        if (!c.ok)
        {
            EXPECT_EQ(NULL, mbi.hwndMB);
            EXPECT_EQ(c.error, GetLastError());
            continue;
        }
        ASSERT_TRUE(IsWindow(mbi.hwndMB));
        EXPECT_EQ(c.visible, IsWindowVisible(mbi.hwndMB));
        // An empty bar has neither keys nor a menu, and both messages answer 0.
        if (c.flags & SHCMBF_EMPTYBAR)
        {
            EXPECT_EQ(0, SendMessageW(mbi.hwndMB, TB_BUTTONCOUNT, 0, 0));
            EXPECT_EQ(0, SendMessageW(mbi.hwndMB, SHCMBM_GETMENU, 0, 0));
        }
        DestroyWindow(mbi.hwndMB);
    }

    SHMENUBARINFO mbi = {};
    // One byte short of the structure is enough to be refused.
    mbi.cbSize = sizeof(mbi) - 1;
    mbi.dwFlags = SHCMBF_EMPTYBAR;
    EXPECT_FALSE(SHCreateMenuBar(&mbi));
    EXPECT_FALSE(SHCreateMenuBar(NULL));
    mbi.cbSize = sizeof(mbi);
    // A handle that names no window is an error, whereas NULL is accepted just below.
    mbi.hwndParent = (HWND)0x7654321;
    EXPECT_FALSE(SHCreateMenuBar(&mbi));
    mbi.hwndParent = NULL;   // a bar of no window is allowed; its keys reach nobody
    ASSERT_TRUE(SHCreateMenuBar(&mbi));
    DestroyWindow(mbi.hwndMB);
}

TEST_F(ShellTest, ChildWindowsBarGoesWithIt)
{
    Recorder childRec;
    // The child records separately from the owner, so the test can tell which of the two windows a
    // key's command reached.
    HWND child = CreateOwner(&childRec, owner);
    ASSERT_TRUE(child != NULL);
    HMENU menu = BuildMenu();
    HWND bar = CreateBar(child, SHCMBF_HMENU, (UINT_PTR)menu);
    ASSERT_TRUE(bar != NULL);
    EXPECT_EQ(bar, SHFindMenuBar(child));
    EXPECT_EQ(NULL, SHFindMenuBar(owner));
    // Windows lets no child window own another window, so the top-level window is the bar's owner
    // in the system's sense. For SHFindMenuBar, for commands and for its lifetime, the bar still
    // goes by the child.
    EXPECT_EQ(owner, GetWindow(bar, GW_OWNER));

    TapKey(bar, 0);
    Pump();
    ASSERT_EQ(1u, childRec.commands.size());
    EXPECT_EQ(MAKEWPARAM(101, 0), childRec.commands[0]);
    EXPECT_TRUE(rec.commands.empty());

    // A newer bar of the same window is the one found.
    HWND second = CreateBar(child, SHCMBF_EMPTYBAR, 0);
    ASSERT_TRUE(second != NULL);
    EXPECT_EQ(second, SHFindMenuBar(child));
    DestroyWindow(second);
    // With the newer bar gone, the search falls back to the older one, which was still there all
    // the time.
    EXPECT_EQ(bar, SHFindMenuBar(child));

    DestroyWindow(child);
    EXPECT_FALSE(IsWindow(bar));
    EXPECT_TRUE(IsWindow(owner));
    DestroyMenu(menu);
}

TEST_F(ShellTest, SipChangesAreToldAndMeasured)
{
    // The notices are counted at the owner as the front window, so the test stops here if the
    // fixture did not get the foreground.
    ASSERT_EQ(owner, GetForegroundWindow());
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    int menuBar = Scale(26, LOGPIXELSY), panel = Scale(80, LOGPIXELSY);
    HWND bar = CreateBar(owner, SHCMBF_EMPTYBAR, 0);
    ASSERT_TRUE(bar != NULL);
    HWND window = owner;

    // The steps build on each other: each starts from the panel state the one before it left, so
    // their order matters.
    struct Step
    {
        const char* name;
        // Lambdas without captures turn into plain function pointers, which is why the window is
        // passed in as an argument.
        BOOL (*change)(HWND);
        BOOL up;
        // Whether the step brings exactly one WM_SETTINGCHANGE. A call that leaves the panel as it
        // was must stay silent, such as switching it on twice.
        BOOL told;
    };
    const Step steps[] = {
        { "SipShowIM on", [](HWND) { return SipShowIM(SIPF_ON); }, TRUE, TRUE },
        { "on again", [](HWND) { return SipShowIM(SIPF_ON | SIPF_DOCKED); }, TRUE, FALSE },
        { "unchanged", [](HWND w) { return SHSipPreference(w, SIP_UNCHANGED); }, TRUE, FALSE },
        { "force down", [](HWND w) { return SHSipPreference(w, SIP_FORCEDOWN); }, FALSE, TRUE },
        { "down again", [](HWND w) { return SHSipPreference(w, SIP_DOWN); }, FALSE, FALSE },
        { "preference up", [](HWND w) { return SHSipPreference(w, SIP_UP); }, TRUE, TRUE },
        { "preference down", [](HWND w) { return SHSipPreference(w, SIP_DOWN); }, FALSE, TRUE },
        { "SHSipInfo set on", [](HWND) {
              SIPINFO si = {};
              si.cbSize = sizeof(si);
              si.fdwFlags = SIPF_ON;
              return SHSipInfo(SPI_SETSIPINFO, 0, &si, 0);
          }, TRUE, TRUE },
        { "SipSetInfo off", [](HWND) {
              SIPINFO si = {};
              si.cbSize = sizeof(si);
              // The flags stay zero, and without SIPF_ON the panel goes down.
              return SipSetInfo(&si);
          }, FALSE, TRUE },
        { "shell button up", [](HWND w) { TapSipButton(SHFindMenuBar(w)); return TRUE; }, TRUE, TRUE },
        { "shell button down", [](HWND w) { TapSipButton(SHFindMenuBar(w)); return TRUE; }, FALSE, TRUE },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        rec.settings.clear();
        EXPECT_TRUE(step.change(window));
        if (step.told)
        {
            // There is no Pump between the change and this check, so the notice has to reach the
            // window while the call itself is still running.
            ASSERT_EQ(1u, rec.settings.size());
            EXPECT_EQ((WPARAM)SPI_SETSIPINFO, rec.settings[0]);
        }
        else
            EXPECT_TRUE(rec.settings.empty());

        SIPINFO si = {};
        si.cbSize = sizeof(si);
        ASSERT_TRUE(SHSipInfo(SPI_GETSIPINFO, 0, &si, 0));
        EXPECT_EQ(step.up, (si.fdwFlags & SIPF_ON) != 0);
        // The panel's place is the same whether it is up or down; what moves is the lower edge of
        // the visible desktop. On 240 by 320 at 96 dpi that edge is 214 with the panel up and 294
        // with it down.
        RECT sip = { 0, cy - menuBar - panel, cx, cy - menuBar };
        EXPECT_TRUE(EqualRect(&sip, &si.rcSipRect));
        RECT visible = { 0, menuBar, cx, step.up ? sip.top : cy - menuBar };
        EXPECT_TRUE(EqualRect(&visible, &si.rcVisibleDesktop));
        SIPINFO again = {};
        again.cbSize = sizeof(again);
        ASSERT_TRUE(SipGetInfo(&again));
        EXPECT_TRUE(EqualRect(&si.rcVisibleDesktop, &again.rcVisibleDesktop));

        // The stand-in panel covers its place exactly while it is up.
        POINT middle = { cx / 2, (sip.top + sip.bottom) / 2 };
        HWND at = WindowFromPoint(middle);
        wchar_t cls[64] = L"";
        GetClassNameW(at, cls, 64);
        EXPECT_EQ(step.up, lstrcmpW(cls, CE_SIPPANEL_CLASS) == 0);
    }

    rec.settings.clear();
    SIPINFO si = {};
    // cbSize is still 0 here, which no valid record has.
    EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, &si, 0));
    EXPECT_FALSE(SHSipInfo(SPI_GETSIPINFO, 0, NULL, 0));
    si.cbSize = sizeof(si);
    EXPECT_FALSE(SHSipInfo(0x1234, 0, &si, 0));
    EXPECT_FALSE(SHSipPreference((HWND)0x7654321, SIP_UP));
    EXPECT_FALSE(SHSipPreference(owner, (SIPSTATE)99));
    EXPECT_TRUE(SHSipPreference(NULL, SIP_UNCHANGED));
    // None of the refused calls, nor the one that asks for no change, may have told the window
    // anything.
    EXPECT_TRUE(rec.settings.empty());
}

TEST_F(ShellTest, FullScreenStateIsKeptPerWindow)
{
    ASSERT_EQ(owner, GetForegroundWindow());
    int top = Scale(26, LOGPIXELSY);
    HMENU menu = BuildMenu();
    HWND bar = CreateBar(owner, SHCMBF_HMENU, (UINT_PTR)menu);
    ASSERT_TRUE(bar != NULL);
    Recorder otherRec;
    // Shown without being activated, so the owner stays in front during the steps.
    HWND other = CreateOwner(&otherRec);

    struct Step
    {
        DWORD call;
        // The hide flags expected after the step, all steps so far taken together. A show flag
        // removes its hide flag and leaves the rest: after the third step the icon is back while
        // the task bar and the button stay hidden.
        DWORD state;
    };
    const Step steps[] = {
        { SHFS_HIDETASKBAR, SHFS_HIDETASKBAR },
        { SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON },
        { SHFS_SHOWSTARTICON, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON },
        { SHFS_SHOWTASKBAR | SHFS_SHOWSIPBUTTON, 0 },
        { SHFS_HIDESIPBUTTON, SHFS_HIDESIPBUTTON },
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.call);
        ASSERT_TRUE(SHFullScreen(owner, step.call));
        EXPECT_EQ(step.state, CeGetFullScreenState(owner));
        EXPECT_EQ(0u, CeGetFullScreenState(other));

        // A hidden task bar gives the foreground window the whole screen.
        RECT work;
        CeGetWorkArea(&work);
        EXPECT_EQ((step.state & SHFS_HIDETASKBAR) ? 0 : top, work.top);
        EXPECT_EQ(work.top, CeGetTopBarHeight());

        // A hidden input-panel button lets the keys share the whole bar.
        RECT left = KeyRect(bar, 0), right = KeyRect(bar, 1);
        EXPECT_EQ((step.state & SHFS_HIDESIPBUTTON) ? 0 : Scale(36, LOGPIXELSX), right.left - left.right);
    }

    // The task bar is back as soon as a window that does not hide it is in front.
    SHFullScreen(owner, SHFS_HIDETASKBAR);
    // The owner's flag remains set throughout; what counts is the window in front. Bringing the
    // owner back hides the bar again without another call to SHFullScreen.
    ASSERT_TRUE(SetForegroundWindow(other));
    ASSERT_EQ(other, GetForegroundWindow());
    EXPECT_EQ(top, CeGetTopBarHeight());
    SetForegroundWindow(owner);
    EXPECT_EQ(0, CeGetTopBarHeight());
    EXPECT_FALSE(SHFullScreen(NULL, SHFS_HIDETASKBAR));
    EXPECT_FALSE(SHFullScreen((HWND)0x7654321, SHFS_HIDETASKBAR));
    EXPECT_EQ(0u, CeGetFullScreenState(NULL));

    // The Done button.
    EXPECT_EQ(0u, CeGetDoneButtonState(owner));
    EXPECT_TRUE(SHDoneButton(owner, SHDB_HIDE));
    EXPECT_EQ((DWORD)SHDB_HIDE, CeGetDoneButtonState(owner));
    EXPECT_TRUE(SHDoneButton(owner, SHDB_SHOW));
    EXPECT_EQ((DWORD)SHDB_SHOW, CeGetDoneButtonState(owner));
    // A state of 0 is refused, and the check further down shows that the earlier SHDB_SHOW was
    // kept.
    EXPECT_FALSE(SHDoneButton(owner, 0));
    EXPECT_FALSE(SHDoneButton(NULL, SHDB_SHOW));
    EXPECT_EQ((DWORD)SHDB_SHOW, CeGetDoneButtonState(owner));
    DestroyWindow(other);
    DestroyWindow(bar);
    DestroyMenu(menu);
}

TEST_F(ShellTest, BackKeyHandedToTheFocusedWindow)
{
    HWND edit = CreateWindowExW(0, L"EDIT", L"abc", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, owner, NULL,
                                GetModuleHandleW(NULL), NULL);
    ASSERT_TRUE(edit != NULL);
    SetFocus(edit);
    ASSERT_EQ(edit, GetFocus());
    // Puts the caret behind "abc", so that each back key takes the last character.
    SendMessageW(edit, EM_SETSEL, 3, 3);
    const UINT modKeyUp = 0x1000;

    struct Step
    {
        LPARAM lp;
        const wchar_t* text;
    };
    // The edit is not refilled between steps, so its text goes from "abc" to "ab", stays, becomes
    // "a" and stays again.
    const Step steps[] = {
        { MAKELPARAM(0, VK_TBACK), L"ab" },           // pressed: one character goes
        { MAKELPARAM(modKeyUp, VK_TBACK), L"ab" },    // released: nothing more
        { MAKELPARAM(0, VK_TBACK), L"a" },
        { MAKELPARAM(0, VK_TSOFT1), L"a" },           // not the back key: the edit ignores it
    };
    for (const Step& step : steps)
    {
        // The text is read straight afterwards without Pump, so the key has to take effect before
        // the call returns.
        SHSendBackToFocusWindow(WM_HOTKEY, 0, step.lp);
        wchar_t text[16] = L"";
        GetWindowTextW(edit, text, 16);
        EXPECT_STREQ(step.text, text);
    }

    // Any other window gets the message as it is.
    SetFocus(owner);
    SHSendBackToFocusWindow(WM_HOTKEY, 0, MAKELPARAM(modKeyUp, VK_TBACK));
    ASSERT_EQ(1u, rec.hotKeys.size());
    EXPECT_EQ(MAKELPARAM(modKeyUp, VK_TBACK), rec.hotKeys[0]);
}

// Counts the thread's top-level windows and, for each, its children at every depth, since
// EnumChildWindows goes down by itself. Both callbacks add to the same counter through lp.
int CountThreadWindows()
{
    int count = 0;
    EnumThreadWindows(GetCurrentThreadId(), [](HWND hwnd, LPARAM lp) -> BOOL {
        int* n = (int*)lp;
        (*n)++;
        EnumChildWindows(hwnd, [](HWND, LPARAM lp2) -> BOOL { (*(int*)lp2)++; return TRUE; }, lp);
        return TRUE;
    }, (LPARAM)&count);
    return count;
}

// Wine answers GetGuiResources with 0: there the free room in the process's GDI handle table
// is measured instead, by filling it.
long GdiObjectsInUse()
{
    DWORD n = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    if (n != 0)
        return (long)n;
    std::vector<HBRUSH> brushes;
    for (;;)
    {
        HBRUSH b = CreateSolidBrush(RGB(1, 2, 3));
        // The upper limit ends the loop on a system whose handle table does not fill up.
        if (b == NULL || brushes.size() >= 200000)
        {
            if (b != NULL)
                DeleteObject(b);
            break;
        }
        brushes.push_back(b);
    }
    for (HBRUSH b : brushes)
        DeleteObject(b);
    // Negative so that it moves the same way as a real count. If 16000 brushes fit before and
    // 15995 after five objects were lost, the value goes from -16000 to -15995, five higher.
    return -(long)brushes.size();
}

// One round of everything that makes windows or drawing objects: bars from a resource, from a
// built menu and without keys, a relabelled key, a painted bar, and the panel shown and hidden.
void CreateAndDestroyBars(HWND owner)
{
    Recorder r;
    HWND window = CreateOwner(&r, NULL);
    HWND child = CreateOwner(&r, window);
    HMENU menu = BuildMenu();
    CreateBar(window, SHCMBF_HMENU, IDM_TEST_LOGON);
    HWND bar = CreateBar(child, SHCMBF_HMENU, (UINT_PTR)menu);
    SetKey(bar, 0, TBIF_BYINDEX | TBIF_TEXT, L"Longer text", 0, 0);
    CreateBar(owner, SHCMBF_EMPTYBAR, 0);
    UpdateWindow(bar);
    Pump();
    // The owner outlives the round, so its bar must be destroyed by hand; the other two bars go
    // with their windows.
    DestroyWindow(SHFindMenuBar(owner));
    DestroyWindow(child);
    DestroyWindow(window);
    DestroyMenu(menu);
    SipShowIM(SIPF_ON);
    SipShowIM(SIPF_OFF);
    Pump();
}

TEST_F(ShellTest, NoWindowsOrGdiObjectsLeft)
{
    CreateAndDestroyBars(owner);   // the first round fills the caches of the desktop
    int windows = CountThreadWindows();
    long gdi = GdiObjectsInUse();
    // A hundred rounds make a leak of a single object per round show up as about 100, well beyond
    // the tolerance of 10 that allows for unrelated changes.
    for (int i = 0; i < 100; i++)
        CreateAndDestroyBars(owner);
    EXPECT_EQ(windows, CountThreadWindows());
    EXPECT_NEAR(gdi, GdiObjectsInUse(), 10);
}

// Pixels of a screen rectangle, 0x00RRGGBB, top row first.
std::vector<DWORD> GrabScreen(const RECT& rc)
{
    int w = rc.right - rc.left, h = rc.bottom - rc.top;
    std::vector<DWORD> pixels((size_t)w * h);
    HDC screen = GetDC(NULL);
    HDC mem = CreateCompatibleDC(screen);
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = w;
    // A negative height makes the bitmap's first row the top one. Rows of 32-bit pixels need no
    // padding, so the bits can be read as one run of w times h values.
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = NULL;
    HBITMAP dib = CreateDIBSection(screen, &bmi, DIB_RGB_COLORS, &bits, NULL, 0);
    HGDIOBJ old = SelectObject(mem, dib);
    BitBlt(mem, 0, 0, w, h, screen, rc.left, rc.top, SRCCOPY);
    // GDI may hold drawing calls back in a batch; the copy has to be finished before the bits are
    // read directly.
    GdiFlush();
    // The top byte of a 32-bit pixel carries no colour and may hold anything, so it is removed to
    // let colours be compared as whole numbers.
    for (size_t i = 0; i < pixels.size(); i++)
        pixels[i] = ((const DWORD*)bits)[i] & 0xFFFFFF;
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(mem, old);
    DeleteObject(dib);
    DeleteDC(mem);
    ReleaseDC(NULL, screen);
    return pixels;
}

int CountPixels(const std::vector<DWORD>& pixels, BOOL (*test)(DWORD))
{
    int n = 0;
    for (DWORD p : pixels)
        n += test(p) ? 1 : 0;
    return n;
}

TEST_F(ShellTest, ScreenshotShowsTheDrawnBar)
{
    HWND label = CreateWindowExW(0, L"STATIC", L"A window with a soft-key bar", WS_CHILD | WS_VISIBLE,
                                 10, 10, 220, 20, owner, NULL, GetModuleHandleW(NULL), NULL);
    SendMessageW(label, WM_SETFONT, (WPARAM)GetStockObject(DEFAULT_GUI_FONT), FALSE);
    HMENU menu = BuildMenu();
    // A third, greyed key, so that the picture also holds a disabled one; the loop below expects
    // it at index 2.
    AppendMenuW(menu, MF_STRING | MF_GRAYED, 103, L"Off");
    HWND bar = CreateBar(owner, SHCMBF_HMENU, (UINT_PTR)menu);
    ASSERT_TRUE(bar != NULL);
    SipShowIM(SIPF_ON);
    PumpPendingMessages();

    RECT barRect;
    GetWindowRect(bar, &barRect);
    auto isWhite = [](DWORD p) -> BOOL { return p == 0xFFFFFF; };
    auto isDark = [](DWORD p) -> BOOL {
        return ((p >> 16) & 0xFF) < 90 && ((p >> 8) & 0xFF) < 90 && (p & 0xFF) < 90;
    };
    // A busy machine may take a moment to bring the painted windows to the screen.
    std::vector<DWORD> pixels = GrabScreen(barRect);
    const DWORD barEdge = 0x787878;   // the bar's top line
    // Tries again for up to ten seconds until the top left pixel has the edge's colour. Running
    // out of time is no failure in itself; the comparison after the loop reports it.
    for (ULONGLONG start = GetTickCount64(); pixels[0] != barEdge && GetTickCount64() - start < 10000;)
    {
        PumpPendingMessages();
        pixels = GrabScreen(barRect);
    }
    int w = barRect.right - barRect.left;
    EXPECT_EQ(barEdge, pixels[0]);
    EXPECT_GT(CountPixels(pixels, isDark), (int)pixels.size() / 2);
    // Enabled keys are written in white, the disabled one in grey only.
    for (int key = 0; key < 3; key++)
    {
        // Cuts the key's columns out of the bar's picture over its full height; row y begins at y
        // times w.
        RECT k = KeyRect(bar, key);
        std::vector<DWORD> part;
        for (int y = 0; y < barRect.bottom - barRect.top; y++)
            for (int x = k.left; x < k.right; x++)
                part.push_back(pixels[(size_t)y * w + x]);
        SCOPED_TRACE(key);
        if (key < 2)
            EXPECT_GT(CountPixels(part, isWhite), 10);
        else
            EXPECT_EQ(0, CountPixels(part, isWhite));
    }

    // Once more with the menu of the right key open, for a person to look at.
    rec.action = Recorder::CancelLater;
    wchar_t name[64];
    // The screen size in the name keeps the pictures of runs on different screens apart.
    wsprintfW(name, L"wince_menubar_%dx%d.png", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    rec.screenshot = GetTestOutputPath(name);
    // With rec.screenshot set, OwnerProc saves the picture from its timer while the menu is open,
    // and then closes the menu.
    TapKey(bar, 1);
    Pump();
    EXPECT_TRUE(rec.screenshotSaved);
    wsprintfW(name, L"wince_owner_%dx%d.png", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    std::wstring windowShot = GetTestOutputPath(name);
    RECT labelRect;
    GetWindowRect(label, &labelRect);
    // Two colours or more in the label's area mean that its text has been painted; an empty area
    // has just the background.
    EXPECT_TRUE(SaveWindowPngWhen(owner, windowShot.c_str(), [&](const ScreenImage& shot) {
        RECT area = shot.FromScreen(labelRect);
        return shot.CountColours(&area) > 1;   // the label's text
    }));
    HANDLE file = CreateFileW(rec.screenshot.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, file);
    BYTE head[8] = {};
    DWORD read = 0;
    ReadFile(file, head, 8, &read, NULL);
    CloseHandle(file);
    // Every PNG file begins with these eight bytes, so this shows that the file was written as a
    // PNG, not what the picture contains.
    EXPECT_EQ(0, memcmp(head, "\x89PNG\r\n\x1a\n", 8));
    DestroyWindow(bar);
    DestroyMenu(menu);
}

} // namespace
