/*
 * Runs a menu as a child window filled by one virtual list. Create hands the list a pointer to
 * m_items and a drawing callback, so the list reads entries straight from that array and rows are
 * painted through DrawItemCallback into CListMenuItem::Draw. The list's notifications arrive in
 * OnNotify, which turns a tap or Enter into WM_COMMAND for the parent and tells it of selection
 * and focus. After a change to m_items a Refresh must follow; Clear does both.
 */
#include "ui/ListMenu.h"
#include "ui/AlphaImage.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/StyleManager.h"

namespace
{

const TCHAR kListMenuClass[] = _T("VKOLISTMENU");

}

IMPLEMENT_DYNAMIC(CListMenuItem, CVKOListObject)

CListMenuItem::CListMenuItem(UINT nCommandId, CAlphaImage* pIcon, LPCTSTR pszCaption, BOOL bDisabled)
    : CVKOListObject(pszCaption), m_nCommandId(nCommandId), m_strCaption(pszCaption != NULL ? pszCaption : _T("")),
      m_pIcon(pIcon), m_bOwnsIcon(FALSE), m_bDisabled(bDisabled ? 1 : 0), m_bWrapCaption(FALSE), m_bIconAtRight(FALSE)
{
}

CListMenuItem::~CListMenuItem()
{
    // Several entries may share one icon, but at most one of them may own it; a second owner would
    // delete it again.
    if (m_bOwnsIcon)
        delete m_pIcon;
    m_pIcon = NULL;
}

CString CListMenuItem::GetText() const
{
    return m_strCaption;
}

