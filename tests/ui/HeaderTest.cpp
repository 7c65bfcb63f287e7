/*
 * Checks the header bar of a page: its creation, font sizes, back button, taps and drawing. The
 * fixture makes an owner window, places a header across it and destroys the owner afterwards.
 * Drawing is judged by painting the header into an off-screen bitmap and reading pixels, mostly
 * with a red title on white so that ink is easy to tell from background. Taps are sent as mouse
 * messages and counted by a recorder subscribed to the header's callbacks. The tests paint once
 * before they read the back button's rectangle.
 */
#include "PageTestSupport.h"
#include "ui/AlphaImage.h"
#include "ui/FontCache.h"
#include "ui/VKOHeader.h"
#include <algorithm>

using namespace pagetest;

namespace
{

// The header with its drawing reachable, so that a test can paint it into a bitmap of its
// own and read the pixels.
class CTestHeader : public CVKOHeader
{
public:
    CTestHeader(const CString& title, int height) : CVKOHeader(title, height) {}
    using CVKOHeader::Draw;
};

// Counts what the header's callbacks report. The coordinates start at -1, which no tap inside the
// header can give, so a callback that never came can't pass for one at 0,0.
struct TapRecorder
{
    int buttonTaps = 0;
    int titleTaps = 0;
    int x = -1;
    int y = -1;
    void OnButton() { buttonTaps++; }
    void OnTitle(int tapX, int tapY)
    {
        titleTaps++;
        x = tapX;
        y = tapY;
    }
};

// Paints the header into a bitmap of its client size and hands back a pixel reader.
class CHeaderBitmap
{
public:
    explicit CHeaderBitmap(CTestHeader& header)
    {
        header.GetClientRect(&m_rect);
        CClientDC screen(&header);
        m_dc.CreateCompatibleDC(&screen);
        // The bitmap is made compatible with the screen's context, because one made for the fresh
        // memory context would be monochrome.
        m_bitmap.CreateCompatibleBitmap(&screen, m_rect.Width(), m_rect.Height());
        m_pOld = m_dc.SelectObject(&m_bitmap);
        CRect rect(m_rect);
        header.Draw(&m_dc, rect);
    }
    // Members are destroyed in reverse order, so the bitmap goes before its context. GDI doesn't
    // delete a bitmap that is still selected, hence the old one is put back first.
    ~CHeaderBitmap() { m_dc.SelectObject(m_pOld); }
    COLORREF Pixel(int x, int y) { return m_dc.GetPixel(x, y); }

private:
    CRect m_rect;
    CDC m_dc;
    CBitmap m_bitmap;
    CBitmap* m_pOld = NULL;
};

// Takes n off each channel, so 200 less 30 gives 170. There is no clamping: a channel below n
// wraps round, so the colour passed in must have at least n in all three.
COLORREF Darker(COLORREF c, int n)
{
    return RGB((BYTE)(GetRValue(c) - n), (BYTE)(GetGValue(c) - n), (BYTE)(GetBValue(c) - n));
}

class HeaderTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here keeps the test body from running, so the tests can rely on the
        // owner and on width.
        ASSERT_TRUE(owner.CreateOwner());
        width = owner.GetClientArea().Width();
    }
    void TearDown() override
    {
        // A test may have destroyed the owner itself, so the handle is checked first.
        if (owner.GetSafeHwnd() != NULL)
            owner.DestroyWindow();
        Pump();
    }

    // A header of the standard height across the owner, laid out as a page lays it out.
    void Place(CVKOHeader& header)
    {
        ASSERT_TRUE(header.Create(&owner));
        // The height given to the constructor is still what GetHeight returns at this point, so
        // the header gets the size it was built with.
        header.MoveWindow(0, 0, width, header.GetHeight());
        Pump();
    }

    COwnerWnd owner;
    int width = 0;
};

}

TEST_F(HeaderTest, CreatedAsAVisibleChildThatTakesItsHeightFromItsWindow)
{
    CVKOHeader header(L"Deliveries", ScaleY(25));
    EXPECT_EQ(ScaleY(25), header.GetHeight());
    // The refused call must leave the object fit for the real Create on the next line.
    EXPECT_FALSE(header.Create(NULL));
    ASSERT_TRUE(header.Create(&owner));
    EXPECT_TRUE(header.GetStyle() & WS_CHILD);
    EXPECT_TRUE(header.GetStyle() & WS_VISIBLE);
    CString name;
    header.GetWindowText(name);
    EXPECT_STREQ(L"CVKOHeader", name);
    EXPECT_EQ(0, header.GetDlgCtrlID());

    header.MoveWindow(0, 0, width, ScaleY(30));
    EXPECT_EQ(ScaleY(30), header.GetHeight());
    // With a border the client area is smaller than the window, which shows which of the two
    // GetHeight reports: with a 1 px border, a window of 25 px has 23 px of client area and the
    // height is still 25.
    header.ModifyStyle(0, WS_BORDER, SWP_FRAMECHANGED);
    header.MoveWindow(0, 0, width, ScaleY(25));
    CRect client;
    header.GetClientRect(&client);
    EXPECT_EQ(client.Height() + 2 * GetSystemMetrics(SM_CYBORDER), header.GetHeight());
}

