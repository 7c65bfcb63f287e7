// The base dialogs run modally for real: their place on the screen, the header and its back
// button, the soft-key bar and its commands, the layout on resizing, modal loops nested over
// a page, and nothing left behind by many dialogs.
#include "DialogTestSupport.h"
#include "PagesTestIds.h"
#include "ui/MessageBoxDlg.h"
#include "ui/MessageChoiceDlg.h"
#include "ui/TextEntryDlg.h"
#include "ui/VKODialog.h"

using namespace dlgtest;

namespace
{

// A layout dialog that counts its layouts and can add one edit row. Options such as withEdit are
// set before DoModal, because OnInitDialog reads them.
class CTestDialog : public CVKOLayoutDlg
{
public:
    bool withEdit = false;
    int layouts = 0;
    CEdit edit;

    virtual BOOL OnInitDialog()
    {
        BOOL bResult = CVKOLayoutDlg::OnInitDialog();
        if (withEdit)
        {
            // The 10 by 10 rectangle is provisional: the row is added after the base class has set
            // itself up, so RecalcLayout is called by hand to put the edit in its place.
            edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, CRect(0, 0, 10, 10), this, 1001);
            m_layout.AddRow(&edit, L"Name", 0, 1);
            RecalcLayout();
        }
        return bResult;
    }
    virtual void RecalcLayout()
    {
        layouts++;
        CVKOLayoutDlg::RecalcLayout();
    }
};

// Presses and releases at the centre of the back button, in the header's client coordinates. The
// messages are sent, not posted, so the header has handled both when this returns.
void TapBackButton(CVKOHeader* pHeader)
{
    pHeader->UpdateWindow();
    CRect button = pHeader->GetBackButtonRect();
    LPARAM pt = MAKELPARAM(button.CenterPoint().x, button.CenterPoint().y);
    pHeader->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, pt);
    pHeader->SendMessage(WM_LBUTTONUP, 0, pt);
}

TEST(DialogTest, TakesTheDevicesDialogAreaOrTheFullScreen)
{
    CRect work;
    ASSERT_TRUE(CeGetWorkArea(&work));
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    // An ordinary dialog fills the work area and shows its soft-key bar. A full-screen one starts
    // below the menu bar height and has no bar: with a height of 26 on a 240 by 320 screen it
    // would cover (0, 26) to (240, 320).
    struct Case
    {
        BOOL fullScreen;
        CRect expected;
        BOOL barShown;
    } cases[] = {
        { FALSE, work, TRUE },
        { TRUE, CRect(0, CeGetMenuBarHeight(), cx, cy), FALSE },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fullScreen ? "full screen" : "dialog area");
        CTestDialog dlg;
        dlg.SetFullScreen(c.fullScreen);
        CRect seen;
        BOOL barShown = FALSE;
        CModalScript script;
        // The step runs inside DoModal's message loop, while the windows exist. It stores what it
        // measures in locals, which are checked after the dialog has gone.
        script.Then([&] { return IsShown(dlg); }, [&] {
            seen = ScreenRect(dlg.m_hWnd);
            HWND bar = SHFindMenuBar(dlg.m_hWnd);
            // No bar at all and a hidden bar both count as not shown.
            barShown = bar != NULL && ::IsWindowVisible(bar);
            dlg.EndDialog(IDOK);
        });
        // The timer has to be running before DoModal, which does not return until a step or the
        // script's time limit ends the dialog.
        script.Start();
        EXPECT_EQ(IDOK, dlg.DoModal());
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(c.expected, seen);
        EXPECT_EQ(c.barShown, barShown);
        // The bar and the header go with the window.
        EXPECT_TRUE(dlg.GetSoftKeyBar() == NULL);
        EXPECT_TRUE(dlg.GetHeader() == NULL);
    }
}

