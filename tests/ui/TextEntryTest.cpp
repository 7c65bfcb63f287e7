// The text entry dialog and its edit field with real windows: line ends in and out, OK and
// Cancel, scans arriving as the scanner window delivers them (WM_USER+300 with a CScanEvent),
// the phrase list, the length limit, the read-only view, and the placeholder and colours of
// the edit field.
#include "DialogTestSupport.h"
#include "foundation/ScanSource.h"
#include "ui/StyleManager.h"
#include "ui/TextEntryDlg.h"
#include "sipapi.h"

using namespace dlgtest;

namespace
{

// DoModal blocks until the dialog closes, so the action runs from the script inside the modal
// loop, once the dialog is visible. The action has to bring about the closing itself. What it
// wants to check about the windows it must read there, because they are gone when this returns.
int RunEntry(CTextEntryDlg& dlg, const std::function<void(CTextEntryDlg&)>& action)
{
    CModalScript script;
    script.Then([&] { return IsShown(dlg); }, [&] {
        // Lets messages still queued from the opening be handled first, so that the action sees
        // the dialog settled.
        pagetest::Pump();
        action(dlg);
    });
    script.Start();
    int result = (int)dlg.DoModal();
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(script.TimedOut());
    return result;
}

// As the scanner window hands a code to its newest listener.
void DeliverScan(CWnd& listener, LPCTSTR code)
{
    // The event is allocated here and handed over with the message; the receiver deletes it. Since
    // it is posted, nothing has happened yet on return: pump messages before looking at the
    // result.
    listener.PostMessage(WM_VKO_DIALOG_SCAN, 0, (LPARAM) new CScanEvent(0, code));
}

// Sends the characters straight to the window, so they are handled before this returns and the
// field needn't have the focus. A "\r" in the text acts as Enter.
void Type(CWnd& edit, const wchar_t* text)
{
    for (const wchar_t* p = text; *p != 0; p++)
        edit.SendMessage(WM_CHAR, *p, 1);
}

std::wstring WindowText(CWnd& wnd)
{
    CString text;
    wnd.GetWindowText(text);
    return (LPCTSTR)text;
}

bool SipUp()
{
    SIPINFO info;
    ZeroMemory(&info, sizeof(info));
    // SipGetInfo needs the size filled in beforehand. If the call fails, the panel counts as down.
    info.cbSize = sizeof(info);
    return SipGetInfo(&info) && (info.fdwFlags & SIPF_ON) != 0;
}

TEST(TextEntryTest, LineEndsArriveAsLinesAndComeBackAsLineFeeds)
{
    // The edit control needs CR LF to break a line, while callers of the dialog work with LF
    // alone. The rows follow one text in, on screen and back out.
    struct Case
    {
        const wchar_t* given;
        const wchar_t* shown;
        const wchar_t* back;
    } cases[] = {
        { L"first\nsecond", L"first\r\nsecond", L"first\nsecond" },
        { L"first\r\nsecond", L"first\r\nsecond", L"first\nsecond" },
        { L"one line", L"one line", L"one line" },
        { L"", L"", L"" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.given);
        CTextEntryDlg dlg;
        dlg.SetText(c.given);
        std::wstring shown;
        int lines = 0;
        int result = RunEntry(dlg, [&](CTextEntryDlg& d) {
            shown = WindowText(d.GetEdit());
            lines = d.GetEdit().GetLineCount();
            // Posted and not sent, so that the action is finished before the dialog begins to
            // close.
            d.PostMessage(WM_COMMAND, ID_VKO_DIALOG_OK, 0);
        });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(wcschr(c.given, L'\n') != NULL ? 2 : 1, lines);
        EXPECT_STREQ(c.back, (LPCTSTR)dlg.GetText());
    }
    // This dialog is never shown: setting NULL must read back as an empty text without any window.
    CTextEntryDlg none;
    none.SetText(NULL);
    EXPECT_STREQ(L"", (LPCTSTR)none.GetText());
}

TEST(TextEntryTest, OkTakesWhatWasTypedAndCancelKeepsTheInitialText)
{
    // OK and Cancel get the same typing, so the results differ through the command alone.
    struct Case
    {
        UINT command;
        int result;
        const wchar_t* text;
    } cases[] = { { IDOK, IDOK, L"typed" }, { IDCANCEL, IDCANCEL, L"initial" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        CTextEntryDlg dlg;
        dlg.SetTitle(L"Remark");
        dlg.SetText(L"initial");
        bool focused = false, allSelected = false, sipUp = false;
        int result = RunEntry(dlg, [&](CTextEntryDlg& d) {
            // Focus, selection and panel are read before typing, because the typing replaces the
            // selection.
            focused = ::GetFocus() == d.GetEdit().m_hWnd;
            int start = -1, end = -1;
            d.GetEdit().GetSel(start, end);
            // "initial" has seven characters, so a selection from 0 to 7 covers the whole text.
            allSelected = start == 0 && end == 7;
            sipUp = SipUp();
            // The selection is typed over.
            Type(d.GetEdit(), L"typed");
            d.PostMessage(WM_COMMAND, c.command, 0);
        });
        EXPECT_EQ(c.result, result);
        EXPECT_STREQ(c.text, (LPCTSTR)dlg.GetText());
        EXPECT_TRUE(focused);
        EXPECT_TRUE(allSelected);
        EXPECT_TRUE(sipUp);
        // The panel that the dialog raised goes with it.
        EXPECT_FALSE(SipUp());
    }
}

TEST(TextEntryTest, AScanReplacesTheTextAndCodesEndingInTheMarkLoseIt)
{
    // A code that ends in "#%#" loses these three characters and is put in lower case: "ABC#%#"
    // gives "abc". "XY#%#%##" has the mark inside but ends in "%##", so it is taken unchanged,
    // capitals included. The mark alone clears the field, whereas an empty code leaves the text as
    // it was.
    struct Case
    {
        const wchar_t* code;
        const wchar_t* taken;
    } cases[] = {
        { L"ABC#%#", L"abc" },
        { L"A%B#%#", L"a%b" },
        { L"XY#%#%##", L"XY#%#%##" },
        { L"PKG123#", L"PKG123#" },
        { L"PKG123#%", L"PKG123#%" },
        { L"#%#", L"" },
        { L"", L"before" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.code);
        CTextEntryDlg dlg;
        dlg.SetText(L"before");
        std::wstring shown;
        int result = RunEntry(dlg, [&](CTextEntryDlg& d) {
            DeliverScan(d, c.code);
            // The scan was posted, so without this the field would still show the old text.
            pagetest::Pump();
            shown = WindowText(d.GetEdit());
            d.PostMessage(WM_COMMAND, IDOK, 0);
        });
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(c.taken, shown);
        EXPECT_STREQ(c.taken, (LPCTSTR)dlg.GetText());
    }
}

TEST(TextEntryTest, WithOkOnScanAScanEndsTheDialogAtOnce)
{
    // The empty code must close the dialog too, although it has no text to put in the field.
    const wchar_t* codes[] = { L"3700123456789", L"" };
    for (const wchar_t* code : codes)
    {
        SCOPED_TRACE(code);
        CTextEntryDlg dlg;
        dlg.SetOkOnScan(TRUE);
        // No command is posted here: the scan itself has to end the dialog with IDOK.
        int result = RunEntry(dlg, [&](CTextEntryDlg& d) { DeliverScan(d, code); });
        EXPECT_EQ(IDOK, result);
        EXPECT_STREQ(code, (LPCTSTR)dlg.GetText());
    }
}

TEST(TextEntryTest, PhrasesAreAppendedWithASpaceAndTheListShowsThePromptAgain)
{
    CTextEntryDlg dlg;
    dlg.SetTitle(L"Remark");
    dlg.SetChoicePrompt(L"<Select remark>");
    dlg.AddChoice(L"Not at home");
    dlg.AddChoice(L"Left with neighbour");
    std::vector<std::wstring> texts;
    std::vector<int> selections;
    int count = 0;
    CRect header, list, edit, client;
    RunEntry(dlg, [&](CTextEntryDlg& d) {
        CComboBox& combo = d.GetChoiceList();
        count = combo.GetCount();
        selections.push_back(combo.GetCurSel());
        // Setting the selection from code sends the parent no notification, so the closing of the
        // list is reported by hand, as the combo box would do it: control id in the low word,
        // notification code in the high word. It is sent, so text and selection can be read
        // directly afterwards.
        auto pick = [&](int index) {
            combo.SetCurSel(index);
            d.SendMessage(WM_COMMAND, MAKEWPARAM(CTextEntryDlg::idChoiceList, CBN_CLOSEUP), (LPARAM)combo.m_hWnd);
            texts.push_back(WindowText(d.GetEdit()));
            selections.push_back(combo.GetCurSel());
        };
        pick(1);
        pick(2);
        pick(0);   // closing the list on the prompt changes nothing
        d.GetClientRect(&client);
        // The rectangles are taken relative to the dialog's client area while the windows exist,
        // and compared after the dialog has closed.
        header = pagetest::WindowRectIn(d.GetHeader(), &d);
        list = pagetest::WindowRectIn(&combo, &d);
        edit = pagetest::WindowRectIn(&d.GetEdit(), &d);
        d.PostMessage(WM_COMMAND, IDOK, 0);
    });
    // Two phrases and the prompt, which takes index 0. The phrases therefore start at 1.
    EXPECT_EQ(3, count);
    // The selection on opening and after each of the three picks. It returns to the prompt, so the
    // same phrase can be picked again.
    EXPECT_EQ((std::vector<int>{ 0, 0, 0, 0 }), selections);
    EXPECT_EQ((std::vector<std::wstring>{ L"Not at home", L"Not at home Left with neighbour",
                                          L"Not at home Left with neighbour" }),
              texts);
    EXPECT_STREQ(L"Not at home Left with neighbour", (LPCTSTR)dlg.GetText());
    // The list edge to edge under the header, the field below it with its margins of 2.
    EXPECT_EQ(header.bottom, list.top);
    // The list may reach past the client area on both sides, so these are bounds and not exact
    // positions.
    EXPECT_LE(list.left, 0);
    EXPECT_GE(list.right, client.right);
    EXPECT_GE(edit.top, list.top + 1);
    EXPECT_EQ(2, edit.left);
    EXPECT_EQ(client.right - 2, edit.right);
}

TEST(TextEntryTest, WithoutAPromptNothingIsSelectedAndTheFirstPhraseCanBeTakenTwice)
{
    CTextEntryDlg dlg;
    dlg.AddChoice(L"Damaged");
    dlg.AddChoice(L"Refused");
    // Start values that neither check accepts, so the test fails if the action didn't run.
    int before = 99, after = 99;
    std::wstring text;
    RunEntry(dlg, [&](CTextEntryDlg& d) {
        CComboBox& combo = d.GetChoiceList();
        before = combo.GetCurSel();
        // Closed without a pick: nothing happens.
        d.SendMessage(WM_COMMAND, MAKEWPARAM(CTextEntryDlg::idChoiceList, CBN_CLOSEUP), (LPARAM)combo.m_hWnd);
        combo.SetCurSel(1);
        d.SendMessage(WM_COMMAND, MAKEWPARAM(CTextEntryDlg::idChoiceList, CBN_CLOSEUP), (LPARAM)combo.m_hWnd);
        // With no prompt to go back to, the selection moves to the first phrase after a pick.
        after = combo.GetCurSel();
        // Closed again without choosing: the first phrase is already selected and is now taken, so
        // "Damaged" follows "Refused".
        d.SendMessage(WM_COMMAND, MAKEWPARAM(CTextEntryDlg::idChoiceList, CBN_CLOSEUP), (LPARAM)combo.m_hWnd);
        text = WindowText(d.GetEdit());
        d.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(CB_ERR, before);
    EXPECT_EQ(0, after);
    EXPECT_EQ(L"Refused Damaged", text);
}

TEST(TextEntryTest, APhraseThatWouldPassTheLimitIsRefused)
{
    // A phrase is taken if the present length, the phrase and one separator fit within the limit.
    // The separator counts even when the field is empty and none is inserted: with "abcde", a
    // limit of 5 refuses and 6 accepts. For "xyzab" the sum is 5 + 5 + 1 = 11, so 11 accepts and
    // 10 refuses.
    struct Case
    {
        int maxLength;
        const wchar_t* initial;
        const wchar_t* after;
    } cases[] = {
        { 5, L"", L"" },                 // 0 + 5 + the separator > 5
        { 6, L"", L"abcde" },
        { 11, L"xyzab", L"xyzab abcde" },
        { 10, L"xyzab", L"xyzab" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.maxLength);
        CTextEntryDlg dlg;
        dlg.SetMaxLength(c.maxLength);
        dlg.SetText(c.initial);
        dlg.AddChoice(L"abcde");
        std::wstring text;
        UINT limit = 0;
        RunEntry(dlg, [&](CTextEntryDlg& d) {
            // Asks the control itself for its limit, which shows that the value set before the
            // window existed has reached it.
            limit = (UINT)d.GetEdit().SendMessage(EM_GETLIMITTEXT);
            d.GetChoiceList().SetCurSel(0);
            d.SendMessage(WM_COMMAND, MAKEWPARAM(CTextEntryDlg::idChoiceList, CBN_CLOSEUP), (LPARAM)d.GetChoiceList().m_hWnd);
            text = WindowText(d.GetEdit());
            d.EndDialog(IDCANCEL);
        });
        EXPECT_EQ((UINT)c.maxLength, limit);
        EXPECT_EQ(c.after, text);
    }
}

TEST(TextEntryTest, AReadOnlyDialogShowsTheTextWithoutFocusSelectionOrInputPanel)
{
    CTextEntryDlg dlg;
    dlg.SetReadOnly(TRUE);
    dlg.SetText(L"Ring twice\nthen wait");
    // The flags start at the opposite of what is expected, so that they pass only if the action
    // has set them.
    bool focused = true, sipUp = true, readOnly = false;
    int start = -1, end = -1;
    int result = RunEntry(dlg, [&](CTextEntryDlg& d) {
        focused = ::GetFocus() == d.GetEdit().m_hWnd;
        d.GetEdit().GetSel(start, end);
        sipUp = SipUp();
        readOnly = (d.GetEdit().GetStyle() & ES_READONLY) != 0;
        d.PostMessage(WM_COMMAND, ID_VKO_DIALOG_OK, 0);
    });
    EXPECT_EQ(IDOK, result);
    EXPECT_FALSE(focused);
    // Equal ends mean that there is a caret position but no selected text.
    EXPECT_EQ(start, end);
    EXPECT_FALSE(sipUp);
    EXPECT_TRUE(readOnly);
    EXPECT_STREQ(L"Ring twice\nthen wait", (LPCTSTR)dlg.GetText());
}

// With the input panel up, the field ends above it, and the line being typed (here the last of
// a long text, where the caret is) stays in sight; with the panel down the field has the room
// back.
TEST(TextEntryTest, TheFieldAndItsCaretLineStayAboveTheRaisedInputPanel)
{
    CTextEntryDlg dlg;
    dlg.SetTitle(L"Remark");
    std::wstring text;
    // Thirty numbered lines and a last one without a line end. The caret's line is then at the
    // bottom, where the panel would cover it if the field didn't scroll.
    for (int i = 1; i <= 30; i++)
        text += L"Line " + std::to_wstring(i) + L"\n";
    text += L"last";
    dlg.SetText(text.c_str());
    auto panelTop = [] {
        SIPINFO info;
        ZeroMemory(&info, sizeof(info));
        info.cbSize = sizeof(info);
        SipGetInfo(&info);
        return (int)info.rcSipRect.top;
    };
    // One look at the dialog. The positions are kept in screen coordinates so that they can be
    // compared with the panel, which is also placed on the screen.
    struct Seen
    {
        bool sipUp = false;
        CRect field, client;
        CPoint caret;
        int lineHeight = 0;
    };
    Seen up, down, upAgain;
    auto look = [](CTextEntryDlg& d, Seen& seen) {
        seen.sipUp = SipUp();
        seen.field = ScreenRect(d.GetEdit().m_hWnd);
        d.GetClientRect(&seen.client);
        d.ClientToScreen(&seen.client);
        ::GetCaretPos(&seen.caret);
        // The caret position is relative to the window that owns the caret, so it is converted
        // through the field and not through the dialog.
        d.GetEdit().ClientToScreen(&seen.caret);
        TEXTMETRIC tm;
        CClientDC dc(&d.GetEdit());
        // A new DC comes with the system font. The field's own font must be selected to get its
        // line height, and the old one put back before the DC goes.
        CFont* pOld = dc.SelectObject(d.GetEdit().GetFont());
        dc.GetTextMetrics(&tm);
        dc.SelectObject(pOld);
        seen.lineHeight = tm.tmHeight;
    };
    int result = RunEntry(dlg, [&](CTextEntryDlg& d) {
        look(d, up);
        if (OnDeviceScreen())
            SaveShotOf(L"textentry_panel", d.m_hWnd);
        // The panel tells the window in front at once.
        SipShowIM(SIPF_OFF);
        // No pumping is needed before looking, because the dialog has already been told of the
        // change when SipShowIM returns.
        look(d, down);
        SipShowIM(SIPF_ON);
        look(d, upAgain);
        d.PostMessage(WM_COMMAND, ID_VKO_DIALOG_OK, 0);
    });
    // Leaves the panel down for the tests that follow, some of which check that it isn't up.
    SipShowIM(SIPF_OFF);
    EXPECT_EQ(IDOK, result);
    for (const Seen* seen : { &up, &upAgain })
    {
        EXPECT_TRUE(seen->sipUp);
        EXPECT_LE(seen->field.bottom, panelTop());
        // The field must keep more than one line of height; otherwise it could end above the panel
        // and still be of no use for typing.
        EXPECT_GT(seen->field.Height(), seen->lineHeight);
        // The caret's line lies inside the field, above the panel.
        EXPECT_GE(seen->caret.y, seen->field.top);
        EXPECT_LE(seen->caret.y + seen->lineHeight, seen->field.bottom);
    }
    EXPECT_FALSE(down.sipUp);
    // Without the panel the field reaches the bottom of the client area. The next two checks show
    // that raising the panel moves the lower edge alone.
    EXPECT_EQ(down.client.bottom, down.field.bottom);
    EXPECT_EQ(up.field.top, down.field.top);
    EXPECT_EQ(up.field.Width(), down.field.Width());
}

TEST(TextEntryTest, ScansThatArriveAsTheDialogClosesAreNotLost)
{
    // Deleted by the dialog even when it no longer handles them; the leak check of the
    // heap would show them otherwise. What matters here: nothing crashes, the text stays.
    CTextEntryDlg dlg;
    dlg.SetText(L"kept");
    // The order matters: the dialog is told to end first, and the scan is queued behind that. The
    // late code must change neither the text nor the result.
    int result = RunEntry(dlg, [&](CTextEntryDlg& d) {
        d.EndDialog(IDCANCEL);
        DeliverScan(d, L"LATE");
    });
    EXPECT_EQ(IDCANCEL, result);
    EXPECT_STREQ(L"kept", (LPCTSTR)dlg.GetText());
}

TEST(TextEntryTest, Screenshots)
{
    if (!OnDeviceScreen())
        GTEST_SKIP() << "photographs the device screen";
    CTextEntryDlg dlg;
    dlg.SetTitle(L"Remark");
    dlg.SetBackText(L"Cancel");
    dlg.SetText(L"Parcel left at the back door.");
    dlg.SetChoicePrompt(L"<Select remark>");
    dlg.AddChoice(L"Not at home");
    dlg.AddChoice(L"Left with neighbour");
    dlg.AddChoice(L"Refused by customer");
    RunEntry(dlg, [](CTextEntryDlg& d) {
        // The text in its field and the phrases' prompt.
        CRect edit = ScreenRect(d.GetEdit().m_hWnd), choices = ScreenRect(d.GetChoiceList().m_hWnd);
        // Kept as the picture to compare with once the list has dropped down.
        ScreenImage closed = SaveShot(L"textentry", [&](const ScreenImage& shot) {
            return ShowsInk(shot, edit) && ShowsInk(shot, choices);
        });
        // The phrases drop down over what stood there.
        d.GetChoiceList().ShowDropDown(TRUE);
        pagetest::Pump();
        CRect list;
        d.GetChoiceList().GetDroppedControlRect(&list);
        // The dropped rectangle includes the closed part of the combo box. Starting below it
        // leaves just the area that the phrases cover.
        list.top = choices.bottom;
        ASSERT_FALSE(list.IsRectEmpty());
        SaveShot(L"textentry_phrases", [&](const ScreenImage& shot) {
            // Counting differences works in the coordinates of the picture, so the screen
            // rectangle is converted first. Ink alone would prove little, since other content
            // stood there before.
            RECT area = shot.FromScreen(list);
            return ShowsInk(shot, list) && shot.CountDiffering(closed, &area) > 0;
        });
        d.GetChoiceList().ShowDropDown(FALSE);
        d.EndDialog(IDCANCEL);
    });
}

// ---- The edit field --------------------------------------------------------------------

class CustomEditTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(parent.CreateOwner()); }
    void TearDown() override
    {
        // A test may end before the field has been created, so its window is checked first. The
        // children go before their parent.
        if (edit.GetSafeHwnd() != NULL)
            edit.DestroyWindow();
        other.DestroyWindow();
        parent.DestroyWindow();
    }
    // Separate from SetUp so that a test can set the field up before its window exists, or choose
    // another style. ES_WANTRETURN lets Enter reach the multiline field.
    void Create(DWORD style = ES_MULTILINE | ES_WANTRETURN)
    {
        ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | style, CRect(10, 10, 200, 60), &parent, 1001));
        ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 70, 200, 100), &parent, 1002));
        // The placeholder depends on the focus, so a second field takes it and the tested one
        // starts without.
        other.SetFocus();
    }

    pagetest::COwnerWnd parent;
    CCustomEdit edit;
    CEdit other;
};

