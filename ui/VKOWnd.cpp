/*
 * A page goes through Create, ShowPage, HidePage and WM_DESTROY, and its window, header and
 * soft-key bar follow these steps together. Create makes the window, lets the derived class build
 * its controls and then sets up the bar; ShowPage brings up the bar, the header and the window
 * before it refreshes and lays out. OK, Cancel and the escape hot key end in OnClose, which only
 * notifies, so the page stays intact until its owner acts. WM_DESTROY frees the header but leaves
 * the bar object, which the methods here use without a null test.
 */
#include "ui/VKOWnd.h"
#include "ui/CustomEdit.h"
#include "ui/Dpi.h"
#include "foundation/DeviceModel.h"
#include "ui/StyleManager.h"
#include "ui/VKOHeader.h"
#include "ui/VKOSoftKeyBar.h"
#include "aygshell.h"

#ifndef MOD_KEYUP
#define MOD_KEYUP 0x1000
#endif

namespace
{

// Window class names ignore case, hence lstrcmpi. A null or dead handle makes GetClassName return
// 0 and counts as no match.
BOOL IsClassName(HWND hWnd, LPCTSTR pszName)
{
    TCHAR name[64];
    if (::GetClassName(hWnd, name, 64) == 0)
        return FALSE;
    return lstrcmpi(name, pszName) == 0;
}

// Run-time class by name, so that a page needs no process to be linked in.
BOOL IsKindOfName(const CObject* pObject, LPCSTR pszClassName)
{
    // Create passes its parent on untested: a null parent ends here and leaves the page without an
    // owner.
    if (pObject == NULL)
        return FALSE;
    // The walk starts at the object's own class and climbs through its bases, so a class derived
    // from the named one matches too.
    for (const CRuntimeClass* pClass = pObject->GetRuntimeClass(); pClass != NULL; pClass = pClass->m_pBaseClass)
    {
        if (lstrcmpA(pClass->m_lpszClassName, pszClassName) == 0)
            return TRUE;
    }
    return FALSE;
}

}

IMPLEMENT_DYNAMIC(CVKOWnd, CWnd)

BEGIN_MESSAGE_MAP(CVKOWnd, CWnd)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_INITMENUPOPUP()
    ON_MESSAGE(WM_HOTKEY, &CVKOWnd::OnHotKeyMessage)
    ON_COMMAND(IDOK, &CVKOWnd::OnOK)
    ON_COMMAND(IDCANCEL, &CVKOWnd::OnCancel)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CVKOWnd::CVKOWnd()
    : m_pOwner(NULL),
      m_pHeader(NULL),
      m_pSoftKeyBar(NULL),
      m_bAutoDelete(TRUE),
      m_nMenuId(0),
      m_clrBackground(GetSysColor(COLOR_WINDOW)),
      m_bSolidBackground(FALSE),
      m_nLastWidth(0),
      m_nLastHeight(0)
{
    m_pSoftKeyBar = new CVKOSoftKeyBar(this);
}

// By now the object is no longer the derived page, so the derived class's message handlers and
// overrides do not run for the WM_DESTROY sent from here. A page that needs them has to destroy
// its window earlier.
CVKOWnd::~CVKOWnd()
{
    // While this is still a page: its own WM_DESTROY takes the header and the bar's window.
    if (m_hWnd != NULL)
        DestroyWindow();
    delete m_pSoftKeyBar;
    m_pSoftKeyBar = NULL;
    // A header whose page never got a window.
    delete m_pHeader;
    m_pHeader = NULL;
    m_backHandlers.RemoveAll();
}