TEST_F(HeaderTest, FontSizesFollowTheBarHeightAtEveryDpi)
{
    // Font heights are in 96-dpi units; the font cache scales them to the screen.
    struct Case
    {
        LPCWSTR title;
        LPCWSTR bottom;
        int title96, back96, bottom96;     // at 96 dpi, bar 25 px
        int title192, back192, bottom192;  // at 192 dpi, bar 50 px
        int lines;
    };
    // A bottom text shrinks the title from 16 to 12, and a second line shrinks it to 10. Empty
    // lines at the start and end don't count, so the fourth row has one line. An empty title has
    // no lines but keeps the one-line size.
    const Case cases[] = {
        { L"Deliveries", L"", 16, 12, 10, 17, 12, 10, 1 },
        { L"Deliveries", L"Route 12", 12, 12, 10, 12, 12, 10, 1 },
        { L"Route 12\nStop 3", L"", 10, 12, 10, 11, 12, 10, 2 },
        { L"\nOne line\n", L"", 16, 12, 10, 17, 12, 10, 1 },
        { L"", L"", 16, 12, 10, 17, 12, 10, 0 },
    };
    int dpi = GetScreenDpiX();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "title \"" << CStringA(c.title).GetString() << "\"");
        CVKOHeader header(c.title, ScaleY(25));
        header.SetBottomText(c.bottom);
        Place(header);
        EXPECT_EQ(c.lines, header.GetTitleLines());
        // The table holds exact sizes for these two dpi values only; the check of the share below
        // works at any dpi.
        if (dpi == 96 || dpi == 192)
        {
            EXPECT_EQ(dpi == 96 ? c.title96 : c.title192, header.GetTitleFontHeight());
            EXPECT_EQ(header.GetTitleFontHeight(), header.GetSubtitleFontHeight());
            EXPECT_EQ(dpi == 96 ? c.back96 : c.back192, header.GetBackFontHeight());
            EXPECT_EQ(dpi == 96 ? c.bottom96 : c.bottom192, header.GetBottomFontHeight());
        }
        // The title's pixel height is the same share of the bar on every screen.
        double share = ScaleY(header.GetTitleFontHeight()) / (double)header.GetHeight();
        // For the first row this is 16 / 25 = 0.64. At 192 dpi the height 17 is drawn as 34 px on
        // a bar of 50, which is 0.68. Rounding to whole font units causes the difference, and 0.05
        // leaves room for it.
        double share96 = c.title96 / 25.0;
        EXPECT_NEAR(share96, share, 0.05);
        header.DestroyWindow();
    }

    // Fixed fonts ignore the height.
    CVKOHeader fixed(L"Fixed", ScaleY(25));
    // The title keeps the 14 it was given, and the bottom font is then 12 instead of the 10 that a
    // bar of this height gives.
    fixed.SetFixedFontHeight(14);
    Place(fixed);
    EXPECT_EQ(14, fixed.GetTitleFontHeight());
    EXPECT_EQ(12, fixed.GetBottomFontHeight());
}

