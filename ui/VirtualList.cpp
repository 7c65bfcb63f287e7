/*
 * A virtual list: the control knows only the number of rows, while the rows stay in a caller's
 * array that this code reads and never deletes. Painting goes through custom draw in three steps
 * that share one off-screen bitmap: BeginPaint fills the background, DrawRow adds a row at a time,
 * and EndPaint copies the result to the screen. After the array changes, Refresh has to tell the
 * control the new count, since selection, paging and column width go by the control's count. The
 * renderer at the end offers drawing helpers for row painters.
 */
#include "ui/VirtualList.h"
#include "ui/VKOListObject.h"
#include "ui/AlphaImage.h"
#include "ui/Colors.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/PageStrip.h"
#include "ui/StyleManager.h"
#include "foundation/DeviceModel.h"

IMPLEMENT_DYNAMIC(CVirtualList, CListCtrl)

BYTE CVirtualList::s_bOwnBackground = FALSE;

BEGIN_MESSAGE_MAP(CVirtualList, CListCtrl)
    ON_WM_CREATE()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_KILLFOCUS()
    ON_WM_SETFOCUS()
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CVirtualList::OnCustomDraw)
END_MESSAGE_MAP()

CVirtualList::CVirtualList()
    : m_pItems(NULL), m_bAlternateRows(TRUE), m_bRowBorders(TRUE), m_bPageZones(FALSE),
      m_bPocketPC(IsPocketPC() ? 1 : 0), m_bShowSelection(TRUE), m_bKeepSelection(FALSE), m_nKeptIndex(-1),
      m_pfnDrawCallback(NULL), m_nCallbackData(0), m_backgroundColor(0), m_bBackgroundSet(FALSE),
      m_hOldMemBitmap(NULL), m_memSize(0, 0), m_bPainting(FALSE), m_dashedPen(PS_DASH, 1, RGB(0xC0, 0xC0, 0xC0)), m_nRowHeight(-1), m_pWatermark(NULL)
{
}

CVirtualList::~CVirtualList()
{
    // The window goes first, while the bitmap and image list it may still use exist. The watermark
    // is not owned, so only the pointer is dropped.
    if (m_hWnd != NULL)
        DestroyWindow();
    ReleasePaint();
    m_imageList.DeleteImageList();
    m_pWatermark = NULL;
}

BOOL CVirtualList::CreateList(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // LVS_OWNERDATA keeps the rows out of the control, and LVS_SINGLESEL is what lets one index
    // stand for the selection. No column is added here, and FitColumnWidth needs a column 0 to
    // size.
    DWORD dwListStyle = dwStyle | WS_VSCROLL | LVS_NOCOLUMNHEADER | LVS_OWNERDATA | LVS_SHOWSELALWAYS
                        | LVS_SINGLESEL | LVS_REPORT;
    if (!Create(dwListStyle, rect, pParentWnd, nID))
        return FALSE;
    SetExtendedStyle(GetExtendedStyle() | LVS_EX_FULLROWSELECT);
    return TRUE;
}

int CVirtualList::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    (void)lpCreateStruct;
    // The control has to finish its own creation before it can take an image list. A row height
    // set before the window existed is applied after that.
    if (Default() == -1)
        return -1;
    if (m_nRowHeight >= 1)
        ApplyRowHeight();
    return 0;
}

void CVirtualList::SetItems(CPtrArray* pItems)
{
    m_pItems = pItems;
    // LVSICF_NOINVALIDATEALL avoids a full repaint, so new contents under an unchanged count need
    // Refresh to show.
    if (m_hWnd != NULL)
        SetItemCountEx(GetRowCount(), LVSICF_NOINVALIDATEALL);
}

void CVirtualList::Refresh()
{
    if (m_hWnd == NULL)
        return;
    // The count comes first because the column width depends on whether the rows overflow the
    // page, and that test asks the control.
    SetItemCountEx(GetRowCount(), LVSICF_NOINVALIDATEALL);
    FitColumnWidth();
    Invalidate(TRUE);
}