TEST(DialogTest, ABackTextShowsTheBackButtonInsteadOfDoneAndTheButtonCancels)
{
    CTestDialog dlg;
    dlg.SetTitle(L"Remark");
    dlg.SetBackText(L"Cancel");
    EXPECT_TRUE(dlg.HasBackText());
    CString shownBack;
    DWORD doneState = 0;
    CModalScript script;
    script.Then([&] { return IsShown(dlg); }, [&] {
        CVKOHeader* pHeader = dlg.GetHeader();
        // A failed ASSERT leaves just this step, not the test. The dialog would then stay open
        // until the script's time limit of 60 seconds cancels it.
        ASSERT_TRUE(pHeader != NULL);
        EXPECT_STREQ(L"Remark", (LPCTSTR)pHeader->GetTitle());
        shownBack = pHeader->GetBackText();
        doneState = CeGetDoneButtonState(dlg.m_hWnd);
        TapBackButton(pHeader);
    });
    script.Start();
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_TRUE(script.Done());
    EXPECT_STREQ(L"Cancel", (LPCTSTR)shownBack);
    EXPECT_EQ((DWORD)SHDB_HIDE, doneState);
}

TEST(DialogTest, WithoutBackTextTheDoneButtonStaysAndATitleComesLate)
{
    CTestDialog dlg;
    // Starts at a value the final check rejects, as headerAtFirst does, so the test cannot pass
    // unless the step has stored a real reading.
    DWORD doneState = 1;
    bool headerAtFirst = true;
    CString keptTitle;
    CModalScript script;
    script.Then([&] { return IsShown(dlg); }, [&] {
        doneState = CeGetDoneButtonState(dlg.m_hWnd);
        headerAtFirst = dlg.GetHeader() != NULL;
        dlg.SetTitle(L"First");
        // The header appears with the first title and keeps it: a second SetTitle on the running
        // dialog leaves "First" in the header.
        dlg.SetTitle(L"Second");
        if (dlg.GetHeader() != NULL)
            keptTitle = dlg.GetHeader()->GetTitle();
        // Posted, so the step finishes before the dialog handles the command and ends with IDOK.
        dlg.PostMessage(WM_COMMAND, ID_VKO_DIALOG_OK, 0);
    });
    script.Start();
    EXPECT_EQ(IDOK, dlg.DoModal());
    EXPECT_EQ(0u, doneState);
    EXPECT_FALSE(headerAtFirst);
    EXPECT_STREQ(L"First", (LPCTSTR)keptTitle);
}

TEST(DialogTest, TheSoftKeyMenuCommandsReachTheDialog)
{
    CTestDialog dlg;
    dlg.SetSoftKeyMenuId(IDM_PAGES_OTHER);   // "Save", "Cancel"
    std::wstring first, second;
    CModalScript script;
    script.Then([&] { return IsShown(dlg); }, [&] {
        HWND bar = dlg.GetSoftKeyBar()->GetHwnd();
        ASSERT_TRUE(bar != NULL);
        EXPECT_TRUE(::IsWindowVisible(bar));
        first = pagetest::KeyText(bar, 0);
        second = pagetest::KeyText(bar, 1);
        // Keys count from 0, so this is "Cancel", and DoModal returns IDCANCEL.
        pagetest::TapKey(bar, 1);
    });
    script.Start();
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_EQ(L"Save", first);
    EXPECT_EQ(L"Cancel", second);
}

TEST(DialogTest, TheHeaderLiesAtTheTopAndTheRowsBelowIt)
{
    CTestDialog dlg;
    dlg.withEdit = true;
    dlg.SetTitle(L"Customer");
    CRect header, edit, client;
    CModalScript script;
    script.Then([&] { return IsShown(dlg); }, [&] {
        dlg.GetClientRect(&client);
        // Both rectangles are taken relative to the dialog, so they can be compared with each
        // other and with its client area.
        header = pagetest::WindowRectIn(dlg.GetHeader(), &dlg);
        edit = pagetest::WindowRectIn(&dlg.edit, &dlg);
        dlg.EndDialog(IDOK);
    });
    script.Start();
    EXPECT_EQ(IDOK, dlg.DoModal());
    // The header starts in the top left corner and spans the full client width. The edit below may
    // leave a gap but must not overlap it.
    EXPECT_EQ(CRect(0, 0, client.Width(), dlg.GetHeaderHeight()), header);
    EXPECT_GE(edit.top, header.bottom);
    EXPECT_GT(edit.Width(), 0);
    EXPECT_LE(edit.right, client.right);
}