TEST_F(HeaderTest, BackButtonIsASixthToAThirdOfTheBar)
{
    // The caption's own width with a margin, kept between a sixth and a third of the bar.
    CFont* pBold = GetCachedFont(12, FW_BOLD, FALSE, FALSE);
    CClientDC dc(&owner);
    CFont* pOld = dc.SelectObject(pBold);
    int m = ScaleX(3);
    // Computes the width as the button should: text, 15 percent more and a margin on both sides,
    // then the limits. At 96 dpi a caption of 40 px gives 40 + 6 + 6 = 52, which stays 52 on a bar
    // of 240 px, where the limits are 40 and 80. It measures with whatever font dc holds, so it
    // must be called while the bold font is selected.
    auto ExpectedWidth = [&](LPCWSTR caption) {
        int w = dc.GetTextExtent(CString(caption)).cx;
        int natural = w + (int)(0.15 * w) + 2 * m;
        return std::max(width / 6, std::min(width / 3, natural));
    };
    int textHeight = dc.GetTextExtent(CString(L"Cancel")).cy;

    struct Case
    {
        LPCWSTR caption;
        int expectedWidth;
    };
    const Case cases[] = {
        { L"OK", width / 6 },
        { L"Cancel", ExpectedWidth(L"Cancel") },
        { L"A caption far too long for any back button of any header bar on any screen of any device",
          width / 3 },
    };
    // The case table has already measured its captions, so the bold font is no longer needed here.
    dc.SelectObject(pOld);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << CStringA(c.caption).GetString());
        CTestHeader header(L"Title", ScaleY(25));
        Place(header);
        header.SetBackText(c.caption);
        EXPECT_TRUE(header.GetShowBack());
        // The header is painted before the rectangle is read, so that the rectangle belongs to the
        // caption just set.
        CHeaderBitmap bitmap(header);
        CRect button = header.GetBackButtonRect();
        EXPECT_EQ(m, button.left);
        EXPECT_EQ(ScaleY(3), button.top);
        EXPECT_EQ(c.expectedWidth, button.Width());
        EXPECT_EQ(textHeight + 2 * m, button.Height());

        // Filled with the scroll bar colour inside its outline, darker while pressed.
        COLORREF fill = GetSysColor(COLOR_SCROLLBAR);
        // A point clear of the outline and of the caption. At 96 dpi it is 8 px from the left edge
        // and 2 px from the top, within the 3 px margin that the height leaves above the text.
        CPoint inside(button.left + ScaleX(7) + 1, button.top + 2);
        EXPECT_EQ(fill, bitmap.Pixel(inside.x, inside.y));
        header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(button.CenterPoint().x, button.CenterPoint().y));
        EXPECT_TRUE(header.IsBackPressed());
        // Painted between button down and button up, because the darker fill shows only while the
        // button is held.
        CHeaderBitmap pressed(header);
        EXPECT_EQ(Darker(fill, 30), pressed.Pixel(inside.x, inside.y));
        // Ends the press before the window is destroyed.
        header.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(button.CenterPoint().x, button.CenterPoint().y));
        header.DestroyWindow();
    }

    // An empty caption hides the button; it takes no taps where it was.
    CTestHeader header(L"Title", ScaleY(25));
    Place(header);
    header.SetBackText(L"Back");
    { CHeaderBitmap bitmap(header); }
    CRect button = header.GetBackButtonRect();
    // With an empty rectangle the taps below would land on a meaningless point and the test would
    // prove nothing.
    ASSERT_FALSE(button.IsRectEmpty());
    header.SetBackText(L"");
    EXPECT_FALSE(header.GetShowBack());
    { CHeaderBitmap bitmap(header); }
    EXPECT_TRUE(header.GetBackButtonRect().IsRectEmpty());
    TapRecorder rec;
    header.m_buttonCallbacks.Subscribe(new CMemberDelegate(&rec, &TapRecorder::OnButton));
    LPARAM pt = MAKELPARAM(button.CenterPoint().x, button.CenterPoint().y);
    header.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, pt);
    header.SendMessage(WM_LBUTTONUP, 0, pt);
    EXPECT_EQ(0, rec.buttonTaps);
}

