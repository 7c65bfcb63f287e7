// The package number, weight, route number and value pages in real windows, pushed on a
// stack process over a page below them, as a registration pushes them: driven by taps on
// their keys, characters typed on the device's keyboard and scans from a scan source that
// delivers as the scanner window does; what each fires, what it refuses, when it closes,
// and screenshots at both device screens.
#include "ui/KeypadTestSupport.h"
#include "app/PackageNumberWnd.h"
#include "app/RouteNumberWnd.h"
#include "app/UserData.h"
#include "app/ValueSelectWnd.h"
#include "app/WeightWnd.h"
#include "resources/resource.h"
#include "ui/VKOHeader.h"
#include "ui/VKOListView.h"
#include "ui/VKOProcess.h"

#include <cmath>
#include <memory>

using namespace keypadtest;

namespace
{

// What the pages fired, in order.
struct CAnswers
{
    // Each kind of event has a list of its own, so the order between kinds is not kept; the tests
    // that expect one answer check the size of its list.
    std::vector<std::wstring> texts;
    std::vector<double> weights;
    // Bare pointers, stored without taking a reference: a test may compare them only while it
    // still holds the status that owns the values.
    std::vector<CEventFieldValue*> values;
    int cancels = 0;

    void OnText(CString text) { texts.push_back((LPCTSTR)text); }
    // The weight travels as two message parameters, since a double does not fit into one 32-bit
    // word; WeightFromWords puts it together again.
    void OnWeight(WPARAM a, LPARAM b) { weights.push_back(CWeightWnd::WeightFromWords(a, b)); }
    void OnValue(WPARAM value) { values.push_back((CEventFieldValue*)value); }
    void OnCancel() { cancels++; }
    // A cancel counts as an answer too, so a page that was meant to refuse and cancelled instead
    // fails ExpectRefused.
    bool None() const { return texts.empty() && weights.empty() && values.empty() && cancels == 0; }
};

// A page's text as a scanner or the device's keyboard types it: one character at a time,
// through the queue, to the window with the focus.
void TypeChars(HWND hWnd, const std::wstring& text)
{
    // Posted, not sent: nothing reaches the field until messages are pumped, so a caller settles
    // or waits before it reads the field. The 1 is the repeat count, and an empty text posts
    // nothing.
    for (wchar_t ch : text)
        ::PostMessage(hWnd, WM_CHAR, (WPARAM)ch, 1);
}

// The fixture keeps a stack of two pages at most: the log page at the bottom and the page under
// test pushed over it. A test ends up back at the bottom page after each round, because WaitClosed
// recognises a closed page by that one being on top again.
class EntryPagesTest : public ::testing::Test
{
public:
    // One owner for the suite: under Wine without a window manager a top-level window that
    // was shown is slow to go away. A process of its own for each test.
    static void SetUpTestSuite()
    {
        s_pOwner = new CScreenBelow;
        ASSERT_TRUE(s_pOwner->CreateOwner());
    }
    static void TearDownTestSuite()
    {
        s_pOwner->DestroyWindow();
        delete s_pOwner;
        s_pOwner = NULL;
    }
    void SetUp() override
    {
        s_pProcess = new CVKOStackProcess;
        ASSERT_TRUE(s_pProcess->Create(s_pOwner->GetClientArea(), s_pOwner, FALSE, WS_VISIBLE));
        // Pages are pushed only once the process reports that it has started, so messages are
        // pumped until then.
        ASSERT_TRUE(pagetest::PumpUntil([] { return s_pProcess->IsStarted() != FALSE; }));
        CScanSource::SetActive(&source);
        // The screen below listens first, as the package page under the number page does.
        source.AddListener(s_pOwner->m_hWnd, WM_VKO_PAGE_SCAN, 0);
        // Serves as the marker for an empty stack: WaitClosed compares the top page with this
        // pointer.
        below = new dlgtest::CLogPage(NULL, "below");
        s_pProcess->PushAndShowPage(below);
    }
    void TearDown() override
    {
        // The pages go first, while the process and its window still exist to take them down; then
        // the window, and the object last.
        s_pProcess->RemoveAllPages();
        s_pProcess->DestroyWindow();
        delete s_pProcess;
        s_pProcess = NULL;
        // The owner outlives the test, so scans it recorded would otherwise show up in the next
        // one.
        s_pOwner->scans.clear();
        // The active source is a member of this fixture and dies with it, so the global pointer is
        // cleared before that.
        CScanSource::SetActive(NULL);
        // The default icon belongs to the keypad class, not to a keypad; the package number page
        // sets it, and it would carry over into later tests.
        CKeypadWnd::SetDefaultBackspaceIcon(0);
    }

