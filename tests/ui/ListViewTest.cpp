#include <gtest/gtest.h>
#include "ui/VKOListView.h"
#include "ui/VKOListObject.h"
#include "support/ListHost.h"
#include <map>
#include <string>
#include <vector>

using namespace listtest;

namespace
{

// Rows keyed by their text, so that a reload with new objects keeps the selection.
class CKeyedList : public CVKOObjectList
{
public:
    virtual CString GetKey(CVKOObject* pItem) { return pItem != NULL ? pItem->GetText() : CString(); }
};

// A row that counts how many of its kind are alive.
class CCountedRow : public CVKOListObject
{
public:
    CCountedRow(LPCTSTR text, int* pAlive) : CVKOListObject(text), m_pAlive(pAlive) { ++*m_pAlive; }
    virtual ~CCountedRow() { --*m_pAlive; }

private:
    int* m_pAlive;
};

// Counts what it draws; marks the selected row's right quarter as its action zone when told.
class CCountingRenderer : public CVKOItemRenderer
{
public:
    std::map<std::wstring, int> draws;
    int total = 0;
    BOOL markAction = FALSE;

    virtual void DrawContent(CDC* pDC, CCountedPtr row)
    {
        total++;
        draws[std::wstring((LPCWSTR)row.GetObject()->GetText())]++;
        if (markAction && row->m_bSelected)
            SetRect(&row->m_rcAction, row->m_rect.right * 3 / 4, row->m_rect.top, row->m_rect.right, row->m_rect.bottom);
        CVKOItemRenderer::DrawContent(pDC, row);
    }
    int DrawsOf(int index) { return draws[RowName(index)]; }
    static std::wstring RowName(int index) { return L"Row " + std::to_wstring(index); }
};

class ListViewTest : public CHostedTest
{
protected:
    void SetUp() override
    {
        model = new CKeyedList;
        renderer = new CCountingRenderer;
        list = new CVKOListView;
        list->SetClock(&clock);
        list->SetRenderer(renderer);
        list->m_selectionEvent.Subscribe(new CDelegate(&selections, &CEventLog::OnEvent));
        list->m_actionEvent.Subscribe(new CDelegate(&actions, &CEventLog::OnEvent));
        list->m_longPressEvent.Subscribe(new CDelegate(&longPresses, &CEventLog::OnEvent));
        rowHeight = ScaleY(30);
    }
    void TearDown() override
    {
        delete list;
        model->Release();
        renderer->Release();
        EXPECT_EQ(0, alive);
    }

    void Fill(int count, int first = 0)
    {
        model->RemoveAll();
        for (int i = first; i < first + count; i++)
        {
            CCountedRow* pRow = new CCountedRow(CCountingRenderer::RowName(i).c_str(), &alive);
            model->Add(pRow);
            pRow->Release();
        }
    }
    // The list over the host's client area with count rows.
    void Make(int count, DWORD style = WS_CHILD | WS_VISIBLE)
    {
        Fill(count);
        list->SetModel(model);
        list->SetAlternateRows(TRUE);
        CRect rc;
        s_pHost->GetClientRect(&rc);
        ASSERT_TRUE(list->Create(style, rc, s_pHost, 7));
        list->SetItemHeight(rowHeight);
        client = rc;
        PaintNow(*list);
    }
    int RowsPerScreen() const { return client.Height() / rowHeight; }
    // Client y of the middle of row index.
    int RowY(int index) const { return index * rowHeight - list->GetScrollPos() + rowHeight / 2; }
    void Tap(int x, int y)
    {
        clock.Advance(500);
        PenDown(*list, x, y);
        clock.Advance(40);
        PenUp(*list, x, y);
    }
    CVKOObject* Row(int index) { return model->GetAt(index); }
    CVKOObject* Selected() { return list->GetSelectedRow().GetObject(); }
    BOOL Key(UINT key)
    {
        MSG msg = { list->m_hWnd, WM_KEYDOWN, key, 0 };
        return list->PreTranslateMessage(&msg);
    }

    CSteppedClock clock;
    CKeyedList* model = NULL;
    CCountingRenderer* renderer = NULL;
    CVKOListView* list = NULL;
    CEventLog selections, actions, longPresses;
    int alive = 0;
    int rowHeight = 0;
    CRect client;
};

}