TEST_F(HeaderTest, OnlyATapReleasedWhereItStartedFires)
{
    enum Where { OnButton, OnTitle };
    struct Step
    {
        UINT message;
        Where where;
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        int buttonTaps;
        int titleTaps;
    };
    // Each row is a series of mouse messages with the callbacks it should cause. Leaving the
    // button cancels the tap for good, so coming back doesn't revive it. The row without a move
    // shows that the place of the release is compared as well, not just the moves on the way.
    const Case cases[] = {
        { "tap on the button", { { WM_LBUTTONDOWN, OnButton }, { WM_LBUTTONUP, OnButton } }, 1, 0 },
        { "tap on the title", { { WM_LBUTTONDOWN, OnTitle }, { WM_LBUTTONUP, OnTitle } }, 0, 1 },
        { "dragged off the button",
          { { WM_LBUTTONDOWN, OnButton }, { WM_MOUSEMOVE, OnTitle }, { WM_LBUTTONUP, OnTitle } }, 0, 0 },
        { "dragged off and back",
          { { WM_LBUTTONDOWN, OnButton }, { WM_MOUSEMOVE, OnTitle }, { WM_MOUSEMOVE, OnButton },
            { WM_LBUTTONUP, OnButton } }, 0, 0 },
        { "title to button",
          { { WM_LBUTTONDOWN, OnTitle }, { WM_MOUSEMOVE, OnButton }, { WM_LBUTTONUP, OnButton } }, 0, 0 },
        { "title to button without a move", { { WM_LBUTTONDOWN, OnTitle }, { WM_LBUTTONUP, OnButton } }, 0, 0 },
        { "moves inside the button", { { WM_LBUTTONDOWN, OnButton }, { WM_MOUSEMOVE, OnButton },
                                       { WM_LBUTTONUP, OnButton } }, 1, 0 },
    };
    CTestHeader header(L"Title", ScaleY(25));
    Place(header);
    header.SetBackText(L"Back");
    { CHeaderBitmap bitmap(header); }
    CRect button = header.GetBackButtonRect();
    CPoint buttonPoint = button.CenterPoint();
    // Near the right end of the bar, while the button takes at most the left third; the assertion
    // below confirms that the two points are apart.
    CPoint titlePoint(width - ScaleX(20), header.GetHeight() / 2);
    ASSERT_FALSE(button.PtInRect(titlePoint));

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TapRecorder rec;
        // The delegates of the previous round point to a recorder that has gone out of scope, so
        // they are removed before any message is sent.
        header.m_buttonCallbacks.RemoveAll();
        header.m_titleTapCallbacks.RemoveAll();
        header.m_buttonCallbacks.Subscribe(new CMemberDelegate(&rec, &TapRecorder::OnButton));
        header.m_titleTapCallbacks.Subscribe(new CDelegate(&rec, &TapRecorder::OnTitle));
        for (const Step& s : c.steps)
        {
            CPoint pt = s.where == OnButton ? buttonPoint : titlePoint;
            // The wParam says which buttons are down after the event: the left one during a press
            // and its moves, none on release.
            header.SendMessage(s.message, s.message == WM_LBUTTONUP ? 0 : MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        }
        EXPECT_EQ(c.buttonTaps, rec.buttonTaps);
        EXPECT_EQ(c.titleTaps, rec.titleTaps);
        if (c.titleTaps > 0)
        {
            EXPECT_EQ(titlePoint.x, rec.x);
            EXPECT_EQ(titlePoint.y, rec.y);
        }
        // Cancelled taps too must leave neither a pressed button nor the mouse capture, or the
        // next row would start in the middle of a press.
        EXPECT_FALSE(header.IsBackPressed());
        EXPECT_EQ(NULL, ::GetCapture());
    }
}

TEST_F(HeaderTest, TitleAndSubtitleAreDrawnInTheirPlaces)
{
    CTestHeader header(L"Deliveries", ScaleY(25));
    Place(header);
    header.SetTitleColor(RGB(200, 0, 0));
    header.SetSubtitle(L"12:30");
    // With a white background and no frame, any pixel that isn't white is text or icon.
    header.SetBackColor(RGB(255, 255, 255));
    header.SetDrawFrame(FALSE);
    CHeaderBitmap bitmap(header);

    // Red text in the left half (the title) and in the right end (the second title),
    // nothing in between.
    auto RedIn = [&](int x0, int x1) {
        int found = 0;
        for (int x = x0; x < x1; x++)
            for (int y = 0; y < header.GetHeight(); y++)
                if (GetRValue(bitmap.Pixel(x, y)) > 150 && GetGValue(bitmap.Pixel(x, y)) < 100)
                    found++;
        return found;
    };
    EXPECT_GT(RedIn(0, width / 3), 0);
    EXPECT_GT(RedIn(width - ScaleX(40), width), 0);
    EXPECT_EQ(0, RedIn(width / 2, width / 2 + ScaleX(20)));
    EXPECT_EQ(RGB(255, 255, 255), bitmap.Pixel(width / 2, 1));

    // An icon goes first; the title follows it.
    CAlphaImage* pIcon = GetCachedImage(L"IDR_PNG_VKO_CHECK_16", TRUE);
    ASSERT_TRUE(pIcon != NULL);
    header.SetIcon(pIcon, FALSE);
    CHeaderBitmap withIcon(header);
    int iconLeft = ScaleY(1);
    int iconRight = iconLeft + pIcon->GetWidth();
    int inked = 0;
    for (int x = iconLeft; x < iconRight; x++)
        for (int y = 0; y < header.GetHeight(); y++)
            inked += withIcon.Pixel(x, y) != RGB(255, 255, 255) ? 1 : 0;
    EXPECT_GT(inked, 0);
    // Both loops stop at the first red column from the left. If there is none the value stays -1
    // and the comparison below fails.
    int firstRed = -1;
    for (int x = 0; x < width / 2 && firstRed < 0; x++)
        for (int y = 0; y < header.GetHeight() && firstRed < 0; y++)
            if (GetRValue(withIcon.Pixel(x, y)) > 150 && GetGValue(withIcon.Pixel(x, y)) < 100)
                firstRed = x;
    EXPECT_GE(firstRed, iconRight + ScaleX(2));
    header.SetIcon(NULL, FALSE);   // not owned: the cache keeps it

    // Two lines, one above the other around the middle of the bar.
    header.SetSubtitle(L"");
    header.SetTitle(L"Route 12\nStop 3");
    EXPECT_EQ(2, header.GetTitleLines());
    CHeaderBitmap twoLines(header);
    // The rows are scanned downwards, so top keeps the first row with ink and bottom ends as the
    // last. A distance of more than one font height means that there really are two lines.
    int top = -1, bottom = -1;
    for (int y = 0; y < header.GetHeight(); y++)
        for (int x = 0; x < width; x++)
            if (GetRValue(twoLines.Pixel(x, y)) > 150 && GetGValue(twoLines.Pixel(x, y)) < 100)
            {
                if (top < 0)
                    top = y;
                bottom = y;
            }
    ASSERT_GE(top, 0);
    EXPECT_LT(top, header.GetHeight() / 2);
    EXPECT_GT(bottom, header.GetHeight() / 2);
    EXPECT_GT(bottom - top, ScaleY(header.GetTitleFontHeight()));
}

