// The property window with real windows: every type code shown, each edited through its
// editor by taps and keys as a user would, the notifications the parent hears (and its
// vetoes), split rows, row heights, read-only views, and validation marks.
#include <gtest/gtest.h>
#include "FormsTestSupport.h"
#include "forms/DateTimeEditors.h"
#include "forms/DateTimePickerDlg.h"
#include "forms/GenericListDlg.h"
#include "forms/SelectListDlg.h"
#include "ui/AlphaImage.h"
#include "ui/KeypadDlg.h"
#include "ui/MessageBoxDlg.h"
#include "ui/TextEntryDlg.h"

using namespace formstest;

namespace
{

// Runs a property window inside a host window and drives it through real messages. A test adds
// rows, queues steps in a CModalScript and then taps or presses a key; the steps run while the
// editor is up, and afterwards the row's value is compared with what the host recorded in heard.
// The fixture's host lives for a whole test, so rows from earlier loop cases stay in the list, and
// loops that count notifications clear heard first. The tests that depend on the read-only flag
// given at creation build their own host instead of using the fixture's.
class PropertyWndTest : public ::testing::Test
{
protected:
    // A fatal failure here makes the framework skip the test body, so the tests can use host
    // without checking it. TearDown still runs after such a failure.
    void SetUp() override { ASSERT_TRUE(host.CreateHost()); }
    void TearDown() override { host.DestroyHost(); }

    // The type is set before AddProperty because adding acts on it: a multi-line value is split
    // into rows at that moment. The returned pointer is used by the tests to find the row again
    // and to read its value; they do not delete it.
    CVKOProperty* Add(int type, LPCTSTR caption, LPCTSTR value, LPCTSTR id = _T(""))
    {
        CVKOProperty* p = new CVKOProperty(id, caption, value);
        p->SetType(type);
        host.properties.AddProperty(p);
        return p;
    }
    // Compares pointers, not ids or captions, since loop cases add several rows with the same
    // caption. The result is -1 for a property that is not itself a row, so TapThen needs one that
    // is.
    int IndexOf(CVKOProperty* p)
    {
        for (int i = 0; i < host.properties.GetRowCount(); i++)
            if (host.properties.GetRow(i) == p)
                return i;
        return -1;
    }
    // Taps the row (at x, or the middle) and runs the steps inside whatever it opens; returns
    // when the steps have run and no dialog is left.
    void TapThen(CVKOProperty* p, CModalScript& script, int x = -1)
    {
        CVirtualList& list = host.properties.GetList();
        int index = IndexOf(p);
        // Rows pile up over the loop cases, so the new one may lie below the visible part. It is
        // scrolled in and the messages are pumped before its centre is computed, otherwise the tap
        // could land elsewhere.
        list.EnsureVisible(index, FALSE);
        Pump();
        CPoint point = RowCentre(list, index);
        if (x >= 0)
            point.x = x;
        // Started before the tap: a modal editor keeps control until it closes, so the steps that
        // close it must already be waiting when it opens.
        script.Start();
        Tap(list, point);
        // Both conditions are needed. The last step usually just posts the closing command, so the
        // script can be done while the dialog is still on the screen.
        EXPECT_TRUE(PumpUntil([&] { return script.Done() && ActiveDialog() == NULL; }));
        EXPECT_FALSE(script.TimedOut());
        script.Stop();
        Pump();
    }
    // For taps that must leave no dialog behind. The script has no steps, so nothing would close
    // an editor that opened, and the checks in TapThen would fail.
    void TapOnly(CVKOProperty* p, int x = -1)
    {
        CModalScript none;
        TapThen(p, none, x);
    }
    CPropertyHost host;
};

// Steps inside an editor of type T: wait for it, then act on it.
template <class T> void InDialog(CModalScript& script, std::function<void(T&)> act)
{
    // The action is captured by value because it runs after this function has returned. The
    // callers' own lambdas capture test locals by reference, so those locals must live until
    // TapThen is back. Steps run in the order they were added, which lets a test follow one dialog
    // into the next.
    script.Then([] { return ActiveDialogOf<T>() != NULL; }, [act] {
        // Lets the new dialog handle the messages still queued for it before the step reads or
        // changes its controls.
        Pump();
        act(*ActiveDialogOf<T>());
    });
}

// Posted, not sent, so that the step returns before the dialog closes. With a direct send the
// dialog could be gone while the step still holds a reference to it.
void Command(CWnd& dlg, UINT id)
{
    dlg.PostMessage(WM_COMMAND, id, 0);
}

// A system message box (AfxMessageBox) is up: its text, then closed.
void CloseMessageBox(CModalScript& script, std::wstring* pText)
{
    // MFC keeps its own dialogs in the permanent handle map, while a box made by the system is not
    // there. The test on that map therefore tells the message box from an editor that may have
    // been active just before. pText must stay valid until the step has run.
    script.Then([] { return ActiveDialog() != NULL && CWnd::FromHandlePermanent(ActiveDialog()) == NULL; }, [pText] {
        HWND box = ActiveDialog();
        // The prompt is the box's static text that is not empty (the icon has none).
        ::EnumChildWindows(box, [](HWND child, LPARAM out) -> BOOL {
            // The buffers start out empty, so a child whose class or text cannot be read is passed
            // over. A prompt longer than 255 characters would be cut.
            wchar_t cls[16] = L"", text[256] = L"";
            ::GetClassNameW(child, cls, 16);
            ::GetWindowTextW(child, text, 256);
            if (lstrcmpiW(cls, L"Static") == 0 && text[0] != 0)
                *(std::wstring*)out = text;
            // Goes on to the next child; if several static controls had text, the last one would
            // be reported.
            return TRUE;
        }, (LPARAM)pText);
        ::PostMessage(box, WM_COMMAND, IDOK, 0);
    });
}

}