TEST_F(ListViewTest, TapsSelectTheRowUnderThePenAndFireOnce)
{
    Make(50);
    PenDown(*list, 20, RowY(3));
    EXPECT_EQ(Row(3), Selected());   // shown at pen down ...
    EXPECT_EQ(0u, selections.Count());   // ... and told at pen up
    PenUp(*list, 20, RowY(3));
    ASSERT_EQ(1u, selections.Count());
    EXPECT_EQ((WPARAM)Row(3), selections.calls[0].a);
    CVKOListItem* pRecord = (CVKOListItem*)selections.calls[0].b;
    EXPECT_EQ(list->GetSelectedRow().Get(), pRecord);
    EXPECT_TRUE(pRecord->m_bSelected);

    Tap(20, RowY(3));   // the selected row again
    EXPECT_EQ(2u, selections.Count());
    EXPECT_EQ((WPARAM)Row(3), selections.calls[1].a);

    Tap(20, RowY(5));
    EXPECT_EQ(3u, selections.Count());
    EXPECT_EQ(Row(5), Selected());
    EXPECT_EQ(5, list->GetSelectedIndex());

    // Scrolled half a row past row 10: the pen at half a row hits row 11.
    list->SetScrollPos(rowHeight * 10 + rowHeight / 2);
    Tap(20, rowHeight / 2);
    EXPECT_EQ(Row(11), Selected());
    EXPECT_EQ(4u, selections.Count());
}

TEST_F(ListViewTest, BelowTheLastRowATapSelectsNothing)
{
    Make(3);
    Tap(20, RowY(1));
    Tap(20, RowY(5));
    Tap(20, client.Height() - 2);
    EXPECT_EQ(1u, selections.Count());
    EXPECT_EQ(Row(1), Selected());
    EXPECT_EQ(-1, list->IndexFromPoint(20, RowY(3)));
    EXPECT_EQ(-1, list->IndexFromPoint(20, -rowHeight / 2));
}

TEST_F(ListViewTest, TheSelectedRowsActionZoneFiresTheActionEvent)
{
    renderer->markAction = TRUE;
    Make(20);
    int zoneX = client.Width() * 7 / 8 - ScaleX(10);
    Tap(zoneX, RowY(4));   // not selected before: the tap selects it
    EXPECT_EQ(1u, selections.Count());
    EXPECT_EQ(0u, actions.Count());
    PaintNow(*list);        // drawn selected, the renderer marks its zone

    Tap(zoneX, RowY(4));
    ASSERT_EQ(1u, actions.Count());
    EXPECT_EQ((WPARAM)Row(4), actions.calls[0].a);
    EXPECT_EQ(list->GetSelectedRow().Get(), (CVKOListItem*)actions.calls[0].b);
    EXPECT_EQ(1u, selections.Count());

    Tap(20, RowY(4));   // left of the zone: a selection again
    EXPECT_EQ(2u, selections.Count());
    EXPECT_EQ(1u, actions.Count());
}

TEST_F(ListViewTest, ALongPressFiresOnlyWhenEnabled)
{
    Make(20);
    int y = RowY(2);
    PenDown(*list, 30, y);
    clock.Advance(250);
    list->SendMessage(WM_TIMER, CVKOScrollView::HoldTimerId);
    EXPECT_EQ(0u, longPresses.Count());
    PenUp(*list, 30, y);
    EXPECT_EQ(1u, selections.Count());   // unconsumed, the press still taps

    list->SetLongPressEnabled(TRUE);
    int y2 = RowY(6);
    int expectedY = y2;
    HWND hTaskBar = FindWindowW(L"HHTaskBar", NULL);
    if (hTaskBar != NULL)
    {
        CRect rc;
        ::GetClientRect(hTaskBar, &rc);
        expectedY += rc.Height();
    }
    clock.Advance(500);
    PenDown(*list, 30, y2);
    clock.Advance(250);
    list->SendMessage(WM_TIMER, CVKOScrollView::HoldTimerId);
    ASSERT_EQ(1u, longPresses.Count());
    EXPECT_EQ((WPARAM)Row(6), longPresses.calls[0].a);
    EXPECT_EQ(MAKELPARAM(30, expectedY), longPresses.calls[0].b);
    PenUp(*list, 30, y2);
    EXPECT_EQ(1u, selections.Count());   // consumed: no tap

    // Below the rows the press reports no row.
    clock.Advance(500);
    list->SetScrollPos(0);
    Fill(2);
    list->Reload();
    PenDown(*list, 30, client.Height() - 2);
    clock.Advance(250);
    list->SendMessage(WM_TIMER, CVKOScrollView::HoldTimerId);
    ASSERT_EQ(2u, longPresses.Count());
    EXPECT_EQ(0u, longPresses.calls[1].a);
    PenUp(*list, 30, client.Height() - 2);
}

