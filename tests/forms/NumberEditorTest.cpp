// The spin editors, the date and time editors and the date/time picker with real windows:
// wrap-around at both ends, typed text clamped when the field is left, the carry from minutes
// into hours, the day range that follows month and year, the picker's results, and the
// layout of a row of editors.
#include <gtest/gtest.h>
#include "FormsTestSupport.h"
#include "forms/DateTimeEditors.h"
#include "forms/DateTimePickerDlg.h"
#include "forms/NumberEditor.h"
#include "ui/MessageBoxDlg.h"

using namespace formstest;

namespace
{

// What a changed event delivered, in order.
class CChangeLog
{
public:
    // Values are kept in arrival order, so a test can check both how often the event fired and
    // what each firing carried.
    void OnChanged(int nValue) { values.push_back(nValue); }
    std::vector<int> values;
};

// A plain window to put editors on, with a button that can take the focus away.
class CEditorHost : public CWnd
{
public:
    // Covers the whole screen with a popup, so editors get the full width to lay themselves out.
    // Returns FALSE when the window cannot be made, otherwise the result of creating the button,
    // so SetUp fails if either is missing.
    BOOL CreateHost()
    {
        LPCTSTR cls = AfxRegisterWndClass(0, ::LoadCursor(NULL, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
        if (!CreateEx(0, cls, L"editor host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, 0,
                      GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN), NULL, NULL))
            return FALSE;
        // The tests move the keyboard focus and click, so the host has to be the window that takes
        // input.
        SetForegroundWindow();
        return other.Create(L"other", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), this, 77);
    }
    // Destroys the window while the derived object and its button are still whole. The test covers
    // a CreateHost that failed and left no handle.
    ~CEditorHost()
    {
        if (m_hWnd != NULL)
            DestroyWindow();
    }
    // The rectangle for editors under the button.
    CRect Area(int height) const { return CRect(0, ScaleY(30), GetSystemMetrics(SM_CXSCREEN), ScaleY(30) + height); }
    // Gives the focus somewhere to go: an edit field learns that it has been left when another
    // window takes the focus.
    CButton other;
};

class NumberEditorTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(host.CreateHost()); }
    // Adds an editor to the container and hands back a pointer for the test to work with; no test
    // deletes it. It is called before Create, so the container builds its windows with the editors
    // already in the list.
    CNumberEditor* Make(CNumberEditorContainer& box, int min, int max, int value, bool zeros = true)
    {
        CNumberEditor* e = box.AddEditor(min, max, value);
        if (zeros)
            e->SetLeadingZeros();
        return e;
    }
    // An ASSERT in a helper leaves the helper and not the calling test, which is why the function
    // returns nothing and the test goes on after a failure here.
    void Create(CNumberEditorContainer& box)
    {
        ASSERT_TRUE(box.Create(WS_CHILD | WS_VISIBLE, host.Area(ScaleY(120)), &host, 0));
        Pump();
    }
    // The field is typed into and left, as the user would.
    void TypeAndLeave(CNumberEditor* e, const wchar_t* text)
    {
        // The field must hold the focus first. Without that, moving it to the button would not
        // take it from this edit and the typed text would not be processed.
        e->GetEdit().SetFocus();
        // Replaces the whole text at once, so no single digits pass through the field as they
        // would with key presses.
        e->GetEdit().SetWindowText(text);
        host.other.SetFocus();
        Pump();
    }
    CEditorHost host;
};

}