TEST_F(PropertyWndTest, TextRowsAreEditedInTheTextEntryAndTheParentHearsOfIt)
{
    struct Case
    {
        const wchar_t* before;
        const wchar_t* typed;     // NULL: Cancel
        const wchar_t* after;
        // 1 is a change, 0 a confirmed edit that counts as none, -1 a cancelled one. The checks
        // treat 0 and -1 alike: both expect the parameter 0 and a mark that stays.
        int changed;
    } cases[] = {
        { L"old", L"new", L"new", 1 },
        { L"Oslo", L"OSLO", L"OSLO", 0 },      // letter case alone is no change
        { L"kept", NULL, L"kept", -1 },         // cancelled: no change, still 1042 with 0
        { L"", L"first", L"first", 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.before);
        // The host is shared by the cases, and the checks below expect exactly one notification of
        // each kind for this edit alone.
        host.heard.clear();
        CVKOProperty* p = Add(CVKOProperty::typeText, _T("Remark"), c.before);
        p->SetRequired(true);
        // Marked by hand beforehand, so that the last check can tell an edit that lifts the mark
        // from one that leaves it.
        p->SetMarkedInvalid(true);
        std::wstring title, shown, keys;
        CModalScript script;
        InDialog<CTextEntryDlg>(script, [&](CTextEntryDlg& d) {
            title = (LPCTSTR)d.GetTitle();
            shown = TextOf(d.GetEdit());
            keys = SoftKeysOf(d);
            if (c.typed == NULL)
                Command(d, IDCANCEL);
            else
            {
                d.GetEdit().SetWindowText(c.typed);
                Command(d, IDOK);
            }
        });
        TapThen(p, script);
        EXPECT_EQ(L"Remark", title);
        EXPECT_EQ(c.before, shown);
        EXPECT_EQ(L"Save=1|Cancel=2", keys);
        // The stored text and the change flag are separate matters. For "Oslo" typed over as
        // "OSLO" the new spelling is stored, yet the notification carries 0 and the invalid mark
        // remains.
        EXPECT_STREQ(c.after, (LPCTSTR)p->GetValue());
        std::vector<CNotification> before = host.Heard(CPropertyWnd::notifyBeforeEdit);
        std::vector<CNotification> after = host.Heard(CPropertyWnd::notifyAfterEdit);
        ASSERT_EQ(1u, before.size());
        ASSERT_EQ(1u, after.size());
        EXPECT_EQ(p, after[0].pProperty);
        EXPECT_EQ(c.changed == 1 ? 1 : 0, after[0].param);
        // Only a changing edit clears the mark.
        EXPECT_EQ(c.changed != 1, p->IsMarkedInvalid());
    }
}

TEST_F(PropertyWndTest, TextRowWithOptionsOffersThemUnderAPrompt)
{
    CVKOProperty* p = Add(CVKOProperty::typeText, _T("Type"), _T(""));
    p->GetOptions().Add(new CPropertyOption(_T("p"), _T("Pallet")));
    p->GetOptions().Add(new CPropertyOption(_T("b"), _T("Box")));
    std::wstring choices;
    CModalScript script;
    // The choice list holds the prompt first and then the options by their text, in the order they
    // were added. The values "p" and "b" do not appear. Cancel ends the entry, as only the list is
    // of interest.
    InDialog<CTextEntryDlg>(script, [&](CTextEntryDlg& d) {
        CComboBox& combo = d.GetChoiceList();
        for (int i = 0; i < combo.GetCount(); i++)
        {
            CString t;
            combo.GetLBText(i, t);
            choices += std::wstring(choices.empty() ? L"" : L"|") + (LPCTSTR)t;
        }
        Command(d, IDCANCEL);
    });
    TapThen(p, script);
    EXPECT_EQ(L"<Select type>|Pallet|Box", choices);
}

