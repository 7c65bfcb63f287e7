/*
 * Drives a real list control in a host window and checks what it draws, selects and scrolls. The
 * fixture owns the rows in a pointer array which the list reads through a pointer, so after the
 * array changes the list needs a Refresh before its item count follows. Rows record their Draw
 * calls, while colours are read back from window pixels under plain style overrides. Tests mostly
 * set options first, then call Make to create, fill and paint the list. The last test needs no
 * window: it draws a renderer's separator, label and check box into a bitmap in memory.
 */
#include <gtest/gtest.h>
#include "ui/VirtualList.h"
#include "ui/VKOListObject.h"
#include "ui/AlphaImage.h"
#include "foundation/DeviceModel.h"
#include "support/ListHost.h"
#include <climits>
#include <vector>

using namespace listtest;

namespace
{

struct CDrawCall
{
    CString text;
    CRect rect;
    BOOL selected;
};

// A row that records how it was asked to draw itself.
class CRecordingRow : public CVKOListObject
{
public:
    CRecordingRow(LPCTSTR text, std::vector<CDrawCall>* pCalls) : CVKOListObject(text), m_pCalls(pCalls) {}
    // Records the call first, then lets the base class draw, so the pixels can be checked as well
    // as the calls.
    virtual void Draw(CDC* pDC, const RECT& rect, BOOL bSelected)
    {
        m_pCalls->push_back({ GetText(), CRect(rect), bSelected });
        CVKOListObject::Draw(pDC, rect, bSelected);
    }

private:
    // Points to the fixture's vector, which Paint clears before every repaint it asks for.
    std::vector<CDrawCall>* m_pCalls;
};

// All four differ, so a single pixel tells which style painted it.
const COLORREF kBackground = RGB(240, 255, 240);
const COLORREF kZebra = RGB(200, 230, 250);
const COLORREF kPressed = RGB(0, 0, 160);
const COLORREF kBorder = RGB(255, 0, 0);

class VirtualListTest : public CHostedTest
{
protected:
    void TearDown() override
    {
        // The window goes first, so that no paint can reach a row already released.
        list.DestroyWindow();
        for (INT_PTR i = 0; i < rows.GetSize(); i++)
            ((CVKOObject*)rows[i])->Release();
    }
    // Replaces all rows, releasing the old ones, for which the array held the creator's reference.
    // If the list already exists, the caller must call Refresh afterwards, as its item count is
    // still the old one.
    void Fill(int count)
    {
        for (INT_PTR i = 0; i < rows.GetSize(); i++)
            ((CVKOObject*)rows[i])->Release();
        rows.RemoveAll();
        for (int i = 0; i < count; i++)
        {
            CString text;
            text.Format(L"Row %d", i);
            rows.Add(new CRecordingRow(text, &calls));
        }
    }
    // Creates the control and leaves it painted once. It can be called again after DestroyWindow,
    // and options set on the list object before still apply. A failed ASSERT in here returns from
    // Make only, not from the test.
    void Make(int count)
    {
        Fill(count);
        s_pHost->GetClientRect(&client);
        ASSERT_TRUE(list.CreateList(WS_CHILD | WS_VISIBLE, client, s_pHost, 9));
        list.InsertColumn(0, L"");
        list.SetItems(&rows);
        list.SetRowHeight(rowHeight);
        list.Refresh();
        Paint();
    }
    // Clearing first means that calls describes this repaint alone.
    void Paint()
    {
        calls.clear();
        PaintNow(list);
    }
    CRect RowRect(int index)
    {
        CRect rc;
        list.GetItemRect(index, &rc, LVIR_BOUNDS);
        return rc;
    }
    // A tap as the pen gives it, through the queue: the control's own handling may wait for
    // the pen to come up.
    void Tap(int x, int y)
    {
        list.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        list.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        Pump(60);
    }

    CVirtualList list;
    CPtrArray rows;
    std::vector<CDrawCall> calls;
    CRect client;
    int rowHeight = ScaleY(30);
};

// The list, row and selection styles in plain colours for the test.
struct CPlainStyles
{
    CStyleOverride list{ STYLE_KIND_LIST, 0, kBackground, RGB(0, 0, 0) };
    // The look of a selected row, as the selection test reads it back.
    CStyleOverride shaded{ STYLE_KIND_LIST_ROW, 0, kPressed, RGB(255, 255, 255) };
    // The look of the alternate rows, 0, 2, 4 and so on, with a line along the bottom edge only.
    CStyleOverride zebra{ STYLE_KIND_LIST_ROW, 1, kZebra, RGB(0, 0, 0), CThemeBorder::sideBottom, kBorder };
};

}