    // The back button's caption is the process's to give; the route number page has its own.
    void Push(CVKOWnd* pPage)
    {
        // Borrowed: the process owns the page from the push on, and whoever closes or pops it sets
        // this back to NULL.
        page = pPage;
        if (pPage->GetBackText().IsEmpty())
            pPage->SetBackText(L"Back");
        s_pProcess->PushAndShowPage(pPage);
        // A fatal assertion in a helper leaves the helper, not the test that called it.
        ASSERT_TRUE(pagetest::PumpUntil([&] { return pPage->IsWindowVisible() != FALSE; }));
    }
    // The page took itself away: the process removed and deleted it.
    bool WaitClosed()
    {
        // Works only for a page lying directly on the bottom page. If the wait runs out, the
        // pointer is kept and the caller gets false.
        bool closed = pagetest::PumpUntil([&] { return s_pProcess->GetTopPage() == below; }) != FALSE;
        if (closed)
            page = NULL;
        return closed;
    }
    // Looks at the stack as it is now and pumps nothing, so a close still in the queue goes
    // unnoticed unless Settle comes first.
    bool StillOpen() const { return s_pProcess->GetTopPage() == page; }
    // The cast is unchecked: this, and Edit, Field and TapKey which rest on it, may be used only
    // while a keypad page is open.
    CKeypadWnd* Keypad() const { return static_cast<CKeypadPage*>(page)->GetKeypad(); }
    HWND Edit() const { return Keypad()->GetEdit().m_hWnd; }
    std::wstring Field() const { return TextOf(Keypad()->GetEdit()); }
    void TapKey(const wchar_t* label)
    {
        CButton* pKey = KeyLabelled(*Keypad(), label);
        ASSERT_TRUE(pKey != NULL) << "no key " << CW2A(label);
        Tap(pKey->m_hWnd);
    }
    void TapBack()
    {
        CVKOHeader* pHeader = page->GetHeader();
        ASSERT_TRUE(pHeader != NULL);
        // The rectangle is used in the header's own coordinates, as the clicks are posted to the
        // header window and not to the page.
        CRect back = pHeader->GetBackButtonRect();
        ASSERT_FALSE(back.IsRectEmpty()) << "the header shows no back button";
        LPARAM pt = MAKELPARAM(back.CenterPoint().x, back.CenterPoint().y);
        ::PostMessage(pHeader->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, pt);
        ::PostMessage(pHeader->m_hWnd, WM_LBUTTONUP, 0, pt);
    }
    // After OK: the page fired the text and closed, or (NULL) it refused and stays, and is
    // then taken off.
    void ExpectText(const CAnswers& answers, const wchar_t* fired)
    {
        if (fired == NULL)
        {
            ExpectRefused(answers);
            return;
        }
        ASSERT_TRUE(WaitClosed());
        // Exactly one: an answer fired twice on the way out fails here even if both texts are
        // right.
        ASSERT_EQ(1u, answers.texts.size());
        EXPECT_EQ(fired, answers.texts[0]);
    }
    void ExpectRefused(const CAnswers& answers)
    {
        // Gives a wrong close or a wrong event the time to happen; checked at once, the page would
        // look open whatever OK had set off.
        Settle();
        EXPECT_TRUE(StillOpen());
        EXPECT_TRUE(answers.None());
        // The page that stayed is removed here, so the next round of a table test starts from the
        // bottom page again.
        s_pProcess->PopPage();
        page = NULL;
    }
    // Waits until the queue, and what it posted in turn, has been worked through.
    void Settle() { s_pOwner->Settle(); }