TEST_F(PropertyWndTest, EmailIsCheckedBeforeItIsStored)
{
    // The refused addresses each break the check in another way: nothing before the at sign, a
    // point as the first character, no point at all. ".ola@post" is refused and "o.la@post"
    // accepted, so a point before the at sign is fine as long as it does not come first.
    struct Case
    {
        const wchar_t* before;
        const wchar_t* typed;
        bool accepted;
    } cases[] = {
        { L"", L"ola@post.no", true },
        { L"old@x.no", L"@post.no", false },
        { L"old@x.no", L".ola@post", false },
        { L"old@x.no", L"ola@postno", false },
        { L"old@x.no", L"o.la@post", true },    // the point may come before the at sign
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.typed);
        host.heard.clear();
        CVKOProperty* p = Add(CVKOProperty::typeEmail, _T("E-mail"), c.before);
        std::wstring shown, message;
        CModalScript script;
        InDialog<CTextEntryDlg>(script, [&](CTextEntryDlg& d) {
            shown = TextOf(d.GetEdit());
            d.GetEdit().SetWindowText(c.typed);
            Command(d, IDOK);
        });
        // Queued after the editor's step, so it waits for the box that follows Save. There is no
        // further step to cancel the entry, which means a refused address has to end the edit by
        // itself.
        if (!c.accepted)
            CloseMessageBox(script, &message);
        TapThen(p, script);
        // An empty row opens with "@" already in the field; a row with a value opens with that
        // value.
        EXPECT_EQ(*c.before ? c.before : L"@", shown);
        EXPECT_STREQ(c.accepted ? c.typed : c.before, (LPCTSTR)p->GetValue());
        EXPECT_EQ(c.accepted ? L"" : L"Invalid email entered", message);
        // A refused address still gives one closing notification, with 0, just like a cancelled
        // edit. The parent can thus pair each start with an end.
        ASSERT_EQ(1u, host.Heard(CPropertyWnd::notifyAfterEdit).size());
        EXPECT_EQ(c.accepted ? 1 : 0, host.Heard(CPropertyWnd::notifyAfterEdit)[0].param);
    }
}

TEST_F(PropertyWndTest, DateRowsRunThePickerWithTheirOwnMenu)
{
    const __int64 stored = 1357289757;   // 2013-01-04
    // The row types 4, 5 and 6 open the picker in modes 0, 1 and 2. In mode 0 the menu says Today,
    // in the other two Now, under the same command number. An empty menu text in a case means that
    // the menu is not compared.
    struct Case
    {
        int type;
        const wchar_t* before;
        UINT command;        // what ends the picker
        bool plus;           // "+" on the first field before Save
        int mode;
        const wchar_t* menu;
        int changed;
    } cases[] = {
        { 4, L"1357289757", IDOK, true, 0, L"Save=1|Menu>[Clear=929|Today=40030|-|Cancel=2]", 1 },
        { 4, L"1357289757", IDOK, false, 0, L"Save=1|Menu>[Clear=929|Today=40030|-|Cancel=2]", 0 },
        { 4, L"", CDateTimePickerDlg::cmdClear, false, 0, L"", 1 },          // Clear on empty: changed
        { 5, L"1357289757", IDCANCEL, true, 1, L"Save=1|Menu>[Clear=929|Now=40030|-|Cancel=2]", 0 },
        { 6, L"1357289757", CDateTimePickerDlg::cmdNow, false, 2, L"Save=1|Menu>[Clear=929|Now=40030|-|Cancel=2]", 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_wstring(c.type) + L" " + std::to_wstring(c.command));
        host.heard.clear();
        CVKOProperty* p = Add(c.type, _T("When"), c.before);
        // A value no case expects, so a picker that never came up shows as a wrong mode.
        int mode = -1;
        std::wstring menu;
        // Taken before the picker opens, so a value set by Now cannot be earlier than this.
        __int64 start = CurrentTimeValue();
        CModalScript script;
        InDialog<CDateTimePickerDlg>(script, [&](CDateTimePickerDlg& d) {
            mode = d.GetMode();
            menu = SoftKeysOf(d);
            if (c.plus)
            {
                // Both editors are cast to their common base so that the conditional has one type.
                // A time row uses its time editor, the others their date editor, whose first field
                // is the day.
                CNumberEditorContainer& first = c.type == 5 ? (CNumberEditorContainer&)d.GetTimeEditor()
                                                            : (CNumberEditorContainer&)d.GetDateEditor();
                Click(first.GetEditor(0)->GetPlusButton());
            }
            // In the cancelled case "+" has been clicked first, which proves that Cancel throws
            // away a field that was really altered.
            Command(d, c.command);
        });
        TapThen(p, script);
        if (*c.menu)
            EXPECT_EQ(c.menu, menu);
        EXPECT_EQ(c.mode, mode);
        ASSERT_EQ(1u, host.Heard(CPropertyWnd::notifyAfterEdit).size());
        EXPECT_EQ(c.changed, host.Heard(CPropertyWnd::notifyAfterEdit)[0].param);
        __int64 after = CVKOProperty::ReadTimeValue(p->GetValue());
        if (c.command == CDateTimePickerDlg::cmdClear)
            EXPECT_TRUE(p->GetValue().IsEmpty());
        else if (c.command == CDateTimePickerDlg::cmdNow)
            EXPECT_GE(after, start);
        else if (c.plus && c.command == IDOK)
            EXPECT_EQ(stored + 24 * 3600, after);   // the day one up, the time of day kept
        else
            EXPECT_STREQ(c.before, (LPCTSTR)p->GetValue());
    }
}