TEST_F(ListViewTest, SelectionSurvivesAReloadByKeyAndGoesWithItsKey)
{
    Make(40);
    Tap(20, RowY(7));
    CVKOObject* pOld = Selected();

    // New objects with the same texts, in reverse order.
    model->RemoveAll();
    for (int i = 39; i >= 0; i--)
    {
        CCountedRow* pRow = new CCountedRow(CCountingRenderer::RowName(i).c_str(), &alive);
        model->Add(pRow);
        pRow->Release();
    }
    EXPECT_GT(alive, 40);   // the row cache and the selected row's record hold old rows
    list->Reload();
    EXPECT_EQ(40, alive);   // ... and let them go for the new ones
    EXPECT_NE(pOld, Selected());
    EXPECT_EQ(model->FindByKey(L"Row 7"), Selected());
    EXPECT_EQ(32, list->GetSelectedIndex());
    EXPECT_EQ(1u, selections.Count());   // no event for the reload
    EXPECT_TRUE(list->GetSelectedRow()->m_bSelected);
    EXPECT_EQ(CString(L"Row 7"), list->GetSelectedKey());

    // The key gone: nothing selected, the list at the top, the row let go of.
    list->SetScrollPos(rowHeight * 20);
    model->RemoveAll();
    Fill(10, 100);
    EXPECT_EQ(11, alive);
    list->Reload();
    EXPECT_TRUE(list->GetSelectedRow().IsNull());
    EXPECT_TRUE(list->GetSelectedKey().IsEmpty());
    EXPECT_EQ(0, list->GetScrollPos());
    EXPECT_EQ(10, alive);
    PaintNow(*list);
    EXPECT_EQ(1u, selections.Count());
}

TEST_F(ListViewTest, AReloadWithoutASelectionKeepsThePlace)
{
    Make(100);
    list->SetScrollPos(rowHeight * 30);
    Fill(100);
    list->Reload();
    EXPECT_EQ(rowHeight * 30, list->GetScrollPos());
    Fill(5);   // fewer rows: the place follows them
    list->Reload();
    EXPECT_EQ(0, list->GetScrollPos());
}

TEST_F(ListViewTest, TheScrollStripPagesAndTapsLeftOfItSelect)
{
    list->SetPageStrip(TRUE);
    Make(100);
    int strip = std::max(ScaleX(30), std::min(ScaleX(60), client.Width() / 4));
    EXPECT_EQ(client.right - strip, list->GetPageZoneLeft());
    int x = client.right - strip / 2 - list->GetScrollBarWidth() / 2;
    ASSERT_GT(x, list->GetPageZoneLeft());
    int page = RowsPerScreen() * rowHeight;

    Tap(x, client.Height() * 3 / 4);
    EXPECT_EQ(page, list->GetScrollPos());
    Tap(x, client.Height() * 3 / 4);
    EXPECT_EQ(2 * page, list->GetScrollPos());
    Tap(x, client.Height() / 4);
    EXPECT_EQ(page, list->GetScrollPos());
    EXPECT_TRUE(list->GetSelectedRow().IsNull());   // pressing in the strip selects nothing
    EXPECT_EQ(0u, selections.Count());

    Tap(list->GetPageZoneLeft() - 2, RowY(RowsPerScreen() + 1));
    EXPECT_EQ(Row(RowsPerScreen() + 1), Selected());
    EXPECT_EQ(1u, selections.Count());
}

