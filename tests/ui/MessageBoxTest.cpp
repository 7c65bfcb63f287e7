// The message box and the message window with real windows: results by type and by the way
// the user answers, the captions from the string table, the layout on the screen, closing by
// itself, and how the text and the severities look on both device screens.
#include "DialogTestSupport.h"
#include "ui/MessageBoxDlg.h"
#include "ui/MessageChoiceDlg.h"
#include "resources/resource.h"

using namespace dlgtest;

namespace
{

// Runs a message box and, once it shows, the action; the box's result.
int RunBox(CMessageBoxDlg& box, const std::function<void(CMessageBoxDlg&)>& action)
{
    CModalScript script;
    // The script has to be started before DoModal, which does not return until the box has ended.
    // The action therefore runs inside the modal loop and must itself lead to the box closing.
    // Capturing box and action by reference works because both outlive that loop.
    script.Then([&] { return IsShown(box); }, [&] { action(box); });
    script.Start();
    int result = (int)box.DoModal();
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(script.TimedOut());
    return result;
}

// The message box that the wrapper functions show, once it is up.
CMessageBoxDlg* ShownBox()
{
    HWND hwnd = ActiveDialog();
    // FromHandlePermanent gives back only an object already attached to the window, never a
    // temporary wrapper, and the cast turns any other dialog into NULL. Callers can therefore poll
    // this until the right box is up.
    return hwnd != NULL ? dynamic_cast<CMessageBoxDlg*>(CWnd::FromHandlePermanent(hwnd)) : NULL;
}

std::wstring TextOf(CWnd& wnd)
{
    if (wnd.GetSafeHwnd() == NULL)
        return L"<none>";
    CString text;
    wnd.GetWindowText(text);
    return (LPCTSTR)text;
}

// Cancelling has no single result: Cancel and Escape give IDCANCEL on the OK type but IDNO on the
// yes/no type. Likewise Enter and the soft-key OK give IDOK or IDYES depending on the type.
TEST(MessageBoxTest, AnswersByTypeAndByTheWayTheUserAnswers)
{
    struct Case
    {
        int type;
        const char* how;
        int expected;
    } cases[] = {
        { MESSAGEBOX_OK, "first button", IDOK },
        { MESSAGEBOX_OK, "enter", IDOK },
        { MESSAGEBOX_OK, "soft-key OK", IDOK },
        { MESSAGEBOX_OK, "cancel", IDCANCEL },
        { MESSAGEBOX_OK, "escape", IDCANCEL },
        { MESSAGEBOX_OK_CANCEL, "first button", IDOK },
        { MESSAGEBOX_OK_CANCEL, "second button", IDCANCEL },
        { MESSAGEBOX_YES_NO, "first button", IDYES },
        { MESSAGEBOX_YES_NO, "enter", IDYES },
        { MESSAGEBOX_YES_NO, "soft-key OK", IDYES },
        { MESSAGEBOX_YES_NO, "second button", IDNO },
        { MESSAGEBOX_YES_NO, "cancel", IDNO },
        { MESSAGEBOX_YES_NO, "escape", IDNO },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.type) + " " + c.how);
        CMessageBoxDlg box(L"Leave the stop?", c.type, 0);
        std::string how = c.how;
        int result = RunBox(box, [&](CMessageBoxDlg& b) {
            // Button clicks are sent and handled at once. The keys are posted to the focused
            // window instead, so that they pass through the modal message loop, where dialog
            // keyboard handling turns Enter and Escape into commands; a sent key message would
            // bypass it.
            if (how == "first button")
                b.GetFirstButton().SendMessage(BM_CLICK);
            else if (how == "second button")
                b.GetSecondButton().SendMessage(BM_CLICK);
            else if (how == "enter")
                ::PostMessage(::GetFocus(), WM_KEYDOWN, VK_RETURN, 0);
            else if (how == "escape")
                ::PostMessage(::GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0);
            else if (how == "soft-key OK")
                b.PostMessage(WM_COMMAND, ID_VKO_DIALOG_OK, 0);
            else
                b.PostMessage(WM_COMMAND, IDCANCEL, 0);
        });
        EXPECT_EQ(c.expected, result);
    }
}