TEST_F(PropertyWndTest, ChoiceRowsTakeTheTappedOption)
{
    // yes/no lists <None>, No, Yes even when required; a required option row has no <None>.
    struct Case
    {
        int type;
        bool required;
        int tapped;
        const wchar_t* rows;
        const wchar_t* value;
        const wchar_t* shown;
    } cases[] = {
        { 11, true, 2, L"<None>|No|Yes", L"1", L"Yes" },
        { 11, false, 0, L"<None>|No|Yes", L"", L"" },
        { 12, false, 0, L"<None>|Pallet|b", L"", L"" },
        { 12, true, 0, L"Pallet|b", L"p", L"Pallet" },
        { 12, true, 1, L"Pallet|b", L"b", L"" },   // an option without text leaves no display text
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_wstring(c.type) + L" " + std::to_wstring(c.tapped));
        // Starts with "x", which is no valid choice, so an empty result shows that <None> was
        // really stored and not merely left over.
        CVKOProperty* p = Add(c.type, _T("Kind"), _T("x"));
        p->SetRequired(c.required);
        // The options are given to the yes/no rows too, and the expected lists show that those
        // rows ignore them.
        p->GetOptions().Add(new CPropertyOption(_T("p"), _T("Pallet")));
        p->GetOptions().Add(new CPropertyOption(_T("b"), _T("")));
        std::wstring rows;
        CModalScript script;
        InDialog<CSelectListDlg>(script, [&](CSelectListDlg& d) {
            // Read before the tap, because the tap on a row closes the list. An option without
            // text is listed by its value, hence "b", while the row's display text afterwards
            // stays empty.
            for (INT_PTR i = 0; i < d.GetShownItems().GetSize(); i++)
                rows += std::wstring(i ? L"|" : L"") + (LPCTSTR)((CVKOObject*)d.GetShownItems()[i])->GetText();
            TapRow(d.GetList(), c.tapped);
        });
        TapThen(p, script);
        EXPECT_EQ(c.rows, rows);
        EXPECT_STREQ(c.value, (LPCTSTR)p->GetValue());
        EXPECT_STREQ(c.shown, (LPCTSTR)p->GetText());
    }
}

TEST_F(PropertyWndTest, OptionOrFreeTextTakesAnOptionOrTheTypedText)
{
    CVKOProperty* p = Add(CVKOProperty::typeOptionOrText, _T("Reason"), _T("Away"));
    p->SetDisplayText(_T("Away"));
    p->GetOptions().Add(new CPropertyOption(_T("C"), _T("Closed")));
    std::wstring rows, shown;
    CModalScript script;
    // Tapping row 0, "<Enter text>", closes this list and leads to the text entry, which the next
    // step waits for. Typed text becomes both the value and the display text.
    InDialog<CGenericListDlg>(script, [&](CGenericListDlg& d) {
        for (int i = 0; i < d.GetList().GetItemCount(); i++)
            rows += std::wstring(i ? L"|" : L"") + (LPCTSTR)d.GetList().GetItem(i)->GetText();
        TapRow(d.GetList(), 0);
    });
    InDialog<CTextEntryDlg>(script, [&](CTextEntryDlg& d) {
        shown = TextOf(d.GetEdit());
        d.GetEdit().SetWindowText(L"Dog in the yard");
        Command(d, IDOK);
    });
    TapThen(p, script);
    EXPECT_EQ(L"<Enter text>|Closed", rows);
    EXPECT_EQ(L"Away", shown);
    EXPECT_STREQ(L"Dog in the yard", (LPCTSTR)p->GetValue());
    EXPECT_STREQ(L"Dog in the yard", (LPCTSTR)p->GetText());

    // A second script for the second edit. Row 1 is the option "Closed", and now value and display
    // text part: "C" is stored, "Closed" is shown.
    CModalScript pick;
    InDialog<CGenericListDlg>(pick, [&](CGenericListDlg& d) { TapRow(d.GetList(), 1); });
    TapThen(p, pick);
    EXPECT_STREQ(L"C", (LPCTSTR)p->GetValue());
    EXPECT_STREQ(L"Closed", (LPCTSTR)p->GetText());
}