TEST_F(VirtualListTest, CreatesAnOwnerDataReportListWithoutHeader)
{
    Make(3);
    // The control shows and hides its own scroll bar: WS_VSCROLL comes and goes with the rows.
    EXPECT_EQ((DWORD)(LVS_NOCOLUMNHEADER | LVS_OWNERDATA | LVS_SHOWSELALWAYS | LVS_SINGLESEL | LVS_REPORT),
              list.GetStyle() & 0x500Du);
    EXPECT_TRUE(list.GetExtendedStyle() & LVS_EX_FULLROWSELECT);
    EXPECT_EQ(3, list.GetItemCount());
    int height = RowRect(0).Height();
    // The row may come out one pixel higher than asked for, but never lower.
    EXPECT_GE(height, rowHeight);
    EXPECT_LE(height, rowHeight + 1);
    CRect window;
    list.GetWindowRect(&window);
    // With three rows there is no scroll bar to make room for, so the column takes nearly the
    // whole window width.
    EXPECT_EQ(window.Width() - ScaleX(2), list.GetColumnWidth(0));
}

TEST_F(VirtualListTest, AnEmptyListShowsItsTextWrappedAndCentredBelowTheTop)
{
    CPlainStyles styles;
    struct Ink
    {
        // Starts inside out, so the first inked pixel sets all four edges. If nothing is drawn,
        // right stays at -1, which is what the ASSERT below looks for.
        int left = INT_MAX, right = -1, top = INT_MAX, bottom = -1;
    };
    auto inkOf = [&]() {
        Ink ink;
        CWindowPixels pixels(list);
        for (int y = 0; y < pixels.Height(); y++)
            for (int x = 0; x < pixels.Width(); x++)
                if (pixels.At(x, y) != kBackground)
                {
                    ink.left = std::min(ink.left, x);
                    ink.right = std::max(ink.right, x);
                    ink.top = std::min(ink.top, y);
                    ink.bottom = std::max(ink.bottom, y);
                }
        return ink;
    };
    list.SetEmptyText(L"No items");
    Make(0);
    EXPECT_TRUE(calls.empty());
    Ink one = inkOf();
    ASSERT_GE(one.right, 0) << "no text drawn";
    EXPECT_GE(one.top, ScaleY(15));
    EXPECT_LT(one.top, ScaleY(15) + ScaleY(8));
    EXPECT_GT(one.left, client.Width() / 4);
    // Compares the left and right margins. In a client 240 wide with ink from 90 to 149, the right
    // margin is 240 - 1 - 149 = 90, the same as the left.
    EXPECT_LE(std::abs(one.left - (client.Width() - 1 - one.right)), ScaleX(8));

    // The text is changed on the live window, so only a repaint is needed.
    list.SetEmptyText(L"There are no packages on this route yet: scan the first one to begin");
    Paint();
    Ink wrapped = inkOf();
    EXPECT_GE(wrapped.top, ScaleY(15));
    EXPECT_GT(wrapped.bottom - wrapped.top, 2 * (one.bottom - one.top));   // more than one line
    EXPECT_LT(wrapped.right, client.Width());
}

TEST_F(VirtualListTest, OneRowIsDrawnByItsPainterShadedAndFramed)
{
    CPlainStyles styles;
    Make(1);
    ASSERT_EQ(1u, calls.size());
    CRect bounds = RowRect(0);
    EXPECT_EQ(bounds, calls[0].rect);
    EXPECT_FALSE(calls[0].selected);
    CWindowPixels pixels(list);
    // Three quarters across, where the row is expected to show its background and not its text.
    int x = bounds.left + bounds.Width() * 3 / 4;
    EXPECT_EQ(kZebra, pixels.At(x, bounds.top + 2));
    // The bottom of a rectangle is exclusive, so bottom - 1 is the row's last pixel line.
    EXPECT_EQ(kBorder, pixels.At(x, bounds.bottom - 1));   // the frame's bottom line
    EXPECT_EQ(kBackground, pixels.At(x, bounds.bottom + 4));
    EXPECT_EQ(list.GetItem(0), rows[0]);
    // One past the last row and -1 both give NULL instead of reading outside the array.
    EXPECT_EQ(NULL, list.GetItem(1));
    EXPECT_EQ(NULL, list.GetItem(-1));

    // Without borders the same pixel line takes the row's own fill.
    list.SetRowBorders(FALSE);
    Paint();
    EXPECT_EQ(kZebra, PixelAt(list, x, bounds.bottom - 1));
}

