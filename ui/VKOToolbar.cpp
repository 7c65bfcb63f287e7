/*
 * Runs a scrolling bar of icon buttons that can be worked by keys, taps and dragging, and opens a
 * popup list above an item that has entries. A command reaches the toolbar's OnCommand, which asks
 * the item to show its popup; the item works out the place and calls back OpenPopup, which fills
 * the one shared popup window. A choice in the list is posted back to the toolbar as a command.
 * m_nFocusIndex ties this together: taps, arrow keys and the end of a drag set it, and OnSetFocus
 * hands the focus to that item.
 */
#include "ui/VKOToolbar.h"
#include "ui/AlphaImage.h"
#include "ui/BufferedPaint.h"
#include "ui/Colors.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/StyleManager.h"

IMPLEMENT_DYNAMIC(CToolbarItem, CContainerItem)

BEGIN_MESSAGE_MAP(CToolbarItem, CContainerItem)
    ON_WM_LBUTTONDOWN()
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

CToolbarItem::CToolbarItem()
    : m_bPopup(FALSE)
{
}

CToolbarItem::~CToolbarItem()
{
    // The entries were allocated in AddPopupEntry and belong to the item; the cast gives delete
    // the type it needs to run their destructors.
    for (INT_PTR i = 0; i < m_popupEntries.GetSize(); i++)
        delete (CToolbarPopupEntry*)m_popupEntries.GetAt(i);
    m_popupEntries.RemoveAll();
}

void CToolbarItem::AddPopupEntry(LPCTSTR pszCaption, UINT nCommandId, UINT nImageId)
{
    CToolbarPopupEntry* pEntry = new CToolbarPopupEntry;
    pEntry->strCaption = pszCaption != NULL ? pszCaption : _T("");
    pEntry->nCommandId = nCommandId;
    pEntry->nImageId = nImageId;
    m_popupEntries.Add(pEntry);
}

const CToolbarPopupEntry* CToolbarItem::GetPopupEntry(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_popupEntries.GetSize())
        return NULL;
    return (const CToolbarPopupEntry*)m_popupEntries.GetAt(nIndex);
}

void CToolbarItem::ShowPopup()
{
    CWnd* pParent = GetParent();
    if (pParent == NULL || !pParent->IsKindOf(RUNTIME_CLASS(CVKOToolbar2)))
        return;
    CRect r;
    GetWindowRect(&r);
    int h = GetPopupEntryCount() * CVKOToolbar2::GetPopupEntryHeight();
    int nWidth = CVKOToolbar2::GetPopupWidth();
    // The margin centres the popup over the item; at an edge of the screen the popup is pushed
    // inside instead. With a screen of 240, a popup of 135 and items of 45, the margin is 67 - 22
    // = 45: an item at 90 gives 45 to 180, one at 0 gives 0 to 135, and one at 180 gives 105 to
    // 240.
    int margin = nWidth / 2 - r.Width() / 2;
    int nScreen = ::GetSystemMetrics(SM_CXSCREEN);
    CRect popup;
    if (r.left - margin >= 0 && r.right + margin <= nScreen)
        popup.SetRect(r.left - margin, r.top - h, r.right + margin, r.top);
    else if (r.left - margin < 0)
        popup.SetRect(0, r.top - h, nWidth, r.top);
    else
        popup.SetRect(nScreen - nWidth, r.top - h, nScreen, r.top);
    ((CVKOToolbar2*)pParent)->OpenPopup(this, popup);
}

void CToolbarItem::OnLButtonDown(UINT nFlags, CPoint point)
{
    CWnd* pParent = GetParent();
    // Brings m_nFocusIndex in line with the tapped item, so that the arrow keys go on from there.
    if (pParent != NULL && pParent->IsKindOf(RUNTIME_CLASS(CVKOToolbar2)))
        ((CVKOToolbar2*)pParent)->SetFocusItem(this);
    CContainerItem::OnLButtonDown(nFlags, point);
}