TEST_F(PropertyWndTest, CheckBoxTogglesAndCustomRowsGoToTheParent)
{
    CVKOProperty* check = Add(CVKOProperty::typeCheckBox, _T("Signed for"), _T("0"));
    TapOnly(check);
    EXPECT_STREQ(L"1", (LPCTSTR)check->GetValue());
    TapOnly(check);
    EXPECT_STREQ(L"0", (LPCTSTR)check->GetValue());
    ASSERT_EQ(2u, host.Heard(CPropertyWnd::notifyAfterEdit).size());
    // The second notification is looked at: going back to "0" counts as a change as well, although
    // the row ends where it began.
    EXPECT_EQ(1, host.Heard(CPropertyWnd::notifyAfterEdit)[1].param);

    host.heard.clear();
    CVKOProperty* custom = Add(CVKOProperty::typeCustom, _T("Route"), _T("R1"));
    // Stands in for the parent's own editor. It changes the value itself, and the answer 1 set
    // below goes back to the window; the edit is then reported with 1.
    host.onCustomEdit = [](CVKOProperty* p) { p->SetValue(_T("R2")); };
    host.answers[CPropertyWnd::notifyCustomEdit] = 1;
    TapOnly(custom);
    ASSERT_EQ(1u, host.Heard(CPropertyWnd::notifyCustomEdit).size());
    ASSERT_EQ(1u, host.Heard(CPropertyWnd::notifyAfterEdit).size());
    EXPECT_EQ(1, host.Heard(CPropertyWnd::notifyAfterEdit)[0].param);
    EXPECT_STREQ(L"R2", (LPCTSTR)custom->GetValue());
}

TEST_F(PropertyWndTest, HeadingsIgnoreTapsAndAVetoStopsTheEditor)
{
    CVKOProperty* heading = Add(CVKOProperty::typeHeading, _T("Delivery"), _T(""));
    TapOnly(heading);
    // The selection is moved to the heading so that Enter has it as its target. Not even the
    // question before an edit may reach the parent, for the tap or for the key.
    host.properties.GetList().SelectIndex(IndexOf(heading));
    PressKey(host.properties.GetList(), VK_RETURN);
    Pump(100);
    EXPECT_TRUE(host.heard.empty());

    CVKOProperty* text = Add(CVKOProperty::typeText, _T("Remark"), _T("kept"));
    // An answer other than zero is the veto. The parent has been asked, but as no edit began, no
    // closing notification follows.
    host.answers[CPropertyWnd::notifyBeforeEdit] = 1;
    TapOnly(text);   // an editor would time the empty script out
    EXPECT_EQ(1u, host.Heard(CPropertyWnd::notifyBeforeEdit).size());
    EXPECT_TRUE(host.Heard(CPropertyWnd::notifyAfterEdit).empty());
    EXPECT_STREQ(L"kept", (LPCTSTR)text->GetValue());
}

TEST_F(PropertyWndTest, EnterOpensTheEditorOfTheSelectedRow)
{
    // This row comes first so that the text row is not at index 0; Enter must act on the selected
    // row, not on the first one.
    Add(CVKOProperty::typePlain, _T("Number"), _T("17"));
    CVKOProperty* text = Add(CVKOProperty::typeText, _T("Remark"), _T("a"));
    CVirtualList& list = host.properties.GetList();
    list.SetFocus();
    list.SelectIndex(IndexOf(text));
    CModalScript script;
    InDialog<CTextEntryDlg>(script, [&](CTextEntryDlg& d) {
        d.GetEdit().SetWindowText(L"b");
        Command(d, IDOK);
    });
    // TapThen cannot be used here because a key opens the editor, but the order is the same:
    // script first, then the key, then wait for both the steps and the dialog.
    script.Start();
    PressKey(list, VK_RETURN);
    EXPECT_TRUE(PumpUntil([&] { return script.Done() && ActiveDialog() == NULL; }));
    EXPECT_STREQ(L"b", (LPCTSTR)text->GetValue());
    EXPECT_EQ(1u, host.Heard(CPropertyWnd::notifyAfterEdit).size());
}

TEST_F(PropertyWndTest, TheActionStripGoesToTheParent)
{
    CVKOProperty* phone = Add(CVKOProperty::typePhone, _T("Phone"), _T("+47 22 33"));
    CVKOProperty* iconRow = Add(CVKOProperty::typeText, _T("Remark"), _T("x"));
    iconRow->SetIcon(new CAlphaImage, true);
    CRect client;
    host.properties.GetList().GetClientRect(&client);
    // Half a row height in from the right edge, which lies inside the action strip. The phone row
    // has a strip by its type, the text row through its icon.
    int strip = client.right - host.properties.GetList().GetRowHeight() / 2;

    TapOnly(phone, strip);
    TapOnly(iconRow, strip);
    std::vector<CNotification> actions = host.Heard(CPropertyWnd::notifyAction);
    ASSERT_EQ(2u, actions.size());
    EXPECT_EQ(phone, actions[0].pProperty);
    EXPECT_EQ(iconRow, actions[1].pProperty);
    EXPECT_TRUE(host.Heard(CPropertyWnd::notifyBeforeEdit).empty());

    // Elsewhere in the row the editor opens.
    CModalScript script;
    InDialog<CTextEntryDlg>(script, [&](CTextEntryDlg& d) { Command(d, IDCANCEL); });
    // Ten pixels from the left edge is outside the strip. The count of 1 below belongs to this tap
    // alone, since the two strip taps asked nothing before an edit.
    TapThen(iconRow, script, client.left + 10);
    EXPECT_EQ(1u, host.Heard(CPropertyWnd::notifyBeforeEdit).size());
}