TEST(MessageBoxTest, CaptionsComeFromTheStringTableAndTheButtonsSitAtTheBottom)
{
    struct Case
    {
        int type;
        const wchar_t* first;
        const wchar_t* second;
    } cases[] = {
        { MESSAGEBOX_OK, L"OK", L"<none>" },
        { MESSAGEBOX_OK_CANCEL, L"OK", L"Cancel" },
        { MESSAGEBOX_YES_NO, L"Yes", L"No" },
    };
    int cx = GetSystemMetrics(SM_CXSCREEN), cy = GetSystemMetrics(SM_CYSCREEN);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        CMessageBoxDlg box(L"Saved.", c.type, 0);
        std::wstring first, second;
        CRect window, client, firstRect, secondRect, textRect;
        // Starts as TRUE, the value the check below rejects, so the test cannot pass if the action
        // never ran. The zero in fullScreen serves the same end.
        BOOL barShown = TRUE;
        DWORD fullScreen = 0;
        // Everything is copied out while the box is up, since its windows no longer exist once
        // RunBox returns. The comparisons follow afterwards on the copies.
        RunBox(box, [&](CMessageBoxDlg& b) {
            first = TextOf(b.GetFirstButton());
            second = TextOf(b.GetSecondButton());
            window = ScreenRect(b.m_hWnd);
            b.GetClientRect(&client);
            firstRect = pagetest::WindowRectIn(&b.GetFirstButton(), &b);
            // The second button has a window only in the two-button types; for MESSAGEBOX_OK the
            // rectangle stays empty and is not compared.
            if (b.GetSecondButton().GetSafeHwnd() != NULL)
                secondRect = pagetest::WindowRectIn(&b.GetSecondButton(), &b);
            textRect = b.GetTextRect();
            HWND bar = SHFindMenuBar(b.m_hWnd);
            barShown = bar != NULL && ::IsWindowVisible(bar);
            fullScreen = CeGetFullScreenState(b.m_hWnd);
            b.EndDialog(IDOK);
        });
        EXPECT_EQ(c.first, first);
        EXPECT_EQ(c.second, second);
        // Full screen: one menu bar height from the top to the bottom, no soft-key bar.
        EXPECT_EQ(CRect(0, CeGetMenuBarHeight(), cx, cy), window);
        EXPECT_FALSE(barShown);
        EXPECT_TRUE(fullScreen & SHFS_HIDESIPBUTTON);

        int h = ScaleY(50);
        // The buttons start one and a half button heights above the bottom, leaving half a height
        // free below. With h = 50 and a client bottom of 400, they run from 325 to 375.
        int top = client.bottom - (int)(1.5 * h);
        if (c.type == MESSAGEBOX_OK)
        {
            // A single button is 160 units wide and centred: unscaled, in a client 480 wide, it
            // spans 160 to 320.
            EXPECT_EQ(CRect((client.Width() - ScaleX(160)) / 2, top, (client.Width() - ScaleX(160)) / 2 + ScaleX(160), top + h),
                      firstRect);
        }
        else
        {
            // Here mid is the right edge of the first button, not the centre of the window; the
            // gap of 20 is what gets centred. Unscaled at a width of 480, mid is 230, so the
            // buttons span 130 to 230 and 250 to 350.
            int mid = (client.Width() - ScaleX(20)) / 2;
            EXPECT_EQ(CRect(mid - ScaleX(100), top, mid, top + h), firstRect);
            EXPECT_EQ(CRect(mid + ScaleX(20), top, mid + ScaleX(120), top + h), secondRect);
        }
        // The text gets all the height above the buttons, so its lower edge moves with their top.
        EXPECT_EQ(CRect(ScaleX(8), 0, client.right - ScaleX(8), top), textRect);
    }
}