TEST(DialogTest, TheSameSizeAgainDoesNotLayOutAgainExceptTheFirstTime)
{
    // Before any layout ran, an unchanged non-empty size still lays out; an empty one not.
    CTestDialog fresh;
    // No window is ever made for this dialog; OnSizeChanged is called directly. It answers FALSE
    // for the empty size, then TRUE twice for (100, 50), although the second call brings no
    // change.
    EXPECT_FALSE(fresh.OnSizeChanged(CSize(0, 0)));
    EXPECT_TRUE(fresh.OnSizeChanged(CSize(100, 50)));
    EXPECT_TRUE(fresh.OnSizeChanged(CSize(100, 50)));

    CTestDialog dlg;
    dlg.withEdit = true;
    // A count can never be -1, so a step that did not run shows up in the checks.
    int before = -1, afterSame = -1, afterNew = -1;
    CModalScript script;
    script.Then([&] { return IsShown(dlg); }, [&] {
        CRect rc = ScreenRect(dlg.m_hWnd);
        before = dlg.layouts;
        // Repeats the size the window already has, which must not add to the count.
        dlg.SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(rc.Width(), rc.Height()));
        afterSame = dlg.layouts;
        // Width and height shrink in a single call, so exactly one more layout is expected.
        // SWP_NOMOVE makes the two zeros for the position irrelevant.
        dlg.SetWindowPos(NULL, 0, 0, rc.Width() - 10, rc.Height() - 10, SWP_NOMOVE | SWP_NOZORDER);
        afterNew = dlg.layouts;
        dlg.EndDialog(IDOK);
    });
    script.Start();
    dlg.DoModal();
    EXPECT_GT(before, 0);
    EXPECT_EQ(before, afterSame);
    EXPECT_EQ(before + 1, afterNew);
}

TEST(DialogTest, AMessageBoxOverADialogOverAPageEndsInTurn)
{
    // The log outlives the controller, whose processes and pages write to it as they go.
    CEventLog log;
    CVKOProcessController controller;
    ASSERT_TRUE(controller.Create(L"Tarvel", CRect(0, 0, 100, 100), TRUE, L"PROCESSCONTROLLER_TEST"));
    CLogProcess* process = new CLogProcess(&log, "P");
    controller.Push(process);
    // The process makes its first page in Start, so there is no page to ask for until Push has
    // started it.
    CVKOWnd* page = process->GetTopPage();
    ASSERT_TRUE(page != NULL);

    CTestDialog dlg;
    dlg.SetTitle(L"Outer");
    HWND box = NULL;
    BOOL answer = FALSE;
    bool pageShownUnder = false;
    std::vector<std::string> order;
    // One limit of 20 seconds covers both modal loops, counted from Start.
    CModalScript script(20000);
    // The first action does not return until the box is answered. The second step can still run
    // meanwhile, because the script moves on to the next step before it calls an action.
    script
        .Then([&] { return IsShown(dlg); }, [&] {
            order.push_back("dialog up");
            // Runs a second modal loop inside the dialog's; the following steps run in it.
            answer = AskYesNo(L"Leave the stop?");
            order.push_back("box answered");
            dlg.PostMessage(WM_COMMAND, IDOK, 0);
        })
        .Then([&] { return ActiveDialog() != NULL && ActiveDialog() != dlg.m_hWnd; }, [&] {
            box = ActiveDialog();
            order.push_back("box up");
            pageShownUnder = IsShown(*page) && IsShown(dlg);
            // Yes: the first button.
            ::PostMessage(box, WM_COMMAND, IDOK, 0);
        });
    script.Start();
    EXPECT_EQ(IDOK, dlg.DoModal());
    order.push_back("dialog ended");
    EXPECT_TRUE(script.Done());
    // Checked besides Done, which turns true as soon as the last step begins, even if a dialog
    // then fails to end.
    EXPECT_FALSE(script.TimedOut());
    EXPECT_TRUE(answer);
    EXPECT_TRUE(pageShownUnder);
    EXPECT_FALSE(::IsWindow(box));
    // "box up" comes before "box answered" because the second step runs while the first is still
    // waiting inside AskYesNo.
    EXPECT_EQ((std::vector<std::string>{ "dialog up", "box up", "box answered", "dialog ended" }), order);
    // The page is untouched underneath.
    EXPECT_EQ(page, process->GetTopPage());
    EXPECT_TRUE(IsShown(*page));
    // The process names its first page "P1", and '~' marks deletion, so a count of 0 means the
    // page is still alive.
    EXPECT_EQ(0, log.Count("P1~"));
}