BOOL CVKOWnd::Create(const RECT& rect, CWnd* pParent)
{
    if (IsKindOfName(pParent, "CVKOProcess"))
        SetOwner(pParent);
    LPCTSTR pszClass = AfxRegisterWndClass(CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS);
    // WS_EX_CONTROLPARENT lets the tab search enter the page's children, and MoveFocus takes it as
    // the mark where its climb from a focused part has to stop.
    if (!CreateEx(WS_EX_CONTROLPARENT, pszClass, _T(""), WS_CHILD, rect, pParent, 0))
        return FALSE;
    CreateContent(rect);
    if (m_nMenuId != 0)
    {
        m_pSoftKeyBar->SetMenuId(m_nMenuId, FALSE);
        m_pSoftKeyBar->Create();
    }
    return TRUE;
}

void CVKOWnd::ShowPage()
{
    m_pSoftKeyBar->Show();
    if (m_pHeader != NULL && m_pHeader->GetSafeHwnd() != NULL)
        AttachToHeader();
    ShowWindow(SW_SHOW);
    Refresh();
    // Needed on each showing: OnSize records a new size but skips the layout while the page is
    // hidden.
    RecalcLayout();
    OnShown();
}

void CVKOWnd::HidePage()
{
    ShowWindow(SW_HIDE);
    m_pSoftKeyBar->Hide(FALSE);
    OnHidden();
}

// Runs again whenever the page is shown. The test for an empty callback list also keeps the page
// from subscribing twice, so that one press of the button calls OnClose once.
void CVKOWnd::AttachToHeader()
{
    if (!m_strBackText.IsEmpty())
        m_pHeader->SetBackText(m_strBackText);
    // A process that subscribed first keeps its own handler.
    if (m_pHeader->m_buttonCallbacks.IsEmpty())
        m_pHeader->m_buttonCallbacks.Subscribe(new CMemberDelegate(this, &CVKOWnd::OnClose));
}

void CVKOWnd::SetBackText(LPCTSTR pszText)
{
    m_strBackText = pszText != NULL ? pszText : _T("");
}

// A header that exists is returned as it is; title and height count only for a new one.
CVKOHeader* CVKOWnd::GetOrCreateHeader(const CString& title, int height)
{
    if (m_pHeader == NULL)
    {
        m_pHeader = new CVKOHeader(title, height);
        m_pHeader->SetBottomText(CString());
        if (m_hWnd != NULL)
            m_pHeader->Create(this);
    }
    return m_pHeader;
}

// The message is posted, not sent: the owner handles it after this call has returned to the
// message loop, so it can take the page away without pulling it from under the running handler.
// Without a live owner window only the back handlers hear of the close.
void CVKOWnd::OnClose()
{
    if (m_pOwner != NULL && m_pOwner->GetSafeHwnd() != NULL)
        m_pOwner->PostMessage(WM_VKO_PAGE_DONE, (WPARAM)this, 0);
    FireEvent(m_backHandlers);
}

void CVKOWnd::Refresh()
{
    OnRefresh();
}

void CVKOWnd::OnPushed()
{
}

void CVKOWnd::OnRemoved()
{
}

void CVKOWnd::OnActivated()
{
}

void CVKOWnd::OnDeactivated()
{
}

void CVKOWnd::RecalcLayout()
{
}

void CVKOWnd::SetOwner(CWnd* pOwner)
{
    m_pOwner = pOwner;
}

BOOL CVKOWnd::Validate()
{
    return TRUE;
}

CVKOHeader* CVKOWnd::GetHeader()
{
    return m_pHeader;
}

void CVKOWnd::SetHeader(CVKOHeader* pHeader)
{
    m_pHeader = pHeader;
}

void CVKOWnd::CreateHeader(CString title)
{
    if (m_pHeader != NULL)
    {
        if (m_pHeader->GetSafeHwnd() != NULL)
            m_pHeader->DestroyWindow();
        delete m_pHeader;
        m_pHeader = NULL;
    }
    SetHeader(new CVKOHeader(title, ScaleY(25)));
}

BOOL CVKOWnd::HasSoftKeyBar()
{
    return m_pSoftKeyBar->HasWindow();
}

void CVKOWnd::ShowSoftKeyBar()
{
    m_pSoftKeyBar->Show();
}