TEST(MessageBoxTest, TheWrappersAskAndShowTheirTexts)
{
    struct Case
    {
        const char* call;
        UINT command;
        // AskYesNo turns the answer into TRUE or FALSE, while the other wrappers hand on the box's
        // own result. That is why IDOK sent to the yes/no box of ShowMessageBoxId is expected back
        // as IDYES.
        int expected;
    } cases[] = {
        { "AskYesNo", IDOK, TRUE },
        { "AskYesNo", IDCANCEL, FALSE },
        { "ShowMessage", IDOK, IDOK },
        { "ShowMessageId", IDCANCEL, IDCANCEL },
        { "ShowMessageBoxId", IDOK, IDYES },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        std::string call = c.call;
        CString seenText;
        int seenType = -1;
        CModalScript script;
        // The wrappers create their box themselves, so the script has to look it up through the
        // active dialog. Text and type are copied before the command is posted, because the box is
        // gone when the wrapper returns.
        script.Then([] { return ShownBox() != NULL; }, [&] {
            CMessageBoxDlg* pBox = ShownBox();
            seenText = pBox->GetText();
            seenType = pBox->GetType();
            pBox->PostMessage(WM_COMMAND, c.command, 0);
        });
        script.Start();
        int result = -1;
        if (call == "AskYesNo")
            result = AskYesNo(L"Delete it?");
        else if (call == "ShowMessage")
            result = ShowMessage(L"Done.");
        else if (call == "ShowMessageId")
            result = ShowMessageId(IDS_WARNING);
        else
            result = ShowMessageBoxId(IDS_ERROR, MESSAGEBOX_YES_NO, 0);
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(c.expected, result);
        if (call == "AskYesNo")
        {
            EXPECT_STREQ(L"Delete it?", (LPCTSTR)seenText);
            EXPECT_EQ(MESSAGEBOX_YES_NO, seenType);
        }
        else if (call == "ShowMessage")
        {
            EXPECT_STREQ(L"Done.", (LPCTSTR)seenText);
            EXPECT_EQ(MESSAGEBOX_OK, seenType);
        }
        else if (call == "ShowMessageId")
        {
            EXPECT_STREQ(L"Warning", (LPCTSTR)seenText);
        }
        else
        {
            EXPECT_STREQ(L"Error", (LPCTSTR)seenText);
        }
    }
}

TEST(MessageBoxTest, ClosesItselfAfterItsSecondsAsIfCancelled)
{
    struct Case
    {
        int type;
        int expected;
    } cases[] = { { MESSAGEBOX_OK, IDCANCEL }, { MESSAGEBOX_YES_NO, IDNO } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        DWORD start = GetTickCount();
        // No script runs here, so nothing but the box's own timeout of one second ends the call.
        // The result must match that of a cancel for the type, IDCANCEL or IDNO.
        int result = ShowMessageBox(L"Sent.", c.type, 1);
        DWORD elapsed = GetTickCount() - start;
        EXPECT_EQ(c.expected, result);
        // The lower bound sits 50 ms under the second to allow for coarse timer ticks. Subtracting
        // unsigned tick counts gives the right span even if the counter wraps in between.
        EXPECT_GE(elapsed, 950u);
        EXPECT_LT(elapsed, 10000u);   // closed by its own timer, not ten times later
    }
}

// The text's pixels, found on the screen, in the box's client coordinates.
CRect TextPixels(CMessageBoxDlg& box)
{
    // Forces a pending paint through before the screen is read; otherwise the pixels could still
    // be those from before an Invalidate.
    box.UpdateWindow();
    CRect text = box.GetTextRect();
    CRect onScreen(text);
    box.ClientToScreen(&onScreen);
    CScreenPixels pixels;
    CRect ink;
    pixels.GrabWhen(onScreen, [&](const CScreenPixels& p) {
        // The pixel just inside the top left corner of the text area supplies the background
        // colour, so the text must not reach that corner. A grab without differing pixels is
        // refused, as the text may not have reached the screen yet.
        ink = p.FindOther(p.At(onScreen.left + 1, onScreen.top + 1), 60);
        return !ink.IsRectEmpty();
    });
    // Goes back to client coordinates so that the result can be compared directly with
    // GetTextRect.
    box.ScreenToClient(&ink);
    return ink;
}