TEST_F(NumberEditorTest, SpinsWrapAroundAtBothEnds)
{
    // A value beyond an end goes to the opposite end, however far beyond it is: in 1..31 both 0
    // gives 31 and 40 gives 1, not 9. The SetValue(7) row starts at 7 and still has to report one
    // change.
    struct Case
    {
        int min, max, start;
        const char* action;   // "+", "-" or a number for SetValue
        int value;
        const wchar_t* shown;
    } cases[] = {
        { 1, 12, 12, "+", 1, L"01" },
        { 1, 12, 1, "-", 12, L"12" },
        { 1, 31, 5, "0", 31, L"31" },
        { 1, 31, 5, "40", 1, L"01" },
        { 0, 59, 58, "+", 59, L"59" },
        { 0, 23, 7, "7", 7, L"07" },
        { 1950, 2050, 2050, "+", 1950, L"1950" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.min) + ".." + std::to_string(c.max) + " " + c.action);
        // Each case gets a fresh container and window, so no value or event is left over from the
        // case before.
        CNumberEditorContainer box;
        CNumberEditor* e = Make(box, c.min, c.max, c.start);
        CChangeLog log;
        // Subscribed before the windows exist, so an event sent during creation would also be
        // logged and break the count of one below.
        e->m_changedEvent.Subscribe(new CDelegate(&log, &CChangeLog::OnChanged));
        Create(box);
        if (std::string(c.action) == "+")
            Click(e->GetPlusButton());
        else if (std::string(c.action) == "-")
            Click(e->GetMinusButton());
        else
            e->SetValue(atoi(c.action));
        Pump();
        EXPECT_EQ(c.value, e->GetValue());
        EXPECT_EQ(c.shown, TextOf(e->GetEdit()));
        // Must be fatal: the next line reads element 0, which does not exist when no event came.
        ASSERT_EQ(1u, log.values.size());
        EXPECT_EQ(c.value, log.values[0]);
    }
}

TEST_F(NumberEditorTest, TypedTextIsClampedWhenTheFieldIsLeft)
{
    CNumberEditorContainer box;
    CNumberEditor* minutes = Make(box, 0, 59, 10);
    CChangeLog log;
    minutes->m_changedEvent.Subscribe(new CDelegate(&log, &CChangeLog::OnChanged));
    Create(box);
    // Typed text is treated differently from SetValue: 75 in 0..59 becomes the nearest end, 59,
    // where SetValue would wrap to 0.
    TypeAndLeave(minutes, L"75");
    EXPECT_EQ(59, minutes->GetValue());
    EXPECT_EQ(L"59", TextOf(minutes->GetEdit()));
    // Text and value are both corrected, but the listener hears of it once, with the clamped 59
    // and not the typed 75.
    ASSERT_EQ(1u, log.values.size());
    EXPECT_EQ(59, log.values[0]);

    // Refused by Validate: the text stays on screen once, the next time it is clamped.
    minutes->GetEdit().SetFocus();
    minutes->GetEdit().SetWindowText(L"75");
    // Validate has to run while the field still has the focus, before leaving it clamps the text.
    // The container's IsValid then reports the bad field as well.
    EXPECT_FALSE(minutes->Validate());
    EXPECT_FALSE(box.IsValid());
    host.other.SetFocus();
    Pump();
    EXPECT_EQ(L"75", TextOf(minutes->GetEdit()));
    TypeAndLeave(minutes, L"75");
    EXPECT_EQ(L"59", TextOf(minutes->GetEdit()));
    // An in-range value is padded to two digits when the field is left, and the container counts
    // as valid again.
    TypeAndLeave(minutes, L"7");
    EXPECT_EQ(L"07", TextOf(minutes->GetEdit()));
    EXPECT_TRUE(box.IsValid());
}

TEST_F(NumberEditorTest, ARowOfEditorsIsCentredWithOneLabelPerGap)
{
    CNumberEditorContainer box;
    Make(box, 0, 23, 1);
    Make(box, 0, 59, 2);
    Make(box, 0, 59, 3);
    box.SetSeparator(_T(":"));
    Create(box);
    // Counted in units of ScaleX(20): three editors of two digits take 3 * 2 = 6, and the two gaps
    // take one each, which makes 8.
    EXPECT_EQ(8 * ScaleX(20), box.GetContentWidth());
    CRect client;
    box.GetClientRect(&client);
    CRect first;
    box.GetEditor(0)->GetWindowRect(&first);
    // GetWindowRect gives screen coordinates; they are converted so that the left edge can be
    // compared with the container's client width.
    box.ScreenToClient(&first);
    EXPECT_EQ((client.Width() - box.GetContentWidth()) / 2, first.left);
    EXPECT_EQ(2 * ScaleX(20), first.Width());
    // Two size changes force the layout to run again. The label count must stay at 2, so a new
    // layout may not add a second set of separators.
    box.MoveWindow(host.Area(ScaleY(100)));
    box.MoveWindow(host.Area(ScaleY(120)));
    EXPECT_EQ(2, box.GetLabelCount());
    EXPECT_EQ(L":", TextOf(*box.GetLabel(0)));

    CNumberEditorContainer year;
    // The width in digits comes from the range, four for 1950..2050, and is known without any
    // window.
    EXPECT_EQ(4, year.AddEditor(1950, 2050, 2013)->GetDigits());
}

