// The process controller with real windows: last in, first out, only the top process shown,
// finished processes removed wherever they stand, the window closed with the last one, and
// no windows, GDI objects or memory left behind by many processes and pages.
#include "DialogTestSupport.h"
#include "PagesTestIds.h"
#include "ui/VKOFormLayout.h"

using namespace dlgtest;

namespace
{

const wchar_t kClassName[] = L"PROCESSCONTROLLER_TEST";

class ControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        controller = new CVKOProcessController;
        ASSERT_TRUE(controller->Create(L"TarvelMobile", CRect(0, 0, 200, 200), TRUE, kClassName));
        hwnd = controller->GetSafeHwnd();
    }
    void TearDown() override
    {
        if (controller->GetSafeHwnd() != NULL)
            controller->DestroyWindow();
        delete controller;
        pagetest::Pump();
    }

    CLogProcess* PushProcess(const char* name)
    {
        CLogProcess* p = new CLogProcess(&log, name);
        controller->Push(p);
        return p;
    }
    // The top page of a process is closed by the user; the messages run their course.
    void ClosePage(CVKOProcess* p)
    {
        p->GetTopPage()->OnClose();
        pagetest::Pump();
    }
    bool WindowGone() const { return !::IsWindow(hwnd); }

    CVKOProcessController* controller = NULL;
    HWND hwnd = NULL;
    CEventLog log;
};

TEST_F(ControllerTest, IsMaximisedBelowTheTopBarAndGivesProcessesItsClientArea)
{
    CRect expected(0, CeGetTopBarHeight(), GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(expected, ScreenRect(hwnd));
    EXPECT_FALSE(::GetWindowLong(hwnd, GWL_STYLE) & WS_CAPTION);
    CLogProcess* a = PushProcess("A");
    CRect client;
    controller->GetClientRect(&client);
    EXPECT_EQ(client, pagetest::WindowRectIn(a, controller));
    EXPECT_EQ(CRect(0, 0, client.Width(), client.Height()), a->startRect);
    wchar_t title[64] = L"";
    ::GetWindowTextW(hwnd, title, 64);
    EXPECT_STREQ(L"TarvelMobile", title);
}

// As the main controller starts: the first process is pushed while the controller's own
// showing is still on its way to the display. Later the focus moves inside the controller,
// which has the desktop raise it once more.
TEST_F(ControllerTest, TheFirstPagesSoftKeysStayOnTopFromTheFirstPaint)
{
    CLogProcess* a = new CLogProcess(&log, "A");
    a->firstPageMenu = IDM_PAGES_MAIN;
    controller->Push(a);
    CLogPage* page = (CLogPage*)a->GetTopPage();
    ASSERT_TRUE(page != NULL);
    HWND bar = SHFindMenuBar(page->m_hWnd);
    ASSERT_TRUE(bar != NULL);
    CRect strip = ScreenRect(bar);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), strip.bottom);
    EXPECT_EQ(strip.Height(), page->GetLayout()->GetBottomReserve());

    int covered = 0;
    auto pumpIdle = [&] {
        PumpUntil([&] {
            if (::WindowFromPoint(strip.CenterPoint()) != bar)
                covered++;
            MSG msg;
            return !::PeekMessage(&msg, NULL, 0, 0, PM_NOREMOVE);
        });
    };
    // Reading the screen waits for the display to answer everything asked of it before, so
    // every event of what went before has arrived once the messages have run dry again.
    auto settle = [&](CScreenPixels& pixels) {
        pumpIdle();
        pixels.Grab(strip);
        pumpIdle();
        pixels.Grab(strip);
        pumpIdle();
    };
    const char* steps[] = { "started", "focus moved" };
    for (const char* step : steps)
    {
        SCOPED_TRACE(step);
        if (step != steps[0])
        {
            controller->SetFocus();
            page->SetFocus();
        }
        CScreenPixels pixels;
        settle(pixels);
        EXPECT_EQ(0, covered) << "times something else stood at the soft keys";
        EXPECT_EQ(bar, ::WindowFromPoint(strip.CenterPoint()));
        if (OnDeviceScreen())
        {
            // The bar's dark ground, not the page's white.
            COLORREF ground = pixels.At(strip.left + 1, strip.CenterPoint().y);
            EXPECT_LT(GetRValue(ground) + GetGValue(ground) + GetBValue(ground), 3 * 100) << std::hex << ground;
        }
    }
    if (OnDeviceScreen())
        SaveShot(L"controller_first_page", [&](const ScreenImage& shot) { return ShowsInk(shot, strip); });
}