void CVKOWnd::SetMenuId(UINT nId)
{
    UINT nOld = m_nMenuId;
    m_nMenuId = nId;
    // An id of 0 is only stored and leaves a bar that is already there unchanged. Without a window
    // the new id waits for Create.
    if (nId == 0 || nId == nOld || m_hWnd == NULL)
        return;
    m_pSoftKeyBar->SetMenuId(nId, FALSE);
    if (!m_pSoftKeyBar->HasWindow())
        m_pSoftKeyBar->Create();
    if (IsWindowVisible())
        m_pSoftKeyBar->Show();
}

void CVKOWnd::RecreateSoftKeyBar()
{
    m_pSoftKeyBar->Hide(FALSE);
    m_pSoftKeyBar->DestroyMenuBar();
    m_pSoftKeyBar->Destroy();
    delete m_pSoftKeyBar;
    m_pSoftKeyBar = new CVKOSoftKeyBar(this);
}

void CVKOWnd::SetSoftKey(int nIndex, UINT nCommand, LPCTSTR pszText)
{
    if (!m_pSoftKeyBar->HasWindow())
        return;
    TBBUTTONINFO info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    // TBIF_BYINDEX makes wParam a position in the bar; without it the toolbar would take nIndex
    // for a command id.
    info.dwMask = TBIF_BYINDEX | TBIF_TEXT | TBIF_COMMAND;
    info.idCommand = (int)nCommand;
    info.pszText = (LPTSTR)(pszText != NULL ? pszText : _T(""));
    ::SendMessage(m_pSoftKeyBar->GetHwnd(), TB_SETBUTTONINFO, (WPARAM)nIndex, (LPARAM)&info);
}

void CVKOWnd::SetBackgroundColor(COLORREF color)
{
    m_clrBackground = color;
    // The flag is needed because m_clrBackground holds the system's window colour from the start,
    // while the style still paints the page.
    m_bSolidBackground = TRUE;
    if (m_hWnd != NULL)
        Invalidate();
}

COLORREF CVKOWnd::GetBackgroundColor()
{
    return m_clrBackground;
}

void CVKOWnd::OnShown()
{
}

void CVKOWnd::OnHidden()
{
}

void CVKOWnd::OnRefresh()
{
}

void CVKOWnd::DrawBackground(const RECT& rect, CDC* pDC)
{
    if (m_bSolidBackground)
    {
        pDC->FillSolidRect(&rect, m_clrBackground);
        return;
    }
    CStyleManager* pStyles = CStyleManager::GetInstance();
    int state = GetControlState(this);
    const CThemeStyle* pStyle = pStyles->GetStyle(state, STYLE_KIND_PAGE, 0);
    pStyles->DrawBackground(pDC, rect, pStyle, state, STYLE_KIND_PAGE, 0);
    pStyles->ApplyTextColor(pDC, rect, pStyle, state, STYLE_KIND_PAGE, 0);
}