TEST_F(CustomEditTest, ThePlaceholderShowsWhileEmptyAndUnfocusedAndReadsAsEmpty)
{
    edit.SetPlaceholder(L"Search");
    Create();
    CString text;
    // The placeholder is real window text, so reading the window directly returns it. GetText and
    // GetTextLength are the calls that report the field as empty.
    EXPECT_EQ(L"Search", WindowText(edit));
    EXPECT_EQ(0, edit.GetText(text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(0, edit.GetTextLength());

    edit.SetFocus();
    EXPECT_EQ(L"", WindowText(edit));
    Type(edit, L"ab");
    EXPECT_EQ(2, edit.GetText(text));
    EXPECT_STREQ(L"ab", (LPCTSTR)text);
    other.SetFocus();
    EXPECT_EQ(L"ab", WindowText(edit));

    edit.SetFocus();
    // Emptied while it has the focus; the placeholder comes back when the focus leaves.
    edit.SetText(L"");
    other.SetFocus();
    EXPECT_EQ(L"Search", WindowText(edit));

    // Typed exactly: reads as empty all the same.
    edit.SetFocus();
    Type(edit, L"Search");
    // What counts as empty is decided by comparing the text with the placeholder, so a user can't
    // enter exactly that word.
    EXPECT_EQ(0, edit.GetTextLength());
}

TEST_F(CustomEditTest, ACharacterTypedOverThePlaceholderReplacesIt)
{
    edit.SetPlaceholder(L"Search");
    Create();
    // The field hasn't the focus here, so the placeholder is still in it when the character
    // arrives. It must give way, leaving "x" and no mixture of both.
    Type(edit, L"x");
    EXPECT_EQ(L"x", WindowText(edit));
}

TEST_F(CustomEditTest, EnterFiresTheEnterEvent)
{
    struct Counter
    {
        int n = 0;
        void OnEnter() { n++; }
    } counter;
    Create();
    Type(edit, L"a\r");
    EXPECT_EQ(0, counter.n);   // no subscriber yet
    edit.m_enterEvent.Subscribe(new CMemberDelegate(&counter, &Counter::OnEnter));
    Type(edit, L"b");
    // An ordinary character doesn't fire the event, and the Enter typed before subscribing isn't
    // delivered afterwards.
    EXPECT_EQ(0, counter.n);
    Type(edit, L"\r");
    EXPECT_EQ(1, counter.n);
}

TEST_F(CustomEditTest, ColoursFollowTheStyleUnlessFixed)
{
    Create();
    // The expected colours are looked up with the field's present state, so the test doesn't
    // depend on a particular theme.
    const CThemeStyle* pStyle = CStyleManager::GetInstance()->GetStyle(GetControlState(&edit), STYLE_KIND_EDIT, 0);
    HDC hdc = ::GetDC(edit.m_hWnd);
    // Windows asks the parent for an edit field's colours. Sending the message by hand lets the
    // test read the answer: text and background colour are set in the DC, and the brush is
    // returned.
    HBRUSH brush = (HBRUSH)parent.SendMessage(WM_CTLCOLOREDIT, (WPARAM)hdc, (LPARAM)edit.m_hWnd);
    LOGBRUSH lb = {};
    ASSERT_TRUE(brush != NULL);
    ::GetObject(brush, sizeof(lb), &lb);
    EXPECT_EQ(pStyle->GetTextColor().GetColor(), ::GetTextColor(hdc));
    EXPECT_EQ(pStyle->GetBackground().GetColor1(), ::GetBkColor(hdc));
    EXPECT_EQ(pStyle->GetBackground().GetColor1(), lb.lbColor);

    edit.SetTextColor(RGB(10, 20, 30));
    edit.SetBackgroundColor(RGB(200, 210, 220));
    // The DC keeps the colours of the first answer, so the question must be put again before the
    // fixed ones can be seen.
    brush = (HBRUSH)parent.SendMessage(WM_CTLCOLOREDIT, (WPARAM)hdc, (LPARAM)edit.m_hWnd);
    ::GetObject(brush, sizeof(lb), &lb);
    EXPECT_EQ(RGB(10, 20, 30), ::GetTextColor(hdc));
    EXPECT_EQ(RGB(200, 210, 220), ::GetBkColor(hdc));
    EXPECT_EQ(RGB(200, 210, 220), lb.lbColor);
    ::ReleaseDC(edit.m_hWnd, hdc);
}

} // namespace