TEST(MessageBoxTest, TheTextIsCentredAndStaysInPlaceWhenRepainted)
{
    if (!OnDeviceScreen())
        GTEST_SKIP() << "reads the screen: only in the runs on a device screen";
    const wchar_t* texts[] = { L"Saved.", L"The delivery was saved.\nIt is sent with the next connection." };
    for (const wchar_t* text : texts)
    {
        SCOPED_TRACE(text);
        CMessageBoxDlg box(text, MESSAGEBOX_OK, 0);
        CRect first, again, area;
        RunBox(box, [&](CMessageBoxDlg& b) {
            pagetest::Pump();
            area = b.GetTextRect();
            first = TextPixels(b);
            // Invalidates the whole client area, so the text is drawn a second time and measured
            // again. The two rectangles must match exactly, without tolerance: a shift of one
            // pixel between paints fails the test.
            b.Invalidate();
            again = TextPixels(b);
            b.EndDialog(IDOK);
        });
        ASSERT_FALSE(first.IsRectEmpty());
        // Wrapped lines are centred one by one, each with the room of a space or so.
        int tolerance = wcschr(text, L'\n') != NULL ? ScaleX(8) : ScaleX(3);
        EXPECT_NEAR(area.CenterPoint().x, first.CenterPoint().x, tolerance);
        EXPECT_NEAR(area.CenterPoint().y, first.CenterPoint().y, ScaleY(4));
        EXPECT_EQ(first, again);
        EXPECT_TRUE(area.PtInRect(first.TopLeft()) && first.right <= area.right);
    }
}

TEST(MessageBoxTest, Screenshots)
{
    if (!OnDeviceScreen())
        GTEST_SKIP() << "photographs the device screen";
    // The text and every button show.
    auto shoot = [](CMessageBoxDlg& b, const wchar_t* name, int buttons) {
        CRect text = b.GetTextRect();
        // The text area comes in client coordinates, while the button rectangles and the shot are
        // in screen coordinates, so it has to be converted first.
        b.ClientToScreen(&text);
        CRect first = ScreenRect(b.GetFirstButton().m_hWnd), second = ScreenRect(b.GetSecondButton().m_hWnd);
        SaveShot(name, [&](const ScreenImage& shot) {
            // The second button's rectangle is consulted only when two buttons are expected; the
            // check on the count comes first and skips it for the OK box.
            return ShowsInk(shot, text) && ShowsInk(shot, first) && (buttons < 2 || ShowsInk(shot, second));
        });
    };
    CMessageBoxDlg info(L"The delivery was saved.", MESSAGEBOX_OK, 0);
    RunBox(info, [&](CMessageBoxDlg& b) {
        shoot(b, L"messagebox_ok", 1);
        b.EndDialog(IDOK);
    });
    CMessageBoxDlg question(L"Leave the stop without a signature?", MESSAGEBOX_YES_NO, 0);
    RunBox(question, [&](CMessageBoxDlg& b) {
        shoot(b, L"messagebox_question", 2);
        b.EndDialog(IDNO);
    });
}

// ---- The message window ----------------------------------------------------------------

int RunChoice(CMessageChoiceDlg& dlg, const std::function<void(CMessageChoiceDlg&)>& action)
{
    CModalScript script;
    // The order of the conditions matters: the message window is dereferenced only once the dialog
    // itself is shown. Pumping before the action lets messages still waiting, such as paints, be
    // handled first.
    script.Then([&] { return IsShown(dlg) && IsShown(*dlg.GetMessageWnd()); }, [&] {
        pagetest::Pump();
        action(dlg);
    });
    script.Start();
    int result = (int)dlg.DoModal();
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(script.TimedOut());
    return result;
}