TEST_F(VirtualListTest, TenThousandRowsDrawOnlyTheRowsThatShow)
{
    Make(10000);
    int perPage = list.GetCountPerPage();
    EXPECT_GT(perPage, 3);
    // The page count leaves room for two more rows, such as those cut off at an edge. The cost of
    // a paint follows the window height and not the 10000 rows.
    EXPECT_LE(calls.size(), (size_t)perPage + 2);
    EXPECT_EQ(CString(L"Row 0"), calls[0].text);
    EXPECT_TRUE(list.GetStyle() & WS_VSCROLL);
    CRect window;
    list.GetWindowRect(&window);
    // Here the scroll bar is showing, and the column gives up its width.
    EXPECT_EQ(window.Width() - ScaleX(2) - GetSystemMetrics(SM_CXVSCROLL), list.GetColumnWidth(0));

    // Selecting must also scroll the row into view, or the next paint would never draw it.
    list.SelectIndex(5000);
    EXPECT_EQ(5000, list.GetSelectedIndex());
    EXPECT_EQ(rows[5000], list.GetSelectedItem());
    Paint();
    ASSERT_FALSE(calls.empty());
    EXPECT_LE(calls.size(), (size_t)perPage + 2);
    // Stays FALSE if row 5000 is not drawn at all, so the check covers both its visibility and its
    // selected state.
    BOOL drewSelected = FALSE;
    for (const CDrawCall& c : calls)
        if (c.text == L"Row 5000")
            drewSelected = c.selected;
    EXPECT_TRUE(drewSelected);

    list.SelectItem((CVKOObject*)rows[9999]);
    EXPECT_EQ(9999, list.GetSelectedIndex());
    // Neither NULL nor index 10000, one past the end, clears or moves the selection.
    list.SelectItem(NULL);
    list.SelectIndex(10000);
    EXPECT_EQ(9999, list.GetSelectedIndex());
}

TEST_F(VirtualListTest, ZebraRowsSelectionAndTheirSwitches)
{
    CPlainStyles styles;
    list.SetRowBorders(FALSE);
    Make(6);
    int x = client.Width() * 3 / 4;
    // Asks for the row rectangle at each call, and samples at mid-height, away from the row's
    // edges.
    auto colourOf = [&](CWindowPixels& pixels, int row) { return pixels.At(x, RowRect(row).CenterPoint().y); };
    {
        CWindowPixels pixels(list);
        EXPECT_EQ(kZebra, colourOf(pixels, 0));
        EXPECT_EQ(kBackground, colourOf(pixels, 1));
        EXPECT_EQ(kZebra, colourOf(pixels, 2));
        EXPECT_EQ(kBackground, colourOf(pixels, 3));
        EXPECT_EQ(kZebra, colourOf(pixels, 4));
    }
    list.SelectIndex(1);
    list.SelectIndex(2);   // single selection: row 1 lets go
    Paint();
    {
        CWindowPixels pixels(list);
        EXPECT_EQ(kPressed, colourOf(pixels, 2));
        EXPECT_EQ(kBackground, colourOf(pixels, 1));
    }

    // Hides the selection colour only. Row 2 falls back to its zebra fill, but the draw calls
    // below still report it as selected.
    list.SetShowSelection(FALSE);
    Paint();
    {
        CWindowPixels shown(list);
        EXPECT_EQ(kZebra, colourOf(shown, 2));
    }
    // The double negation turns the BOOL into a bool, so any nonzero value counts as selected.
    for (const CDrawCall& c : calls)
        EXPECT_EQ(c.text == L"Row 2", !!c.selected) << CStringA(c.text).GetString();

    // With zebra off as well, even the selected row 2 shows the plain list background.
    list.SetAlternateRows(FALSE);
    Paint();
    CWindowPixels pixels(list);
    EXPECT_EQ(kBackground, colourOf(pixels, 0));
    EXPECT_EQ(kBackground, colourOf(pixels, 2));
}

