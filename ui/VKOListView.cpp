/*
 * Shows the rows of a model in a scrolling list with one selected row, and paints them through a
 * renderer. OnPaint gets a record for each visible row from GetItem, and DrawRow copies the row's
 * cached bitmap into an off-screen frame, drawing the bitmap first where none fits; the frame then
 * goes to the window in one copy. The selection is kept as a shared record plus the model's key,
 * so that Reload can find it again among new objects. Whatever changes the look of a row has to
 * drop its bitmap from the cache, and whatever changes the row count or height has to go through
 * RecalcContent.
 */
#include "ui/VKOListView.h"
#include "ui/StyleManager.h"
#include "ui/Dpi.h"
#include "ui/PageStrip.h"

namespace
{

size_t BitmapBytes(HBITMAP hBitmap)
{
    BITMAP info;
    if (hBitmap == NULL || ::GetObject(hBitmap, sizeof(info), &info) == 0)
        return 0;
    // A bitmap 240 pixels wide at 16 bits has 480 bytes a line; at 30 lines that is 14400.
    return (size_t)info.bmWidthBytes * (size_t)info.bmHeight;
}

}

// The bitmap is taken out of the DC first, because GDI does not delete a bitmap that is still
// selected into one.
CVKOListView::CacheEntry::~CacheEntry()
{
    if (hdc != NULL)
    {
        ::SelectObject(hdc, hOldBitmap);
        ::DeleteDC(hdc);
    }
    if (hBitmap != NULL)
        ::DeleteObject(hBitmap);
}

BEGIN_MESSAGE_MAP(CVKOListView, CVKOScrollView)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_MESSAGE(LB_GETCOUNT, &CVKOListView::OnGetCount)
    ON_MESSAGE(LB_GETTEXTLEN, &CVKOListView::OnGetTextLength)
    ON_MESSAGE(LB_GETTEXT, &CVKOListView::OnGetText)
    ON_MESSAGE(LB_GETITEMHEIGHT, &CVKOListView::OnGetItemHeight)
END_MESSAGE_MAP()

CVKOListView::CVKOListView()
    : m_pModel(NULL), m_pRenderer(NULL), m_nRowHeight(ScaleY(30)), m_nRightMargin(0),
      m_textColor(GetSysColor(COLOR_WINDOWTEXT)), m_bOwnTextColor(0), m_hFrameBitmap(NULL), m_hFrameDC(NULL), m_hOldFrameBitmap(NULL), m_rcFrame(0, 0, 0, 0),
      m_backgroundColor(GetSysColor(COLOR_WINDOW)), m_bOwnBackground(0), m_bAlternateRows(0), m_bPageStrip(0),
      m_bLongPress(0), m_nUseCounter(0), m_nCacheCapacity(10)
{
}

CVKOListView::~CVKOListView()
{
    // The window goes first, while the rows it paints are still here.
    if (m_hWnd != NULL)
        DestroyWindow();
    ClearCache();
    FreeFrame();
    if (m_pModel != NULL)
        m_pModel->Release();
    m_pModel = NULL;
    if (m_pRenderer != NULL)
        m_pRenderer->Release();
    m_pRenderer = NULL;
    m_selectedRow = CCountedPtr();
    m_selectionEvent.RemoveAll();
    m_actionEvent.RemoveAll();
    m_longPressEvent.RemoveAll();
}

void CVKOListView::SetModel(CObjectListModel* pModel)
{
    // The new model is referenced before the old one is released, so passing the current model
    // again can't destroy it.
    if (pModel != NULL)
        pModel->AddRef();
    if (m_pModel != NULL)
        m_pModel->Release();
    m_pModel = pModel;
    Reload();
}

void CVKOListView::SetRenderer(CVKOItemRenderer* pRenderer)
{
    // As in SetModel, the order keeps a renderer that is set twice alive.
    if (pRenderer != NULL)
        pRenderer->AddRef();
    if (m_pRenderer != NULL)
        m_pRenderer->Release();
    m_pRenderer = pRenderer;
}

