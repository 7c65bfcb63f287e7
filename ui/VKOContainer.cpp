/*
 * Shows a horizontal strip of button items, of which a window of consecutive ones is visible, and
 * scrolls it by one item when an arrow at either end is tapped. The container owns its items:
 * adding one creates its child window and lays out the strip again, and removing them destroys
 * window and object. The layout works from m_nFirstVisible and sets m_nLastVisible and both arrow
 * rectangles, which painting and tapping then use. Clicks on items are passed on to the
 * container's parent as commands.
 */
#include "ui/VKOContainer.h"
#include "ui/AlphaImage.h"
#include "ui/Colors.h"
#include "ui/Dpi.h"
#include "ui/StyleManager.h"
#include "resources/resource.h"

IMPLEMENT_DYNAMIC(CContainerItem, CButton)

CContainerItem::CContainerItem()
    : m_nCommandId(0), m_nImageId(0), m_pImage(NULL), m_bOwnsImage(FALSE), m_bFocused(FALSE), m_backColor(0),
      m_bBackColorSet(FALSE), m_bDimWhenDisabled(TRUE)
{
}

CContainerItem::~CContainerItem()
{
    ReleaseImage();
}

BOOL CContainerItem::Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // BS_OWNERDRAW is added whatever the caller passes, so the system does not draw the button's
    // face.
    return CButton::Create(lpszCaption, dwStyle | BS_OWNERDRAW, rect, pParentWnd, nID);
}

void CContainerItem::SetText(LPCTSTR pszCaption)
{
    // The caption is kept in the object as well, so it can be set before the window exists, as
    // AddItem does.
    m_strCaption = pszCaption != NULL ? pszCaption : _T("");
    if (m_hWnd != NULL)
    {
        SetWindowText(m_strCaption);
        Invalidate();
    }
}

// Deletes the image only if LoadImage created it; one handed to SetImage remains the caller's.
void CContainerItem::ReleaseImage()
{
    if (m_bOwnsImage)
        delete m_pImage;
    m_pImage = NULL;
    m_bOwnsImage = FALSE;
}

BOOL CContainerItem::LoadImage(UINT nResourceId)
{
    // The old image goes first, so after a failed load the item has no image, though m_nImageId
    // holds the new id.
    ReleaseImage();
    m_nImageId = nResourceId;
    CAlphaImage* pImage = new CAlphaImage;
    if (!LoadPngResource(pImage, nResourceId, 0))
    {
        delete pImage;
        return FALSE;
    }
    m_pImage = pImage;
    m_bOwnsImage = TRUE;
    return TRUE;
}

void CContainerItem::SetImage(CAlphaImage* pImage)
{
    // Without this test, passing the item's own loaded image would delete it and then keep the
    // dangling pointer.
    if (pImage == m_pImage)
        return;
    ReleaseImage();
    m_pImage = pImage;
    if (m_hWnd != NULL)
        Invalidate();
}

void CContainerItem::SetBackColor(COLORREF color)
{
    m_backColor = color;
    m_bBackColorSet = TRUE;
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CVKOContainer, CWnd)

BEGIN_MESSAGE_MAP(CVKOContainer, CWnd)
    ON_WM_CREATE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CVKOContainer::CVKOContainer()
    : m_color(::GetSysColor(COLOR_SCROLLBAR)), m_bOwnColor(FALSE), m_bTopLine(FALSE), m_nFirstVisible(0),
      m_nLastVisible(0), m_rcLeftArrow(0, 0, 0, 0), m_rcRightArrow(0, 0, 0, 0), m_nFocusIndex(0)
{
}

CVKOContainer::~CVKOContainer()
{
    CVKOContainer::RemoveAllItems();
}

int CVKOContainer::GetItemSize()
{
    // Scaled on the first call and kept from then on. The value serves as both the height of an
    // item and the width by which visible items are counted.
    static const int s_nSize = ScaleX(45);
    return s_nSize;
}

int CVKOContainer::GetArrowWidth()
{
    static const int s_nWidth = ScaleX(8);
    return s_nWidth;
}

BOOL CVKOContainer::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The class has no background brush, since OnPaint fills the client area. WS_CLIPCHILDREN
    // keeps that filling off the items.
    LPCTSTR pszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW), NULL, NULL);
    return CreateEx(0, pszClass, _T("VKOContainer"), dwStyle | WS_CLIPCHILDREN, rect, pParentWnd, nID);
}

void CVKOContainer::SetOwnColor(COLORREF color)
{
    // Reaches only items added later, because AddItem hands the colour over; existing items keep
    // theirs.
    m_color = color;
    m_bOwnColor = TRUE;
}