void CToolbarItem::OnSetFocus(CWnd* pOldWnd)
{
    CContainerItem::OnSetFocus(pOldWnd);
    // DrawItem reads this flag, so it is set before the repaint that UpdateWindow does at once.
    m_bFocused = TRUE;
    Invalidate();
    UpdateWindow();
}

void CToolbarItem::OnKillFocus(CWnd* pNewWnd)
{
    CContainerItem::OnKillFocus(pNewWnd);
    m_bFocused = FALSE;
    Invalidate();
    UpdateWindow();
}

void CToolbarItem::DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    CRect client;
    GetClientRect(&client);
    if (lpDrawItemStruct == NULL || client.IsRectEmpty())
        return;
    CBufferedPaint offscreen(lpDrawItemStruct->hDC, client);
    CDC* pDC = offscreen.GetCDC();
    // The upper edge of frames and rounded rectangles lies outside the item.
    CRect rect(client);
    rect.top -= ScaleY(1);
    pDC->SetBkMode(TRANSPARENT);

    BOOL bEnabled = IsWindowEnabled();
    COLORREF text = ::GetSysColor(bEnabled ? COLOR_BTNTEXT : COLOR_GRAYTEXT);
    UINT nState = GetState();
    BOOL bPushed = (nState & BST_PUSHED) != 0;
    int nCorner = ScaleX(5);

    if (m_bBackColorSet)
    {
        // The pressed look needs the focus as well as BST_PUSHED; otherwise m_bFocused, then
        // BST_FOCUS, then the plain gradient decide.
        if (!bPushed || !m_bFocused)
        {
            if (m_bFocused)
            {
                pDC->RoundRect(rect.left, rect.top, rect.right, rect.bottom, nCorner, ScaleY(5));
                CRect inner(rect);
                inner.DeflateRect(ScaleX(2), ScaleY(2));
                COLORREF top = ScaleColor(m_backColor, 2.0f);
                FillVerticalGradient(pDC, inner, ScaleColor(top, 3.0f), top);
            }
            else if (nState & BST_FOCUS)
            {
                COLORREF top = ScaleColor(::GetSysColor(COLOR_BTNHIGHLIGHT), 0.9f);
                FillVerticalGradient(pDC, rect, ScaleColor(top, 1.4f), top);
            }
            else
            {
                COLORREF top = ScaleColor(m_backColor, 0.9f);
                FillVerticalGradient(pDC, rect, ScaleColor(top, 1.4f), top);
            }
        }
        else
        {
            text = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
            pDC->RoundRect(rect.left, rect.top, rect.right, rect.bottom, nCorner, ScaleY(5));
            CRect inner(rect.left + ScaleX(1), rect.top, rect.right - ScaleX(1), rect.bottom - ScaleY(1));
            FillVerticalGradient(pDC, inner, m_backColor, RGB(0, 0, 0));
        }
        pDC->SetTextColor(text);
    }
    else
    {
        CStyleManager* pStyles = CStyleManager::GetInstance();
        int nStyleState = GetControlState(this);
        const CThemeStyle* pStyle = pStyles->GetStyle(nStyleState, STYLE_KIND_TOOLBAR_ITEM, 0);
        pStyles->DrawBackground(pDC, rect, pStyle, nStyleState, STYLE_KIND_TOOLBAR_ITEM, 0);
        pStyles->DrawFrame(pDC, rect, pStyle, nStyleState, STYLE_KIND_TOOLBAR_ITEM, 0);
        pStyles->ApplyTextColor(pDC, rect, pStyle, nStyleState, STYLE_KIND_TOOLBAR_ITEM, 0);
    }

    int nIconHeight = 0;
    if (m_pImage != NULL && m_pImage->GetBitmap() != NULL)
    {
        nIconHeight = m_pImage->GetHeight();
        BYTE alpha = (!bEnabled && m_bDimWhenDisabled) ? 32 : 255;
        int x = rect.left + (rect.Width() - m_pImage->GetWidth()) / 2;
        // An image alone is centred; with a caption it moves to the top to leave room below.
        int y = m_strCaption.IsEmpty() ? rect.top + (rect.Height() - nIconHeight) / 2 : rect.top;
        m_pImage->DrawAt(pDC, x, y, alpha);
    }
    if (!m_strCaption.IsEmpty())
    {
        CRect textRect(rect);
        // Half the icon height moves the text's middle to the middle of the space left. For a rect
        // from -1 to 40 and an icon of 32, that space is 31 to 40, and the middle goes from 19.5
        // to 35.5. The rectangle then reaches below the item, which does no harm to the centring.
        if (nIconHeight > 0)
            textRect.OffsetRect(0, nIconHeight / 2);
        CFont* pOldFont = pDC->SelectObject(GetCachedFont(11, 400, FALSE, FALSE));
        // One line, centred in what is left below the icon.
        pDC->DrawText(m_strCaption, &textRect,
                      DT_END_ELLIPSIS | DT_NOPREFIX | DT_NOCLIP | DT_VCENTER | DT_CENTER | DT_SINGLELINE);
        pDC->SelectObject(pOldFont);
    }
}

// ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CToolbarPopup, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CToolbarPopup::CToolbarPopup(CVKOToolbar2* pToolbar)
    : m_pToolbar(pToolbar)
{
}

CToolbarPopup::~CToolbarPopup()
{
    if (m_hWnd != NULL)
        DestroyWindow();
}

BOOL CToolbarPopup::Create()
{
    m_strClassName = AfxRegisterWndClass(0, NULL, NULL, NULL);
    return CreateEx(0, m_strClassName, _T("ToolbarPopup"), WS_POPUP | WS_BORDER, CRect(0, 0, 0, 0), m_pToolbar, 0);
}

int CToolbarPopup::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    (void)lpCreateStruct;
    if (Default() == -1)
        return -1;
    if (!m_listMenu.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, ListMenuId, ScaleY(39), TRUE, TRUE))
        return -1;
    m_listMenu.SetHighlightSelection(TRUE);
    return 0;
}

void CToolbarPopup::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // The list is one scaled pixel row larger at the top and at the bottom, so its outer rows are
    // clipped: for cy 120 and a row of 1 it runs from -1 to 121.
    if (m_listMenu.GetSafeHwnd() != NULL)
        m_listMenu.MoveWindow(0, -ScaleY(1), cx, cy + 2 * ScaleY(1), TRUE);
}

void CToolbarPopup::OnSetFocus(CWnd* pOldWnd)
{
    CWnd::OnSetFocus(pOldWnd);
    // Passed on to the list, whose later loss of focus is what closes the popup in OnNotify.
    if (m_listMenu.GetSafeHwnd() != NULL)
        m_listMenu.SetFocus();
}

void CToolbarPopup::ClearItems()
{
    m_listMenu.Clear();
}

void CToolbarPopup::AddItem(const CToolbarPopupEntry& entry)
{
    m_listMenu.AddItem(new CListMenuItem(entry.nCommandId, GetCachedImageById(entry.nImageId), entry.strCaption, FALSE));
}

void CToolbarPopup::Refresh()
{
    m_listMenu.Refresh();
}

BOOL CToolbarPopup::OnCommand(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    // Posted rather than sent, so the popup is hidden before the toolbar deals with the choice.
    if (m_pToolbar != NULL && m_pToolbar->GetSafeHwnd() != NULL)
        m_pToolbar->PostMessage(WM_COMMAND, MAKEWPARAM(LOWORD(wParam), 0), 0);
    ShowWindow(SW_HIDE);
    return TRUE;
}

BOOL CToolbarPopup::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pHdr = (NMHDR*)lParam;
    if (pHdr != NULL && pHdr->idFrom == ListMenuId && pHdr->code == NM_KILLFOCUS)
    {
        // Losing the focus closes the popup. The toolbar then takes the focus and passes it to the
        // item at m_nFocusIndex.
        ShowWindow(SW_HIDE);
        if (m_pToolbar != NULL && m_pToolbar->GetSafeHwnd() != NULL)
            m_pToolbar->SetFocus();
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

BOOL CToolbarPopup::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_LEFT || pMsg->wParam == VK_RIGHT))
    {
        ShowWindow(SW_HIDE);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CVKOToolbar2, CVKOContainer)