TEST_F(NumberEditorTest, TheDayRangeFollowsMonthAndYear)
{
    // 2012 is a plain leap year, and 2000 is one because it divides by 400. April and December
    // cover the months of 30 and 31 days.
    struct Case
    {
        int year, month;
        int max;
    } cases[] = {
        { 2012, 2, 29 }, { 2013, 2, 28 }, { 2000, 2, 29 }, { 2013, 4, 30 }, { 2013, 12, 31 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.year) + "-" + std::to_string(c.month));
        __int64 start = 0;
        // Starting on the 31st makes the new maximum visible in the day itself: in every case but
        // December the day has to drop.
        ASSERT_TRUE(LocalFieldsToTime(2013, 1, 31, 9, 30, 0, start));
        CDateEditor date;
        date.SetValue(start);
        Create(date);
        EXPECT_EQ(31, date.GetDayEditor()->GetMax());   // not adjusted at creation
        // The year goes first. With February set while the year is still 2013, the day would drop
        // to 28, and the later change to 2012 would raise the maximum to 29 but leave the day at
        // 28.
        date.GetYearEditor()->SetValue(c.year);
        date.GetMonthEditor()->SetValue(c.month);
        EXPECT_EQ(c.max, date.GetDayEditor()->GetMax());
        EXPECT_EQ(c.max, date.GetDayEditor()->GetValue());   // 31 drops to the new maximum
        SYSTEMTIME st;
        ASSERT_TRUE(TimeToLocalFields(date.GetValue(), st));
        EXPECT_EQ(c.max, st.wDay);
        EXPECT_EQ(9, st.wHour);    // the time of day of the stored value
        EXPECT_EQ(30, st.wMinute);
    }
}

TEST_F(NumberEditorTest, ADateOutsideTheYearsWrapsAndStoredFebruaryKeepsItsWideRange)
{
    __int64 t2051 = 0, feb = 0;
    // One year past the top of the range 1950..2050, so the year field wraps to 1950 just as
    // SetValue does in the spin test.
    ASSERT_TRUE(LocalFieldsToTime(2051, 6, 1, 12, 0, 0, t2051));
    ASSERT_TRUE(LocalFieldsToTime(2013, 2, 10, 12, 0, 0, feb));
    CDateEditor late;
    late.SetValue(t2051);
    Create(late);
    EXPECT_EQ(1950, late.GetYearEditor()->GetValue());

    CDateEditor date;
    date.SetValue(feb);
    Create(date);
    // The range is not narrowed at creation, so the day field still accepts 31 although the stored
    // month is February. The editor keeps showing 31 while GetValue returns a real date.
    TypeAndLeave(date.GetDayEditor(), L"31");
    EXPECT_EQ(31, date.GetDayEditor()->GetValue());
    SYSTEMTIME st;
    ASSERT_TRUE(TimeToLocalFields(date.GetValue(), st));
    // The three days beyond 28 February run on into March, so both month and day differ from what
    // the fields show.
    EXPECT_EQ(3, st.wMonth);   // 31 February 2013 is 3 March
    EXPECT_EQ(3, st.wDay);
}