void CVKOListView::SetItemHeight(int nHeight)
{
    // At least 1, because the scrolling and painting code divides by the row height. Bitmaps of
    // the old height need no clearing here: DrawRow drops them when their size does not match.
    m_nRowHeight = nHeight >= 1 ? nHeight : 1;
    RecalcContent();
}

// The rows answer as a list box's do, so that tools that read list boxes (screen readers, the
// tests that drive the program from outside) can read them too.
LRESULT CVKOListView::OnGetCount(WPARAM, LPARAM)
{
    return m_pModel != NULL ? m_pModel->GetCount() : 0;
}

LRESULT CVKOListView::OnGetTextLength(WPARAM wParam, LPARAM)
{
    CVKOObject* pObject = m_pModel != NULL ? m_pModel->GetAt((int)wParam) : NULL;
    // Characters without the terminating zero. OnGetText writes that zero too, so its caller's
    // buffer must hold one character more than this.
    return pObject != NULL ? pObject->GetText().GetLength() : LB_ERR;
}

LRESULT CVKOListView::OnGetText(WPARAM wParam, LPARAM lParam)
{
    CVKOObject* pObject = m_pModel != NULL ? m_pModel->GetAt((int)wParam) : NULL;
    if (pObject == NULL || lParam == 0)
        return LB_ERR;
    CString text = pObject->GetText();
    memcpy((LPTSTR)lParam, (LPCTSTR)text, (text.GetLength() + 1) * sizeof(TCHAR));
    return text.GetLength();
}

LRESULT CVKOListView::OnGetItemHeight(WPARAM, LPARAM)
{
    return m_nRowHeight;
}

int CVKOListView::GetLastIndex()
{
    // -1 both without a model and for an empty one, so that adding 1 gives the row count and loops
    // up to it do not run.
    return m_pModel != NULL ? m_pModel->GetCount() - 1 : -1;
}

int CVKOListView::IndexFromPoint(int x, int y)
{
    (void)x;
    long long offset = (long long)y + GetScrollPos();
    // Tested before the division, which rounds towards zero: -10 / 30 would give row 0.
    if (offset < 0)
        return -1;
    // At a scroll position of 75 and a row height of 30, a point at y 50 gives 125 / 30, row 4.
    // Below the last row the result is -1.
    long long index = offset / m_nRowHeight;
    return index <= GetLastIndex() ? (int)index : -1;
}

CCountedPtr CVKOListView::GetItem(int nIndex)
{
    if (nIndex < 0 || m_pModel == NULL)
        return CCountedPtr();
    CVKOObject* pObject = m_pModel->GetAt(nIndex);
    if (pObject == NULL)
        return CCountedPtr();
    // The selected object has one shared record: it keeps what its renderer wrote into it.
    if (!m_selectedRow.IsNull())
    {
        if (m_selectedRow.GetObject() == pObject)
            return m_selectedRow;
        // After a reload the model may hold another object under the same key; it still counts as
        // the selected row.
        if (!m_strSelectedKey.IsEmpty() && m_pModel->GetKey(pObject) == m_strSelectedKey)
            return m_selectedRow;
    }
    // A new record is unselected and has an empty action zone; it lives as long as its caller or a
    // cache entry holds it.
    return CCountedPtr(new CVKOListItem(pObject));
}

int CVKOListView::GetSelectedIndex()
{
    CVKOObject* pSelected = m_selectedRow.GetObject();
    if (pSelected == NULL || m_pModel == NULL)
        return -1;
    int nCount = m_pModel->GetCount();
    // The object itself is looked for first, then its key, which also finds the row when the model
    // has replaced its objects.
    for (int i = 0; i < nCount; i++)
        if (m_pModel->GetAt(i) == pSelected)
            return i;
    if (m_strSelectedKey.IsEmpty())
        return -1;
    for (int i = 0; i < nCount; i++)
        if (m_pModel->GetKey(m_pModel->GetAt(i)) == m_strSelectedKey)
            return i;
    return -1;
}

void CVKOListView::SelectIndex(int nIndex, BOOL bNotify)
{
    SetSelection(GetItem(nIndex), bNotify);
}