TEST_F(ControllerTest, PushingBOverAHidesAAndBFinishingShowsAAgain)
{
    CLogProcess* a = PushProcess("A");
    CLogProcess* b = PushProcess("B");
    EXPECT_EQ(b, controller->GetTop());
    EXPECT_FALSE(IsShown(*a));
    EXPECT_TRUE(IsShown(*b));
    EXPECT_FALSE(IsShown(*a->GetTopPage()));
    EXPECT_EQ(1, log.Count("A1-"));

    ClosePage(b);
    EXPECT_EQ(1, log.Count("B~"));
    EXPECT_EQ(1, log.Count("B1~"));
    EXPECT_EQ(a, controller->GetTop());
    EXPECT_TRUE(IsShown(*a));
    EXPECT_TRUE(IsShown(*a->GetTopPage()));
    EXPECT_FALSE(WindowGone());
}

TEST_F(ControllerTest, AFinishingWhileBIsOnTopIsRemovedSilently)
{
    CLogProcess* a = PushProcess("A");
    CLogProcess* b = PushProcess("B");
    ClosePage(a);
    EXPECT_EQ(1, log.Count("A~"));
    EXPECT_EQ(1, controller->GetProcessCount());
    EXPECT_EQ(b, controller->GetTop());
    EXPECT_TRUE(IsShown(*b));
    EXPECT_TRUE(IsShown(*b->GetTopPage()));
}

TEST_F(ControllerTest, TheLastProcessFinishingClosesTheWindow)
{
    CLogProcess* a = PushProcess("A");
    ClosePage(a);
    EXPECT_TRUE(PumpUntil([&] { return WindowGone(); }));
    EXPECT_EQ(1, log.Count("A~"));
    EXPECT_EQ(0, controller->GetProcessCount());
}

TEST_F(ControllerTest, ATwiceFinishedProcessIsRemovedOnce)
{
    CLogProcess* a = PushProcess("A");
    CLogProcess* b = PushProcess("B");
    controller->PostMessage(WM_USER + 2, (WPARAM)b, 0);
    controller->PostMessage(WM_USER + 2, (WPARAM)b, 0);
    pagetest::Pump();
    EXPECT_EQ(1, log.Count("B~"));
    EXPECT_EQ(a, controller->GetTop());
    EXPECT_TRUE(IsShown(*a));
    EXPECT_FALSE(WindowGone());

    // Once the list is empty, the repeated message finds nothing and closes again, harmlessly.
    EXPECT_EQ(0, controller->SendMessage(WM_USER + 2, (WPARAM)a, 0));
    EXPECT_EQ(0, controller->SendMessage(WM_USER + 2, (WPARAM)a, 0));
    EXPECT_EQ(1, log.Count("A~"));
    EXPECT_TRUE(PumpUntil([&] { return WindowGone(); }));
}

TEST_F(ControllerTest, APageOfAProcessNotYetPushedIsShownOnlyWhenItIsActivated)
{
    CLogProcess* a = new CLogProcess(&log, "A");
    CRect client;
    controller->GetClientRect(&client);
    ASSERT_TRUE(a->Create(client, controller, FALSE, 0));
    pagetest::Pump();
    CVKOWnd* pPage = a->GetTopPage();
    if (pPage != NULL)
    {
        EXPECT_FALSE(IsShown(*pPage));
    }
    controller->Push(a);
    ASSERT_TRUE(a->GetTopPage() != NULL);
    EXPECT_TRUE(IsShown(*a->GetTopPage()));
    EXPECT_EQ(1, a->starts);
}

TEST_F(ControllerTest, PushPageRunsAPageInAProcessOfItsOwn)
{
    CLogProcess* a = PushProcess("A");
    CLogPage* page = new CLogPage(&log, "X");
    controller->PushPage(page);
    CVKOProcess* top = controller->GetTop();
    ASSERT_TRUE(top != NULL && top != a);
    EXPECT_TRUE(top->IsKindOf(RUNTIME_CLASS(CVKOStackProcess)));
    EXPECT_EQ(page, top->GetTopPage());
    EXPECT_TRUE(IsShown(*page));
    EXPECT_FALSE(IsShown(*a));

    page->OnClose();
    pagetest::Pump();
    EXPECT_EQ(1, log.Count("X~"));
    EXPECT_EQ(a, controller->GetTop());
    EXPECT_TRUE(IsShown(*a));
}