// Compares with the rows that fit completely: with 10 per page, 10 rows do not exceed the page and
// 11 do. The column width, watermark and page strip all hang on this answer.
BOOL CVirtualList::RowsExceedPage() const
{
    return GetItemCount() > GetCountPerPage();
}

void CVirtualList::FitColumnWidth()
{
    if (m_hWnd == NULL)
        return;
    // The window rectangle includes the scroll bar whether or not it is showing, so the bar is
    // taken off by hand. A window 240 wide with a margin of 2 and a bar of 13 gives 225 when the
    // rows overflow and 238 when they fit.
    CRect window;
    GetWindowRect(&window);
    int nWidth = 0;
    if (!window.IsRectEmpty())
    {
        nWidth = window.Width() - ScaleX(2);
        if (RowsExceedPage())
            nWidth -= GetSystemMetrics(SM_CXVSCROLL);
    }
    SetColumnWidth(0, nWidth);
}

void CVirtualList::SetRowHeight(int nHeight)
{
    m_nRowHeight = nHeight;
    if (m_hWnd != NULL)
        ApplyRowHeight();
}

void CVirtualList::ApplyRowHeight()
{
    if (m_nRowHeight < 1)
        return;
    // The control sizes its rows to the small images: one transparent column of the height.
    if (m_imageList.GetSafeHandle() != NULL)
        m_imageList.DeleteImageList();
    if (m_imageList.Create(1, m_nRowHeight, 0, 0, 1))
        SetImageList(&m_imageList, LVSIL_SMALL);
}

int CVirtualList::GetSelectedIndex() const
{
    if (m_hWnd == NULL)
        return -1;
    return GetNextItem(-1, LVNI_SELECTED);
}

// Returns null for an index outside the array, which covers the -1 of an empty selection, so
// GetSelectedItem needs no test of its own.
CVKOObject* CVirtualList::GetItem(int nIndex) const
{
    if (m_pItems == NULL || nIndex < 0 || nIndex >= GetRowCount())
        return NULL;
    return (CVKOObject*)m_pItems->GetAt(nIndex);
}

CVKOObject* CVirtualList::GetSelectedItem() const
{
    return GetItem(GetSelectedIndex());
}