BEGIN_MESSAGE_MAP(CVKOToolbar2, CVKOContainer)
    ON_WM_CREATE()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CVKOToolbar2::CVKOToolbar2()
    : m_pPopup(NULL), m_nDragStartX(0), m_bPenDown(FALSE), m_bDragged(FALSE)
{
}

CVKOToolbar2::~CVKOToolbar2()
{
    delete m_pPopup;
    m_pPopup = NULL;
    CVKOContainer::RemoveAllItems();
}

int CVKOToolbar2::GetToolbarItemWidth()
{
    // Scaled once, at the first call; a later change of the scale is not picked up. The other
    // sizes below work the same way.
    static const int s_nWidth = ScaleX(45);
    return s_nWidth;
}

int CVKOToolbar2::GetDragStep()
{
    static const int s_nStep = ScaleX(40);
    return s_nStep;
}

int CVKOToolbar2::GetPopupWidth()
{
    static const int s_nWidth = ScaleX(135);
    return s_nWidth;
}

int CVKOToolbar2::GetPopupEntryHeight()
{
    static const int s_nHeight = ScaleX(40);
    return s_nHeight;
}

int CVKOToolbar2::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    (void)lpCreateStruct;
    if (Default() == -1)
        return -1;
    m_pPopup = new CToolbarPopup(this);
    // The toolbar is created even when this fails; OpenPopup then finds no window and returns.
    m_pPopup->Create();
    return 0;
}

void CVKOToolbar2::Layout()
{
    LayoutItems(GetToolbarItemWidth(), TRUE, ScaleX(6));
}

CContainerItem* CVKOToolbar2::CreateItem(UINT nImageId, UINT nCommandId)
{
    (void)nImageId;
    (void)nCommandId;
    return new CToolbarItem;
}

void CVKOToolbar2::RemoveAllItems()
{
    CVKOContainer::RemoveAllItems();
    delete m_pPopup;
    m_pPopup = NULL;
}

void CVKOToolbar2::SetFocusItem(CContainerItem* pItem)
{
    int nIndex = GetIndexOf(pItem);
    if (nIndex >= 0)
        m_nFocusIndex = nIndex;
}

void CVKOToolbar2::FocusItemAt(int nIndex)
{
    CContainerItem* pItem = GetItem(nIndex);
    if (pItem == NULL)
        return;
    m_nFocusIndex = nIndex;
    pItem->SetFocus();
}

void CVKOToolbar2::FocusNext()
{
    int nCount = GetItemCount();
    if (nCount == 0)
        return;
    // With 8 items, 0 to 4 visible and the focus on 4, the focus goes to 5 and the bar scrolls by
    // one. From 7 it wraps to 0, and the scroll takes back the whole m_nFirstVisible.
    if (m_nFocusIndex + 1 < nCount)
    {
        FocusItemAt(m_nFocusIndex + 1);
        if (m_nFocusIndex > m_nLastVisible)
            Scroll(+1);
    }
    else
    {
        FocusItemAt(0);
        Scroll(-m_nFirstVisible);
    }
}

void CVKOToolbar2::FocusPrevious()
{
    int nCount = GetItemCount();
    if (nCount == 0)
        return;
    if (m_nFocusIndex - 1 >= 0)
    {
        FocusItemAt(m_nFocusIndex - 1);
        if (m_nFocusIndex < m_nFirstVisible)
            Scroll(-1);
    }
    else
    {
        FocusItemAt(nCount - 1);
        // From item 0 the focus wraps to the last one: with 8 items and 4 as the last visible, the
        // bar scrolls by 7 - 4 = 3. A last item already in view needs no scroll.
        int nDelta = (nCount - 1) - m_nLastVisible;
        if (nDelta > 0)
            Scroll(nDelta);
    }
}