TEST_F(PropertyWndTest, OpeningRowsAskTheParentFirst)
{
    // Underlined, link and HTML rows open on a tap; a veto keeps them shut.
    host.answers[CPropertyWnd::notifyBeforeOpen] = 1;
    CVKOProperty* rows[] = {
        Add(CVKOProperty::typeUnderlined, _T("Order"), _T("")),
        Add(CVKOProperty::typeLink, _T("Manual"), _T("\\nowhere\\manual.htm")),
        Add(CVKOProperty::typeHtml, _T("Notes"), _T("<b>x</b>")),
    };
    // With the veto set beforehand the link and the HTML text are not really opened, so the test
    // starts no viewer. The notifications must come in the order of the taps.
    for (CVKOProperty* p : rows)
        TapOnly(p);
    std::vector<CNotification> opened = host.Heard(CPropertyWnd::notifyBeforeOpen);
    ASSERT_EQ(3u, opened.size());
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(rows[i], opened[i].pProperty);
    EXPECT_TRUE(host.Heard(CPropertyWnd::notifyBeforeEdit).empty());
}

TEST_F(PropertyWndTest, ReadOnlyRowsShowALongValueOnly)
{
    CVKOProperty* shortRow = Add(CVKOProperty::typeText, _T("Town"), _T("Oslo"));
    // SetEditable works on the single row; the window itself stays editable in this test.
    shortRow->SetEditable(false);
    CVKOProperty* longRow = Add(CVKOProperty::typeText, _T("Remark"),
                                _T("The parcel goes round the back, past the shed and the blue door, to the loading bay; ")
                                _T("ring twice, and if nobody answers leave it with the neighbour on the left, ")
                                _T("who has a key to the garage and takes parcels in for the whole row of houses"));
    longRow->SetEditable(false);
    TapOnly(shortRow);   // fits: nothing opens

    std::wstring shown, keys;
    bool readOnly = false;
    CModalScript script;
    InDialog<CTextEntryDlg>(script, [&](CTextEntryDlg& d) {
        shown = TextOf(d.GetEdit());
        keys = SoftKeysOf(d);
        readOnly = (d.GetEdit().GetStyle() & ES_READONLY) != 0;
        if (OnDeviceScreen())
            SaveShot(L"property_readonly_view");
        Command(d, IDOK);
    });
    TapThen(longRow, script);
    EXPECT_EQ((LPCTSTR)longRow->GetValue(), shown);
    // The view has a single key, which sends the same command as Save would. It is no edit, so
    // unlike a cancelled editor it sends no closing notification at all.
    EXPECT_EQ(L"Close=1", keys);
    EXPECT_TRUE(readOnly);
    EXPECT_TRUE(host.Heard(CPropertyWnd::notifyAfterEdit).empty());
}

TEST_F(PropertyWndTest, ValidateMarksInvalidRowsAndFindPropertyGoesById)
{
    CVKOProperty* name = Add(CVKOProperty::typeText, _T("Name"), _T(""), _T("name"));
    name->SetRequired(true);
    CVKOProperty* ok = Add(CVKOProperty::typeCheckBox, _T("Agreed"), _T("1"), _T("agreed"));
    ok->SetRequired(true);
    EXPECT_FALSE(host.properties.Validate());
    EXPECT_TRUE(name->IsMarkedInvalid());
    EXPECT_FALSE(ok->IsMarkedInvalid());
    EXPECT_EQ(name, host.properties.FindProperty(_T("name")));
    // "Name" is the caption and also the id in other letter case. Finding nothing shows that the
    // search neither looks at captions nor ignores case.
    EXPECT_EQ(NULL, host.properties.FindProperty(_T("Name")));
    name->SetValue(_T("Kari"));
    // The mark is taken off by hand, so this test does not show whether Validate would lift an old
    // one itself.
    name->SetMarkedInvalid(false);
    EXPECT_TRUE(host.properties.Validate());
}