TEST_F(VirtualListTest, TapsInThePageStripPageAndElsewhereSelect)
{
    list.SetPageZones(TRUE);
    Make(100);
    CRect listClient;
    list.GetClientRect(&listClient);
    // The strip is a quarter of the client width, held between 30 and 60 scaled units. Without
    // scaling, a width of 200 gives 50, 100 gives 30 rather than 25, and 480 gives 60 rather than
    // 120.
    EXPECT_EQ(listClient.right - std::max(ScaleX(30), std::min(ScaleX(60), listClient.Width() / 4)),
              list.GetPageZoneLeft());
    int x = list.GetPageZoneLeft() + ScaleX(10);
    int perPage = list.GetCountPerPage();

    // Three quarters down lies in the lower part of the strip, which pages forward; the tap near
    // the top further on pages back.
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, listClient.Height() * 3 / 4));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, listClient.Height() * 3 / 4));
    int top = list.GetTopIndex();
    // One page on, with some leeway for a row shared between pages or partly visible.
    EXPECT_GE(top, perPage - 1);
    EXPECT_LE(top, perPage + 2);
    EXPECT_EQ(-1, list.GetSelectedIndex());   // paging leaves the selection alone

    // A double tap in the strip pages again; the control never sees it.
    list.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, listClient.Height() * 3 / 4));
    EXPECT_GT(list.GetTopIndex(), top);
    list.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, ScaleY(5)));
    list.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, ScaleY(5)));
    // Two pages forward and one back must leave the list short of the two-page position.
    EXPECT_LT(list.GetTopIndex(), top + perPage);

    // The dashed strip line on a Pocket PC.
    Paint();
    CWindowPixels pixels(list);
    int dashes = 0;
    // Each comparison adds 0 or 1, which counts the grey pixels along the strip's left edge.
    for (int y = 0; y < pixels.Height(); y++)
        dashes += pixels.At(list.GetPageZoneLeft(), y) == RGB(0xC0, 0xC0, 0xC0);
    if (IsPocketPC())
    {
        EXPECT_GT(dashes, pixels.Height() / 4);
    }

    // Rows that fit: the same tap selects the row under the pen.
    list.DestroyWindow();
    // Page zones stay switched on; only the row count differs, and with nothing to scroll the
    // strip must let taps through.
    Make(3);
    CRect row = RowRect(1);
    Tap(list.GetPageZoneLeft() + ScaleX(10), row.CenterPoint().y);
    // The tap was posted and not sent, so the selection may arrive later; wait up to three
    // seconds.
    EXPECT_TRUE(PumpUntil([&] { return list.GetSelectedIndex() == 1; }, 3000));
}

TEST_F(VirtualListTest, KeptSelectionComesBackWithTheFocus)
{
    list.SetKeepSelection(TRUE);
    Make(20);
    CEdit other;
    ASSERT_TRUE(other.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), s_pHost, 77));
    list.SetFocus();
    list.SelectIndex(5);
    Paint();
    EXPECT_EQ(5, list.GetKeptIndex());
    // Losing the focus clears the visible selection, while the kept index remembers it.
    other.SetFocus();
    EXPECT_EQ(-1, list.GetSelectedIndex());
    EXPECT_EQ(5, list.GetKeptIndex());
    list.SetFocus();
    EXPECT_EQ(5, list.GetSelectedIndex());

    // The kept row has gone meanwhile: the first row.
    other.SetFocus();
    Fill(3);
    // Must come before the focus returns, so that kept index 5 is judged against 3 rows and not
    // 20.
    list.Refresh();
    list.SetFocus();
    EXPECT_EQ(0, list.GetSelectedIndex());
    other.DestroyWindow();
}