BOOL CVKOWnd::PreTranslateMessage(MSG* pMsg)
{
    // When MoveFocus has moved the focus the key is used up, and the control that had the focus
    // does not see it.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_UP || pMsg->wParam == VK_DOWN) && MoveFocus(pMsg))
        return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

// Up and Down step through the page's controls, except where the focused control uses them
// itself: an open combo box list, or a list view away from its first or last item.
BOOL CVKOWnd::MoveFocus(MSG* pMsg)
{
    HWND hFocus = ::GetFocus();
    if (hFocus == NULL || (hFocus != m_hWnd && !::IsChild(m_hWnd, hFocus)))
        return FALSE;
    BOOL bUp = pMsg->wParam == VK_UP;

    // The control itself: the focus may sit in a part of it (the edit of a combo box).
    HWND hControl = hFocus;
    // Climbs until the parent is the page or a nested control parent. From the edit of a combo
    // box, the first step reaches the combo box; its parent is the page, so the climb ends there
    // and the class tests below see the combo box.
    while (hControl != m_hWnd)
    {
        HWND hParent = ::GetParent(hControl);
        if (hParent == NULL || hParent == m_hWnd || (::GetWindowLong(hParent, GWL_EXSTYLE) & WS_EX_CONTROLPARENT))
            break;
        hControl = hParent;
    }

    if (IsClassName(hControl, _T("ComboBox")) || IsClassName(hControl, _T("WCE_COMBOBOX")))
    {
        if (::SendMessage(hControl, CB_GETDROPPEDSTATE, 0, 0))
            return FALSE;
    }
    else if (IsClassName(hControl, WC_LISTVIEW))
    {
        int count = (int)::SendMessage(hControl, LVM_GETITEMCOUNT, 0, 0);
        // Gives -1 when no row is both focused and selected; neither edge test holds then and the
        // list keeps the key. With 5 rows, Down leaves the list only from row 4 and Up only from
        // row 0.
        int item = (int)::SendMessage(hControl, LVM_GETNEXTITEM, (WPARAM)-1, LVNI_FOCUSED | LVNI_SELECTED);
        BOOL bAtEdge = (bUp && item == 0) || (!bUp && item >= 0 && item == count - 1);
        if (!bAtEdge)
            return FALSE;
    }

    // With the focus on the page itself there is no control to start from, and NULL starts the
    // search at an end of the tab order. Getting the same control back means there is nowhere else
    // to go.
    HWND hNext = ::GetNextDlgTabItem(m_hWnd, hControl == m_hWnd ? NULL : hControl, bUp);
    if (hNext == NULL || hNext == hControl)
        return FALSE;
    ::SetFocus(hNext);
    return TRUE;
}

void CVKOWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (nType != SIZE_RESTORED)
        return;
    if (cx == m_nLastWidth && cy == m_nLastHeight)
        return;
    // Stored even while hidden, so a repeat of the same size is dropped later; ShowPage makes up
    // for the layout skipped here.
    m_nLastWidth = cx;
    m_nLastHeight = cy;
    if (IsWindowVisible())
        RecalcLayout();
}

void CVKOWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    DrawBackground(client, &dc);
}

BOOL CVKOWnd::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    // WM_PAINT covers the whole client area.
    return TRUE;
}

void CVKOWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CWnd::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (!bSysMenu)
        AfxUpdateMenuCmdUI(this, pPopupMenu, TRUE);
}

LRESULT CVKOWnd::OnHotKeyMessage(WPARAM wParam, LPARAM lParam)
{
    // For WM_HOTKEY the high word of lParam is the key and the low word its modifiers. An edit
    // gets both press and release, so that it can use the key itself; elsewhere only the release
    // closes the page, or one press would count twice.
    if (!IsSmartphone() || HIWORD(lParam) != VK_ESCAPE)
        return 0;
    if (IsEditWindow(::GetFocus()))
        SHSendBackToFocusWindow(WM_HOTKEY, wParam, lParam);
    else if (LOWORD(lParam) & MOD_KEYUP)
        SendMessage(WM_COMMAND, IDOK, 0);
    return 0;
}

void CVKOWnd::OnOK()
{
    OnClose();
}

void CVKOWnd::OnCancel()
{
    OnClose();
}

// The header pointer is cleared after the delete because the destructor deletes it again. The bar
// loses its menu bar but stays allocated, so calls after the window is gone still find an object.
void CVKOWnd::OnDestroy()
{
    if (m_pHeader != NULL)
    {
        if (m_pHeader->GetSafeHwnd() != NULL)
            m_pHeader->DestroyWindow();
        delete m_pHeader;
        m_pHeader = NULL;
    }
    if (m_pSoftKeyBar->HasWindow())
        m_pSoftKeyBar->Hide(FALSE);
    m_pSoftKeyBar->DestroyMenuBar();
    CWnd::OnDestroy();
}