void CVKOListView::SetSelection(CCountedPtr row, BOOL bNotify)
{
    CVKOObject* pObject = row.GetObject();
    if (pObject == NULL)
        return;
    if (!m_selectedRow.IsNull() && m_selectedRow.Get() != row.Get())
    {
        // The old row's bitmap shows it as selected, so it is dropped along with the flag and the
        // next paint draws the row anew.
        m_selectedRow->m_bSelected = FALSE;
        DropFromCache(m_selectedRow.GetObject());
    }
    row->m_bSelected = TRUE;
    m_selectedRow = row;
    m_strSelectedKey = m_pModel != NULL ? m_pModel->GetKey(pObject) : CString();
    // The new row may be cached in its unselected look.
    DropFromCache(pObject);
    if (m_hWnd != NULL)
        Invalidate(FALSE);
    // Last: the listener may reload the model or close the page that holds the list.
    if (bNotify && !m_selectionEvent.IsEmpty())
        FireEvent(m_selectionEvent, (WPARAM)pObject, (LPARAM)row.Get());
}

void CVKOListView::Reload()
{
    ClearCache();
    RecalcContent();
    CVKOObject* pObject = NULL;
    // The key outlives the objects: the same entry is selected again in a new record, without
    // telling the listeners.
    if (m_pModel != NULL && !m_strSelectedKey.IsEmpty())
        pObject = m_pModel->FindByKey(m_strSelectedKey);
    if (pObject != NULL)
    {
        SetSelection(CCountedPtr(new CVKOListItem(pObject)), FALSE);
        return;
    }
    // Without a window a key that was not found is kept, so a later Reload can still match it.
    if (m_hWnd == NULL)
        return;
    // A selection whose row has gone: its record would hold the row the model let go of.
    BOOL bLost = !m_strSelectedKey.IsEmpty();
    m_strSelectedKey.Empty();
    if (!m_selectedRow.IsNull())
    {
        m_selectedRow->m_bSelected = FALSE;
        m_selectedRow = CCountedPtr();
    }
    // Only a lost selection sends the list to the top: a list without one is refreshed after
    // every server element and stays where the user scrolled it.
    if (bLost)
        SetScrollPos(0);
}

void CVKOListView::RecalcContent()
{
    // Computed in 64 bits: 80,000,000 rows of 30 pixels make 2,400,000,000, more than an int
    // holds.
    long long nContent = (long long)(GetLastIndex() + 1) * m_nRowHeight;
    if (nContent > INT_MAX)
        nContent = INT_MAX;
    SetContentHeight((int)nContent);
    if (m_hWnd == NULL)
        return;
    CRect client;
    GetClientRect(&client);
    if (!client.IsRectEmpty())
    {
        // Room for three screens of whole rows: a height of 300 and rows of 30 give 30 entries. A
        // window lower than one row gives 0 and leaves the capacity as it was.
        int nCapacity = (client.Height() / m_nRowHeight) * 3;
        if (nCapacity > 0 && nCapacity != m_nCacheCapacity)
        {
            // DrawIntoEntry removes at most one entry for each one added, which would not bring a
            // larger cache down to a smaller capacity.
            ClearCache();
            m_nCacheCapacity = nCapacity;
        }
    }
    if (nContent <= client.Height())
        SetScrollPos(0);
    else
        ClampScrollPos();
    Invalidate(FALSE);
}

int CVKOListView::GetPageZoneLeft()
{
    CRect client(0, 0, 0, 0);
    if (m_hWnd != NULL)
        GetClientRect(&client);
    // Without the strip the zone starts at the right edge, so that every point inside the client
    // area counts as a row.
    if (!m_bPageStrip)
        return client.Width();
    return client.right - GetPageStripWidth(client.Width());
}

void CVKOListView::PageUpDown(int x, int y)
{
    (void)x;
    int nClient = GetClientHeight();
    // Whole rows only: a height of 100 with rows of 30 moves by 90, so a row that was cut off at
    // the bottom is shown in full after paging down.
    int nStep = (nClient / m_nRowHeight) * m_nRowHeight;
    if (y <= nClient / 2)
        SetScrollPos(GetScrollPos() - nStep);
    else
        SetScrollPos(GetScrollPos() + nStep);
    // Brings a position beyond either end back into range and repaints.
    RecalcContent();
}