TEST_F(ControllerTest, CommandsGoToTheTopPageAndWithoutProcessCloseTheWindow)
{
    CLogProcess* a = PushProcess("A");
    CLogPage* page = (CLogPage*)a->GetTopPage();
    controller->SendMessage(WM_COMMAND, 4242, 0);
    ASSERT_EQ(1u, page->commands.size());
    EXPECT_EQ(4242u, page->commands[0]);

    // A process without pages swallows the command.
    a->PopAllPages();
    EXPECT_EQ(TRUE, controller->SendMessage(WM_COMMAND, 4243, 0));
    pagetest::Pump();
    EXPECT_FALSE(WindowGone());

    controller->PopAll();
    EXPECT_EQ(1, log.Count("A~"));
    controller->SendMessage(WM_COMMAND, 4244, 0);
    EXPECT_TRUE(PumpUntil([&] { return WindowGone(); }));
}

TEST_F(ControllerTest, RaisingOrLoweringTheInputPanelLaysTheShownPageOutAgain)
{
    CLogProcess* a = PushProcess("A");
    CLogProcess* b = PushProcess("B");
    CLogPage* top = (CLogPage*)b->GetTopPage();
    CLogPage* below = (CLogPage*)a->GetTopPage();
    int topLayouts = top->layouts, belowLayouts = below->layouts;
    controller->SendMessage(WM_SETTINGCHANGE, SPI_SETSIPINFO, 0);
    EXPECT_EQ(topLayouts + 1, top->layouts);
    EXPECT_EQ(belowLayouts, below->layouts);
    controller->SendMessage(WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
    EXPECT_EQ(topLayouts + 1, top->layouts);
}

TEST_F(ControllerTest, DestroyingTheWindowDeletesEveryProcessAndKeepsTheClassUsable)
{
    PushProcess("A");
    PushProcess("B");
    controller->DestroyWindow();
    EXPECT_EQ(1, log.Count("A~"));
    EXPECT_EQ(1, log.Count("A1~"));
    EXPECT_EQ(1, log.Count("B~"));
    EXPECT_EQ(1, log.Count("B1~"));

    // The class stays registered without the deleted brush; a second controller uses it.
    WNDCLASS wc;
    ASSERT_TRUE(::GetClassInfo(AfxGetInstanceHandle(), kClassName, &wc));
    EXPECT_EQ((HBRUSH)(COLOR_WINDOW + 1), wc.hbrBackground);
    CVKOProcessController second;
    ASSERT_TRUE(second.Create(L"Second", CRect(0, 0, 100, 100), FALSE, kClassName));
    EXPECT_EQ(CRect(0, 0, 100, 100), ScreenRect(second.GetSafeHwnd()));
    EXPECT_FALSE(::IsWindowVisible(second.GetSafeHwnd()));
}

TEST_F(ControllerTest, ThousandsOfProcessesAndPagesLeaveNothingBehind)
{
    // The bottom process keeps the controller open.
    PushProcess("Base");
    auto cycle = [&] {
        CLogProcess* p = new CLogProcess(NULL, "L");
        controller->Push(p);
        p->PushAndShowPage(new CLogPage(NULL, "L2"));
        p->GetTopPage()->OnClose();
        PumpUntil([&] { return p->GetPageCount() == 1; });
        p->GetTopPage()->OnClose();
        PumpUntil([&] { return controller->GetProcessCount() == 1; });
    };
    // Caches of fonts, styles and window classes fill on first use.
    for (int i = 0; i < 20; i++)
        cycle();
    pagetest::Pump();
    int pagesBefore = CLogPage::s_live, processesBefore = CLogProcess::s_live;
    CResourceFigures before = CResourceFigures::Now();
    const int kCycles = 1000;
    for (int i = 0; i < kCycles; i++)
        cycle();
    pagetest::Pump();
    CResourceFigures after = CResourceFigures::Now();

    char what[64];
    sprintf(what, "%d processes and %d pages pushed and popped", kCycles, 2 * kCycles);
    before.Print(what, after);
    EXPECT_EQ(1, controller->GetProcessCount());
    EXPECT_EQ(pagesBefore, CLogPage::s_live);
    EXPECT_EQ(processesBefore, CLogProcess::s_live);
    EXPECT_EQ(before.windows, after.windows);
    EXPECT_NEAR(before.gdi, after.gdi, 10);
    EXPECT_EQ(before.heapBlocks, after.heapBlocks);
    // Wine's own caches move a little; a leak of ours per cycle would show far beyond this.
    EXPECT_LT((long long)after.privateBytes - (long long)before.privateBytes, 2 * 1024 * 1024);
}

} // namespace