TEST_F(ListViewTest, UpAndDownMoveTheSelectionWithinTheRows)
{
    Make(30);
    EXPECT_TRUE(Key(VK_DOWN));
    EXPECT_EQ(Row(0), Selected());
    EXPECT_TRUE(Key(VK_DOWN));
    EXPECT_EQ(Row(1), Selected());
    EXPECT_TRUE(Key(VK_UP));
    EXPECT_FALSE(Key(VK_UP));   // the first row: the key goes on to the page
    EXPECT_EQ(Row(0), Selected());
    EXPECT_FALSE(Key(VK_LEFT));
    EXPECT_EQ(0u, selections.Count());   // keys tell nobody

    // From the top with nothing selected, Up takes the last row and shows it.
    Fill(30, 50);
    list->Reload();
    EXPECT_TRUE(list->GetSelectedRow().IsNull());
    EXPECT_TRUE(Key(VK_UP));
    EXPECT_EQ(Row(29), Selected());
    EXPECT_EQ(30 * rowHeight - client.Height(), list->GetScrollPos());
    EXPECT_FALSE(Key(VK_DOWN));

    // Through the message loop as the framework delivers it.
    list->PostMessage(WM_KEYDOWN, VK_UP, 0);
    Pump(50);
    EXPECT_EQ(Row(28), Selected());
}

TEST_F(ListViewTest, KeysStepFromTheSelectedRowsPlaceAfterTheRowsMoved)
{
    Make(40);
    Tap(20, RowY(8));
    PaintNow(*list);
    // The rows shrink around the selected one, which moves up to index 3.
    Fill(5, 5);
    list->Reload();
    EXPECT_EQ(3, list->GetSelectedIndex());
    EXPECT_TRUE(Key(VK_DOWN));
    EXPECT_EQ(Row(4), Selected());
    EXPECT_FALSE(Key(VK_DOWN));

    // Scrolled far from the selection, the keys still step from it.
    Fill(200);
    list->Reload();
    list->SelectIndex(0, FALSE);
    PaintNow(*list);
    list->SetScrollPos(rowHeight * 150);
    PaintNow(*list);
    EXPECT_TRUE(Key(VK_DOWN));
    EXPECT_EQ(Row(1), Selected());
}

TEST_F(ListViewTest, RowsDrawnOnceAreCopiedUntilTheirRecordChanges)
{
    Make(10000);
    int visible = (client.Height() + rowHeight - 1) / rowHeight;
    EXPECT_EQ(visible + 2, renderer->total);   // the visible rows and two to spare
    EXPECT_EQ(1, renderer->DrawsOf(0));
    EXPECT_EQ(1, renderer->DrawsOf(visible + 1));
    EXPECT_EQ(0, renderer->DrawsOf(visible + 2));

    PaintNow(*list);
    EXPECT_EQ(visible + 2, renderer->total);   // nothing drawn again

    list->SetScrollPos(rowHeight);
    PaintNow(*list);
    EXPECT_EQ(visible + 3, renderer->total);   // one newly exposed row
    EXPECT_EQ(1, renderer->DrawsOf(visible + 2));

    // A selection redraws the two rows it changes.
    Tap(20, RowY(2));
    PaintNow(*list);
    EXPECT_EQ(2, renderer->DrawsOf(2));
    Tap(20, RowY(4));
    PaintNow(*list);
    EXPECT_EQ(3, renderer->DrawsOf(2));
    EXPECT_EQ(2, renderer->DrawsOf(4));
    EXPECT_EQ(1, renderer->DrawsOf(3));

    // A changed record is drawn anew after the page's reload.
    ((CVKOListObject*)Row(3))->SetText(L"Row 3 changed");
    list->Reload();
    PaintNow(*list);
    EXPECT_EQ(1, renderer->draws[L"Row 3 changed"]);
    EXPECT_EQ(2, renderer->DrawsOf(5));
}

TEST_F(ListViewTest, TheRowCacheStaysBoundedFromEndToEnd)
{
    Make(10000);
    int capacity = RowsPerScreen() * 3;
    EXPECT_EQ(capacity, list->GetCacheCapacity());
    int peak = 0;
    size_t peakBytes = 0;
    // Less than a screen at a time, so that every row shows once.
    int step = rowHeight * (RowsPerScreen() - 1);
    int end = 10000 * rowHeight - client.Height();
    for (int pos = 0;; pos += step)
    {
        list->SetScrollPos(std::min(pos, end));
        list->UpdateWindow();
        peak = std::max(peak, list->GetCacheCount());
        peakBytes = std::max(peakBytes, list->GetCacheBytes());
        ASSERT_LE(list->GetCacheCount(), capacity) << pos;
        if (pos >= end)
            break;
    }
    EXPECT_EQ(end, list->GetScrollPos());
    EXPECT_EQ(capacity, peak);
    // Each row drawn about once on the way down.
    EXPECT_LT(renderer->total, 10000 + 3 * capacity);
    EXPECT_GE(renderer->total, 10000);
    printf("row cache over 10000 rows at %d dpi: peak %d entries (capacity %d), %.1f KB of row bitmaps\n",
           GetScreenDpiX(), peak, capacity, peakBytes / 1024.0);
}