TEST_F(VirtualListTest, TheWatermarkShowsOnlyWhileTheRowsFit)
{
    CPlainStyles styles;
    const int side = ScaleX(24);
    DWORD* pBits = NULL;
    HBITMAP hDib = NewTopDownDib(side, side, &pBits);
    for (int i = 0; i < side * side; i++)
        pBits[i] = 0xFFFF0000;   // opaque red
    CAlphaImage mark;
    ASSERT_TRUE(mark.Attach(hDib));
    list.SetWatermark(&mark);
    Make(3);
    CRect listClient;
    list.GetClientRect(&listClient);
    // The centre of the mark, which sits 4 scaled units in from the right and bottom edges.
    int x = listClient.right - ScaleX(4) - side / 2, y = listClient.bottom - ScaleY(4) - side / 2;
    COLORREF c = PixelAt(list, x, y);
    EXPECT_GT(GetRValue(c), 200);
    // Half of red 255 over a background of (240, 255, 240) gives about 247 for red and 127 for
    // green, inside the limits checked here.
    EXPECT_LT(GetGValue(c), 160);   // half red over the light background
    EXPECT_GT(GetGValue(c), 90);

    Fill(200);
    list.Refresh();
    Paint();
    // Rows now cover this point, so it is enough that the blended colour has gone.
    EXPECT_NE(c, PixelAt(list, x, y));
    // The image is local to this test and dies before the list does, so the list must let go of
    // its pointer.
    list.SetWatermark(NULL);
}

TEST_F(VirtualListTest, ACallbackDrawsInsteadOfThePainters)
{
    struct CCallbackLog
    {
        std::vector<std::pair<CVKOObject*, DWORD_PTR>> calls;
        // Static, so it can serve as a plain function pointer; the log travels in nData.
        static void Draw(CVKOObject* pRow, CDC* pDC, const RECT* pRect, BOOL bSelected, DWORD_PTR nData)
        {
            (void)pDC;
            (void)pRect;
            (void)bSelected;
            ((CCallbackLog*)nData)->calls.push_back({ pRow, nData });
        }
    } log;
    list.SetDrawCallback(&CCallbackLog::Draw, (DWORD_PTR)&log);
    Make(2);
    // The rows' own Draw must not run as well.
    EXPECT_TRUE(calls.empty());
    ASSERT_EQ(2u, log.calls.size());
    EXPECT_EQ(rows[0], log.calls[0].first);
    EXPECT_EQ((DWORD_PTR)&log, log.calls[0].second);
}

TEST_F(VirtualListTest, RowsTheOwnerDroppedWithoutRefreshingAreNotAskedFor)
{
    Make(30);
    // The owner empties its array and has not refreshed yet: the control still counts 30.
    CPtrArray kept;
    // Keeps the bare pointers, since SetSize drops the rows from the array without releasing them.
    kept.Append(rows);
    rows.SetSize(2);
    Paint();
    for (const CDrawCall& c : calls)
        EXPECT_TRUE(c.text == L"Row 0" || c.text == L"Row 1");
    // Index 5 is within the control's 30 but beyond the array's 2, and the array decides.
    EXPECT_EQ(NULL, list.GetItem(5));
    list.SelectIndex(20);
    EXPECT_EQ(NULL, list.GetSelectedItem());
    list.Refresh();
    EXPECT_EQ(2, list.GetItemCount());
    // Puts all 30 pointers back, so that TearDown releases each row once.
    rows.RemoveAll();
    rows.Append(kept);

    // Detaching the array sets the count to 0 without a Refresh.
    list.SetItems(NULL);
    EXPECT_EQ(0, list.GetItemCount());
    EXPECT_EQ(NULL, list.GetItem(0));
    Paint();
    EXPECT_TRUE(calls.empty());
}

// Saves pictures of the empty, one-row and long lists. It checks only that each was saved and
// compares no pixels.
TEST_F(VirtualListTest, Screenshots)
{
    list.SetEmptyText(L"No items");
    Make(0);
    EXPECT_TRUE(SaveListShot(L"virtuallist_empty", *s_pHost));
    list.DestroyWindow();
    Make(1);
    EXPECT_TRUE(SaveListShot(L"virtuallist_1", *s_pHost));
    list.DestroyWindow();
    list.SetPageZones(TRUE);
    Make(10000);
    list.SelectIndex(2);
    Paint();
    EXPECT_TRUE(SaveListShot(L"virtuallist_10000", *s_pHost));
}