CContainerItem* CVKOContainer::GetItem(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_items.GetSize())
        return NULL;
    return (CContainerItem*)m_items.GetAt(nIndex);
}

int CVKOContainer::GetIndexOf(const CContainerItem* pItem) const
{
    for (int i = 0; i < GetItemCount(); i++)
    {
        if (m_items.GetAt(i) == pItem)
            return i;
    }
    return -1;
}

CContainerItem* CVKOContainer::AddItem(UINT nImageId, UINT nCommandId, LPCTSTR pszCaption)
{
    if (GetItemCount() >= MaxItems)
        return NULL;
    // Colour, caption, command and image are set before the window is created, so they are in
    // place when it first draws. A failed image load does not stop the item from being added.
    CContainerItem* pItem = CreateItem(nImageId, nCommandId);
    if (pItem == NULL)
        return NULL;
    if (m_bOwnColor)
        pItem->SetBackColor(m_color);
    pItem->SetText(pszCaption);
    pItem->SetCommandId(nCommandId);
    if (nImageId != 0)
        pItem->LoadImage(nImageId);
    if (!pItem->Create(_T(""), WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, nCommandId))
    {
        // The item is not in m_items yet, so nothing else in the container points to it.
        delete pItem;
        Layout();
        return NULL;
    }
    pItem->SetWindowText(pItem->GetText());
    // The window was created with an empty rectangle; Layout gives it its place once it is in the
    // list.
    m_items.Add(pItem);
    Layout();
    return pItem;
}

CContainerItem* CVKOContainer::AddItemId(UINT nImageId, UINT nCommandId, UINT nStringId)
{
    CString caption;
    // A missing string leaves the caption empty, and the item is added all the same.
    caption.LoadString(nStringId);
    return AddItem(nImageId, nCommandId, caption);
}

CContainerItem* CVKOContainer::FindItem(UINT nCommandId) const
{
    // With duplicate command ids the item added first is found.
    for (int i = 0; i < GetItemCount(); i++)
    {
        CContainerItem* pItem = GetItem(i);
        if (pItem->GetCommandId() == nCommandId)
            return pItem;
    }
    return NULL;
}

void CVKOContainer::RemoveAllItems()
{
    // The list is emptied before any window is destroyed, so code that runs during DestroyWindow
    // finds no item that is about to be deleted.
    CPtrArray items;
    items.Copy(m_items);
    m_items.RemoveAll();
    for (INT_PTR i = 0; i < items.GetSize(); i++)
    {
        CContainerItem* pItem = (CContainerItem*)items.GetAt(i);
        if (pItem->GetSafeHwnd() != NULL)
            pItem->DestroyWindow();
        delete pItem;
    }
}

int CVKOContainer::GetVisibleCount()
{
    if (m_hWnd == NULL)
        return 0;
    CRect client;
    GetClientRect(&client);
    // Counts whole items only: a width of 240 with items of 45 gives 5.
    return client.Width() / GetItemSize();
}

void CVKOContainer::Scroll(int nDelta)
{
    // With 8 items and 5 visible, the first may be 0 to 3. A step outside is ignored, not
    // shortened, and when fewer items exist than fit, the upper bound is negative and nothing
    // scrolls.
    int nFirst = m_nFirstVisible + nDelta;
    if (nFirst < 0 || nFirst > GetItemCount() - GetVisibleCount())
        return;
    m_nFirstVisible = nFirst;
    Layout();
}

void CVKOContainer::Refresh()
{
    if (m_hWnd == NULL)
        return;
    Invalidate(TRUE);
    UpdateWindow();
}

void CVKOContainer::Layout()
{
    LayoutItems(GetItemSize(), FALSE, 0);
}

// Places items from left to right behind the left arrow. With a client width of 240, an item width
// of 45 and an arrow width of 8, the left arrow takes 0 to 8, five items 8 to 233 and the right
// arrow the rest. bLastAtRight moves the last item to the right edge, but only while at least one
// place is free.
void CVKOContainer::LayoutItems(int nItemWidth, BOOL bLastAtRight, int nArrowInset)
{
    if (m_hWnd == NULL)
        return;
    CRect client;
    GetClientRect(&client);
    int nSide = GetItemSize();
    CRect item(0, 0, nItemWidth, nSide);
    item.OffsetRect(GetArrowWidth(), 0);

    int nCount = GetItemCount();
    int nVisible = GetVisibleCount();
    int nLast = m_nFirstVisible + nVisible - 1;
    // With fewer items than places this can equal the item count, one past the last index, so test
    // it against the count before using it as an index.
    m_nLastVisible = nCount >= nLast ? nLast : nCount;
    BOOL bAllFit = nCount < nVisible;

    int xAfter = item.left;
    for (int i = 0; i < nCount; i++)
    {
        CContainerItem* pItem = GetItem(i);
        if (i >= m_nFirstVisible && i <= m_nLastVisible)
        {
            CRect place(item);
            if (bLastAtRight && bAllFit && i == nCount - 1)
                place.SetRect(client.Width() - nItemWidth, item.top, client.Width(), item.bottom);
            pItem->MoveWindow(&place, TRUE);
            item.OffsetRect(nItemWidth, 0);
            xAfter = place.right;
        }
        else
        {
            // Items scrolled out keep their windows and are only shrunk to nothing.
            pItem->MoveWindow(0, 0, 0, 0, FALSE);
        }
    }

    m_rcLeftArrow.SetRect(client.left, client.top + 1, GetArrowWidth(), client.bottom - nArrowInset);
    m_rcRightArrow.SetRect(xAfter, client.top + 1, client.right, client.bottom - nArrowInset);
    // Scrolling can make an arrow appear or vanish, so both areas are painted anew.
    InvalidateRect(&m_rcLeftArrow, TRUE);
    InvalidateRect(&m_rcRightArrow, TRUE);
}

