// Stack processes with real windows: the page protocol (WM_USER+1), finishing (WM_USER+2 and
// the finish callbacks), showing only the top page, refreshing and emptying.
#include "DialogTestSupport.h"

using namespace dlgtest;

namespace
{

// Each test gets a real parent window with one started process in it and an empty page stack. The
// process, its pages and the finish delegate point at log and counter, which are members here, so
// TearDown has to delete the process while both still exist.
class ProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(parent.CreateOwner());
        process = new CLogProcess(&log, "P");
        process->firstPage = false;
        // Subscribed before Create, so no finish can go uncounted.
        process->m_finishCallbacks.Subscribe(new CDelegate(&counter, &CFinishCounter::OnFinished));
        ASSERT_TRUE(process->Create(parent.GetClientArea(), &parent, FALSE, WS_VISIBLE));
        pagetest::Pump();
        ASSERT_TRUE(process->IsStarted());
    }
    void TearDown() override
    {
        // GoogleTest runs TearDown even when an ASSERT in SetUp failed, so process can still be
        // NULL here.
        if (process != NULL)
        {
            // Pages go first, while the process window still exists and the log can take their
            // last events; the parent window goes last.
            process->RemoveAllPages();
            process->DestroyWindow();
            delete process;
        }
        parent.DestroyWindow();
    }

    // The process owns the page from here on and deletes it when it leaves the stack, so the
    // returned pointer dangles after a Close or pop of that page.
    CLogPage* Push(const char* name)
    {
        CLogPage* pPage = new CLogPage(&log, name);
        process->PushAndShowPage(pPage);
        return pPage;
    }
    // Pumps after OnClose so that messages still in the queue are handled before the test looks.
    // pPage may be deleted on return; use it only as a value to compare.
    void Close(CVKOWnd* pPage)
    {
        pPage->OnClose();
        pagetest::Pump();
    }

    CParentWnd parent;
    CLogProcess* process = NULL;
    CEventLog log;
    CFinishCounter counter;
};

TEST_F(ProcessTest, StartsAtItsFirstSizeWithItsClientArea)
{
    EXPECT_EQ(1, process->starts);
    EXPECT_EQ(parent.GetClientArea(), process->startRect);
    // The same size again does not start it twice.
    CRect rc = parent.GetClientArea();
    process->MoveWindow(&rc);
    EXPECT_EQ(1, process->starts);
}

TEST_F(ProcessTest, ShowsOnlyTheTopPageOverTheWholeClientArea)
{
    CLogPage* a = Push("A");
    CLogPage* b = Push("B");
    EXPECT_FALSE(IsShown(*a));
    EXPECT_TRUE(IsShown(*b));
    EXPECT_EQ(b, process->GetTopPage());
    // The process fills the parent's client area from its origin, so the page's rectangle inside
    // the process can be compared with the parent's area.
    EXPECT_EQ(parent.GetClientArea(), pagetest::WindowRectIn(b, process));
    // The page may hand the focus on to one of its controls, so a focused child counts too.
    EXPECT_TRUE(::GetFocus() == b->m_hWnd || ::IsChild(b->m_hWnd, ::GetFocus()));
    // Hiding must happen exactly once, while activation may be reported more than once.
    EXPECT_EQ(1, log.Count("A-"));
    EXPECT_GE(log.Count("B^"), 1);
}

TEST_F(ProcessTest, ADonePageIsRemovedAndDeletedAndTheOneBelowShown)
{
    CLogPage* a = Push("A");
    CLogPage* b = Push("B");
    pagetest::Pump();
    // Drops the events of the two pushes, so that the list below starts with the closing of B.
    log.Clear();
    Close(b);
    EXPECT_EQ(1, process->GetPageCount());
    EXPECT_EQ(a, process->GetTopPage());
    EXPECT_TRUE(IsShown(*a));
    // Hidden, removed, deleted, in that order; then A is active again.
    std::vector<std::string> expected = { "B-", "Bx", "B~" };
    // Fatal on purpose: begin() + 3 below is only valid with at least three events.
    ASSERT_GE(log.events.size(), expected.size());
    EXPECT_EQ(expected, std::vector<std::string>(log.events.begin(), log.events.begin() + 3));
    EXPECT_GE(log.Count("A^"), 1);
    EXPECT_TRUE(parent.finished.empty());
    EXPECT_EQ(0, counter.finished);
}

TEST_F(ProcessTest, RemovingTheLastPageFinishesTheProcess)
{
    CLogPage* a = Push("A");
    Close(a);
    EXPECT_TRUE(process->IsEmpty());
    EXPECT_EQ(1, log.Count("A~"));
    // The parent hears of the finish once, with the process itself as WPARAM, and the callback
    // fires once as well.
    ASSERT_EQ(1u, parent.finished.size());
    EXPECT_EQ((WPARAM)process, parent.finished[0]);
    EXPECT_EQ(1, counter.finished);
}

TEST_F(ProcessTest, RemovingAPageBelowTheTopShowsNothingNewAndKeepsTheOrder)
{
    CLogPage* a = Push("A");
    CLogPage* b = Push("B");
    CLogPage* c = Push("C");
    // B is neither top nor bottom, so closing it must leave C shown and A hidden, with C moving
    // from index 2 to 1.
    Close(b);
    ASSERT_EQ(2, process->GetPageCount());
    EXPECT_EQ(a, process->GetPage(0));
    EXPECT_EQ(c, process->GetPage(1));
    EXPECT_TRUE(IsShown(*c));
    EXPECT_FALSE(IsShown(*a));
    EXPECT_EQ(1, log.Count("B~"));
}