TEST_F(PropertyWndTest, MultiLineValuesBecomeRowsOfTheirOwn)
{
    // The value is cut at "#", spaces at the end of a piece are dropped and empty pieces give no
    // row. "#a  #b##c#" thus becomes "a", "b" and "c".
    CVKOProperty* p = new CVKOProperty(_T("addr"), _T("Address"), _T("#a  #b##c#"));
    p->SetType(CVKOProperty::typeMultiLine);
    host.properties.AddProperty(p);
    ASSERT_EQ(3, host.properties.GetRowCount());
    const wchar_t* values[] = { L"a", L"b", L"c" };
    for (int i = 0; i < 3; i++)
    {
        // The rows are fetched from the window and not through p, as each piece has a property of
        // its own. The type is carried over, the caption goes to the first row only, and the id
        // "addr" is found on none of them.
        CVKOProperty* row = host.properties.GetRow(i);
        EXPECT_STREQ(values[i], (LPCTSTR)row->GetValue());
        EXPECT_STREQ(i == 0 ? L"Address" : L"", (LPCTSTR)row->GetCaption());
        EXPECT_TRUE(row->GetId().IsEmpty());
        EXPECT_EQ(CVKOProperty::typeMultiLine, row->GetType());
    }
    // The tap runs a complete edit without leaving a dialog open, and it reports no change.
    TapOnly(host.properties.GetRow(1));
    EXPECT_TRUE(host.Heard(CPropertyWnd::notifyAfterEdit).size() == 1);
    EXPECT_EQ(0, host.Heard(CPropertyWnd::notifyAfterEdit)[0].param);
}

TEST(PropertyWndRowsTest, ReadOnlyDecidesTheRowHeightAtCreation)
{
    struct Case
    {
        bool before;
        bool after;
        // The height follows the flag passed to CreateHost. A window made editable keeps its 28
        // units when it is set read-only later; only one created read-only gets 22.
        int height;
    } cases[] = {
        { true, true, ScaleY(22) },
        { false, true, ScaleY(28) },
        { false, false, ScaleY(28) },
    };
    for (const Case& c : cases)
    {
        CPropertyHost host;
        ASSERT_TRUE(host.CreateHost(c.before));
        host.properties.SetReadOnly(c.after);
        EXPECT_EQ(c.height, host.properties.GetList().GetRowHeight());
        host.DestroyHost();
    }
}

// Every type in one window, photographed on the device screens; a tap on a signature or a
// picture row in a read-only window with no value does nothing.
TEST(PropertyWndShotTest, EveryTypeIsShown)
{
    for (int readOnly = 0; readOnly < 2; readOnly++)
    {
        CPropertyHost host;
        ASSERT_TRUE(host.CreateHost(readOnly));
        const struct
        {
            int type;
            const wchar_t* caption;
            const wchar_t* value;
            const wchar_t* display;
        } rows[] = {
            { 0, L"Delivery", L"", L"" },
            { 1, L"Remark", L"Round the back", L"" },
            { 2, L"Count", L"12", L"" },
            { 3, L"Weight", L"2.5", L"" },
            { 4, L"Date", L"1357289757", L"" },
            { 5, L"Time", L"1357289757", L"" },
            { 6, L"Delivered", L"1357289757", L"" },
            { 7, L"Phone", L"+47 22 33 44 55", L"" },
            { 8, L"E-mail", L"ola@post.no", L"" },
            { 9, L"", L"", L"" },
            { 10, L"Route", L"R1", L"North" },
            { 11, L"Home", L"1", L"" },
            { 12, L"Kind", L"p", L"Pallet" },
            { 13, L"Address", L"Storgata 1, Oslo", L"" },
            { 14, L"Amount", L"1234.5", L"" },
            { 15, L"Reason", L"C", L"Closed" },
            { 16, L"Number", L"7001", L"" },
            { 17, L"Order", L"", L"" },
            { 18, L"Lines", L"first#second", L"" },
            { 19, L"Signature", L"", L"" },
            { 20, L"Picture", L"", L"" },
            { 21, L"Manual", L"\\manual.htm", L"" },
            { 22, L"Signed for", L"1", L"" },
            { 23, L"Notes", L"<b>x</b>", L"" },
        };
        for (const auto& r : rows)
        {
            CVKOProperty* p = new CVKOProperty(_T(""), r.caption, r.value);
            p->SetType(r.type);
            p->SetDisplayText(r.display);
            p->SetRequired(r.type == 1);
            host.properties.AddProperty(p);
        }
        // Row 1 is "Remark", as the heading takes row 0.
        host.properties.GetRow(1)->SetMarkedInvalid(true);   // the invalid pen on "Remark"
        Pump(100);
        // There are 24 entries, and "first#second" of type 18 gives two rows, so 25 in all.
        EXPECT_EQ(25, host.properties.GetRowCount());
        if (OnDeviceScreen())
        {
            SaveShot(readOnly ? L"property_window_readonly_top" : L"property_window_top");
            host.properties.GetList().EnsureVisible(host.properties.GetRowCount() - 1, FALSE);
            Pump(100);
            SaveShot(readOnly ? L"property_window_readonly_bottom" : L"property_window_bottom");
        }
        if (readOnly)
        {
            // Empty signature and picture rows open nothing in a read-only window.
            CVirtualList& list = host.properties.GetList();
            for (int i = 0; i < host.properties.GetRowCount(); i++)
            {
                // The type is read from the row, because after the split row index and type no
                // longer agree: the signature, type 19, is at index 20.
                int type = host.properties.GetRow(i)->GetType();
                if (type != 19 && type != 20)
                    continue;
                list.EnsureVisible(i, FALSE);
                Pump();
                Tap(list, RowCentre(list, i));
                // A longer wait than elsewhere, to give a dialog that must not come the time to
                // appear.
                Pump(200);
                EXPECT_EQ(NULL, ActiveDialog());
            }
            EXPECT_TRUE(host.Heard(CPropertyWnd::notifyAfterEdit).empty());
        }
        host.DestroyHost();
    }
}