TEST(MessageBoxTest, TheMessageWindowEndsWithThePressedButton)
{
    struct Case
    {
        int buttons;
        UINT press;
        // The ids of the buttons that must exist, in ascending order, because the scan below
        // collects them that way and the vectors are compared element by element.
        std::vector<UINT> made;
    } cases[] = {
        { CMessageChoiceWnd::buttonsOk, CMessageChoiceWnd::idOk, { CMessageChoiceWnd::idOk } },
        { CMessageChoiceWnd::buttonsYesNo, CMessageChoiceWnd::idNo, { CMessageChoiceWnd::idYes, CMessageChoiceWnd::idNo } },
        { CMessageChoiceWnd::buttonsCustom, CMessageChoiceWnd::idOption2, { CMessageChoiceWnd::idOption1, CMessageChoiceWnd::idOption2 } },
        { CMessageChoiceWnd::buttonsCustom, CMessageChoiceWnd::idOption1, { CMessageChoiceWnd::idOption1 } },
        { CMessageChoiceWnd::buttonsOk, IDCANCEL, { CMessageChoiceWnd::idOk } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.buttons) + " " + std::to_string(c.press));
        CMessageChoiceDlg dlg;
        dlg.SetButtonType(c.buttons);
        dlg.SetText(L"Unknown address.");
        // The first option is set for every button type, so the OK and yes/no cases also show that
        // it makes no button there. The second is set only where two buttons are expected, which
        // leaves one custom case with a single button.
        dlg.SetOption1(IDS_CHOICE_YES, IDS_INFORMATION);
        if (c.made.size() > 1)
            dlg.SetOption2(IDS_CHOICE_NO, 0);
        std::vector<UINT> made;
        int result = RunChoice(dlg, [&](CMessageChoiceDlg& d) {
            // Walks the ids numerically from idOk to idOption3, so it relies on all button ids
            // lying in that range. A new button id outside it would go unnoticed here.
            for (UINT id = CMessageChoiceWnd::idOk; id <= CMessageChoiceWnd::idOption3; id++)
            {
                if (d.GetMessageWnd()->GetButton(id) != NULL)
                    made.push_back(id);
            }
            // An id without a button, as in the IDCANCEL case, is posted to the dialog as a
            // command instead of being clicked.
            CCustomButton* pButton = d.GetMessageWnd()->GetButton(c.press);
            if (pButton != NULL)
                pButton->SendMessage(BM_CLICK);
            else
                d.PostMessage(WM_COMMAND, c.press, 0);
        });
        EXPECT_EQ(c.made, made);
        // The dialog returns the pressed id unchanged, unlike the message box, which turns a
        // cancel into IDNO for yes/no questions.
        EXPECT_EQ((int)c.press, result);
    }
}

