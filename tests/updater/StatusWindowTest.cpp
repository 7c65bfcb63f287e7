// The updater's status window and progress bar in this process: what the download's reports
// do to the bar (its own figures, the real control's position, its pixels) and where the
// status text is drawn.
#include <gtest/gtest.h>
#include "ui/PixelTestSupport.h"
#include "updater/AutoUpdateWnd.h"

using uitest::CClientPixels;

namespace
{

class StatusWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_pWnd = new CVKOAutoUpdateWnd;
        ASSERT_TRUE(m_pWnd->Create(WS_POPUP | WS_VISIBLE | WS_BORDER, CRect(0, 26, 240, 320), NULL, 0));
        m_hWnd = m_pWnd->GetSafeHwnd();
        m_hBar = ::GetDlgItem(m_hWnd, CVKOAutoUpdateWnd::ProgressBarId);
        ASSERT_NE(nullptr, m_hBar);
    }

    void TearDown() override
    {
        if (::IsWindow(m_hWnd))
            m_pWnd->DestroyWindow();   // deletes the window object
    }

    int ControlPos() const { return (int)::SendMessage(m_hBar, PBM_GETPOS, 0, 0); }

    // The right edge of the bar's filled part on row y, from the left.
    static int FilledWidth(const CClientPixels& pixels, int y)
    {
        int x = 0;
        while (x < pixels.Width() && CClientPixels::IsNear(pixels.At(x, y), ::GetSysColor(COLOR_BTNFACE), 2))
            x++;
        return x;
    }

    CVKOAutoUpdateWnd* m_pWnd = nullptr;
    HWND m_hWnd = NULL;
    HWND m_hBar = NULL;
};

}

TEST_F(StatusWindowTest, BarFollowsTheDownloadAndGoesAtTheEnd)
{
    RECT bar;
    ::GetWindowRect(m_hBar, &bar);
    ::MapWindowPoints(NULL, m_hWnd, (POINT*)&bar, 2);
    EXPECT_EQ(10, bar.left);
    EXPECT_EQ(230, bar.right);
    EXPECT_EQ(294 - 85, bar.top);
    EXPECT_EQ(294 - 65, bar.bottom);

    m_pWnd->OnProgress(45);
    EXPECT_EQ(45, m_pWnd->GetProgressBar().GetPos());
    EXPECT_EQ(45, ControlPos());
    EXPECT_TRUE(::IsWindowVisible(m_hBar));
    CClientPixels pixels;
    ASSERT_TRUE(pixels.Print(m_hBar));
    EXPECT_EQ(220 * 45 / 100, FilledWidth(pixels, 1));
    // The figure stands in the middle of the bar.
    CRect figure = pixels.FindColor(RGB(0, 0, 0), 80, CRect(0, 0, pixels.Width(), pixels.Height()));
    ASSERT_FALSE(figure.IsRectEmpty());
    EXPECT_NEAR(pixels.Width() / 2, figure.CenterPoint().x, 3);
    EXPECT_NEAR(pixels.Height() / 2, figure.CenterPoint().y, 3);

    m_pWnd->OnProgress(100);
    EXPECT_EQ(100, ControlPos());
    EXPECT_FALSE(::IsWindowVisible(m_hBar));
}

TEST_F(StatusWindowTest, BeyondTheRangeTheBarStepsByOne)
{
    CProgressBar& bar = m_pWnd->GetProgressBar();
    m_pWnd->OnProgress(101);
    EXPECT_EQ(0, bar.GetPos());
    EXPECT_EQ(1, bar.GetStep());
    EXPECT_EQ(0, ControlPos());
    m_pWnd->OnProgress(120);
    EXPECT_EQ(1, bar.GetPos());
    EXPECT_EQ(1, ControlPos());
    CClientPixels pixels;
    ASSERT_TRUE(pixels.Print(m_hBar));
    EXPECT_EQ(2, FilledWidth(pixels, 1));

    // Stepping on past the range never shows more than the whole bar and 100%.
    for (int i = 0; i < 150; i++)
        bar.StepIt();
    EXPECT_EQ(151, bar.GetPos());
    ASSERT_TRUE(pixels.Print(m_hBar));
    EXPECT_EQ(220, FilledWidth(pixels, 1));

    // Within the range again, a report sets the bar as before.
    m_pWnd->OnProgress(60);
    EXPECT_EQ(60, bar.GetPos());
    EXPECT_EQ(60, ControlPos());
}

TEST_F(StatusWindowTest, StatusTextStandsInTheMiddle)
{
    struct
    {
        const wchar_t* text;
        int lines;   // 3: as many as the width asks for
    } cases[] = {
        { L"Laster ned...", 1 },
        { L"Laster ned...\nInstallerer...", 2 },
        { L"Starter et program med et svært langt navn...", 3 },
    };
    COLORREF ink = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    int oneLine = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
        m_pWnd->SetStatusText(c.text);
        wchar_t title[128];
        ::GetWindowTextW(m_hWnd, title, 128);
        EXPECT_STREQ(c.text, title);
        CClientPixels pixels;
        ASSERT_TRUE(pixels.Print(m_hWnd));
        EXPECT_EQ(::GetSysColor(COLOR_HIGHLIGHT), pixels.At(2, 2));
        CRect text = pixels.FindColor(ink, 40, CRect(0, 0, pixels.Width(), pixels.Height()));
        ASSERT_FALSE(text.IsRectEmpty());
        EXPECT_NEAR(pixels.Height() / 2, text.CenterPoint().y, 4);
        EXPECT_NEAR(pixels.Width() / 2, text.CenterPoint().x, 8);
        if (c.lines == 1)
            oneLine = text.Height();
        else
        {
            // Wrapped within the width, or broken at the line feed onto exactly two lines.
            EXPECT_GT(text.Height(), oneLine * 3 / 2);
            if (c.lines == 2)
            {
                EXPECT_LT(text.Height(), oneLine * 3);
            }
            EXPECT_LE(text.Width(), pixels.Width());
        }
    }
}

TEST_F(StatusWindowTest, TapsAndCloseRequestsDoNothing)
{
    m_pWnd->SetStatusText(L"Installerer...");
    m_pWnd->OnProgress(30);
    ::SendMessage(m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(120, 100));
    ::SendMessage(m_hWnd, WM_LBUTTONUP, 0, MAKELPARAM(120, 100));
    ::SendMessage(m_hWnd, WM_CLOSE, 0, 0);
    ASSERT_TRUE(::IsWindow(m_hWnd));
    EXPECT_TRUE(::IsWindowVisible(m_hWnd));
    EXPECT_EQ(L"Installerer...", std::wstring((LPCTSTR)m_pWnd->GetStatusText()));
    EXPECT_EQ(30, ControlPos());
}