void CVirtualList::SelectIndex(int nIndex)
{
    // The limit is the control's count, so rows just added to the array can be selected only after
    // SetItems or Refresh.
    if (m_hWnd == NULL || nIndex < 0 || nIndex >= GetItemCount())
        return;
    SetItemState(nIndex, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(nIndex, FALSE);
}

void CVirtualList::SelectItem(CVKOObject* pItem)
{
    if (pItem == NULL)
        return;
    // Compares pointers, not contents, and takes the first match. If the row is not found, the
    // selection stays as it was.
    for (int i = 0; i < GetRowCount(); i++)
    {
        if (GetItem(i) == pItem)
        {
            SelectIndex(i);
            return;
        }
    }
}

// The flag is static: it switches the background of every list of this class, not of one.
void CVirtualList::SetOwnBackground(BOOL bOwn)
{
    s_bOwnBackground = bOwn ? 1 : 0;
}

void CVirtualList::SetBackgroundColor(COLORREF color)
{
    m_backgroundColor = color;
    m_bBackgroundSet = TRUE;
}

void CVirtualList::SetWatermark(CAlphaImage* pImage)
{
    m_pWatermark = pImage;
}

void CVirtualList::DrawOverlay(CDC* pDC)
{
    // The picture is left out as soon as the rows overflow the page. It is drawn before the rows,
    // so filled rows cover it and unfilled ones let it show through.
    if (m_pWatermark == NULL || pDC == NULL || RowsExceedPage())
        return;
    CRect client;
    GetClientRect(&client);
    int x = client.right - ScaleX(4) - m_pWatermark->GetWidth();
    int y = client.bottom - ScaleY(4) - m_pWatermark->GetHeight();
    m_pWatermark->DrawAt(pDC, x, y, 128);
}

void CVirtualList::PageUp()
{
    int nTop = GetTopIndex();
    // The row to show lies above the view, so the list scrolls until it is on top. With 8 rows per
    // page, top row 20 leads to 12, while top row 5 gives -3 and is raised to 0.
    int nRow = nTop - GetCountPerPage();
    EnsureVisible(nRow > 0 ? nRow : 0, FALSE);
}

void CVirtualList::PageDown()
{
    int nTop = GetTopIndex();
    int nRow = nTop + 2 * GetCountPerPage();
    // An empty list gives -1 and stops below. Otherwise a target past the end is cut to the last
    // row: with 20 rows, top row 8 and 8 per page, 24 becomes 19.
    int nLast = GetItemCount() - 1;
    if (nLast < 0)
        return;
    EnsureVisible(nRow < nLast ? nRow : nLast, FALSE);
}

int CVirtualList::GetPageZoneLeft() const
{
    if (m_hWnd == NULL)
        return 0;
    CRect client;
    GetClientRect(&client);
    return client.right - GetPageStripWidth(client.Width());
}

// The result says whether the tap belongs to the strip, and callers pass it on to the control only
// on FALSE. With bPaging FALSE, for the press, the tap is merely claimed so that no row is
// selected; the release does the paging.
BOOL CVirtualList::HandlePageTap(CPoint point, BOOL bPaging)
{
    if (!m_bPageZones || !RowsExceedPage())
        return FALSE;
    if (point.x <= GetPageZoneLeft())
        return FALSE;
    if (!bPaging)
        return TRUE;
    CRect client;
    GetClientRect(&client);
    // The upper half pages up: in a client area 200 high, y = 99 goes up and y = 100 goes down.
    if (point.y < client.Height() / 2)
        PageUp();
    else
        PageDown();
    return TRUE;
}

BOOL CVirtualList::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    // With rows present the finished bitmap covers the client area, and erasing first would only
    // flicker.
    if (GetRowCount() > 0)
        return FALSE;
    return (BOOL)Default();
}

void CVirtualList::OnLButtonDown(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (!HandlePageTap(point, FALSE))
        Default();
}

void CVirtualList::OnLButtonUp(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (!HandlePageTap(point, TRUE))
        Default();
}

void CVirtualList::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    (void)nFlags;
    // The control never sees a double click: a second tap in the strip pages again.
    if (m_bPageZones && RowsExceedPage())
        HandlePageTap(point, TRUE);
}

void CVirtualList::OnKillFocus(CWnd* pNewWnd)
{
    (void)pNewWnd;
    if (m_bKeepSelection)
    {
        // Read before the state is cleared, as nothing could be remembered afterwards. With no row
        // selected this stores -1, and the next focus starts at row 0.
        m_nKeptIndex = GetSelectedIndex();
        if (m_nKeptIndex >= 0)
            SetItemState(m_nKeptIndex, 0, LVIS_SELECTED | LVIS_FOCUSED);
    }
    Default();
}