TEST(MessageBoxTest, TheMessageWindowShowsItsSeverityAndLaysOutItsButtons)
{
    struct Case
    {
        int icon;
        int buttons;
        const wchar_t* title;
        COLORREF body;
    } cases[] = {
        { CMessageChoiceWnd::iconInformation, CMessageChoiceWnd::buttonsOk, L"Information", RGB(0, 166, 30) },
        { CMessageChoiceWnd::iconWarning, CMessageChoiceWnd::buttonsCustom, L"Warning", RGB(158, 123, 0) },
        { CMessageChoiceWnd::iconError, CMessageChoiceWnd::buttonsYesNo, L"Error", RGB(151, 25, 20) },
    };
    // Indexed by the icon value, so the order has to follow the icon constants; reordering them
    // would save the shots under the wrong names.
    const wchar_t* names[] = { L"messagechoice_information", L"messagechoice_warning", L"messagechoice_error" };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        CMessageChoiceDlg dlg;
        dlg.SetIconType(c.icon);
        dlg.SetButtonType(c.buttons);
        dlg.SetText(c.buttons == CMessageChoiceWnd::buttonsCustom ? L"Unknown address."
                                                                  : L"The route was changed by the office.");
        dlg.SetOption1(IDS_CHOICE_OK, IDS_INFORMATION);
        dlg.SetOption2(IDS_CANCEL, 0);
        CString title;
        COLORREF body = 0, bodyShown = 0;
        CRect client, window, buttons[3];
        int buttonsTop = 0;
        RunChoice(dlg, [&](CMessageChoiceDlg& d) {
            CMessageChoiceWnd* pWnd = d.GetMessageWnd();
            title = pWnd->GetShownTitle();
            body = pWnd->GetBodyColor();
            pWnd->GetClientRect(&client);
            window = ScreenRect(d.m_hWnd);
            buttonsTop = pWnd->GetButtonsTop();
            for (UINT i = 0; i < 3; i++)
            {
                // The rows are indexed by the button type and must keep the order OK, yes/no,
                // custom. A zero marks a place without a button, whose rectangle then stays empty.
                UINT ids[3][3] = { { CMessageChoiceWnd::idOk, 0, 0 },
                                   { CMessageChoiceWnd::idYes, CMessageChoiceWnd::idNo, 0 },
                                   { CMessageChoiceWnd::idOption1, CMessageChoiceWnd::idOption2, CMessageChoiceWnd::idOption3 } };
                CCustomButton* pButton = ids[c.buttons][i] != 0 ? pWnd->GetButton(ids[c.buttons][i]) : NULL;
                if (pButton != NULL)
                    buttons[i] = pagetest::WindowRectIn(pButton, pWnd);
            }
            if (OnDeviceScreen())
            {
                CScreenPixels pixels;
                CRect rc = ScreenRect(pWnd->m_hWnd);
                // Samples the body near the bottom right corner, away from the title and the
                // buttons. The last colour seen is kept even when it never matches, so a failure
                // reports what was really on the screen.
                pixels.GrabWhen(rc, [&](const CScreenPixels& p) {
                    bodyShown = p.At(rc.right - 3, rc.bottom - 3);
                    return bodyShown == c.body;
                });
                SaveShot(names[c.icon], [&](const ScreenImage& shot) { return ShowsInk(shot, rc); });
            }
            d.EndDialog(IDCANCEL);
        });
        EXPECT_STREQ(c.title, (LPCTSTR)title);
        EXPECT_EQ(c.body, body);
        if (OnDeviceScreen())
        {
            EXPECT_EQ(c.body, bodyShown);
        }
        CRect work;
        // The message window fills the work area, whereas the message box above is measured
        // against the full screen height.
        CeGetWorkArea(&work);
        EXPECT_EQ(work, window);

        int m = ScaleY(10), h = ScaleY(55);
        if (c.buttons == CMessageChoiceWnd::buttonsOk)
        {
            // The lone button takes half the width between the margins and is centred. With a
            // client width of 480 and m = 10, w is 230 and the button spans 125 to 355.
            int w = (client.Width() - 2 * m) / 2;
            EXPECT_EQ(CRect(m + w / 2, client.bottom - m - h, m + w / 2 + w, client.bottom - m), buttons[0]);
        }
        else if (c.buttons == CMessageChoiceWnd::buttonsYesNo)
        {
            // Four margins are taken off: one at each side and two between the buttons. At a width
            // of 480 with m = 10, w is 220, giving 10 to 230 and 250 to 470.
            int w = (client.Width() - 4 * m) / 2;
            EXPECT_EQ(CRect(m, client.bottom - m - h, m + w, client.bottom - m), buttons[0]);
            EXPECT_EQ(CRect(3 * m + w, client.bottom - m - h, 3 * m + 2 * w, client.bottom - m), buttons[1]);
        }
        else
        {
            // Below the band, leaving room for the message above the first button.
            int top = ScaleY(69) + ScaleY(2) + ScaleY(66);
            // Unscaled, the top is 69 + 2 + 66 = 137, so the buttons run from 137 to 182 and from
            // 189 to 234, with 7 between them. Their width goes through ScaleY like their height,
            // which keeps their proportions; only the left margin uses ScaleX.
            EXPECT_EQ(top, buttonsTop);
            EXPECT_EQ(CRect(ScaleX(8), top, ScaleX(8) + ScaleY(225), top + ScaleY(45)), buttons[0]);
            EXPECT_EQ(CRect(ScaleX(8), top + ScaleY(52), ScaleX(8) + ScaleY(225), top + ScaleY(97)), buttons[1]);
            // No third option was set, so no button exists for it and its rectangle was never
            // filled.
            EXPECT_TRUE(buttons[2].IsRectEmpty());
        }
    }
}

TEST(MessageBoxTest, AMessageWindowWithoutTextPutsItsCustomButtonsHigher)
{
    CMessageChoiceDlg dlg;
    dlg.SetButtonType(CMessageChoiceWnd::buttonsCustom);
    dlg.SetOption1(IDS_CHOICE_OK, 0);
    int top = 0;
    RunChoice(dlg, [&](CMessageChoiceDlg& d) {
        top = d.GetMessageWnd()->GetButtonsTop();
        d.EndDialog(IDCANCEL);
    });
    // Without a text, the room of 66 above the first button shrinks to 14. Unscaled, the top is 85
    // instead of 137.
    EXPECT_EQ(ScaleY(69) + ScaleY(2) + ScaleY(14), top);
}

} // namespace