namespace
{

// Its Draw is empty because the test calls the drawing helpers directly.
class CPlainItemRenderer : public CListItemRenderer
{
public:
    CPlainItemRenderer() : CListItemRenderer(11) {}
    virtual void Draw(CVKOObject*, CDC*, RECT&, BOOL, BOOL*, int, CAlphaImage*) {}
};

}

TEST(ListItemRenderer, SeparatorLabelAndCheckBox)
{
    const int cx = ScaleX(120), cy = ScaleY(24);
    CDC dc;
    dc.CreateCompatibleDC(NULL);
    DWORD* pBits = NULL;
    HBITMAP hDib = NewTopDownDib(cx, cy, &pBits, dc.GetSafeHdc());
    HGDIOBJ hOld = dc.SelectObject((HGDIOBJ)hDib);
    auto at = [&](int x, int y) {
        // GDI may batch its drawing, so it must be flushed before the bitmap memory is read.
        GdiFlush();
        // Rows run from the top down, so y * cx is the start of line y. A pixel holds red in the
        // high colour byte and COLORREF in the low one, hence the shifts.
        DWORD p = pBits[y * cx + x];
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    };
    const COLORREF white = RGB(255, 255, 255);
    CRect rect(0, 0, cx, cy);
    CPlainItemRenderer renderer;
    EXPECT_FALSE(renderer.ShowsSelection());

    // The separator: one line across the middle, in the DC's pen.
    dc.FillSolidRect(&rect, white);
    CPen red(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* pOldPen = dc.SelectObject(&red);
    renderer.DrawSeparator(&dc, rect);
    // Takes the pen out of the DC before it is destroyed at the end of the test.
    dc.SelectObject(pOldPen);
    EXPECT_EQ(RGB(255, 0, 0), at(cx / 2, cy / 2));
    EXPECT_EQ(white, at(cx / 2, cy / 2 - 2));
    EXPECT_EQ(white, at(cx / 2, cy / 2 + 2));

    // The label: bold, from ScaleY(2) on, and the rectangle moved with it.
    dc.FillSolidRect(&rect, white);
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkMode(TRANSPARENT);
    // A copy, because DrawLabel moves the rectangle it is given and rect is needed again.
    CRect label(rect);
    renderer.DrawLabel(L"Address", &dc, label);
    EXPECT_EQ(ScaleY(2), label.left);
    int firstInk = -1;
    // Scans column by column from the left. The break leaves only the inner loop; the outer one
    // stops because firstInk is no longer negative.
    for (int x = 0; x < cx && firstInk < 0; x++)
        for (int y = 0; y < cy; y++)
            if (at(x, y) != white)
            {
                firstInk = x;
                break;
            }
    EXPECT_GE(firstInk, ScaleY(2));

    // The check box: a rounded box at the right edge in the check-box style, the image in its
    // middle.
    dc.FillSolidRect(&rect, white);
    DWORD* pMark = NULL;
    int side = ScaleX(8);
    HBITMAP hMark = NewTopDownDib(side, side, &pMark);
    for (int i = 0; i < side * side; i++)
        pMark[i] = 0xFF0000FF;   // opaque blue
    CAlphaImage mark;
    ASSERT_TRUE(mark.Attach(hMark));
    renderer.DrawCheckBox(&mark, &dc, rect);
    const CThemeStyle* pStyle = CStyleManager::GetInstance()->GetStyle(STYLE_STATE_NORMAL, STYLE_KIND_BUTTON, 3);
    // The box is square, as high as the row less a margin on both sides. Unscaled, 120 by 24 gives
    // m = 1, box = 22 and left = 97, with its middle at (108, 12).
    int m = ScaleX(1), box = cy - 2 * m;
    int left = cx - box - m;
    EXPECT_EQ(white, at(left - 2, cy / 2));
    EXPECT_EQ(pStyle->GetBorder().GetColor(), at(left, cy / 2));
    EXPECT_EQ(RGB(0, 0, 255), at(left + box / 2, m + box / 2));
    // Between the border and the image: unscaled this is x = 100, while the 8-wide image starts at
    // 104.
    EXPECT_EQ(pStyle->GetBackground().GetColor1(), at(left + ScaleX(3), m + box / 2));

    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    dc.SelectObject(hOld);
    DeleteObject(hDib);
}