TEST_F(NumberEditorTest, MinutesCarryIntoTheHour)
{
    // The step from 59 to 0 adds an hour and the step from 0 to 59 takes one away. The hour wraps
    // too: 23:59 plus one minute is 0:00 and 0:00 minus one is 23:59, both on the same date.
    struct Case
    {
        int hour, minute;
        const char* action;   // "+", "-", or typed text
        int hourAfter, minuteAfter;
    } cases[] = {
        { 10, 59, "+", 11, 0 },
        { 10, 0, "-", 9, 59 },
        { 23, 59, "+", 0, 0 },
        { 0, 0, "-", 23, 59 },
        { 10, 59, "0", 11, 0 },     // typed 0 over 59 carries as a spin would
        { 10, 30, "+", 10, 31 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.hour) + ":" + std::to_string(c.minute) + " " + c.action);
        __int64 start = 0;
        // The 33 seconds are there to be dropped: the clock has no field for them, and the result
        // must have 0.
        ASSERT_TRUE(LocalFieldsToTime(2013, 1, 4, c.hour, c.minute, 33, start));
        CTimeEditor clock(FALSE);
        clock.SetValue(start);
        Create(clock);
        CNumberEditor* m = clock.GetMinuteEditor();
        // The typed text is widened character by character, which works for plain digits. The
        // temporary string lives until TypeAndLeave returns, so its pointer stays valid throughout
        // the call.
        if (std::string(c.action) == "+")
            Click(m->GetPlusButton());
        else if (std::string(c.action) == "-")
            Click(m->GetMinusButton());
        else
            TypeAndLeave(m, std::wstring(c.action, c.action + strlen(c.action)).c_str());
        EXPECT_EQ(c.hourAfter, clock.GetHourEditor()->GetValue());
        EXPECT_EQ(c.minuteAfter, m->GetValue());
        SYSTEMTIME st;
        ASSERT_TRUE(TimeToLocalFields(clock.GetValue(), st));
        EXPECT_EQ(4, st.wDay);          // the date never changes
        EXPECT_EQ(0, st.wSecond);       // no seconds field: 0
        EXPECT_EQ(c.hourAfter, st.wHour);
    }

    // Seconds carry into minutes and on into the hour.
    __int64 start = 0;
    // Both lower fields stand at 59, so one click has to carry twice: 10:59:59 becomes 11:00:00.
    ASSERT_TRUE(LocalFieldsToTime(2013, 1, 4, 10, 59, 59, start));
    CTimeEditor precise(TRUE);
    precise.SetValue(start);
    Create(precise);
    Click(precise.GetSecondEditor()->GetPlusButton());
    EXPECT_EQ(0, precise.GetSecondEditor()->GetValue());
    EXPECT_EQ(0, precise.GetMinuteEditor()->GetValue());
    EXPECT_EQ(11, precise.GetHourEditor()->GetValue());
}

namespace
{

// The dialog is a local of RunPicker and gone when it returns, so whatever a test wants to check
// is copied in here.
struct PickerRun
{
    int result = 0;
    __int64 time = 0;
    std::wstring keys;
    std::wstring message;
    // Filled from the date fields while the dialog is open; it stays all zero in time mode.
    SYSTEMTIME shown = {};
};

// Runs a picker; act works on the open dialog and ends it.
PickerRun RunPicker(int mode, __int64 time, const std::function<void(CDateTimePickerDlg&, PickerRun&)>& act,
                    const wchar_t* shot = NULL)
{
    PickerRun run;
    CDateTimePickerDlg dlg;
    dlg.SetTitle(_T("Delivered"));
    dlg.SetMode(mode);
    dlg.SetTime(time);
    CModalScript script;
    // DoModal does not return until the dialog ends, so all work on the open dialog is queued here
    // beforehand. The first function tells when the step may run, the second is the step.
    script.Then([&] { return IsShown(dlg); }, [&] {
        Pump();
        run.keys = SoftKeysOf(dlg);
        // The date fields are read in the modes that use them and left alone in time mode.
        if (mode != CDateTimePickerDlg::modeTime)
        {
            run.shown.wDay = (WORD)dlg.GetDateEditor().GetDayEditor()->GetValue();
            run.shown.wMonth = (WORD)dlg.GetDateEditor().GetMonthEditor()->GetValue();
            run.shown.wYear = (WORD)dlg.GetDateEditor().GetYearEditor()->GetValue();
        }
        if (shot != NULL && OnDeviceScreen())
            SaveShot(shot);
        // Comes last, because act ends the dialog and the fields and keys have to be read before
        // that.
        act(dlg, run);
    });
    script.Start();
    run.result = (int)dlg.DoModal();
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(script.TimedOut());
    // The time is read after the modal loop has ended, so it includes what the closing command did
    // to it.
    run.time = dlg.GetTime();
    return run;
}

}