// While a modal window is open over a page, nothing of the page answers a tap, and the strip of
// the soft keys shows the window's own keys or none.
TEST(DialogTest, AModalWindowHoldsThePageAndItsSoftKeysBack)
{
    // The values also index names, which supplies the screenshot file names, so both lists must
    // keep the same order.
    enum { messageWindow, messageBox, dialogWithKeys };
    const wchar_t* names[] = { L"message_window", L"message_box", L"dialog_with_keys" };
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    for (int kind = messageWindow; kind <= dialogWithKeys; kind++)
    {
        SCOPED_TRACE(kind);
        CEventLog log;
        // Each kind gets a fresh controller, because the last tap of a round closes the whole
        // window.
        CVKOProcessController controller;
        ASSERT_TRUE(controller.Create(L"Tarvel", CRect(0, 0, 100, 100), TRUE, L"PROCESSCONTROLLER_TEST"));
        HWND hwnd = controller.GetSafeHwnd();
        CLogProcess* process = new CLogProcess(&log, "P");
        process->firstPageMenu = IDM_PAGES_MAIN;   // "Done" first
        controller.Push(process);
        CVKOWnd* page = process->GetTopPage();
        ASSERT_TRUE(page != NULL);
        HWND pageBar = SHFindMenuBar(page->m_hWnd);
        ASSERT_TRUE(pageBar != NULL);
        // Taken before the modal window opens. The bar may be hidden or moved later, so the checks
        // use this remembered place.
        CRect strip = ScreenRect(pageBar);
        ASSERT_EQ(cy, strip.bottom);

        HWND atStrip = NULL, ownBar = NULL;
        // Both start at the value that fails the checks below, so they have to be measured to
        // pass.
        bool pageBarOnScreen = true, beneathEnabled = true;
        std::wstring ownFirstKey;
        // Measures the screen while a modal window is up, taps the covered page's key, then
        // cancels the window. It takes a CWnd so that all three kinds can share it.
        auto whileOpen = [&](CWnd& wnd) {
            pagetest::Pump();
            atStrip = ::WindowFromPoint(strip.CenterPoint());
            CRect now = ScreenRect(pageBar), onScreen;
            // The bar may be out of the way by being hidden or by lying outside the screen. On a
            // screen 320 high, a bar whose top is at 320 no longer meets it and counts as gone.
            pageBarOnScreen = ::IsWindowVisible(pageBar) && onScreen.IntersectRect(&now, CRect(0, 0, cx, cy));
            beneathEnabled = ::IsWindowEnabled(hwnd) != FALSE;
            ownBar = SHFindMenuBar(wnd.m_hWnd);
            // Without a visible bar of its own, the window leaves ownFirstKey empty.
            if (ownBar != NULL && ::IsWindowVisible(ownBar))
                ownFirstKey = pagetest::KeyText(ownBar, 0);
            if (OnDeviceScreen())
                SaveShotOf((std::wstring(L"modal_over_page_") + names[kind]).c_str(), hwnd);
            // The pen comes down where the page's "Done" is.
            pagetest::TapKey(pageBar, 0);
            pagetest::Pump();
            wnd.PostMessage(WM_COMMAND, IDCANCEL, 0);
        };
        CModalScript script;
        if (kind == messageWindow)
        {
            CMessageChoiceDlg dlg;
            dlg.SetButtonType(CMessageChoiceWnd::buttonsOk);
            dlg.SetText(L"Unknown address.");
            // Waits for the inner message window as well as for the dialog around it, so nothing
            // is measured half open.
            script.Then([&] { return IsShown(dlg) && IsShown(*dlg.GetMessageWnd()); }, [&] { whileOpen(dlg); });
            script.Start();
            dlg.DoModal();
        }
        else if (kind == messageBox)
        {
            CMessageBoxDlg box(L"Leave the stop?", MESSAGEBOX_OK, 0);
            script.Then([&] { return IsShown(box); }, [&] { whileOpen(box); });
            script.Start();
            box.DoModal();
        }
        else
        {
            CTestDialog dlg;
            dlg.SetSoftKeyMenuId(IDM_PAGES_OTHER);   // "Save", "Cancel"
            script.Then([&] { return IsShown(dlg); }, [&] {
                // Fills ownBar, atStrip and ownFirstKey, which the next two checks read. The
                // cancel it posts has not been handled yet.
                whileOpen(dlg);
                EXPECT_EQ(ownBar, atStrip);
                EXPECT_EQ(L"Save", ownFirstKey);
            });
            script.Start();
            dlg.DoModal();
        }
        EXPECT_TRUE(script.Done());
        EXPECT_FALSE(script.TimedOut());
        EXPECT_FALSE(pageBarOnScreen);
        EXPECT_FALSE(beneathEnabled);
        EXPECT_NE(pageBar, atStrip);
        // Starts empty so that it still holds a valid string if the class name cannot be read.
        wchar_t cls[32] = L"";
        ::GetClassNameW(atStrip, cls, 32);
        // The two message kinds must leave no soft-key bar of any sort at the strip; the dialog
        // with keys shows its own there.
        if (kind != dialogWithKeys)
            EXPECT_STRNE(CE_MENUBAR_CLASS, cls);
        // The tap did nothing: the page, its process and the controller are all there.
        ASSERT_TRUE(::IsWindow(hwnd));
        EXPECT_EQ(page, process->GetTopPage());
        EXPECT_EQ(0, log.Count("P1~"));

        // Once the window is gone, the page's keys are back and answer.
        EXPECT_TRUE(PumpUntil([&] { return ::WindowFromPoint(strip.CenterPoint()) == pageBar; }));
        EXPECT_EQ(strip, ScreenRect(pageBar));
        // The same tap that was ignored under the modal window now finishes the page: the
        // controller's window goes and the page is deleted exactly once.
        pagetest::TapKey(pageBar, 0);
        EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hwnd); }));
        EXPECT_EQ(1, log.Count("P1~"));
    }
}