// Marks the row as soon as it is touched, without an event; OnTap sends the event later. Presses
// in the page strip leave the selection alone.
void CVKOListView::OnPress(int x, int y)
{
    if (x > GetPageZoneLeft())
        return;
    CCountedPtr row = GetItem(IndexFromPoint(x, y));
    if (row.GetObject() != NULL)
        SetSelection(row, FALSE);
}

void CVKOListView::OnTap(int x, int y)
{
    CCountedPtr row = GetItem(IndexFromPoint(x, y));
    CVKOObject* pObject = row.GetObject();
    // The zone is relative to the row, and rows start at the window's left edge, so x can be
    // compared directly. GetItem gives unselected rows a new record with an empty zone, so only
    // the selected row can match, once its renderer has set one.
    if (pObject != NULL && !IsRectEmpty(&row->m_rcAction) && row->m_rcAction.left < x)
    {
        FireEvent(m_actionEvent, (WPARAM)pObject, (LPARAM)row.Get());
        return;
    }
    if (x <= GetPageZoneLeft())
    {
        if (pObject != NULL)
            SetSelection(row, TRUE);
    }
    else
    {
        PageUpDown(x, y);
    }
}

BOOL CVKOListView::OnLongPress(int x, int y)
{
    if (!m_bLongPress)
        return FALSE;
    CCountedPtr row = GetItem(IndexFromPoint(x, y));
    int y2 = y;
    HWND hTaskBar = ::FindWindow(_T("HHTaskBar"), NULL);
    if (hTaskBar != NULL)
    {
        CRect rc;
        ::GetClientRect(hTaskBar, &rc);
        // The listener gets y moved down by the task bar's height: 100 with a bar of 26 becomes
        // 126. The event is sent even when no row lies under the point, with a NULL object.
        y2 += rc.Height();
    }
    FireEvent(m_longPressEvent, (WPARAM)row.GetObject(), MAKELPARAM(x, y2));
    return TRUE;
}

void CVKOListView::OnRelease(int x, int y)
{
    (void)x;
    (void)y;
}

void CVKOListView::SetRightMargin(int nWidth)
{
    m_nRightMargin = nWidth;
    // The margin changes the row width, so no cached bitmap would fit any longer.
    ClearCache();
    if (m_hWnd != NULL)
        Invalidate(FALSE);
}

BOOL CVKOListView::OnKeyDown(UINT nKey)
{
    if (nKey != VK_UP && nKey != VK_DOWN)
        return FALSE;
    // From the selected object's place in the model: the rows may have moved or shrunk
    // since it was last drawn.
    int nCurrent = GetSelectedIndex();
    int nLast = GetLastIndex();
    int nNew;
    if (nKey == VK_UP)
        nNew = nCurrent == -1 ? nLast : nCurrent - 1;
    else
        nNew = nCurrent == -1 ? 0 : nCurrent + 1;
    // At either end, and in an empty list, the key is reported as not handled and
    // PreTranslateMessage passes it to the base class. With no rows nLast is -1, which fails this
    // test for both keys.
    if (nNew < 0 || nNew > nLast)
        return FALSE;
    SetSelection(GetItem(nNew), FALSE);
    // Puts the middle of the row at the middle of the window: row 10 of height 30 in a height of
    // 200 gives 300 - 100 + 15 = 215, and the row's middle at 315 then lies 100 below the top.
    SetScrollPos(m_nRowHeight * nNew - GetClientHeight() / 2 + m_nRowHeight / 2);
    RecalcContent();
    return TRUE;
}

BOOL CVKOListView::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && OnKeyDown((UINT)pMsg->wParam))
        return TRUE;
    return CVKOScrollView::PreTranslateMessage(pMsg);
}

void CVKOListView::OnSize(UINT nType, int cx, int cy)
{
    CVKOScrollView::OnSize(nType, cx, cy);
    // The cache and the position follow the window: pages size their lists after creating
    // them.
    if (cx >= 1 && cy >= 1)
        RecalcContent();
}

BOOL CVKOListView::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    return TRUE;   // painting covers the whole client area
}