TEST_F(ListViewTest, ZebraRowsAndTheSelectedRowTakeTheirStyles)
{
    const COLORREF shaded = RGB(250, 230, 200), plain = RGB(200, 230, 250), pressed = RGB(0, 0, 160);
    const COLORREF background = RGB(240, 255, 240);
    CStyleOverride shadedRows(STYLE_KIND_LIST_ROW, 0, shaded, RGB(0, 0, 0));
    CStyleOverride plainRows(STYLE_KIND_LIST_ROW, 1, plain, RGB(0, 0, 0));
    CStyleOverride listStyle(STYLE_KIND_LIST, 0, background, RGB(0, 0, 0));
    shadedRows.SetState(STYLE_STATE_PRESSED, pressed, RGB(255, 255, 255));
    Make(5);
    int x = client.Width() / 2;
    int y = rowHeight / 4;   // above the rows' texts
    EXPECT_EQ(shaded, PixelAt(*list, x, y));
    EXPECT_EQ(plain, PixelAt(*list, x, y + rowHeight));
    EXPECT_EQ(shaded, PixelAt(*list, x, y + 2 * rowHeight));
    EXPECT_EQ(plain, PixelAt(*list, x, y + 3 * rowHeight));
    EXPECT_EQ(background, PixelAt(*list, x, client.Height() - 2));

    Tap(20, RowY(1));
    PaintNow(*list);
    EXPECT_EQ(pressed, PixelAt(*list, x, y + rowHeight));
    EXPECT_EQ(shaded, PixelAt(*list, x, y));

    list->SetAlternateRows(FALSE);
    list->Reload();
    PaintNow(*list);
    EXPECT_EQ(shaded, PixelAt(*list, x, y + 3 * rowHeight));
    EXPECT_EQ(pressed, PixelAt(*list, x, y + rowHeight));
}

TEST_F(ListViewTest, AnEmptyListShowsItsTextCentredBelowTheTop)
{
    const COLORREF background = RGB(240, 255, 240);
    CStyleOverride listStyle(STYLE_KIND_LIST, 0, background, RGB(0, 0, 0));
    list->SetEmptyText(L"No items");
    Make(0);
    EXPECT_FALSE(Key(VK_DOWN));
    Tap(20, 20);
    EXPECT_EQ(0u, selections.Count());
    EXPECT_EQ(0, renderer->total);

    int left = client.Width(), right = -1, top = client.Height();
    CWindowPixels pixels(*list);
    for (int y = 0; y < ScaleY(60); y++)
        for (int x = 0; x < client.Width(); x++)
            if (pixels.At(x, y) != background)
            {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
            }
    ASSERT_GE(right, 0) << "no text drawn";
    EXPECT_GE(top, ScaleY(20));
    EXPECT_LE(std::abs(left - (client.Width() - 1 - right)), ScaleX(8));
    EXPECT_GT(left, client.Width() / 4);
    EXPECT_FALSE(list->GetScrollBar().IsWindowVisible());
}

TEST_F(ListViewTest, RowsThatJustFitNeedNoScrollBar)
{
    // The host's height need not be whole rows: make it so.
    CRect rc;
    s_pHost->GetClientRect(&rc);
    rc.bottom = rc.top + (rc.Height() / rowHeight) * rowHeight;
    Fill(rc.Height() / rowHeight);
    list->SetModel(model);
    ASSERT_TRUE(list->Create(WS_CHILD | WS_VISIBLE, rc, s_pHost, 7));
    list->SetItemHeight(rowHeight);
    list->SetScrollPos(40);
    EXPECT_EQ(0, list->GetScrollPos());
    EXPECT_FALSE(list->GetScrollBar().IsWindowVisible());
    clock.Advance(500);
    PenDown(*list, 20, rc.Height() - 10);
    clock.Advance(20);
    PenMove(*list, 20, 10);
    PenUp(*list, 20, 10);
    EXPECT_FALSE(list->IsFlinging());
    EXPECT_EQ(0, list->GetScrollPos());

    Fill(rc.Height() / rowHeight + 1);
    list->Reload();
    EXPECT_TRUE(list->GetScrollBar().IsWindowVisible());
}