TEST(DateTimePickerTest, ResultsOfTheStandardMenu)
{
    __int64 stored = 0;
    ASSERT_TRUE(LocalFieldsToTime(2013, 1, 4, 8, 55, 57, stored));
    // A row with NULL keys skips the menu check and takes no picture. The rows with keys are
    // exactly those closed by IDOK, which is why the time check below can branch on the same
    // field.
    struct Case
    {
        int mode;
        UINT command;
        int result;
        const wchar_t* keys;
    } cases[] = {
        { 0, IDOK, IDOK, L"Save=1|Menu>[Clear=929|Today=40030]" },
        { 1, IDOK, IDOK, L"Save=1|Menu>[Clear=929|Now=40030]" },
        { 2, IDOK, IDOK, L"Save=1|Menu>[Clear=929|Now=40030]" },
        { 1, CDateTimePickerDlg::cmdNow, IDOK, NULL },
        { 0, CDateTimePickerDlg::cmdClear, CDateTimePickerDlg::resultClear, NULL },
        { 2, IDCANCEL, IDCANCEL, NULL },
    };
    const wchar_t* shots[] = { L"picker_date", L"picker_time", L"picker_date_time" };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.command));
        // Taken before the picker opens, so it is a lower bound for the time that the Now command
        // sets.
        __int64 before = CurrentTimeValue();
        // The command is posted, not sent, so it is handled once the script step has returned and
        // not in the middle of it.
        PickerRun run = RunPicker(c.mode, stored, [&](CDateTimePickerDlg& d, PickerRun&) {
            d.PostMessage(WM_COMMAND, c.command, 0);
        }, c.keys != NULL ? shots[c.mode] : NULL);
        // Clearing is told apart by its result code alone: the time in the dialog is still the
        // stored one, so a caller has to look at the result first.
        EXPECT_EQ(c.result, run.result);
        if (c.keys != NULL)
        {
            EXPECT_EQ(c.keys, run.keys);
            // Mode 1 keeps the date and sets the seconds to 0; the others keep the whole time
            // apart from seconds where there is no field for them.
            EXPECT_EQ(c.mode == 0 ? stored : stored - 57, run.time);
        }
        else if (c.command == CDateTimePickerDlg::cmdNow)
            EXPECT_GE(run.time, before);   // the whole current time, not the time of day alone
        else
            EXPECT_EQ(stored, run.time);
    }
}

TEST(DateTimePickerTest, TimeZeroOpensOnTodayAndInvalidFieldsKeepItOpen)
{
    SYSTEMTIME today;
    ASSERT_TRUE(TimeToLocalFields(CurrentTimeValue(), today));
    std::wstring message;
    // Cancels at once; what matters is which date the fields showed on opening, saved in
    // run.shown.
    PickerRun run = RunPicker(CDateTimePickerDlg::modeDate, 0, [&](CDateTimePickerDlg& d, PickerRun&) {
        d.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    EXPECT_EQ(today.wDay, run.shown.wDay);
    EXPECT_EQ(today.wMonth, run.shown.wMonth);
    EXPECT_EQ(today.wYear, run.shown.wYear);
    EXPECT_EQ(IDCANCEL, run.result);

    CDateTimePickerDlg dlg;
    dlg.SetMode(CDateTimePickerDlg::modeDateTime);
    CModalScript script;
    bool stillOpen = false;
    script.Then([&] { return IsShown(dlg); }, [&] {
        // Both texts are set without moving the focus out of the field, so they are not clamped to
        // 31 and 59 first and the OK command meets them as invalid.
        dlg.GetDateEditor().GetDayEditor()->GetEdit().SetWindowText(L"45");
        dlg.GetTimeEditor().GetMinuteEditor()->GetEdit().SetWindowText(L"61");
        dlg.PostMessage(WM_COMMAND, IDOK, 0);
    });
    script.Then([&] { return ActiveDialogOf<CMessageBoxDlg>() != NULL; }, [&] {
        // The text is copied before the box is told to close, since the box is not there to ask
        // afterwards.
        CMessageBoxDlg* box = ActiveDialogOf<CMessageBoxDlg>();
        message = (LPCTSTR)box->GetText();
        if (OnDeviceScreen())
            SaveShot(L"picker_invalid");
        box->PostMessage(WM_COMMAND, IDOK, 0);
    });
    // Waits until the message box has gone, then checks that the picker outlived the refused OK.
    // The cancel is needed to let DoModal return.
    script.Then([&] { return ActiveDialogOf<CMessageBoxDlg>() == NULL; }, [&] {
        stillOpen = IsShown(dlg);
        dlg.PostMessage(WM_COMMAND, IDCANCEL, 0);
    });
    script.Start();
    EXPECT_EQ(IDCANCEL, dlg.DoModal());
    EXPECT_TRUE(script.Done());
    EXPECT_FALSE(script.TimedOut());
    // Both faults are reported in a single box, the date first, one to a line.
    EXPECT_EQ(L"Invalid date.\nInvalid time.", message);
    EXPECT_TRUE(stillOpen);
}