void CVKOToolbar2::OpenPopup(CToolbarItem* pItem, const CRect& rect)
{
    if (m_pPopup == NULL || m_pPopup->GetSafeHwnd() == NULL || pItem == NULL)
        return;
    m_pPopup->MoveWindow(&rect, FALSE);
    // The popup is shared by the items, so the previous item's entries go first.
    m_pPopup->ClearItems();
    for (int i = 0; i < pItem->GetPopupEntryCount(); i++)
        m_pPopup->AddItem(*pItem->GetPopupEntry(i));
    m_pPopup->Refresh();
    m_pPopup->SetFocus();
    m_pPopup->ShowWindow(SW_SHOW);
}

BOOL CVKOToolbar2::PreTranslateMessage(MSG* pMsg)
{
    // MFC offers a message to the parents of its target window as well, so the toolbar sees pen
    // moves over its items here. The mouse cases end in break and go on to the base class; the
    // arrow keys are used up.
    switch (pMsg->message)
    {
    case WM_LBUTTONDOWN:
        m_bPenDown = TRUE;
        m_nDragStartX = pMsg->pt.x;
        break;
    case WM_MOUSEMOVE:
        if (m_bPenDown)
        {
            int x = pMsg->pt.x;
            int nMoved = m_nDragStartX - x;
            // A move must exceed the step in either direction. After a scroll the start moves to
            // x, so a long drag scrolls once per step: with a step of 40 and a start at 200, x =
            // 150 scrolls, and the next scroll the same way needs x below 110.
            if (nMoved > GetDragStep() || -nMoved > GetDragStep())
            {
                BOOL bScrolled = FALSE;
                if (x > m_nDragStartX && CanScrollRight())
                {
                    Scroll(+1);
                    bScrolled = TRUE;
                }
                else if (x < m_nDragStartX && CanScrollLeft())
                {
                    Scroll(-1);
                    bScrolled = TRUE;
                }
                if (bScrolled)
                {
                    // Tells the button-up case to focus an item again, since the drag takes the
                    // focus away.
                    m_bDragged = TRUE;
                    ::SetFocus(NULL);
                    m_nDragStartX = x;
                }
            }
        }
        break;
    case WM_LBUTTONUP:
        m_bPenDown = FALSE;
        if (m_bDragged)
        {
            m_bDragged = FALSE;
            int nIndex = m_nFirstVisible + pMsg->pt.x / GetToolbarItemWidth();
            if (nIndex >= 0 && nIndex < GetItemCount())
                FocusItemAt(nIndex);
        }
        break;
    case WM_KEYDOWN:
        if (pMsg->wParam == VK_RIGHT)
        {
            FocusNext();
            return TRUE;
        }
        if (pMsg->wParam == VK_LEFT)
        {
            FocusPrevious();
            return TRUE;
        }
        break;
    }
    return CVKOContainer::PreTranslateMessage(pMsg);
}

BOOL CVKOToolbar2::OnCommand(WPARAM wParam, LPARAM lParam)
{
    CVKOContainer::OnCommand(wParam, lParam);
    // The old popup is hidden before ShowPopup below, which may open the same window again; the
    // other way round it would vanish at once.
    if (m_pPopup != NULL && m_pPopup->GetSafeHwnd() != NULL && m_pPopup->IsWindowVisible())
        m_pPopup->ShowWindow(SW_HIDE);
    CContainerItem* pItem = FindItem(LOWORD(wParam));
    if (pItem != NULL && pItem->IsKindOf(RUNTIME_CLASS(CToolbarItem)) && ((CToolbarItem*)pItem)->HasPopup())
        ((CToolbarItem*)pItem)->ShowPopup();
    return TRUE;
}

void CVKOToolbar2::OnSetFocus(CWnd* pOldWnd)
{
    CVKOContainer::OnSetFocus(pOldWnd);
    // The toolbar keeps the focus itself when there is no item at that index, as in an empty bar.
    CContainerItem* pItem = GetItem(m_nFocusIndex);
    if (pItem != NULL)
        pItem->SetFocus();
}