    static CScreenBelow* s_pOwner;
    static CVKOStackProcess* s_pProcess;
    // The test framework builds a new fixture object for each test, so these members start fresh,
    // while the static owner is shared by the suite.
    CTestScanSource source;
    CVKOWnd* below = NULL;
    CVKOWnd* page = NULL;
    CAnswers answers;
};

CScreenBelow* EntryPagesTest::s_pOwner = NULL;
CVKOStackProcess* EntryPagesTest::s_pProcess = NULL;

CPackageNumberWnd* NewPackageNumberPage(CAnswers& answers)
{
    CPackageNumberWnd* pPage = new CPackageNumberWnd;
    // The delegate points at the caller's answers, which must therefore outlive the page.
    pPage->m_numberEvent.Subscribe(new CStringDelegate(&answers, &CAnswers::OnText));
    return pPage;
}

CWeightWnd* NewWeightPage(CAnswers& answers)
{
    CWeightWnd* pPage = new CWeightWnd;
    pPage->m_weightEvent.Subscribe(new CDelegate(&answers, &CAnswers::OnWeight));
    // Cancels are recorded as well, so that a test can tell a weight that was confirmed from one
    // that was both confirmed and cancelled.
    pPage->m_cancelEvent.Subscribe(new CMemberDelegate(&answers, &CAnswers::OnCancel));
    return pPage;
}

CEventStatus* NewStatus(const wchar_t* caption, std::initializer_list<const wchar_t*> texts)
{
    // The new status carries one reference, which passes to the caller; the tests release it at
    // their end.
    CEventStatus* pStatus = new CEventStatus;
    pStatus->SetEslc(caption);
    int id = 1;
    for (const wchar_t* text : texts)
    {
        CEventFieldValue* pValue = new CEventFieldValue;
        // Ids count from 1 while GetValue counts from 0: in a list of None, Box dented and Wet,
        // the last has id 3 and index 2.
        pValue->SetId(std::to_wstring(id++).c_str());
        pValue->SetEfvt(text);
        pStatus->AddValue(pValue);
        // The status took its own reference in AddValue, so giving up the creator's leaves a count
        // of 1, held by the status.
        pValue->Release();
    }
    return pStatus;
}

// ---- Package number --------------------------------------------------------------------

TEST_F(EntryPagesTest, APackageNumberIsTakenAsItGoesIntoTheRegistration)
{
    // Exactly 30 characters; with the 5 typed after it, 35 arrive and the last 5 must be dropped.
    const std::wstring thirty = L"003707262012345678901234567890";
    // Some literals are split after \x1d because a hex escape swallows every hex digit that
    // follows: unsplit, the 34 would become part of the character code.
    struct Case
    {
        const char* name;
        std::wstring typed;
        const wchar_t* scan;    // after the typing; NULL for none
        // Left empty although something was typed, it means that the field is not compared, as in
        // the row with the typed control character.
        std::wstring field;     // what the field then shows
        const wchar_t* fired;   // after OK; NULL: refused, the page stays
    } cases[] = {
        { "typed digits", L"4711", NULL, L"4711", L"4711" },
        { "at most 30 characters", thirty + L"12345", NULL, thirty, thirty.c_str() },
        { "trimmed at both ends", L"  12 ", NULL, L"  12 ", L"12" },
        { "only blanks is no number", L"   ", NULL, L"   ", NULL },
        { "a wedge scanner's terminator never arrives", L"12;34;", NULL, L"1234", L"1234" },
        { "a typed control character is dropped", L"12\x1d" L"34", NULL, L"", L"1234" },
        { "a scan replaces what was typed", L"55", L"\x1d" L"0037\x1d" L"99 ", L"003799", L"003799" },
        { "an empty scan takes nothing away", L"55", L"", L"55", L"55" },
        { "a scan of control characters only changes nothing", L"55", L"\x1d\x1e", L"55", L"55" },
        { "nothing typed", L"", NULL, L"", NULL },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Hides the fixture's member of the same name, so each row starts with no answers.
        // ExpectText takes the page away before this goes out of scope.
        CAnswers answers;
        Push(NewPackageNumberPage(answers));
        TypeChars(Edit(), c.typed);
        if (c.scan != NULL)
        {
            // Deliver returns the window that got the scan. The screen below registered first, yet
            // the page on top must be the one that receives it.
            EXPECT_EQ(page->m_hWnd, source.Deliver(c.scan));
        }
        Settle();
        // The edit field may or may not have taken a control character in; the number
        // fired never holds one.
        if (!c.field.empty() || c.typed.empty())
        {
            EXPECT_EQ(c.field, Field());
        }
        TapKey(L"OK");
        ExpectText(answers, c.fired);
        // Neither the typing nor a scan may have reached the screen below while the page was open.
        EXPECT_TRUE(s_pOwner->scans.empty());
    }
}

TEST_F(EntryPagesTest, ThePackageNumberPageHasDigitKeysUnderItsTitle)
{
    Push(NewPackageNumberPage(answers));
    ASSERT_TRUE(page->GetHeader() != NULL);
    EXPECT_STREQ(L"Package number", (LPCTSTR)page->GetHeader()->GetTitle());
    EXPECT_EQ(CKeypadWnd::modeDigits, Keypad()->GetMode());
    EXPECT_TRUE(Keypad()->IsThemedButtons());
    // The larger icon goes with a screen on which one unit scales to more than one pixel.
    EXPECT_EQ((UINT)(ScaleY(1) == 1 ? IDB_PNG_BACKSPACE : IDB_PNG_BACKSPACE_VGA), CKeypadWnd::GetDefaultBackspaceIcon());
    // Taps type, the device's Enter key confirms.
    TapKey(L"4");
    TapKey(L"2");
    ASSERT_TRUE(pagetest::PumpUntil([&] { return Field() == L"42"; }));
    // Enter goes to the edit field, where the focus is, and has to do the same as a tap on OK.
    PressDeviceKey(Edit(), VK_RETURN);
    ASSERT_TRUE(WaitClosed());
    ASSERT_EQ(1u, answers.texts.size());
    EXPECT_EQ(L"42", answers.texts[0]);
}

TEST_F(EntryPagesTest, APackageNumberPageAnswersOnce)
{
    Push(NewPackageNumberPage(answers));
    TypeChars(Edit(), L"12");
    Settle();
    // A double tap: the second OK arrives before the process has taken the page away.
    TapKey(L"OK");
    TapKey(L"OK");
    ASSERT_TRUE(WaitClosed());
    // Works through what the second tap may have left in the queue, so that a late second answer
    // would still be counted.
    Settle();
    EXPECT_EQ(1u, answers.texts.size());
}

TEST_F(EntryPagesTest, EveryWayOffThePackageNumberPageHandsTheScannerBack)
{
    struct Case
    {
        const char* name;
        // Gets the fixture as an argument since the lambdas capture nothing. One that removes the
        // page itself sets page to NULL, which tells the loop not to wait for a close.
        std::function<void(EntryPagesTest&)> leave;
    } cases[] = {
        { "OK", [](EntryPagesTest& t) { TypeChars(t.Edit(), L"7"); t.Settle(); t.TapKey(L"OK"); } },
        { "the header's back button", [](EntryPagesTest& t) { t.TapBack(); } },
        { "IDCANCEL", [](EntryPagesTest& t) { t.page->PostMessage(WM_COMMAND, IDCANCEL, 0); } },
        { "taken away with its process",
          [](EntryPagesTest& t) {
              s_pProcess->PopPage();
              t.page = NULL;
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The scan delivered at the end of the previous round was recorded here, and the count
        // below expects exactly one.
        s_pOwner->scans.clear();
        CAnswers answers;
        Push(NewPackageNumberPage(answers));
        // Kept apart from the page, whose object is gone by the time the handle is checked.
        HWND hPage = page->m_hWnd;
        // A scan on its way as the page goes is freed with it or taken by it, never lost
        // to the screen below.
        c.leave(*this);
        if (page != NULL)
        {
            ASSERT_TRUE(WaitClosed());
        }
        Settle();
        EXPECT_FALSE(::IsWindow(hPage));
        // With the page gone, its window must no longer be chosen as the receiver; the scan has to
        // turn up on the screen below instead.
        EXPECT_NE(hPage, source.Deliver(L"4711"));
        Settle();
        ASSERT_EQ(1u, s_pOwner->scans.size());
        EXPECT_EQ(L"4711", s_pOwner->scans[0]);
        // Only the round that confirms a typed 7 yields a number; the other three ways out must
        // leave the list empty.
        EXPECT_EQ(strcmp(c.name, "OK") == 0 ? 1u : 0u, answers.texts.size());
    }
}

// ---- Weight ----------------------------------------------------------------------------

TEST(WeightParseTest, OnlyPlainPositiveWeightsWithinTheLimits)
{
    // The limits are five digits before the point and two after it: 99999.99 passes, while 100000
    // and 1.234 fail. Either side of the point may be missing, but not both, and blanks, signs,
    // exponents and units are refused.
    struct Case
    {
        const wchar_t* text;
        bool taken;
        double kg;
    } cases[] = {
        { L"0.01", true, 0.01 },
        { L"12.5", true, 12.5 },
        { L"99999.99", true, 99999.99 },
        { L"7", true, 7.0 },
        { L".5", true, 0.5 },
        { L"5.", true, 5.0 },
        { L"", false, 0 },
        { L"0", false, 0 },
        { L"0.00", false, 0 },
        { L".", false, 0 },
        { L"100000", false, 0 },
        { L"1.234", false, 0 },
        { L"-5", false, 0 },
        { L"1e5", false, 0 },
        { L"inf", false, 0 },
        { L"nan", false, 0 },
        { L"1.2.3", false, 0 },
        { L" 5", false, 0 },
        { L"5kg", false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(CW2A(c.text));
        // Starts at a value no row expects, so an accepted text that leaves the result unset is
        // noticed.
        double kg = -1;
        EXPECT_EQ(c.taken, CWeightWnd::ParseWeight(c.text, kg) != FALSE);
        if (c.taken)
        {
            EXPECT_DOUBLE_EQ(c.kg, kg);
        }
    }
}

TEST(WeightParseTest, AWeightSurvivesItsTwoWords)
{
    for (double kg : { 0.01, 12.5, 99999.99 })
    {
        WPARAM a = 0;
        LPARAM b = 0;
        CWeightWnd::WeightToWords(kg, a, b);
        // Compared exactly, not within a tolerance: 0.01 has no exact binary form, so a detour
        // through a shorter type would change it.
        EXPECT_EQ(kg, CWeightWnd::WeightFromWords(a, b));
    }
}

TEST_F(EntryPagesTest, TheWeightPageTakesWeightsWithinItsLimitsAndRefusesZero)
{
    struct Case
    {
        const char* name;
        const wchar_t* typed;   // on the device's keyboard
        // NULL means that the field shows just what was typed.
        const wchar_t* field;
        // Zero can stand for a refusal because the page accepts no weight of zero.
        double fired;           // 0: refused, the page stays
    } cases[] = {
        { "the smallest weight", L"0.01", NULL, 0.01 },
        { "the largest weight", L"99999.99", NULL, 99999.99 },
        { "a comma as the point", L"12,5", NULL, 12.5 },
        { "a sixth integer digit is refused", L"123456", L"12345", 12345 },
        { "a third decimal is refused", L"1.234", L"1.23", 1.23 },
        { "zero", L"0", NULL, 0 },
        { "zero with decimals", L"0.00", NULL, 0 },
        { "nothing", L"", NULL, 0 },
        { "a sign", L"-5", NULL, 0 },
        { "an exponent", L"1e5", NULL, 0 },
        { "letters", L"inf", NULL, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CAnswers answers;
        Push(NewWeightPage(answers));
        TypeChars(Edit(), c.typed);
        Settle();
        std::wstring shown = Field();
        // Shows where a text is stopped. The sixth digit of 123456 never gets into the field,
        // which keeps 12345 and fires that; -5 and 1e5 do get in and are refused at OK.
        EXPECT_EQ(c.field != NULL ? c.field : c.typed, shown);
        TapKey(L"OK");
        if (c.fired != 0)
        {
            ASSERT_TRUE(WaitClosed());
            ASSERT_EQ(1u, answers.weights.size());
            EXPECT_DOUBLE_EQ(c.fired, answers.weights[0]);
            // Closing through OK must not count as a cancel as well.
            EXPECT_EQ(0, answers.cancels);
        }
        else
        {
            ExpectRefused(answers);
        }
    }
}

TEST_F(EntryPagesTest, TheWeightPageTypesWithItsKeysAndTellsOfACancel)
{
    Push(NewWeightPage(answers));
    EXPECT_STREQ(L"Weight", (LPCTSTR)page->GetHeader()->GetTitle());
    EXPECT_EQ(CKeypadWnd::modeDecimal, Keypad()->GetMode());
    // The key is labelled with the system's decimal separator, so the test looks it up and builds
    // the expected text from it instead of assuming a point.
    std::wstring point = (LPCTSTR)GetDecimalSeparator().Left(1);
    TapKey(L"2");
    TapKey(point.c_str());
    TapKey(L"5");
    ASSERT_TRUE(pagetest::PumpUntil([&] { return Field() == L"2" + point + L"5"; }));
    // Left with a valid weight in the field, to show that going back discards it and fires the
    // cancel alone.
    TapBack();
    ASSERT_TRUE(WaitClosed());
    EXPECT_EQ(1, answers.cancels);
    EXPECT_TRUE(answers.weights.empty());
}

// ---- Route number ----------------------------------------------------------------------

TEST_F(EntryPagesTest, TheRouteNumberPageStartsFromItsTextAndReturnsItUnchanged)
{
    struct Case
    {
        const char* name;
        const wchar_t* initial;
        const wchar_t* typed;
        // The text comes back as it stands: " 7" keeps its blank, where the package number page
        // would have trimmed it.
        const wchar_t* fired;   // NULL: refused
    } cases[] = {
        { "OK at once", L"R17", L"", L"R17" },
        { "not trimmed", L" 7", L"", L" 7" },
        { "typed over the selected text", L"R17", L"42", L"42" },
        { "nothing", L"", L"", NULL },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CAnswers answers;
        CRouteNumberWnd* pPage = new CRouteNumberWnd(c.initial);
        pPage->m_routeNumberEvent.Subscribe(new CStringDelegate(&answers, &CAnswers::OnText));
        Push(pPage);
        EXPECT_STREQ(L"Route number", (LPCTSTR)page->GetHeader()->GetTitle());
        // Shows that Push left the page's own caption alone and did not replace it with Back.
        EXPECT_STREQ(L"Cancel", (LPCTSTR)page->GetHeader()->GetBackText());
        EXPECT_EQ(c.initial, Field());
        TypeChars(Edit(), c.typed);
        Settle();
        TapKey(L"OK");
        ExpectText(answers, c.fired);
    }
}

TEST_F(EntryPagesTest, CancellingTheRouteNumberPageFiresNothing)
{
    CRouteNumberWnd* pPage = new CRouteNumberWnd(L"R17");
    pPage->m_routeNumberEvent.Subscribe(new CStringDelegate(&answers, &CAnswers::OnText));
    Push(pPage);
    TapBack();
    ASSERT_TRUE(WaitClosed());
    // A number fired late, after the page has gone, would otherwise slip past the check.
    Settle();
    EXPECT_TRUE(answers.None());
}

// ---- Value page ------------------------------------------------------------------------

class ValuePageTest : public EntryPagesTest
{
protected:
    // The caller keeps its own reference to the status and releases it after the page has closed.
    CValueSelectWnd* PushValues(CEventStatus* pStatus)
    {
        CValueSelectWnd* pPage = new CValueSelectWnd(pStatus);
        pPage->m_valueEvent.Subscribe(new CDelegate(&answers, &CAnswers::OnValue));
        pPage->m_cancelEvent.Subscribe(new CMemberDelegate(&answers, &CAnswers::OnCancel));
        Push(pPage);
        return pPage;
    }
    void TapRow(CValueSelectWnd* pPage, int index)
    {
        CVKOListView& list = pPage->GetList();
        // Aims at the middle of the row: with rows 40 high, index 2 gives 2 * 40 + 20 = 100. This
        // holds while the list is not scrolled, and an index past the last row hits the empty area
        // below.
        int y = list.GetItemHeight() * index + list.GetItemHeight() / 2;
        CRect rc;
        list.GetClientRect(&rc);
        LPARAM pt = MAKELPARAM(rc.Width() / 2, y);
        ::PostMessage(list.m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, pt);
        ::PostMessage(list.m_hWnd, WM_LBUTTONUP, 0, pt);
    }
};

TEST_F(ValuePageTest, ATappedValueIsReturnedUnderTheStatussCaption)
{
    CEventStatus* pStatus = NewStatus(L"Damage", { L"None", L"Box dented", L"Wet" });
    // Borrowed from the status without a reference of its own, so the counts below are not raised
    // by the test.
    CEventFieldValue* pWet = pStatus->GetValue(2);
    CValueSelectWnd* pPage = PushValues(pStatus);
    EXPECT_STREQ(L"Damage", (LPCTSTR)pPage->GetHeader()->GetTitle());
    EXPECT_EQ(3, pPage->GetValues()->GetCount());
    EXPECT_EQ(ScaleY(40), pPage->GetList().GetItemHeight());
    // The page holds the status and its values while it shows.
    EXPECT_EQ(2, pStatus->GetRefCount());
    EXPECT_EQ(2, pWet->GetRefCount());
    TapRow(pPage, 2);
    // A second choice follows the first into the queue; the page has to answer with Wet alone and
    // ignore it.
    TapRow(pPage, 0);
    ASSERT_TRUE(WaitClosed());
    Settle();
    ASSERT_EQ(1u, answers.values.size());
    EXPECT_EQ(pWet, answers.values[0]);
    EXPECT_EQ(0, answers.cancels);
    // Back to the test's single reference: the page gave up the status and its values when it was
    // deleted.
    EXPECT_EQ(1, pStatus->GetRefCount());
    EXPECT_EQ(1, pWet->GetRefCount());
    pStatus->Release();
}

TEST_F(ValuePageTest, AStatusWithOneValueShowsOneRow)
{
    CEventStatus* pStatus = NewStatus(L"Reason", { L"Closed" });
    CValueSelectWnd* pPage = PushValues(pStatus);
    EXPECT_EQ(1, pPage->GetValues()->GetCount());
    EXPECT_EQ(0, pPage->GetList().GetLastIndex());
    // Below the one row there is nothing to choose.
    TapRow(pPage, 3);
    Settle();
    EXPECT_TRUE(StillOpen());
    // A tap on the real row still works after the one that hit nothing.
    TapRow(pPage, 0);
    ASSERT_TRUE(WaitClosed());
    ASSERT_EQ(1u, answers.values.size());
    EXPECT_EQ(pStatus->GetValue(0), answers.values[0]);
    pStatus->Release();
}

TEST_F(ValuePageTest, BackAndIdCancelFireTheCancelEvent)
{
    for (int how = 0; how < 2; how++)
    {
        SCOPED_TRACE(how == 0 ? "back button" : "IDCANCEL");
        // PushValues subscribes the fixture's member and not a local, so the first round's cancel
        // has to be wiped before the second.
        answers = CAnswers();
        CEventStatus* pStatus = NewStatus(L"Damage", { L"None", L"Wet" });
        CValueSelectWnd* pPage = PushValues(pStatus);
        if (how == 0)
            TapBack();
        else
            pPage->PostMessage(WM_COMMAND, IDCANCEL, 0);
        ASSERT_TRUE(WaitClosed());
        Settle();
        EXPECT_EQ(1, answers.cancels);
        EXPECT_TRUE(answers.values.empty());
        // A cancelled page must give its reference back just as one that returned a value does.
        EXPECT_EQ(1, pStatus->GetRefCount());
        pStatus->Release();
    }
}

// ---- Screenshots -----------------------------------------------------------------------

TEST_F(ValuePageTest, Screenshots)
{
    if (!dlgtest::OnDeviceScreen())
        GTEST_SKIP() << "photographs the device screen";
    struct Shot
    {
        const wchar_t* name;
        // A function rather than a finished page, so that each page is created just before it is
        // pushed and handed to the process.
        std::function<CVKOWnd*()> make;
        // NULL types nothing: the route number page is photographed with the text it was opened
        // with.
        const wchar_t* typed;
    } shots[] = {
        { L"page_package_number", [&] { return NewPackageNumberPage(answers); }, L"00370726" },
        { L"page_weight", [&] { return NewWeightPage(answers); }, L"12.5" },
        { L"page_route_number", [] { return new CRouteNumberWnd(L"R17"); }, NULL },
    };
    for (const Shot& s : shots)
    {
        SCOPED_TRACE(CW2A(s.name));
        Push(s.make());
        if (s.typed != NULL)
        {
            TypeChars(Edit(), s.typed);
            // Waits for the last character, so that the picture does not catch the field half
            // filled.
            ASSERT_TRUE(pagetest::PumpUntil([&] { return Field().size() == wcslen(s.typed); }));
        }
        dlgtest::SaveShotOf(s.name, s_pOwner->m_hWnd);
        s_pProcess->PopPage();
    }
    CEventStatus* pStatus = NewStatus(L"Damage", { L"None", L"Box dented", L"Wet", L"Torn" });
    CValueSelectWnd* pPage = PushValues(pStatus);
    // Selects the second row, Box dented, so that the picture shows a selected value among
    // unselected ones.
    pPage->GetList().SetSelection(pPage->GetList().GetItem(1), FALSE);
    dlgtest::SaveShotOf(L"page_value_select", s_pOwner->m_hWnd);
    s_pProcess->PopPage();
    pStatus->Release();
}

} // namespace