HFONT CVKOListView::GetListFont()
{
    HFONT hFont = m_hWnd != NULL ? (HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0) : NULL;
    // The fallback is a stock font, which nobody has to delete.
    return hFont != NULL ? hFont : (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
}

void CVKOListView::OnPaint()
{
    // Made before any early return, because it validates the window; otherwise WM_PAINT would keep
    // coming.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    CStyleManager* pStyles = CStyleManager::GetInstance();

    if (!HasModelRows())
    {
        int nState = GetControlState(this);
        const CThemeStyle* pStyle = pStyles->GetStyle(nState, STYLE_KIND_LIST, 0);
        if (m_bOwnBackground)
            dc.FillSolidRect(&client, m_backgroundColor);
        else
            pStyles->DrawBackground(&dc, client, pStyle, nState, STYLE_KIND_LIST, 0);
        CRect text(client);
        text.top += ScaleY(20);
        if (m_bOwnTextColor)
            dc.SetTextColor(m_textColor);
        else
            pStyles->ApplyTextColor(&dc, text, pStyle, nState, STYLE_KIND_LIST, 0);
        dc.SetBkMode(TRANSPARENT);
        HGDIOBJ hOldFont = dc.SelectObject(GetListFont());
        dc.DrawText(m_strEmptyText, &text, DT_CENTER);
        dc.SelectObject(hOldFont);
        return;
    }

    // One step for each paint of rows. Cache entries are stamped with it, and TakeVictim tells
    // their age from the difference.
    m_nUseCounter++;
    if (m_pRenderer == NULL)
        m_pRenderer = new CVKOItemRenderer;

    // Two rows taller than the window, so that rows cut off at the top and bottom can be drawn
    // whole.
    if (!PrepareFrame(&dc, client.Width(), client.Height() + 2 * m_nRowHeight))
        return;
    CDC* pFrame = CDC::FromHandle(m_hFrameDC);

    int nWidth = client.Width() - m_nRightMargin;
    int nPosition = GetScrollPos();
    int nFirst = nPosition / m_nRowHeight;
    if (nFirst < 1)
        nFirst = 0;
    // Zero or negative: the part of the first row that is scrolled out. At position 75 with rows
    // of 30, nFirst is 2 and nOffset is 60 - 75 = -15.
    int nOffset = nFirst * m_nRowHeight - nPosition;
    int nVisible = (client.Height() + m_nRowHeight - 1) / m_nRowHeight;
    // For a height of 90 and rows of 30, nVisible is 3 and five rows are drawn, 150 pixels, which
    // is just the frame's height of 90 + 60.
    int nLast = nFirst + nVisible + 1;
    if (nLast > GetLastIndex())
        nLast = GetLastIndex();
    // Rows that cover the frame leave no background to fill.
    if ((long long)(nLast - nFirst + 1) * m_nRowHeight < m_rcFrame.Height() || nWidth < m_rcFrame.Width())
    {
        if (m_bOwnBackground)
        {
            pFrame->FillSolidRect(&m_rcFrame, m_backgroundColor);
        }
        else
        {
            int nState = GetControlState(this);
            const CThemeStyle* pStyle = pStyles->GetStyle(nState, STYLE_KIND_LIST, 0);
            pStyles->DrawBackground(pFrame, m_rcFrame, pStyle, nState, STYLE_KIND_LIST, 0);
        }
    }
    int y = 0;
    for (int i = nFirst; i <= nLast; i++)
    {
        CCountedPtr row = GetItem(i);
        if (row.GetObject() == NULL)
            continue;
        // Kept so that colours changed by AfterRow do not carry over to the next row.
        COLORREF oldBk = pFrame->GetBkColor();
        COLORREF oldText = pFrame->GetTextColor();
        SetRect(&row->m_rect, 0, y, nWidth, y + m_nRowHeight);
        // With alternating rows the even indexes are shaded and the odd ones plain; otherwise all
        // are shaded.
        row->m_nShade = m_bAlternateRows ? (i % 2 == 0 ? 1 : 0) : 1;
        DrawRow(pFrame, row);
        // Drawn into the frame and not into the cached bitmap, so it runs for each row at every
        // paint. What it draws below its own row is covered when the next row is copied.
        m_pRenderer->AfterRow(pFrame, 0, y + m_nRowHeight - 1, nWidth, y + 2 * m_nRowHeight);
        y += m_nRowHeight;
        pFrame->SetBkColor(oldBk);
        pFrame->SetTextColor(oldText);
    }
    dc.BitBlt(0, 0, nWidth, client.Height(), pFrame, 0, -nOffset, SRCCOPY);
}

BOOL CVKOListView::PrepareFrame(CDC* pDC, int cx, int cy)
{
    // The frame is reused until the window size or the row height changes.
    if (m_hFrameDC != NULL && m_rcFrame.Width() == cx && m_rcFrame.Height() == cy)
        return TRUE;
    FreeFrame();
    m_hFrameDC = ::CreateCompatibleDC(pDC->GetSafeHdc());
    m_hFrameBitmap = ::CreateCompatibleBitmap(pDC->GetSafeHdc(), cx, cy);
    if (m_hFrameDC == NULL || m_hFrameBitmap == NULL)
    {
        // Also frees the one of the two that was made, so the next paint starts afresh.
        FreeFrame();
        return FALSE;
    }
    m_hOldFrameBitmap = ::SelectObject(m_hFrameDC, m_hFrameBitmap);
    m_rcFrame.SetRect(0, 0, cx, cy);
    return TRUE;
}

void CVKOListView::FreeFrame()
{
    if (m_hFrameDC != NULL)
    {
        ::SelectObject(m_hFrameDC, m_hOldFrameBitmap);
        ::DeleteDC(m_hFrameDC);
    }
    if (m_hFrameBitmap != NULL)
        ::DeleteObject(m_hFrameBitmap);
    m_hFrameDC = NULL;
    m_hFrameBitmap = NULL;
    m_hOldFrameBitmap = NULL;
    m_rcFrame.SetRectEmpty();
}

void CVKOListView::DrawRow(CDC* pDC, CCountedPtr row)
{
    CVKOObject* pObject = row.GetObject();
    CRect rect(row->m_rect);
    int cx = rect.Width(), cy = rect.Height();
    if (pObject == NULL || cx <= 0 || cy <= 0)
        return;
    CacheEntry* pEntry = NULL;
    for (INT_PTR i = 0; i < m_rowCache.GetSize(); i++)
    {
        CacheEntry* pCandidate = (CacheEntry*)m_rowCache[i];
        // Comparing addresses is enough: the entry's record holds a reference, so the address
        // can't pass to another object while it is cached.
        if (pCandidate->row.GetObject() != pObject)
            continue;
        // A bitmap is copied only at the size it was drawn at.
        if (pCandidate->cx == cx && pCandidate->cy == cy)
        {
            pEntry = pCandidate;
            pEntry->nStamp = m_nUseCounter;
        }
        else
        {
            DropFromCache(pObject);
        }
        // An object has at most one entry, and DropFromCache may just have changed the array this
        // loop walks.
        break;
    }
    if (pEntry == NULL)
    {
        pEntry = DrawIntoEntry(pDC, row, cx, cy);
        if (pEntry == NULL)
            return;
        // Added only once it is drawn; a recycled entry was taken out of the array by TakeVictim
        // and comes back here at the end.
        m_rowCache.Add(pEntry);
    }
    ::BitBlt(pDC->GetSafeHdc(), rect.left, rect.top, cx, cy, pEntry->hdc, 0, 0, SRCCOPY);
}

CVKOListView::CacheEntry* CVKOListView::DrawIntoEntry(CDC* pDC, CCountedPtr row, int cx, int cy)
{
    // A full cache gives up an entry first; one of the same size lends the new row its DC and
    // bitmap, which a fling would otherwise make and delete for every row it shows.
    CacheEntry* pEntry = TakeVictim();
    if (pEntry != NULL && (pEntry->cx != cx || pEntry->cy != cy))
    {
        delete pEntry;
        pEntry = NULL;
    }
    if (pEntry == NULL)
    {
        pEntry = new CacheEntry;
        pEntry->hdc = ::CreateCompatibleDC(pDC->GetSafeHdc());
        pEntry->hBitmap = ::CreateCompatibleBitmap(pDC->GetSafeHdc(), cx, cy);
        if (pEntry->hdc == NULL || pEntry->hBitmap == NULL)
        {
            delete pEntry;
            return NULL;
        }
        pEntry->hOldBitmap = ::SelectObject(pEntry->hdc, pEntry->hBitmap);
        pEntry->cx = cx;
        pEntry->cy = cy;
        pEntry->nBytes = BitmapBytes(pEntry->hBitmap);
    }
    pEntry->nStamp = m_nUseCounter;
    pEntry->row = row;

    CDC* pRowDC = CDC::FromHandle(pEntry->hdc);
    // Selected before SaveDC, so that RestoreDC returns to this font and the old font can be put
    // back after it.
    HGDIOBJ hOldFont = pRowDC->SelectObject(GetListFont());
    int nSaved = pRowDC->SaveDC();
    RECT rect = row->m_rect;
    // The renderer sees the row at the origin of its own bitmap, and an action zone it sets is
    // relative to the row. The place in the frame is put back afterwards, as the record may be
    // shared with the selection.
    SetRect(&row->m_rect, 0, 0, cx, cy);
    m_pRenderer->DrawItem(pRowDC, row);
    row->m_rect = rect;
    if (m_bPageStrip)
    {
        CPen pen(PS_DASH, 1, RGB(0xC0, 0xC0, 0xC0));
        CPen* pOldPen = pRowDC->SelectObject(&pen);
        int x = GetPageZoneLeft();
        pRowDC->MoveTo(x, 0);
        pRowDC->LineTo(x, cy);
        // The pen must leave the DC before it is destroyed at the end of this block.
        pRowDC->SelectObject(pOldPen);
    }
    // A recycled DC starts the next row as a new one would.
    pRowDC->RestoreDC(nSaved);
    pRowDC->SelectObject(hOldFont);
    return pEntry;
}

CVKOListView::CacheEntry* CVKOListView::TakeVictim()
{
    if (m_rowCache.GetSize() < m_nCacheCapacity || m_rowCache.GetSize() == 0)
        return NULL;
    // The first entry not used in this paint or the one before, else the oldest.
    INT_PTR nVictim = 0;
    for (INT_PTR i = 0; i < m_rowCache.GetSize(); i++)
    {
        // At counter 7 an entry stamped 5 may go, one stamped 6 may not. The difference is taken
        // first and then read as an int, so it stays right when the counter wraps.
        if ((int)(m_nUseCounter - ((CacheEntry*)m_rowCache[i])->nStamp) >= 2)
        {
            nVictim = i;
            break;
        }
    }
    CacheEntry* pVictim = (CacheEntry*)m_rowCache[nVictim];
    m_rowCache.RemoveAt(nVictim);
    // Gives up the old row's record now, so a recycled entry does not keep its object alive.
    // Losing an entry used in this paint does no harm to the picture, since DrawRow has already
    // copied it into the frame.
    pVictim->row = CCountedPtr();
    return pVictim;
}

void CVKOListView::DropFromCache(CVKOObject* pObject)
{
    if (pObject == NULL)
        return;
    // Backwards, because RemoveAt moves the later entries down by one.
    for (INT_PTR i = m_rowCache.GetSize() - 1; i >= 0; i--)
    {
        CacheEntry* pEntry = (CacheEntry*)m_rowCache[i];
        if (pEntry->row.GetObject() == pObject)
        {
            m_rowCache.RemoveAt(i);
            delete pEntry;
        }
    }
}

void CVKOListView::ClearCache()
{
    for (INT_PTR i = 0; i < m_rowCache.GetSize(); i++)
        delete (CacheEntry*)m_rowCache[i];
    m_rowCache.RemoveAll();
}

size_t CVKOListView::GetCacheBytes() const
{
    size_t nBytes = 0;
    for (INT_PTR i = 0; i < m_rowCache.GetSize(); i++)
        nBytes += ((const CacheEntry*)m_rowCache[i])->nBytes;
    return nBytes;
}