TEST_F(ProcessTest, ASecondDoneMessageForTheSamePageDoesNothing)
{
    Push("A");
    // When the second message is handled b is already deleted, so its WPARAM is good only for
    // comparing with the pages on the stack.
    CLogPage* b = Push("B");
    // Both arrive before either is handled; the second names a page already gone.
    process->PostMessage(WM_USER + 1, (WPARAM)b, 0);
    process->PostMessage(WM_USER + 1, (WPARAM)b, 0);
    pagetest::Pump();
    EXPECT_EQ(1, process->GetPageCount());
    EXPECT_EQ(1, log.Count("B~"));
    EXPECT_TRUE(parent.finished.empty());
}

TEST_F(ProcessTest, PopPageOnTheLastPageLeavesAnEmptyUnfinishedProcess)
{
    Push("A");
    // Unlike a page that reports itself done, a pop by the caller empties the stack without
    // telling the parent or the callbacks.
    process->PopPage();
    pagetest::Pump();
    EXPECT_TRUE(process->IsEmpty());
    EXPECT_EQ(1, log.Count("A~"));
    EXPECT_TRUE(parent.finished.empty());
    EXPECT_EQ(0, counter.finished);
    // Popping an empty stack is harmless.
    process->PopPage();
}

TEST_F(ProcessTest, ThePageDoneMessageAnswersZeroAndIgnoresStrangers)
{
    Push("A");
    // Never pushed, so the process does not own it; it is destroyed at the end of the test, before
    // TearDown.
    CLogPage stranger(&log, "S");
    EXPECT_EQ(0, process->SendMessage(WM_USER + 1, (WPARAM)&stranger, 0));
    EXPECT_EQ(0, process->SendMessage(WM_USER + 1, 0, 0));
    EXPECT_EQ(1, process->GetPageCount());
    EXPECT_TRUE(parent.finished.empty());
}

TEST_F(ProcessTest, DataChangedRefreshesEveryPageNotOnlyTheTop)
{
    Push("A");
    Push("B");
    Push("C");
    pagetest::Pump();
    log.Clear();
    // SendMessage returns after the handler has run, so the log can be read without pumping. Pages
    // refresh from the bottom of the stack up.
    EXPECT_EQ(1, process->SendMessage(WM_USER + 20, 0, 0));
    EXPECT_EQ((std::vector<std::string>{ "Ar", "Br", "Cr" }), log.events);

    pagetest::Pump();
    log.Clear();
    // The page passed in is left out: with B given, only A and C refresh.
    process->RefreshPages(process->GetPage(1));
    EXPECT_EQ((std::vector<std::string>{ "Ar", "Cr" }), log.events);
    pagetest::Pump();
    log.Clear();
    process->RefreshTopPage();
    EXPECT_EQ((std::vector<std::string>{ "Cr" }), log.events);
}

TEST_F(ProcessTest, RemoveAllPagesDeletesEveryPageTopDownAndAllowsAFreshStart)
{
    Push("A");
    Push("B");
    pagetest::Pump();
    log.Clear();
    // The exact list also shows that A is not activated when B goes, since no "A^" stands between
    // the two pages. The process counts as not started afterwards, and nobody is told of a finish.
    process->RemoveAllPages();
    EXPECT_TRUE(process->IsEmpty());
    EXPECT_FALSE(process->IsStarted());
    EXPECT_EQ((std::vector<std::string>{ "B-", "Bx", "B~", "A-", "Ax", "A~" }), log.events);
    EXPECT_TRUE(parent.finished.empty());
}

TEST_F(ProcessTest, TheProcessBackTextFinishesTheWholeProcessFromThePageHeader)
{
    process->SetBackText(L"Cancel");
    // With and without a back text of the page's own: the caption differs, the effect not.
    struct Case
    {
        const wchar_t* pageBackText;
        const wchar_t* shown;
    } cases[] = { { L"", L"Cancel" }, { L"Back", L"Back" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shown);
        // Each pass adds one finish, so the count must start at zero again.
        parent.finished.clear();
        CLogPage* a = Push("A");
        CLogPage* b = new CLogPage(&log, "B");
        b->CreateHeader(L"Title");
        // An empty page text lets the process's text show through; a text of the page's own wins
        // over it.
        b->SetBackText(c.pageBackText);
        process->PushAndShowPage(b);
        CVKOHeader* pHeader = b->GetHeader();
        ASSERT_TRUE(pHeader != NULL && pHeader->GetSafeHwnd() != NULL);
        EXPECT_STREQ(c.shown, (LPCTSTR)pHeader->GetBackText());
        EXPECT_TRUE(pHeader->GetShowBack());

        pagetest::Pump();
        // The rectangle is in the header's client coordinates, which is what the mouse messages
        // below carry.
        CRect button = pHeader->GetBackButtonRect();
        ASSERT_FALSE(button.IsRectEmpty());
        LPARAM pt = MAKELPARAM(button.CenterPoint().x, button.CenterPoint().y);
        pHeader->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, pt);
        pHeader->SendMessage(WM_LBUTTONUP, 0, pt);
        pagetest::Pump();
        // The whole workflow ends, not only the page: both pages are still on the stack,
        // for the controller to remove.
        ASSERT_EQ(1u, parent.finished.size());
        EXPECT_EQ((WPARAM)process, parent.finished[0]);
        EXPECT_EQ(2, process->GetPageCount());
        EXPECT_EQ(a, process->GetPage(0));
        // Empties the stack, so the next pass again finds its own A at index 0 and two pages in
        // all.
        process->PopAllPages();
    }
}

} // namespace