TEST(DialogTest, ManyDialogsLeaveNothingBehind)
{
    // Runs one dialog until it is visible, then ends it with the given command. The script is
    // local, so its timer is stopped before the next dialog starts.
    auto runUntilShown = [](CDialog& dlg, UINT command) {
        CModalScript script;
        script.Then([&] { return IsShown(dlg); }, [&] { dlg.PostMessage(WM_COMMAND, command, 0); });
        script.Start();
        dlg.DoModal();
    };
    // One round of all three dialogs with their options in use. They live on the stack, so
    // whatever they still hold after the round counts as left behind.
    auto run = [&] {
        CTestDialog dlg;
        dlg.withEdit = true;
        dlg.SetTitle(L"Title");
        dlg.SetBackText(L"Cancel");
        dlg.SetSoftKeyMenuId(IDM_PAGES_OTHER);
        runUntilShown(dlg, IDOK);
        CMessageBoxDlg box(L"Leave the stop?", MESSAGEBOX_YES_NO, 0);
        runUntilShown(box, IDCANCEL);
        CTextEntryDlg entry;
        entry.SetTitle(L"Remark");
        entry.SetText(L"text");
        entry.SetChoicePrompt(L"<Select remark>");
        entry.AddChoice(L"Not at home");
        runUntilShown(entry, IDOK);
    };
    // Rounds to warm up: things allocated once, on first use, are then already part of the first
    // figures.
    for (int i = 0; i < 5; i++)
        run();
    // Messages still waiting are handled before counting, here and after the measured rounds.
    pagetest::Pump();
    CResourceFigures before = CResourceFigures::Now();
    const int kRounds = 50;
    for (int i = 0; i < kRounds; i++)
        run();
    pagetest::Pump();
    CResourceFigures after = CResourceFigures::Now();
    // The text with its number takes 60 characters and the closing zero; sprintf does not check
    // the size, so a longer text needs a larger buffer.
    char what[80];
    sprintf(what, "%d layout dialogs, message boxes and text entry dialogs each", kRounds);
    before.Print(what, after);
    EXPECT_EQ(before.windows, after.windows);
    // A few objects may come and go, but one lost per round would make a difference of 50. Windows
    // and heap blocks get no such margin.
    EXPECT_NEAR(before.gdi, after.gdi, 10);
    EXPECT_EQ(before.heapBlocks, after.heapBlocks);
    // Wine's own caches move a little; a leak of ours per dialog would show far beyond this.
    EXPECT_LT((long long)after.privateBytes - (long long)before.privateBytes, 2 * 1024 * 1024);
}

} // namespace