TEST_F(HeaderTest, ALongTitleEndsBeforeTheSubtitle)
{
    // Each long title against a short one of as many lines, whose fonts are the same.
    struct Case
    {
        const wchar_t* title;
        const wchar_t* shortTitle;
    } cases[] = {
        { L"Deliveries of the day on the long route through the hills", L"D" },
        { L"Deliveries of the day on the long route\nStop 3", L"D\nS" },
    };
    // Each round paints three times: a short title with the subtitle, to learn where the subtitle
    // begins; the long title alone, to learn how far it reaches; then the long title with the
    // subtitle. The last picture is compared with the first two.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.title);
        CTestHeader header(c.shortTitle, ScaleY(25));
        Place(header);
        header.SetTitleColor(RGB(200, 0, 0));
        header.SetBackColor(RGB(255, 255, 255));
        header.SetDrawFrame(FALSE);
        header.SetSubtitle(L"12:30");
        CHeaderBitmap alone(header);
        int subtitleLeft = width;
        // Starts at the middle so that the short title on the left isn't taken for the subtitle.
        for (int x = width / 2; x < width; x++)
            for (int y = 0; y < header.GetHeight(); y++)
                if (alone.Pixel(x, y) != RGB(255, 255, 255))
                    subtitleLeft = (std::min)(subtitleLeft, x);
        // The first assertion says that some subtitle ink was found, the second that the ink
        // begins right of the middle and doesn't run across it.
        ASSERT_LT(subtitleLeft, width);
        ASSERT_GT(subtitleLeft, width / 2);

        header.SetSubtitle(L"");
        header.SetTitle(c.title);
        // The columns go from left to right, so this ends as the last one with ink.
        int naturalRight = -1;
        {
            CHeaderBitmap titleAlone(header);
            for (int x = 0; x < width; x++)
                for (int y = 0; y < header.GetHeight(); y++)
                    if (titleAlone.Pixel(x, y) != RGB(255, 255, 255))
                        naturalRight = x;
        }
        header.SetSubtitle(L"12:30");
        CHeaderBitmap both(header);
        // The subtitle's part of the bar is as it was, with a little room before it.
        int differ = 0;
        // The comparison begins two units before the subtitle. Those columns are blank in the
        // first picture, so a title running into them is counted as a difference.
        for (int x = subtitleLeft - ScaleX(2); x < width; x++)
            for (int y = 0; y < header.GetHeight(); y++)
                differ += both.Pixel(x, y) != alone.Pixel(x, y) ? 1 : 0;
        EXPECT_EQ(0, differ);
        // The title still has the rest of the line, or all it needs.
        int titleRight = -1;
        for (int x = 0; x < subtitleLeft; x++)
            for (int y = 0; y < header.GetHeight(); y++)
                if (both.Pixel(x, y) != RGB(255, 255, 255))
                    titleRight = x;
        // The smaller limit applies. At 96 dpi with the subtitle at 200, a title that would reach
        // 239 must get past 100, while one that needs only 90 must get past 88. This catches a
        // title that is cut far too short or left out.
        EXPECT_GT(titleRight, (std::min)(naturalRight - ScaleX(2), subtitleLeft / 2));
    }
}