TEST_F(ListViewTest, SizesThatCanBeZeroDivideNothing)
{
    // A row height of 0 is taken as one pixel.
    Make(20);
    list->SetItemHeight(0);
    EXPECT_EQ(1, list->GetItemHeight());
    PaintNow(*list);
    Tap(20, 5);
    EXPECT_EQ(Row(5), Selected());
    list->SetItemHeight(rowHeight);

    // Created without a size, as pages do before their layout: nothing to cache yet, then
    // the cache follows the window.
    delete list;
    list = new CVKOListView;
    list->SetClock(&clock);
    list->SetRenderer(renderer);
    list->SetModel(model);
    ASSERT_TRUE(list->Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), s_pHost, 8));
    list->SetItemHeight(rowHeight);
    EXPECT_EQ(10, list->GetCacheCapacity());
    PaintNow(*list);
    Tap(5, 5);
    list->PageUpDown(0, 0);
    list->MoveWindow(&client);
    EXPECT_EQ(RowsPerScreen() * 3, list->GetCacheCapacity());
    PaintNow(*list);
    EXPECT_LE(list->GetCacheCount(), list->GetCacheCapacity());

    // A window shorter than a row pages by nothing.
    list->MoveWindow(0, 0, client.Width(), rowHeight / 2);
    list->PageUpDown(0, rowHeight);
    EXPECT_EQ(0, list->GetScrollPos());
    PaintNow(*list);

    // Without a model: an empty list.
    list->SetModel(NULL);
    PaintNow(*list);
    EXPECT_EQ(-1, list->GetLastIndex());
    EXPECT_FALSE(Key(VK_DOWN));
    Tap(5, 5);
}

TEST_F(ListViewTest, RowsTheModelLetGoOfAreNeverUsed)
{
    Make(30);
    Tap(20, RowY(2));
    PaintNow(*list);
    EXPECT_GT(list->GetCacheCount(), 0);

    // The model drops every row while the list still shows them: the cache holds its own
    // references, and the paint reads only what the model has.
    model->RemoveAll();
    EXPECT_GT(alive, 0);
    PaintNow(*list);
    Tap(20, RowY(1));
    EXPECT_FALSE(Key(VK_DOWN));
    list->Reload();
    EXPECT_EQ(0, alive);

    // A listener that reloads the model from inside the selection event.
    Fill(30);
    list->Reload();
    struct CReloader
    {
        CKeyedList* model;
        CVKOListView* list;
        int* alive;
        int calls = 0;
        void OnSelected(WPARAM a, LPARAM b)
        {
            calls++;
            CVKOListItem* pRecord = (CVKOListItem*)b;
            EXPECT_EQ((CVKOObject*)a, pRecord->GetObject());
            model->RemoveAll();
            CCountedRow* pRow = new CCountedRow(L"fresh", alive);
            model->Add(pRow);
            pRow->Release();
            list->Reload();
            // The tapped row and its record are still there until the event returns.
            EXPECT_EQ((CVKOObject*)a, pRecord->GetObject());
            EXPECT_EQ(2, *alive);
        }
    } reloader = { model, list, &alive };
    list->m_selectionEvent.RemoveAll();
    list->m_selectionEvent.Subscribe(new CDelegate(&reloader, &CReloader::OnSelected));
    Tap(20, RowY(12));
    EXPECT_EQ(1, reloader.calls);
    EXPECT_EQ(1, model->GetCount());
    PaintNow(*list);
    EXPECT_EQ(1, alive);
}

TEST_F(ListViewTest, Screenshots)
{
    list->SetEmptyText(L"No items");
    Make(0);
    EXPECT_TRUE(SaveListShot(L"listview_empty", *s_pHost));

    Fill(10000);
    list->Reload();
    Tap(20, RowY(2));
    list->SetScrollPos(rowHeight / 2);
    PaintNow(*list);
    EXPECT_TRUE(SaveListShot(L"listview_10000", *s_pHost));
}