TEST_F(PropertyWndTest, AScanFillsTheTextRowAndClosesTheEntry)
{
    CTestScanSource scanner;
    CVKOProperty* p = Add(CVKOProperty::typeText, _T("Package"), _T(""));
    p->SetRequired(true);
    // Marks the empty required row, so that the check at the end proves the scan lifted the mark.
    host.properties.Validate();
    CModalScript script;
    // The step posts no command. The delivered code must fill the field and close the entry by
    // itself, or TapThen would time out.
    InDialog<CTextEntryDlg>(script, [&](CTextEntryDlg&) { EXPECT_TRUE(scanner.Deliver(_T("370123456789"))); });
    TapThen(p, script);
    EXPECT_STREQ(L"370123456789", (LPCTSTR)p->GetValue());
    ASSERT_EQ(1u, host.Heard(CPropertyWnd::notifyAfterEdit).size());
    EXPECT_EQ(1, host.Heard(CPropertyWnd::notifyAfterEdit)[0].param);
    EXPECT_FALSE(p->IsMarkedInvalid());
    EXPECT_EQ(0u, scanner.ListenerCount());   // the entry stopped listening when it closed
}

TEST_F(PropertyWndTest, NumberAndPhoneRowsAreTypedOnTheKeypad)
{
    struct Case
    {
        int type;
        const wchar_t* before;
        bool clear;              // the field emptied before the keys
        const wchar_t* keys;     // pressed one by one; NULL: Cancel
        const wchar_t* field;    // set as the field's text instead of keys, when not NULL
        const wchar_t* after;
        int changed;
    } cases[] = {
        { 2, L"12", true, L"345", NULL, L"345", 1 },
        { 2, L"12", true, L"", L"   ", L"", 1 },          // only spaces: the empty value
        { 2, L"12", false, NULL, NULL, L"12", 0 },
        { 3, L"2.5", true, L"12.50", NULL, L"12.5", 1 },
        { 14, L"1234.50", false, L"", NULL, L"1234.50", 0 },  // confirmed as it stood: no change
        { 14, L"", true, L"99", NULL, L"99.00", 1 },
        { 7, L"+47", false, L"22", NULL, L"22", 1 },   // the shown value is selected: typing replaces it
        { 7, L"+47", false, NULL, NULL, L"+47", 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_wstring(c.type) + L" " + c.before + L" " + (c.keys ? c.keys : L"cancel"));
        host.heard.clear();
        CVKOProperty* p = Add(c.type, _T("Count"), c.before);
        std::wstring shown;
        CModalScript script;
        InDialog<CKeypadDlg>(script, [&](CKeypadDlg& d) {
            CKeypadWnd* pad = d.GetKeypad();
            shown = TextOf(pad->GetEdit());
            if (c.keys == NULL)
            {
                Command(d, IDCANCEL);
                // Leaves at once, since the key loop below would otherwise read through a null
                // pointer.
                return;
            }
            if (c.clear)
                pad->GetEdit().SetWindowText(L"");
            if (c.field != NULL)
                pad->GetEdit().SetWindowText(c.field);
            // Each character is pressed as a key of its own. For the phone row the field is not
            // emptied first: "+47" is selected, so the first "2" replaces it and the result is
            // "22", not "+4722". An empty key string presses nothing and goes straight on to Save.
            for (const wchar_t* k = c.keys; *k; k++)
                pad->PressKey(CString(*k));
            if (OnDeviceScreen() && c.type == 7)
                SaveShot(L"property_phone_keypad");
            if (OnDeviceScreen() && c.type == 3)
                SaveShot(L"property_decimal_keypad");
            Command(d, IDOK);
        });
        TapThen(p, script);
        EXPECT_STREQ(c.after, (LPCTSTR)p->GetValue());
        ASSERT_EQ(1u, host.Heard(CPropertyWnd::notifyAfterEdit).size());
        EXPECT_EQ(c.changed, host.Heard(CPropertyWnd::notifyAfterEdit)[0].param);
    }
}