void CListMenuItem::Draw(CDC* pDC, const RECT& rect, BOOL bSelected)
{
    if (pDC == NULL)
        return;
    // A command id of 0 dims the caption just as the disabled flag does, but the icon's alpha
    // further down follows the flag alone.
    BOOL bDimmed = m_bDisabled || m_nCommandId == 0;
    CStyleManager* pStyles = CStyleManager::GetInstance();
    if (bDimmed && !bSelected)
    {
        const CThemeStyle* pStyle = pStyles->GetStyle(STYLE_STATE_DISABLED, STYLE_KIND_LIST_ROW, 0);
        pStyles->ApplyTextColor(pDC, rect, pStyle, STYLE_STATE_DISABLED, STYLE_KIND_LIST_ROW, 0);
    }

    CRect text(rect);
    if (m_pIcon != NULL)
    {
        // Centres the icon in the row: a 24 pixel icon in a row from 0 to 39 gets y = 15 / 2 = 7.
        // An icon taller than the row gets a negative offset and starts above it.
        int y = rect.top + (rect.bottom - rect.top - m_pIcon->GetHeight()) / 2;
        BYTE alpha = m_bDisabled ? 128 : 255;
        if (m_bIconAtRight)
        {
            text.left = ScaleX(2);
            text.right -= m_pIcon->GetWidth();
            m_pIcon->DrawAt(pDC, text.right, y, alpha);
        }
        else
        {
            m_pIcon->DrawAt(pDC, ScaleX(1), y, alpha);
            text.left = ScaleX(1) + m_pIcon->GetWidth() + ScaleX(4);
        }
    }

    CFont* pOldFont = pDC->SelectObject(GetCachedFont(18, 700, FALSE, FALSE));
    if (!m_strSecondLine.IsEmpty())
    {
        pDC->DrawText(m_strCaption, &text, DT_END_ELLIPSIS | DT_NOPREFIX);
        // The second line starts halfway down: in a row from 0 to 39 the caption's box begins at 0
        // and this one at 19.
        text.top += text.Height() / 2;
        if (!bSelected)
        {
            const CThemeStyle* pStyle = pStyles->GetStyle(STYLE_STATE_NORMAL, STYLE_KIND_LIST_ROW, 2);
            pStyles->ApplyTextColor(pDC, rect, pStyle, STYLE_STATE_NORMAL, STYLE_KIND_LIST_ROW, 2);
        }
        pDC->SelectObject(GetCachedFont(14, 400, FALSE, FALSE));
        pDC->DrawText(m_strSecondLine, &text, DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    else if (m_bWrapCaption)
    {
        // DT_CALCRECT draws nothing and changes the rectangle it is given, so a copy is measured.
        // DrawText centres only single lines vertically, hence the sum by hand: a caption 30 high
        // in a row of 39 starts at (39 - 30) / 2 = 4.
        CRect measure(text);
        pDC->DrawText(m_strCaption, &measure, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        int top = text.top + (text.Height() - measure.Height()) / 2;
        CRect centred(text.left, top, text.right, top + measure.Height());
        pDC->DrawText(m_strCaption, &centred, DT_WORDBREAK | DT_NOPREFIX);
    }
    else
    {
        pDC->DrawText(m_strCaption, &text, DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    pDC->SelectObject(pOldFont);
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CListMenu, CWnd)

BEGIN_MESSAGE_MAP(CListMenu, CWnd)
    ON_WM_SIZE()
    ON_WM_SETFOCUS()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CListMenu::CListMenu()
    : m_nRowHeight(0), m_bHighlightSelection(FALSE)
{
}

// The window has to go here and not in CWnd's destructor: by then messages would no longer reach
// this class's OnDestroy. RemoveAll afterwards releases the entries of a menu that was never
// created, and finds nothing to do when OnDestroy has run.
CListMenu::~CListMenu()
{
    if (m_hWnd != NULL)
        DestroyWindow();
    RemoveAll();
}

void CListMenu::RegisterClass()
{
    HINSTANCE hInst = AfxGetInstanceHandle();
    WNDCLASS wc;
    if (::GetClassInfo(hInst, kListMenuClass, &wc))
        return;
    ZeroMemory(&wc, sizeof(wc));
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = hInst;
    wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kListMenuClass;
    if (!AfxRegisterClass(&wc))
        AfxThrowResourceException();
}

BOOL CListMenu::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, int nRowHeight, BOOL bRowBorders,
                       BOOL bPageZones)
{
    m_nRowHeight = nRowHeight;
    RegisterClass();
    if (!CreateEx(0, kListMenuClass, _T("VKOListMenu"), dwStyle, rect, pParentWnd, nID))
        return FALSE;
    m_list.SetAlternateRows(FALSE);
    m_list.SetRowHeight(nRowHeight);
    m_list.SetItems(&m_items);
    m_list.SetDrawCallback(&CListMenu::DrawItemCallback, (DWORD_PTR)this);
    m_list.SetRowBorders(bRowBorders);
    m_list.SetPageZones(bPageZones);
    // The list is set up before its window exists. The stored flag goes along, so
    // SetHighlightSelection may be called before Create.
    m_list.SetKeepSelection(m_bHighlightSelection);
    if (!m_list.CreateList(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, ListMenuListId))
    {
        DestroyWindow();
        return FALSE;
    }
    m_list.InsertColumn(0, _T(""));
    CRect client;
    GetClientRect(&client);
    m_list.MoveWindow(&client, FALSE);
    m_list.Refresh();
    return TRUE;
}

void CListMenu::SetHighlightSelection(BOOL bHighlight)
{
    m_bHighlightSelection = bHighlight ? 1 : 0;
    if (m_hWnd != NULL)
        m_list.SetKeepSelection(bHighlight);
}

void CListMenu::AddItem(CListMenuItem* pItem)
{
    if (pItem != NULL)
        m_items.Add(pItem);
}

CListMenuItem* CListMenu::GetItem(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_items.GetSize())
        return NULL;
    return (CListMenuItem*)m_items.GetAt(nIndex);
}

void CListMenu::RemoveAll()
{
    // The list must never paint an entry that is gone.
    CPtrArray items;
    // The entries are released from a copy after m_items is emptied, so code reached through
    // Release sees an empty menu.
    items.Copy(m_items);
    m_items.RemoveAll();
    for (INT_PTR i = 0; i < items.GetSize(); i++)
        ((CListMenuItem*)items.GetAt(i))->Release();
}

void CListMenu::Clear()
{
    BOOL bList = m_list.GetSafeHwnd() != NULL;
    if (bList)
        m_list.SetRedraw(FALSE);
    RemoveAll();
    if (bList)
    {
        m_list.Refresh();
        m_list.SetRedraw(TRUE);
        m_list.Invalidate();
    }
}

void CListMenu::Refresh()
{
    m_list.Refresh();
}

void CListMenu::DrawItemCallback(CVKOObject* pObject, CDC* pDC, const RECT* pRect, BOOL bSelected, DWORD_PTR nUser)
{
    (void)nUser;
    if (pObject == NULL || pRect == NULL || !pObject->IsKindOf(RUNTIME_CLASS(CListMenuItem)))
        return;
    ((CListMenuItem*)pObject)->Draw(pDC, *pRect, bSelected);
}

void CListMenu::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    // WM_SIZE can arrive while CreateEx is still running, before the list exists.
    if (m_list.GetSafeHwnd() == NULL)
        return;
    m_list.MoveWindow(0, 0, cx, cy, TRUE);
    m_list.Refresh();
}

void CListMenu::OnSetFocus(CWnd* pOldWnd)
{
    CWnd::OnSetFocus(pOldWnd);
    if (m_list.GetSafeHwnd() != NULL)
        m_list.SetFocus();
    NotifyParent(NM_SETFOCUS);
}

void CListMenu::OnDestroy()
{
    // WM_DESTROY reaches a parent before its children, so the list window still exists and Clear
    // can empty and refresh it.
    CWnd::OnDestroy();
    // The list goes after its parent: it must not paint entries that are gone.
    Clear();
}

void CListMenu::NotifyParent(UINT nCode)
{
    CWnd* pParent = GetParent();
    if (pParent == NULL)
        return;
    NMHDR hdr;
    hdr.hwndFrom = m_hWnd;
    hdr.idFrom = (UINT_PTR)GetDlgCtrlID();
    hdr.code = nCode;
    pParent->SendMessage(WM_NOTIFY, hdr.idFrom, (LPARAM)&hdr);
}

void CListMenu::SendCommandOfSelection()
{
    CListMenuItem* pItem = GetItem(m_list.GetSelectedIndex());
    CWnd* pParent = GetParent();
    // Code 0 and a zero lParam are what a real menu sends, so the parent's ordinary command
    // handlers take it.
    if (pItem != NULL && pParent != NULL)
        pParent->SendMessage(WM_COMMAND, MAKEWPARAM(pItem->GetCommandId(), 0), 0);
}

BOOL CListMenu::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pHdr = (NMHDR*)lParam;
    if (pHdr == NULL || pHdr->idFrom != ListMenuListId || pHdr->hwndFrom != m_list.GetSafeHwnd())
        return CWnd::OnNotify(wParam, lParam, pResult);

    switch (pHdr->code)
    {
    case NM_CLICK:
    {
        DWORD pos = ::GetMessagePos();
        // The casts keep the sign: on a monitor left of the main one x may be -100, which LOWORD
        // alone would give as 65436.
        CPoint point((short)LOWORD(pos), (short)HIWORD(pos));
        m_list.ScreenToClient(&point);
        // A tap below the last row chooses nothing.
        if (m_list.HitTest(point) >= 0)
            SendCommandOfSelection();
        return TRUE;
    }
    case NM_RETURN:
        SendCommandOfSelection();
        return TRUE;
    case LVN_ITEMCHANGED:
    {
        NMLISTVIEW* pView = (NMLISTVIEW*)lParam;
        // A row that loses the selection is reported as well; only one that gains it goes on to
        // the parent. For an iItem of -1, a virtual list's way to mean the whole list, GetItem
        // gives NULL.
        if ((pView->uChanged & LVIF_STATE) && (pView->uNewState & LVIS_SELECTED))
        {
            CWnd* pParent = GetParent();
            if (pParent != NULL)
            {
                CListMenuSelection selection;
                selection.hdr.hwndFrom = m_hWnd;
                selection.hdr.idFrom = (UINT_PTR)GetDlgCtrlID();
                selection.hdr.code = ListMenuSelectionChanged;
                selection.pItem = GetItem(pView->iItem);
                pParent->SendMessage(WM_NOTIFY, selection.hdr.idFrom, (LPARAM)&selection);
            }
        }
        return TRUE;
    }
    case NM_SETFOCUS:
        if (m_bHighlightSelection)
        {
            // NM_KILLFOCUS below takes away only the selected state, so the focused row still
            // marks where the user was. With no focused row, the first one is selected.
            int nFocused = m_list.GetNextItem(-1, LVNI_FOCUSED);
            if (nFocused >= 0)
                m_list.SetItemState(nFocused, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
            else if (m_list.GetItemCount() > 0)
                m_list.SelectIndex(0);
        }
        return TRUE;
    case NM_KILLFOCUS:
        if (m_bHighlightSelection)
        {
            int nRow = m_list.GetNextItem(-1, LVNI_SELECTED | LVNI_FOCUSED);
            if (nRow >= 0)
                m_list.SetItemState(nRow, 0, LVIS_SELECTED);
            HWND hFocus = ::GetFocus();
            CWnd* pParent = GetParent();
            // Focus moving between the list, the menu window and the parent isn't reported. When
            // no window of this thread has the focus, hFocus is NULL and the parent is told.
            if (hFocus != m_list.GetSafeHwnd() && hFocus != m_hWnd && (pParent == NULL || hFocus != pParent->GetSafeHwnd()))
                NotifyParent(NM_KILLFOCUS);
        }
        return TRUE;
    case LVN_KEYDOWN:
    {
        NMLVKEYDOWN* pKey = (NMLVKEYDOWN*)lParam;
        CWnd* pParent = GetParent();
        if (pParent == NULL)
            return CWnd::OnNotify(wParam, lParam, pResult);
        MSG msg = {};
        msg.hwnd = pParent->GetSafeHwnd();
        msg.message = WM_KEYDOWN;
        msg.wParam = pKey->wVKey;
        msg.lParam = (LPARAM)pKey->flags;
        if (::TranslateMessage(&msg))
            return TRUE;
        pParent->SendMessage(WM_KEYDOWN, pKey->wVKey, (LPARAM)pKey->flags);
        return TRUE;
    }
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}