BOOL CVKOContainer::OnCommand(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    CWnd* pParent = GetParent();
    // Posted, not sent, so the button finishes handling its click before the parent acts, which
    // may remove the items. With lParam 0 the message looks like a menu command, not a control's
    // notification.
    if (pParent != NULL)
        pParent->PostMessage(WM_COMMAND, wParam, 0);
    return TRUE;
}

int CVKOContainer::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    (void)lpCreateStruct;
    if (Default() == -1)
        return -1;
    return 0;
}

BOOL CVKOContainer::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    // WM_PAINT covers the whole client area.
    return TRUE;
}

void CVKOContainer::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.SetBkMode(TRANSPARENT);
    if (m_bOwnColor)
    {
        COLORREF top = ScaleColor(m_color, 0.9f);
        FillVerticalGradient(&dc, client, ScaleColor(top, 1.4f), top);
    }
    else
    {
        CStyleManager* pStyles = CStyleManager::GetInstance();
        int nState = GetControlState(this);
        const CThemeStyle* pStyle = pStyles->GetStyle(nState, STYLE_KIND_CONTAINER, 0);
        pStyles->DrawBackground(&dc, client, pStyle, nState, STYLE_KIND_CONTAINER, 0);
    }
    if (m_bTopLine)
    {
        dc.MoveTo(0, 0);
        dc.LineTo(client.right, 0);
    }
    // The arrows come last, because they are combined with the background already drawn.
    DrawArrows(&dc);
}

void CVKOContainer::DrawArrows(CDC* pDC)
{
    BOOL bLeft = CanScrollLeft();
    BOOL bRight = CanScrollRight();
    if (!bLeft && !bRight)
        return;
    CBitmap arrows;
    if (!arrows.LoadBitmap(GetScreenDpiX() == 192 ? IDB_CONTAINER_ARROWS_VGA : IDB_CONTAINER_ARROWS))
        return;
    BITMAP info;
    if (!arrows.GetBitmap(&info))
        return;
    CDC source;
    if (!source.CreateCompatibleDC(pDC))
        return;
    CBitmap* pOld = source.SelectObject(&arrows);
    // The bitmap holds both arrows side by side, the left one in its left half. SRCAND lets the
    // background show through where the bitmap is white.
    int nSourceWidth = info.bmWidth / 2;
    int nWidth = ScaleX(8);
    int nHeight = ScaleY(38);
    if (bLeft)
    {
        int x = m_rcLeftArrow.left + (m_rcLeftArrow.Width() - nWidth) / 2;
        pDC->StretchBlt(x, m_rcLeftArrow.top + ScaleY(2), nWidth, nHeight, &source, 0, 0, nSourceWidth, info.bmHeight,
                        SRCAND);
    }
    if (bRight)
    {
        int x = m_rcRightArrow.left + (m_rcRightArrow.Width() - nWidth) / 2 + 1;
        pDC->StretchBlt(x, m_rcRightArrow.top + ScaleY(2), nWidth, nHeight, &source, nSourceWidth, 0, nSourceWidth,
                        info.bmHeight, SRCAND);
    }
    source.SelectObject(pOld);
}

void CVKOContainer::OnLButtonUp(UINT nFlags, CPoint point)
{
    // The arrows are mere areas of the container, not windows, so taps on them arrive here. Each
    // tap moves the strip by one item.
    if (m_rcLeftArrow.PtInRect(point) && m_nFirstVisible > 0)
        Scroll(-1);
    else if (m_rcRightArrow.PtInRect(point) && m_nLastVisible < GetItemCount() - 1)
        Scroll(+1);
    CWnd::OnLButtonUp(nFlags, point);
}
