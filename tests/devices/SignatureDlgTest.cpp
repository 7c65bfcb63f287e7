// The signature dialog with real windows, driven by the pen's messages and its soft-key
// commands: its keys and rows, every check of Save with its message from the string table,
// the required signature and name the registration asks for, the e-mail kept or dropped, a
// signature shown read-only or to be redrawn, the file printed whatever covers the pad, and
// how it looks on both device screens.
#include "SignatureTestSupport.h"
#include "devices/SignatureDlg.h"
#include "ui/DialogTestSupport.h"
#include "ui/FileBitmap.h"
#include "ui/MessageBoxDlg.h"

using namespace dlgtest;
using namespace sigtest;

namespace
{

// Runs the signature dialog modally and drives it with pen messages, typed characters and posted
// commands, then compares its end code, message boxes, fields and saved file with what is
// expected. RunDialog is the common path: a test sets up a CSignatureDlg, passes a lambda that
// acts on the live dialog, and gets back a CRun. The windows are gone once the modal loop ends, so
// the lambda copies window state into locals of the test, while results such as the name, the
// points and the saved bitmap are read from the dialog object afterwards. Sign, Type, TextOf and
// SoftKeys are the tools used inside those lambdas.
CMessageBoxDlg* ShownBox()
{
    HWND hwnd = ActiveDialog();
    return hwnd != NULL ? dynamic_cast<CMessageBoxDlg*>(CWnd::FromHandlePermanent(hwnd)) : NULL;
}

// The characters are sent straight to the edit control, so the field needs no focus, and all of
// them are handled before this returns. They join the text already there; a caller that wants to
// replace it must empty the field first.
void Type(CWnd& edit, const wchar_t* text)
{
    for (const wchar_t* p = text; *p != 0; p++)
        edit.SendMessage(WM_CHAR, *p, 1);
}

// A field without a window, such as the e-mail field of a dialog that hides it, reads as empty
// text instead of failing.
std::wstring TextOf(CWnd& wnd)
{
    CString text;
    if (wnd.GetSafeHwnd() != NULL)
        wnd.GetWindowText(text);
    return (LPCTSTR)text;
}

// n samples in one stroke across the pad.
void Sign(CSignatureDlg& dlg, int n)
{
    CVKOSignaturePad& pad = dlg.GetPad();
    if (n <= 0)
        return;
    // The pen-down is the first sample, the loop adds n - 2 moves and the pen-up is the last, so
    // the count comes out exact. With n = 11 that is 1 + 9 + 1. With n = 1 there is only the
    // pen-down, and the pen stays down.
    PenDown(pad, 10, 20);
    for (int i = 1; i < n - 1; i++)
        PenMove(pad, 10 + i * 4, 20 + (i % 5) * 6);
    if (n > 1)
        PenUp(pad, 10 + (n - 1) * 4, 20);
}

// What one run of the dialog left behind. The boxes are collected as text because the message box
// windows no longer exist when the test looks.
struct CRun
{
    // The value DoModal returned: IDOK when the dialog accepted the command, IDCANCEL when it was
    // cancelled, which is also how a run with a refused Save ends.
    int result = 0;
    std::vector<std::wstring> boxes;    // the texts of the message boxes, in order
    bool nameFocused = false;           // after the box: the name field had the focus
    // Set when the script gave up waiting, so that a dialog that hangs can be told from one that
    // was cancelled as planned.
    bool timedOut = false;
};

// Runs the dialog: once it shows, act(dlg), which ends with the command to try (Save, as a
// rule). A message box that comes up is read and answered; the dialog, back on top, is then
// cancelled.
CRun RunDialog(CSignatureDlg& dlg, const std::function<void(CSignatureDlg&)>& act, UINT command = IDOK)
{
    CRun run;
    HWND box = NULL;
    CModalScript script;
    // The steps run in order, each waiting until its condition holds. They are set up before
    // DoModal because that call does not return until the dialog has ended.
    script.Then([&] { return IsShown(dlg); }, [&] {
        pagetest::Pump();
        act(dlg);
        // Posted and not sent: Save may open a message box with its own modal loop, and a sent
        // message would hold this step until that box closed, though the next step is the one that
        // closes it. A command of 0 posts nothing and leaves it to act to get the dialog moving.
        if (command != 0)
            dlg.PostMessage(WM_COMMAND, command, 0);
    });
    // Save has two outcomes, a box or the end of the dialog, and the wait must accept both.
    // Without the second part, a Save that succeeds would leave the script waiting for a box that
    // never comes.
    script.Then([&] { return ShownBox() != NULL || !IsShown(dlg); }, [&] {
        CMessageBoxDlg* shown = ShownBox();
        if (shown == NULL)
            return;
        // The handle is kept because the next step has to know when this very box is gone. It
        // stays NULL when no box came up, and then the next step goes by the dialog alone.
        box = shown->m_hWnd;
        run.boxes.push_back((LPCTSTR)shown->GetText());
        shown->EndDialog(IDOK);
    });
    // Once the box is gone, the refusal has run to its end.
    script.Then([&] { return !IsShown(dlg) || !::IsWindow(box); }, [&] {
        if (!IsShown(dlg))
            return;
        pagetest::Pump();
        // Read before the cancel below is posted, since the focus says nothing about the refusal
        // once the dialog is closing.
        run.nameFocused = ::GetFocus() == dlg.GetNameField().m_hWnd;
        // Whatever was refused, the dialog is still there to be cancelled.
        dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    script.Start();
    run.result = (int)dlg.DoModal();
    run.timedOut = script.TimedOut();
    return run;
}

// Reads the item by its position, not its command, because a separator has no command to look it
// up by. Text beyond the 64-character buffer is cut off, and an item that can't be read gives a
// marker text that makes the comparison fail visibly.
std::wstring MenuItemText(HMENU menu, int index)
{
    wchar_t text[64] = L"";
    MENUITEMINFOW info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_STRING | MIIM_FTYPE;
    info.dwTypeData = text;
    info.cch = 64;
    if (!GetMenuItemInfoW(menu, index, TRUE, &info))
        return L"<none>";
    if (info.fType & MFT_SEPARATOR)
        return L"-";
    return text;
}

// The soft keys as "text=command" and each menu's items as "text=command", "-" a separator.
std::wstring SoftKeys(CSignatureDlg& dlg)
{
    // The soft-key bar answers toolbar messages, so its keys are counted and read like toolbar
    // buttons. With no keys the loop is skipped and the result is empty text, which is what a
    // read-only dialog with a back text expects.
    HWND bar = dlg.GetSoftKeyBar()->GetHwnd();
    std::wstring text;
    int keys = (int)SendMessage(bar, TB_BUTTONCOUNT, 0, 0);
    for (int i = 0; i < keys; i++)
    {
        int command = 0;
        text += (i > 0 ? L" | " : L"") + pagetest::KeyText(bar, i, &command);
        // The bar looks up a key's menu by the key's command. NULL means a plain key, written as
        // in "Save=1"; a key with a menu is written as its text and the items in brackets, without
        // its own command.
        HMENU popup = (HMENU)SendMessage(bar, SHCMBM_GETSUBMENU, 0, command);
        if (popup == NULL)
        {
            text += L"=" + std::to_wstring(command);
            continue;
        }
        text += L" [";
        for (int j = 0; j < GetMenuItemCount(popup); j++)
        {
            std::wstring item = MenuItemText(popup, j);
            text += (j > 0 ? L", " : L"") + item;
            if (item != L"-")
                text += L"=" + std::to_wstring(GetMenuItemID(popup, j));
        }
        text += L"]";
    }
    return text;
}

class SignatureDlgTest : public testing::Test
{
protected:
    // The input panel is put away before and after each test, so that one left open by typing or
    // focus can't change the room the next dialog gets.
    void SetUp() override { SipShowIM(SIPF_OFF); }
    void TearDown() override { SipShowIM(SIPF_OFF); }

    // GoogleTest builds a new fixture object for each test, so a file found in here comes from the
    // running test alone.
    TempDir dir;
};

}

// Goes through the four combinations of read-only and back text. A back text takes Cancel out of
// the menu, read-only turns Save into Close, and the two together leave no soft keys at all, while
// the rows and their places stay the same.
TEST_F(SignatureDlgTest, TheSoftKeysFollowTheModeAndThePadLiesAboveTheFields)
{
    struct Case
    {
        BOOL readOnly;
        const wchar_t* backText;
        // The numbers are the commands the keys send: 1 is IDOK, so Save and Close share it, and 2
        // is IDCANCEL.
        const wchar_t* keys;
    } cases[] = {
        { FALSE, L"", L"Save=1 | Menu [Clear signature field=1004, Reset=1005, -, Cancel=2]" },
        { FALSE, L"Cancel", L"Save=1 | Menu [Clear signature field=1004, Reset=1005]" },
        { TRUE, L"", L"Close=1" },
        { TRUE, L"Cancel", L"" },
    };
    for (const Case& c : cases)
    {
        // The back text is told apart by its length, so the trace "0 6" is the editable dialog
        // with "Cancel".
        SCOPED_TRACE(std::to_string(c.readOnly) + " " + std::to_string(wcslen(c.backText)));
        CSignatureDlg dlg;
        dlg.SetTitle(L"Signature");
        dlg.SetBackText(c.backText);
        dlg.SetReadOnly(c.readOnly);
        std::wstring keys, caption;
        std::vector<std::wstring> labels;
        std::vector<int> lines;
        std::vector<UINT> flags;
        DWORD nameStyle = 0, emailStyle = 0;
        BOOL padEnabled = FALSE, baseLine = FALSE;
        CRect client, header, pad, name, email;
        CRun run = RunDialog(dlg, [&](CSignatureDlg& d) {
            keys = SoftKeys(d);
            CVKOFormLayout* layout = d.GetLayout();
            for (int i = 0; i < layout->GetRowCount(); i++)
            {
                labels.push_back((LPCTSTR)layout->GetRow(i)->GetLabelText());
                lines.push_back(layout->GetRow(i)->GetLines());
                flags.push_back(layout->GetRow(i)->GetFlags());
            }
            nameStyle = d.GetNameField().GetStyle();
            emailStyle = d.GetEmailField().GetStyle();
            padEnabled = d.GetPad().IsWindowEnabled();
            baseLine = d.GetPad().IsShowingBaseLine();
            caption = (LPCTSTR)d.GetPad().GetCaption();
            d.GetClientRect(&client);
            header = pagetest::WindowRectIn(d.GetHeader(), &d);
            pad = pagetest::WindowRectIn(&d.GetPad(), &d);
            name = pagetest::WindowRectIn(&d.GetNameField(), &d);
            email = pagetest::WindowRectIn(&d.GetEmailField(), &d);
        }, IDCANCEL);
        EXPECT_FALSE(run.timedOut);
        EXPECT_EQ(IDCANCEL, run.result);
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_EQ(c.keys, keys);

        // An ASSERT, because the lines below index labels, lines and flags, which were filled
        // together, and would read past their ends if rows were missing.
        ASSERT_EQ(3u, labels.size());
        EXPECT_EQ(L"", labels[0]);
        EXPECT_EQ(L"Name:", labels[1]);
        EXPECT_EQ(L"Email:", labels[2]);
        EXPECT_EQ(6, lines[0]);
        EXPECT_EQ((UINT)ROW_FULL_WIDTH, flags[0]);
        EXPECT_EQ(0u, flags[1]);
        EXPECT_EQ(L"Sign here", caption);
        EXPECT_TRUE(baseLine);
        EXPECT_EQ(!c.readOnly, padEnabled);
        for (DWORD style : { nameStyle, emailStyle })
        {
            // WS_POPUP is in the mask but not in the expected value, so the check also fails for a
            // field created as a popup.
            EXPECT_EQ((DWORD)(WS_CHILD | WS_VISIBLE), style & (WS_CHILD | WS_VISIBLE | WS_POPUP));
            EXPECT_TRUE(style & ES_AUTOHSCROLL);
            EXPECT_FALSE(style & ES_MULTILINE);
            EXPECT_EQ(c.readOnly, (style & ES_READONLY) != 0);
        }

        // Across the dialog below the header, six rows high, the fields below it.
        EXPECT_EQ(header.bottom + ScaleY(4), pad.top) << uitest::RectText(pad);
        EXPECT_EQ(ScaleX(10), pad.left);
        EXPECT_EQ(client.right - ScaleX(10), pad.right);
        // The height of one line is scaled first and then multiplied. Scaling 120 in one go could
        // round differently and miss by a few pixels.
        EXPECT_EQ(6 * ScaleY(20), pad.Height());
        EXPECT_EQ(pad.bottom + ScaleY(4), name.top) << uitest::RectText(name);
        EXPECT_GT(email.top, name.bottom);
        EXPECT_LE(email.bottom, client.bottom);
    }

    // Hiding the e-mail removes its row and never creates its window, though the field object can
    // still be asked for. That is why other tests look at its handle before they use it.
    CSignatureDlg noEmail;
    noEmail.SetShowEmail(FALSE);
    int rows = 0;
    RunDialog(noEmail, [&](CSignatureDlg& d) { rows = d.GetLayout()->GetRowCount(); }, IDCANCEL);
    EXPECT_EQ(2, rows);
    EXPECT_TRUE(noEmail.GetEmailField().GetSafeHwnd() == NULL);
}

// Each row of the table is one dialog and one Save. The expected boxes also fix which check speaks
// first: with no path, an empty pad and a required name left blank, the name is asked for; with no
// name required, the missing path is reported before the empty pad.
TEST_F(SignatureDlgTest, SaveChecksTheSavePathTheSignatureAndTheNameInThatOrder)
{
    const std::wstring noPath = L"Could not save the signature. The save path is missing!";
    const std::wstring invalid = L"Invalid signature.";
    const std::wstring notSaved = L"Could not save the signature.";
    const std::wstring nameRequired = L"Name is required";
    // None leaves the save path unset, Folder is an existing empty folder, and Missing is a path
    // inside that folder which is never created, so writing the file fails there.
    enum Path { None, Folder, Missing };
    struct Case
    {
        // Not only a label for the trace: the text "cleared and signed again" is compared below to
        // choose the row that signs a second time, so the two places must be changed together.
        const char* what;
        Path path;
        BOOL saveBitmap;
        BOOL signatureRequired;
        BOOL nameRequired;
        // The limit lies between 10 and 11: ten samples are refused as invalid, eleven are
        // accepted. The rows with 30 are well clear of it.
        int samples;
        UINT before;            // a menu command before Save, 0 for none
        const wchar_t* typed;   // into the name field
        std::wstring box;       // "" when Save ends the dialog
        bool file;
        // What IsCleared must say at the end, also after a refused Save. Signing again after Clear
        // turns it back to FALSE.
        BOOL cleared;
        // Compared only in rows where Save succeeds; in the refused rows the value is not looked
        // at.
        const wchar_t* name;
    } cases[] = {
        { "no save path, even on an empty pad", None, TRUE, FALSE, FALSE, 0, 0, L"", noPath, false, FALSE, L"" },
        { "no save path, signed", None, TRUE, FALSE, FALSE, 30, 0, L"", noPath, false, FALSE, L"" },
        { "untouched empty pad", Folder, TRUE, FALSE, FALSE, 0, 0, L"", invalid, false, FALSE, L"" },
        { "one sample", Folder, TRUE, FALSE, FALSE, 1, 0, L"", invalid, false, FALSE, L"" },
        { "ten samples", Folder, TRUE, FALSE, FALSE, 10, 0, L"", invalid, false, FALSE, L"" },
        { "eleven samples", Folder, TRUE, FALSE, FALSE, 11, 0, L"Ola", L"", true, FALSE, L"Ola" },
        { "cleared and left empty", Folder, TRUE, FALSE, FALSE, 30, CSignatureDlg::cmdClear, L"", L"", false, TRUE, L"" },
        { "reset and left empty", Folder, TRUE, FALSE, FALSE, 30, CSignatureDlg::cmdReset, L"Ola", L"", false, TRUE, L"" },
        { "cleared, signature required", Folder, TRUE, TRUE, FALSE, 30, CSignatureDlg::cmdClear, L"", invalid, false, TRUE, L"" },
        { "reset, signature required", Folder, TRUE, TRUE, FALSE, 30, CSignatureDlg::cmdReset, L"", invalid, false, TRUE, L"" },
        { "cleared and signed again", Folder, TRUE, TRUE, FALSE, 0, CSignatureDlg::cmdClear, L"", L"", true, FALSE, L"" },
        { "name required, none typed", Folder, TRUE, TRUE, TRUE, 30, 0, L"", nameRequired, false, FALSE, L"" },
        { "name required, blanks typed", Folder, TRUE, TRUE, TRUE, 30, 0, L"   ", nameRequired, false, FALSE, L"" },
        { "name required, before the path", None, TRUE, TRUE, TRUE, 0, 0, L"", nameRequired, false, FALSE, L"" },
        { "name required and given", Folder, TRUE, TRUE, TRUE, 30, 0, L"  Kari Nordmann ", L"", true, FALSE, L"Kari Nordmann" },
        { "folder missing", Missing, TRUE, FALSE, FALSE, 30, 0, L"", notSaved, false, FALSE, L"" },
        { "no bitmap, signed", None, FALSE, FALSE, FALSE, 11, 0, L"", L"", false, FALSE, L"" },
        { "no bitmap, ten samples", None, FALSE, FALSE, FALSE, 10, 0, L"", invalid, false, FALSE, L"" },
        { "no bitmap, untouched", None, FALSE, FALSE, FALSE, 0, 0, L"", invalid, false, FALSE, L"" },
        { "no bitmap, cleared", None, FALSE, FALSE, FALSE, 30, CSignatureDlg::cmdClear, L"", L"", false, TRUE, L"" },
        { "no bitmap, cleared, required", None, FALSE, TRUE, FALSE, 30, CSignatureDlg::cmdClear, L"", invalid, false, TRUE, L"" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A new folder for each row, so a file written by an earlier row can't be taken for this
        // row's.
        TempDir folder;
        CSignatureDlg dlg;
        dlg.SetShowEmail(FALSE);
        if (c.path == Folder)
            dlg.SetSavePath(folder.Path().c_str());
        else if (c.path == Missing)
            dlg.SetSavePath((folder / L"gone").c_str());
        dlg.SetSaveBitmap(c.saveBitmap);
        dlg.SetSignatureRequired(c.signatureRequired);
        dlg.SetNameRequired(c.nameRequired);
        std::string what = c.what;
        CRun run = RunDialog(dlg, [&](CSignatureDlg& d) {
            // The order matters: the name is typed before the menu command, so a command that
            // empties the field is seen to do it. In the row "reset and left empty", "Ola" is
            // typed, Reset removes it, and the expected name is empty.
            Sign(d, c.samples);
            Type(d.GetNameField(), c.typed);
            if (c.before != 0)
                d.SendMessage(WM_COMMAND, c.before, 0);
            // The second signature must come after the command, or Clear would wipe it too. Its 20
            // samples are enough to pass the required signature check.
            if (what == "cleared and signed again")
                Sign(d, 20);
        });
        EXPECT_FALSE(run.timedOut);
        if (c.box.empty())
        {
            EXPECT_EQ(IDOK, run.result);
            // The box text is read only when the check fails, which is just when there is one, so
            // the index is valid on an empty list too.
            EXPECT_TRUE(run.boxes.empty()) << run.boxes[0];
        }
        else
        {
            EXPECT_EQ(IDCANCEL, run.result);
            ASSERT_EQ(1u, run.boxes.size());
            EXPECT_EQ(c.box, run.boxes[0]);
            // A refusal for the name puts the focus in the name field; after the other refusals
            // the focus must not be there.
            EXPECT_EQ(c.box == nameRequired, run.nameFocused);
        }
        EXPECT_EQ(c.cleared, dlg.IsCleared());

        std::wstring saved = OnlyFileIn(folder.Path());
        if (c.file)
        {
            ASSERT_TRUE(dlg.GetSavedBitmap() != NULL);
            EXPECT_TRUE(IsGuidBitmapName(saved)) << saved;
            EXPECT_EQ(folder / saved, std::wstring((LPCTSTR)dlg.GetSavedBitmap()->GetPath()));
            // The bitmap object belongs to the caller once the dialog has ended, so the test
            // deletes it. This comes after the path has been read from it.
            delete dlg.GetSavedBitmap();
        }
        else
        {
            EXPECT_TRUE(dlg.GetSavedBitmap() == NULL);
            EXPECT_EQ(L"", saved);
        }
        if (run.result == IDOK)
        {
            // Blanks around the name are trimmed: "  Kari Nordmann " becomes "Kari Nordmann". A
            // name of blanks alone therefore counts as none where one is required.
            EXPECT_STREQ(c.name, (LPCTSTR)dlg.GetName());
        }
    }
}

// The dialog starts with an old address, so that an e-mail that is dropped can be told from one
// that was never set. Keeping it needs both settings: with the field hidden even the old address
// is gone after Save.
TEST_F(SignatureDlgTest, TheEmailIsKeptOnlyWhenAskedForAndShown)
{
    struct Case
    {
        BOOL keep;
        BOOL show;
        const wchar_t* email;
    } cases[] = { { FALSE, TRUE, L"" }, { TRUE, TRUE, L"kari@example.no" }, { TRUE, FALSE, L"" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.keep) + std::to_string(c.show));
        CSignatureDlg dlg;
        dlg.SetSaveBitmap(FALSE);
        dlg.SetKeepEmail(c.keep);
        dlg.SetShowEmail(c.show);
        dlg.SetEmail(L"old@example.no");
        CRun run = RunDialog(dlg, [&](CSignatureDlg& d) {
            Sign(d, 20);
            if (d.GetEmailField().GetSafeHwnd() != NULL)
            {
                // Emptied first, since typing would otherwise add to the old address and not
                // replace it.
                d.GetEmailField().SetText(L"");
                Type(d.GetEmailField(), L"kari@example.no");
            }
        });
        EXPECT_EQ(IDOK, run.result);
        EXPECT_STREQ(c.email, (LPCTSTR)dlg.GetEmail());
    }
}

// Clear and Reset both empty the pad and let the pen in again, but they treat the fields
// differently: Clear leaves name and e-mail as they were, Reset empties them.
TEST_F(SignatureDlgTest, AGivenSignatureIsShownAndTakesNoPenUntilClearOrReset)
{
    CPtrArray points;
    // Twenty points on the line y = 40, from x = 20 to x = 115. The test owns them and gives the
    // same array to both dialogs, so they are deleted only after the loop.
    for (int i = 0; i < 20; i++)
        points.Add(new CSignaturePoint(20 + i * 5, 40, i == 0 ? CSignaturePoint::TypeDown : CSignaturePoint::TypeMove));
    struct Case
    {
        UINT command;
        const wchar_t* name;
        const wchar_t* email;
    } cases[] = { { CSignatureDlg::cmdClear, L"Ola", L"ola@example.no" }, { CSignatureDlg::cmdReset, L"", L"" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        CSignatureDlg dlg;
        dlg.SetSaveBitmap(FALSE);
        dlg.SetKeepEmail(TRUE);
        dlg.SetPoints(points);
        dlg.SetCanvasWidth(480);
        dlg.SetCanvasHeight(240);
        dlg.SetName(L"Ola");
        dlg.SetEmail(L"ola@example.no");
        std::wstring shownName, shownEmail, nameAfter, emailAfter;
        // These start with values opposite to or different from the expected ones, so the checks
        // fail if the lambda never ran.
        BOOL enabledBefore = TRUE, enabledAfter = FALSE;
        int countAfterPen = 0, countAfterCommand = -1;
        bool inkShown = false;
        CRun run = RunDialog(dlg, [&](CSignatureDlg& d) {
            shownName = TextOf(d.GetNameField());
            shownEmail = TextOf(d.GetEmailField());
            enabledBefore = d.GetPad().IsWindowEnabled();
            uitest::CClientPixels pixels;
            pixels.Print(d.GetPad().m_hWnd);
            // Point 8 lies at 20 + 8 * 5 = 60, so (60, 40) is on the line and (60, 80) is bare
            // pad. The two colours must differ clearly for the signature to count as drawn.
            inkShown = !uitest::CClientPixels::IsNear(pixels.At(60, 40), pixels.At(60, 80), 40);
            // Tried while the pad is still disabled: the count must stay at the 20 given points.
            Stroke(d.GetPad(), 10, 80, 200, 80, 10);
            countAfterPen = d.GetPad().GetPointCount();
            d.SendMessage(WM_COMMAND, c.command, 0);
            countAfterCommand = d.GetPad().GetPointCount();
            enabledAfter = d.GetPad().IsWindowEnabled();
            nameAfter = TextOf(d.GetNameField());
            emailAfter = TextOf(d.GetEmailField());
            Stroke(d.GetPad(), 10, 80, 200, 80, 10);
        });
        EXPECT_EQ(IDOK, run.result);
        EXPECT_EQ(L"Ola", shownName);
        EXPECT_EQ(L"ola@example.no", shownEmail);
        EXPECT_FALSE(enabledBefore);
        EXPECT_TRUE(inkShown);
        EXPECT_EQ(20, countAfterPen);
        EXPECT_EQ(0, countAfterCommand);
        EXPECT_TRUE(enabledAfter);
        EXPECT_EQ(c.name, nameAfter);
        EXPECT_EQ(c.email, emailAfter);
        // The new drawing and what the fields hold are the result.
        EXPECT_EQ(12, (int)dlg.GetPoints().GetSize());
        EXPECT_STREQ(c.name, (LPCTSTR)dlg.GetName());
        EXPECT_STREQ(c.email, (LPCTSTR)dlg.GetEmail());
        EXPECT_EQ(480, dlg.GetCanvasWidth());
        EXPECT_FALSE(dlg.IsCleared());
    }
    DeleteSignaturePoints(points);
}

// The stored signatures of 5 and 0 points would be refused by an editable dialog, yet here IDOK
// ends the dialog without a box.
TEST_F(SignatureDlgTest, ReadOnlyShowsTheSignatureAndCloseAlwaysEndsIt)
{
    // However short the stored signature, a dialog that only shows it can be closed.
    for (int samples : { 20, 5, 0 })
    {
        SCOPED_TRACE(samples);
        CPtrArray points;
        for (int i = 0; i < samples; i++)
            points.Add(new CSignaturePoint(20 + i * 5, 40, i == 0 ? CSignaturePoint::TypeDown : CSignaturePoint::TypeMove));
        CSignatureDlg dlg;
        dlg.SetReadOnly(TRUE);
        dlg.SetSaveBitmap(FALSE);
        dlg.SetKeepEmail(TRUE);
        dlg.SetNameRequired(TRUE);
        dlg.SetPoints(points);
        dlg.SetName(L"Ola");
        dlg.SetEmail(L"ola@example.no");
        // Deleted before the dialog runs, which works only because SetPoints copies the points. If
        // it kept the pointers, the pad would draw from freed memory.
        DeleteSignaturePoints(points);
        int afterClear = -1, afterPen = -1;
        CRun run = RunDialog(dlg, [&](CSignatureDlg& d) {
            // Sent directly, because a read-only dialog has no menu to choose it from. The command
            // must be ignored even when it arrives this way.
            d.SendMessage(WM_COMMAND, CSignatureDlg::cmdClear, 0);
            afterClear = d.GetPad().GetPointCount();
            Stroke(d.GetPad(), 10, 80, 200, 80, 10);
            afterPen = d.GetPad().GetPointCount();
            Type(d.GetNameField(), L"X");
        });
        EXPECT_EQ(IDOK, run.result);
        EXPECT_TRUE(run.boxes.empty());
        EXPECT_EQ(samples, afterClear);
        EXPECT_EQ(samples, afterPen);
        EXPECT_STREQ(L"Ola", (LPCTSTR)dlg.GetName());
        EXPECT_STREQ(L"ola@example.no", (LPCTSTR)dlg.GetEmail());
    }
}

// The name is required and left blank, so Save would be refused here, while the signature and the
// path are good enough for a file. Cancel must neither ask for the name nor write anything.
TEST_F(SignatureDlgTest, CancelEndsWithoutChecksAndWithoutAFile)
{
    CSignatureDlg dlg;
    dlg.SetSavePath(dir.Path().c_str());
    dlg.SetNameRequired(TRUE);
    dlg.SetSignatureRequired(TRUE);
    CRun run = RunDialog(dlg, [&](CSignatureDlg& d) { Sign(d, 40); }, IDCANCEL);
    EXPECT_EQ(IDCANCEL, run.result);
    EXPECT_TRUE(run.boxes.empty());
    EXPECT_TRUE(dlg.GetSavedBitmap() == NULL);
    EXPECT_EQ(L"", OnlyFileIn(dir.Path()));
}

TEST_F(SignatureDlgTest, TheSavedFileHoldsTheDrawingWhateverCoversThePad)
{
    CSignatureDlg dlg;
    dlg.SetSavePath(dir.Path().c_str());
    dlg.SetShowEmail(FALSE);
    // Declared outside the lambda because Save is posted and handled only after the lambda
    // returns. A CWnd local to it would destroy its window on leaving, and the pad would be
    // uncovered again by then.
    CWnd cover;
    CRect pad;
    CRun run = RunDialog(dlg, [&](CSignatureDlg& d) {
        pad = CRect(0, 0, 0, 0);
        d.GetPad().GetClientRect(&pad);
        // The wave swings a quarter of the height around the middle. On a pad 120 high it runs
        // between 30 and 90.
        Wave(d.GetPad(), pad.Width(), pad.Height() / 2, pad.Height() / 4);
        // Over the pad, as the input panel or a message box would lie when Save is pressed.
        CRect screen;
        d.GetPad().GetWindowRect(&screen);
        // Topmost keeps the cover above the dialog, and no-activate leaves the dialog the active
        // window while Save runs. Black makes a file copied from the screen easy to tell, since
        // the areas expected white would be full of ink.
        cover.CreateEx(WS_EX_TOPMOST | WS_EX_NOACTIVATE, AfxRegisterWndClass(0, NULL, (HBRUSH)::GetStockObject(BLACK_BRUSH)),
                       L"cover", WS_POPUP | WS_VISIBLE, screen, NULL, 0);
        cover.UpdateWindow();
    });
    cover.DestroyWindow();
    ASSERT_EQ(IDOK, run.result);
    ASSERT_TRUE(dlg.GetSavedBitmap() != NULL);
    CMonoBmpFile file;
    ASSERT_TRUE(file.Load((LPCTSTR)dlg.GetSavedBitmap()->GetPath()));
    delete dlg.GetSavedBitmap();
    EXPECT_EQ(pad.Width(), file.Width());
    EXPECT_EQ(pad.Height(), file.Height());
    // The wave crosses the middle; above and below its reach everything is white.
    int ink = file.InkIn(0, 0, file.Width(), file.Height());
    EXPECT_GT(ink, file.Width() / 2);
    // The 4 pixels leave room for the thickness of the line. With a height of 120, rows 0 to 25
    // and rows from 94 down must hold no ink.
    EXPECT_EQ(0, file.InkIn(0, 0, file.Width(), file.Height() / 4 - 4));
    EXPECT_EQ(0, file.InkIn(0, file.Height() * 3 / 4 + 4, file.Width(), file.Height()));
}

// Each dialog is photographed while it is open and then cancelled, so neither picture depends on
// the checks of Save.
TEST_F(SignatureDlgTest, HowItLooksOnTheDeviceScreen)
{
    if (!OnDeviceScreen())
        GTEST_SKIP() << "only on a device screen";
    struct Case
    {
        const wchar_t* shot;
        BOOL showEmail;
        bool sign;
    } cases[] = { { L"signature_empty", FALSE, false }, { L"signature_signed", TRUE, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shot);
        CSignatureDlg dlg;
        dlg.SetTitle(L"Signature");
        dlg.SetBackText(L"Cancel");
        dlg.SetShowEmail(c.showEmail);
        dlg.SetSaveBitmap(FALSE);
        ScreenImage shot;
        CRect window;
        int padInk = 0;
        CRun run = RunDialog(dlg, [&](CSignatureDlg& d) {
            if (c.sign)
            {
                CRect pad;
                d.GetPad().GetClientRect(&pad);
                Wave(d.GetPad(), pad.Width(), pad.Height() / 2, pad.Height() / 4);
                Type(d.GetNameField(), L"Kari Nordmann");
                Type(d.GetEmailField(), L"kari@example.no");
            }
            window = ScreenRect(d.m_hWnd);
            // The wave's crests, above the hint and the signing line.
            CRect pad = ScreenRect(d.GetPad().m_hWnd);
            // The band runs from a fifth to seven twentieths of the height. On a pad 120 high that
            // is 24 to 42, around the crest at 30 and short of the hint in the middle, so black
            // found here comes from the wave.
            CRect crests(pad.left, pad.top + pad.Height() / 5, pad.right, pad.top + pad.Height() * 7 / 20);
            // Taken once the dialog has painted, and the signature with it.
            shot = SaveShot(c.shot, [&](const ScreenImage& s) {
                RECT area = s.FromScreen(crests);
                padInk = s.CountNear(RGB(0, 0, 0), 64, &area);
                // Only the signed dialog waits for ink in the band. For the empty one that wait
                // could never end, and the check below expects to find none.
                return ShowsInk(s, window) && (!c.sign || padInk > 0);
            });
        }, IDCANCEL);
        EXPECT_EQ(IDCANCEL, run.result);
        EXPECT_TRUE(ShowsInk(shot, window));
        EXPECT_EQ(c.sign, padInk > 0) << padInk;
        // The dialog area: below the shell's top bar, down to the soft-key bar.
        EXPECT_EQ(CeGetTopBarHeight(), window.top);
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), window.Width());
    }
}