void CVirtualList::OnSetFocus(CWnd* pOldWnd)
{
    (void)pOldWnd;
    // A selection made while the list had no focus wins over the remembered row.
    if (m_bKeepSelection && GetItemCount() > 0 && GetSelectedIndex() < 0)
    {
        // The list may have shrunk meanwhile: a remembered row 7 in a list of 5 falls back to row
        // 0.
        int nRow = m_nKeptIndex >= 0 && m_nKeptIndex < GetItemCount() ? m_nKeptIndex : 0;
        SetItemState(nRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EnsureVisible(nRow, FALSE);
    }
    Default();
}

void CVirtualList::OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
{
    NMLVCUSTOMDRAW* pDraw = (NMLVCUSTOMDRAW*)pNMHDR;
    HDC hdcTarget = pDraw->nmcd.hdc;
    switch (pDraw->nmcd.dwDrawStage)
    {
    case CDDS_PREPAINT:
        // With rows, the value from BeginPaint decides whether the later stages come at all. An
        // empty list is painted here in one go, directly on the target.
        if (GetRowCount() > 0)
        {
            *pResult = BeginPaint(hdcTarget);
        }
        else
        {
            DrawEmpty(hdcTarget);
            *pResult = CDRF_SKIPDEFAULT;
        }
        break;
    case CDDS_ITEMPREPAINT:
        DrawRow((int)pDraw->nmcd.dwItemSpec);
        *pResult = CDRF_SKIPDEFAULT;
        break;
    case CDDS_POSTPAINT:
        EndPaint(hdcTarget);
        *pResult = CDRF_SKIPDEFAULT;
        break;
    default:
        *pResult = CDRF_DODEFAULT;
        break;
    }
}

// Prepares the bitmap and asks for the later stages. If the DC or bitmap cannot be made it returns
// CDRF_DODEFAULT, so no row or final stage follows and the control paints by itself.
LRESULT CVirtualList::BeginPaint(HDC hdcTarget)
{
    CRect client;
    GetClientRect(&client);
    // The off-screen bitmap stays selected from one paint to the next while the size holds:
    // making and selecting it is most of what a paint of a few rows would cost.
    if (m_memDC.GetSafeHdc() == NULL || m_memSize != client.Size())
    {
        ReleasePaint();
        CDC* pTarget = CDC::FromHandle(hdcTarget);
        if (!m_memDC.CreateCompatibleDC(pTarget))
            return CDRF_DODEFAULT;
        if (!m_memBitmap.CreateCompatibleBitmap(pTarget, client.Width(), client.Height()))
        {
            // The DC must not survive alone: the next paint then finds no DC and tries both again.
            m_memDC.DeleteDC();
            return CDRF_DODEFAULT;
        }
        // Kept because a bitmap cannot be deleted while selected; ReleasePaint puts this one back
        // first.
        m_hOldMemBitmap = m_memDC.SelectObject((HGDIOBJ)m_memBitmap.GetSafeHandle());
        m_memSize = client.Size();
    }
    m_bPainting = TRUE;
    // The rows' painters start in the list's font, as they would on the control itself.
    m_memDC.SelectObject(::GetCurrentObject(hdcTarget, OBJ_FONT));

    if (s_bOwnBackground)
    {
        FillGlossGradient(&m_memDC, client, m_bBackgroundSet ? m_backgroundColor : GetButtonFaceColor());
    }
    else if (m_bBackgroundSet)
    {
        m_memDC.FillSolidRect(&client, m_backgroundColor);
    }
    else
    {
        FillListStyle(&m_memDC, client);
    }
    m_memDC.SetBkMode(TRANSPARENT);
    DrawOverlay(&m_memDC);
    // Requests a call for each row and one at the end; without the last one nothing drawn here
    // would reach the screen.
    return CDRF_NOTIFYITEMDRAW | CDRF_NOTIFYPOSTPAINT;
}

void CVirtualList::FillListStyle(CDC* pDC, const RECT& rect)
{
    CStyleManager* pStyles = CStyleManager::GetInstance();
    int nState = GetControlState(this);
    const CThemeStyle* pStyle = pStyles->GetStyle(nState, STYLE_KIND_LIST, 0);
    pStyles->DrawBackground(pDC, rect, pStyle, nState, STYLE_KIND_LIST, 0);
    pStyles->ApplyTextColor(pDC, rect, pStyle, nState, STYLE_KIND_LIST, 0);
}

void CVirtualList::DrawEmpty(HDC hdcTarget)
{
    CDC* pDC = CDC::FromHandle(hdcTarget);
    CRect client;
    GetClientRect(&client);
    if (s_bOwnBackground)
    {
        FillGlossGradient(pDC, client, m_bBackgroundSet ? m_backgroundColor : GetButtonFaceColor());
        pDC->SetTextColor(GetSysColor(COLOR_WINDOWTEXT));
    }
    else
    {
        FillListStyle(pDC, client);
    }
    pDC->SetBkMode(TRANSPARENT);
    // Moved only after the fill, which needs the full client area; the text then starts a little
    // below the top edge.
    client.top = ScaleY(15);
    pDC->DrawText(m_strEmptyText, &client, DT_CENTER | DT_WORDBREAK);
}

void CVirtualList::DrawRow(int nIndex)
{
    CVKOObject* pRow = GetItem(nIndex);
    if (pRow == NULL || !m_bPainting)
        return;
    // The bitmap has the size and origin of the client area, so the control's row rectangle can be
    // used in it without an offset.
    CRect rect;
    if (!GetItemRect(nIndex, &rect, LVIR_BOUNDS))
        return;
    BOOL bSelected = (GetItemState(nIndex, LVIS_SELECTED) & LVIS_SELECTED) != 0;
    int nState = STYLE_STATE_NORMAL;
    int nVariant = 0;
    BOOL bFill = FALSE;
    // Selection comes before striping: a shown selected row takes the pressed style even at an
    // even index. With m_bShowSelection off it is drawn like its neighbours, yet the painter below
    // is still told that it is selected.
    if (bSelected && m_bShowSelection)
    {
        nState = STYLE_STATE_PRESSED;
        bFill = TRUE;
    }
    else if (m_bAlternateRows && nIndex % 2 == 0)
    {
        // Rows 0, 2, 4 and so on are filled; odd ones keep the background already in the bitmap.
        nVariant = 1;
        bFill = TRUE;
    }
    if (bSelected && m_bKeepSelection)
        m_nKeptIndex = nIndex;

    // Put back at the end, so that one row's text colour does not carry over into the next.
    COLORREF oldText = m_memDC.GetTextColor();
    CStyleManager* pStyles = CStyleManager::GetInstance();
    const CThemeStyle* pStyle = pStyles->GetStyle(nState, STYLE_KIND_LIST_ROW, nVariant);
    if (bFill)
        pStyles->DrawBackground(&m_memDC, rect, pStyle, nState, STYLE_KIND_LIST_ROW, nVariant);
    pStyles->ApplyTextColor(&m_memDC, rect, pStyle, nState, STYLE_KIND_LIST_ROW, nVariant);
    const CRect bounds(rect);
    // A callback takes precedence over the row's own painter. A row that is no CVKOListObject,
    // with no callback set, gets just its fill and border.
    if (m_pfnDrawCallback != NULL)
        m_pfnDrawCallback(pRow, &m_memDC, &rect, bSelected, m_nCallbackData);
    else if (pRow->IsKindOf(RUNTIME_CLASS(CVKOListObject)))
        ((CVKOListObject*)pRow)->GetItemPainter()->Draw(&m_memDC, rect, bSelected);
    // The painter had the bounds as a copy: they are still the row's.
    if (m_bRowBorders)
        pStyles->DrawFrame(&m_memDC, bounds, pStyle, nState, STYLE_KIND_LIST_ROW, nVariant);
    m_memDC.SetTextColor(oldText);
}

void CVirtualList::EndPaint(HDC hdcTarget)
{
    if (!m_bPainting)
        return;
    // Cleared before the copy, so DrawRow ignores a call outside a paint until BeginPaint succeeds
    // again.
    m_bPainting = FALSE;
    CRect client;
    GetClientRect(&client);
    if (m_bPageZones && RowsExceedPage() && m_bPocketPC)
    {
        CPen* pOldPen = m_memDC.SelectObject(&m_dashedPen);
        int x = GetPageZoneLeft();
        m_memDC.MoveTo(x, client.top);
        m_memDC.LineTo(x, client.bottom);
        // The pen is a member that outlives this paint, and it must not stay selected in the
        // cached DC.
        m_memDC.SelectObject(pOldPen);
    }
    ::BitBlt(hdcTarget, client.left, client.top, client.Width(), client.Height(), m_memDC.GetSafeHdc(), client.left,
             client.top, SRCCOPY);
    // The list's font is the list's: it is not kept selected until the next paint.
    m_memDC.SelectStockObject(SYSTEM_FONT);
}

// The order follows GDI's rule: put the old bitmap back, delete the DC, then delete the bitmap. It
// also works when nothing was made, so the destructor and a change of size can both call it.
void CVirtualList::ReleasePaint()
{
    if (m_memDC.GetSafeHdc() != NULL)
    {
        m_memDC.SelectObject(m_hOldMemBitmap);
        m_memDC.SelectStockObject(SYSTEM_FONT);
        m_memDC.DeleteDC();
    }
    m_hOldMemBitmap = NULL;
    m_memBitmap.DeleteObject();
    m_memSize = CSize(0, 0);
    m_bPainting = FALSE;
}

// ---------------------------------------------------------------------------------------

CListItemRenderer::CListItemRenderer(int nFontSize)
    : m_nFontSize(nFontSize), m_bShowsSelection(FALSE)
{
}

CListItemRenderer::~CListItemRenderer()
{
}

// Draws with the pen the caller has selected. For a row from 20 to 41 the line lies at 20 + 21 / 2
// = 30.
void CListItemRenderer::DrawSeparator(CDC* pDC, const RECT& rect)
{
    int nMiddle = rect.top + (rect.bottom - rect.top) / 2;
    pDC->MoveTo(rect.left, nMiddle);
    pDC->LineTo(rect.right, nMiddle);
}

void CListItemRenderer::DrawLabel(LPCTSTR pszText, CDC* pDC, RECT& rect)
{
    CFont* pOldFont = pDC->SelectObject(GetCachedFont(m_nFontSize + 3, 700, FALSE, FALSE));
    // The rectangle is the caller's own, so the indent remains after the call and applies to what
    // is drawn into it next.
    rect.left += ScaleY(2);
    pDC->DrawText(pszText != NULL ? pszText : _T(""), -1, &rect, DT_END_ELLIPSIS | DT_VCENTER);
    // The font comes from the cache and is only deselected, not deleted.
    pDC->SelectObject(pOldFont);
}

void CListItemRenderer::DrawCheckBox(CAlphaImage* pImage, CDC* pDC, const RECT& rect)
{
    // Static, so the corner is scaled once, at the first call.
    static const int s_nCorner = ScaleX(5);
    int m = ScaleX(1);
    // The square fills the row's height less a margin on both sides and sits at the right edge. A
    // row 200 wide and 20 high with a margin of 1 gives a side of 18 and a box from 181 to 199
    // across and 1 to 19 down. A row no higher than its margins draws nothing.
    int nSide = (rect.bottom - rect.top) - 2 * m;
    if (nSide <= 0)
        return;
    CRect box(rect.right - nSide - m, rect.top + m, rect.right - m, rect.top + m + nSide);
    const CThemeStyle* pStyle = CStyleManager::GetInstance()->GetStyle(STYLE_STATE_NORMAL, STYLE_KIND_BUTTON, 3);
    CPen pen(PS_SOLID, 1, pStyle->GetBorder().GetColor());
    CBrush brush(pStyle->GetBackground().GetColor1());
    CPen* pOldPen = pDC->SelectObject(&pen);
    CBrush* pOldBrush = pDC->SelectObject(&brush);
    pDC->RoundRect(box.left, box.top, box.right, box.bottom, s_nCorner, s_nCorner);
    // Pen and brush are locals that are deleted on return, so they have to leave the DC first.
    pDC->SelectObject(pOldPen);
    pDC->SelectObject(pOldBrush);
    // Without a picture the box stays empty. Otherwise it is centred: 12 wide in a box of 18
    // starts 3 from the left.
    if (pImage != NULL)
        pImage->DrawAt(pDC, box.left + (box.Width() - pImage->GetWidth()) / 2,
                       box.top + (box.Height() - pImage->GetHeight()) / 2, 255);
}
