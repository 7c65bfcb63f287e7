/*
 * Runs modal dialogs from an in-memory template and gives each a header, a soft-key bar and a
 * background painted off-screen. DoModal hands the template to the framework; OnInitDialog then
 * sets up the menu bar, the full-screen fit and the header, in that order. Later size and
 * activation messages lead back to RecalcLayout and FitFullScreen. The soft-key bar is made by the
 * constructor and the header when a titled window starts, and OnDestroy deletes both, so the two
 * pointers are tested before use. The layout dialog derived from this one adds rows that start
 * below the header.
 */
#include "ui/VKODialog.h"
#include "ui/BufferedPaint.h"
#include "ui/Colors.h"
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

// An empty dialog: no controls, no size, no menu, the default class, no caption.
struct EmptyDialogTemplate
{
    // In memory a dialog template goes on right behind DLGTEMPLATE with menu, class and title, in
    // this order. A single zero word stands for none of each, so the members can't be reordered.
    DLGTEMPLATE dlg;
    WORD menu;
    WORD windowClass;
    WORD title;
    WORD pad;
};

}

IMPLEMENT_DYNAMIC(CVKODialog, CDialog)

BEGIN_MESSAGE_MAP(CVKODialog, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_SIZE()
    ON_WM_ACTIVATE()
    ON_WM_INITMENUPOPUP()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CVKODialog::CVKODialog()
    : m_clrHeaderText(GetHalfHighlightColor()),
      m_clrHeaderBack(0),
      m_bFullScreen(FALSE),
      m_nLastWidth(0),
      m_nLastHeight(0),
      m_nMenuId(0),
      m_nHeaderHeight(ScaleY(25)),
      m_bHeaderFrame(TRUE),
      m_bOwnBackground(FALSE),
      m_bKeepDoneButton(TRUE),
      m_clrBody(0),
      m_bCustomColors(FALSE),
      m_pSoftKeyBar(NULL),
      m_pHeader(NULL),
      m_bFitting(FALSE)
{
    m_pSoftKeyBar = new CVKOSoftKeyBar(this);
}

CVKODialog::~CVKODialog()
{
    // Destroying the window runs OnDestroy, which deletes the bar and the header and sets both
    // pointers to NULL; the deletes below then do nothing.
    if (m_hWnd != NULL)
        DestroyWindow();
    // A dialog that never ran still holds its bar and perhaps a header.
    delete m_pSoftKeyBar;
    m_pSoftKeyBar = NULL;
    delete m_pHeader;
    m_pHeader = NULL;
}

INT_PTR CVKODialog::DoModal()
{
    // The framework keeps only a pointer to the template, so it has to live in this frame until
    // the modal loop has returned.
    EmptyDialogTemplate tmpl;
    ZeroMemory(&tmpl, sizeof(tmpl));
    tmpl.dlg.style = WS_POPUP | WS_SYSMENU | WS_MAXIMIZEBOX;
    if (!InitModalIndirect(&tmpl.dlg, NULL))
        return -1;
    if (m_pSoftKeyBar != NULL)
        m_pSoftKeyBar->Hide(FALSE);
    return CDialog::DoModal();
}

BOOL CVKODialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    // SetBackText clears this flag for a non-empty text, so the back text must be set before the
    // dialog starts for the Done button to go.
    if (!m_bKeepDoneButton)
        SHDoneButton(m_hWnd, SHDB_HIDE);

    SetWindowText(_T(""));
    // The device clips child windows always; the desktop only when asked.
    ModifyStyle(WS_VSCROLL | WS_HSCROLL, WS_CLIPCHILDREN);

    if (m_pSoftKeyBar != NULL)
    {
        if (!m_pSoftKeyBar->IsSipAllowed())
        {
            HWND hMenuBar = SHFindMenuBar(m_hWnd);
            if (hMenuBar != NULL)
                ::ShowWindow(hMenuBar, SW_HIDE);
            SHFullScreen(m_hWnd, SHFS_HIDESIPBUTTON);
        }
        if (m_nMenuId != 0)
            m_pSoftKeyBar->SetMenuId(m_nMenuId);
        else
            m_pSoftKeyBar->Recreate();
    }
    // After the bar is made, so that a full-screen dialog hides it for good.
    if (m_bFullScreen)
        FitFullScreen();

    if (IsSmartphone())
    {
        // Back is reported to the dialog instead of closing it behind the program's back.
        HWND hMenuBar = SHFindMenuBar(m_hWnd);
        // The low word of the parameter says which flags change, the high word gives their new
        // values; both flags are switched on. The key then arrives as WM_HOTKEY and is handled in
        // PreTranslateMessage.
        if (hMenuBar != NULL)
            ::SendMessage(hMenuBar, SHCMBM_OVERRIDEKEY, VK_ESCAPE,
                          MAKELPARAM(SHMBOF_NODEFAULT | SHMBOF_NOTIFY, SHMBOF_NODEFAULT | SHMBOF_NOTIFY));
    }

    // A header object that is already there only gets its window. With neither header nor title
    // the pointer stays NULL, and OnPaint calls OnPaintWithoutHeader instead.
    if (m_pHeader != NULL)
    {
        if (m_pHeader->GetSafeHwnd() == NULL)
            m_pHeader->Create(this);
    }
    else if (!m_strTitle.IsEmpty())
    {
        CreateHeader();
    }
    ApplyHeaderSettings();
    return TRUE;
}

// Copies title and height from the members as they are now. The pointer is overwritten, so callers
// first check that there is no header.
void CVKODialog::CreateHeader()
{
    m_pHeader = new CVKOHeader(m_strTitle, m_nHeaderHeight);
    m_pHeader->SetBottomText(CString());
    m_pHeader->SetDrawFrame(m_bHeaderFrame);
    m_pHeader->Create(this);
}

// Hands the stored colours and back text to the header, if there is one. The header colours count
// only after SetBackColor has turned the custom colours on; setting them alone changes nothing on
// the screen.
void CVKODialog::ApplyHeaderSettings()
{
    if (m_pHeader == NULL)
        return;
    if (m_bCustomColors)
    {
        m_pHeader->SetBackColor(m_clrHeaderBack);
        m_pHeader->SetTitleColor(m_clrHeaderText);
        m_pHeader->SetBottomTextColor(m_clrHeaderText);
    }
    if (!m_strBackText.IsEmpty())
    {
        m_pHeader->SetBackText(m_strBackText);
        // This method runs again with each non-empty SetTitle on a live window; the test keeps the
        // cancel callback from being subscribed twice.
        if (m_pHeader->m_buttonCallbacks.IsEmpty())
            m_pHeader->m_buttonCallbacks.Subscribe(new CMemberDelegate(this, &CVKODialog::CancelFromHeader));
    }
}

// Ends the dialog directly, so an OnCancel override in a derived class is not run for the header's
// back button.
void CVKODialog::CancelFromHeader()
{
    EndDialog(IDCANCEL);
}

int CVKODialog::GetHeaderHeight()
{
    return m_nHeaderHeight;
}

void CVKODialog::SetHeaderTextColor(COLORREF color)
{
    m_clrHeaderText = color;
}

void CVKODialog::SetHeaderBackColor(COLORREF color)
{
    m_clrHeaderBack = color;
}

void CVKODialog::SetBackColor(COLORREF color)
{
    m_clrBody = color;
    m_bCustomColors = TRUE;
}

void CVKODialog::SetOwnBackground(BOOL bOwn)
{
    m_bOwnBackground = bOwn;
}

void CVKODialog::FitFullScreen()
{
    if (m_bFitting || m_hWnd == NULL)
        return;
    // Moving the window and bringing it to the front send WM_SIZE and WM_ACTIVATE, whose handlers
    // call this method again. The flag ends that recursion at the first nested call.
    m_bFitting = TRUE;
    int top = CeGetMenuBarHeight();
    HWND hMenuBar = SHFindMenuBar(m_hWnd);
    if (hMenuBar != NULL)
        ::ShowWindow(hMenuBar, SW_HIDE);
    // With a menu bar 26 high on a 240 x 320 screen the window starts at y = 26 and is 294 high.
    MoveWindow(0, top, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN) - top, TRUE);
    SetForegroundWindow();
    SHFullScreen(m_hWnd, SHFS_HIDESIPBUTTON);
    if (m_pSoftKeyBar != NULL)
        m_pSoftKeyBar->Hide(FALSE);
    m_bFitting = FALSE;
}

void CVKODialog::RecalcLayout()
{
    if (!m_bFullScreen)
        return;
    ModifyStyle(WS_VSCROLL | WS_HSCROLL, 0);
    FitFullScreen();
}

void CVKODialog::OnPaintWithoutHeader(CDC* pDC)
{
    (void)pDC;
}

// Both stored values start at 0, so a first size of 0 x 0 counts as unchanged and starts no
// layout.
BOOL CVKODialog::OnSizeChanged(const SIZE& size)
{
    if (size.cx == m_nLastWidth && size.cy == m_nLastHeight)
        return FALSE;
    m_nLastWidth = size.cx;
    m_nLastHeight = size.cy;
    return TRUE;
}

// Before the window exists the title is only stored, and OnInitDialog makes the header from it. An
// empty title never removes an existing header.
void CVKODialog::SetTitle(LPCTSTR pszTitle)
{
    m_strTitle = pszTitle != NULL ? pszTitle : _T("");
    if (m_hWnd == NULL || m_strTitle.IsEmpty())
        return;
    if (m_pHeader == NULL)
        CreateHeader();
    ApplyHeaderSettings();
}

void CVKODialog::SetTitleId(UINT nId)
{
    CString title;
    title.LoadString(nId);
    SetTitle(title);
}

// Only stores the text; the header gets it at the next ApplyHeaderSettings. Setting an empty text
// later does not bring the Done button's flag back.
void CVKODialog::SetBackText(LPCTSTR pszText)
{
    m_strBackText = pszText != NULL ? pszText : _T("");
    if (!m_strBackText.IsEmpty())
        m_bKeepDoneButton = FALSE;
}

void CVKODialog::SetHeaderFrame(BOOL bFrame)
{
    m_bHeaderFrame = bFrame;
    if (m_pHeader != NULL)
        m_pHeader->SetDrawFrame(bFrame);
}

void CVKODialog::SetSoftKeyMenu(UINT nId)
{
    m_nMenuId = nId;
    if (m_pSoftKeyBar != NULL)
        m_pSoftKeyBar->SetMenuId(nId);
}

void CVKODialog::ShowSip()
{
    if (m_pSoftKeyBar != NULL)
        m_pSoftKeyBar->ShowSip();
}

BOOL CVKODialog::PreTranslateMessage(MSG* pMsg)
{
    // The high word of lParam is the key, the low word its modifiers. An edit field with the focus
    // gets the key as a backspace; otherwise only the release calls OnCancel, so one stroke
    // cancels once. Both messages are swallowed.
    if (pMsg->message == WM_HOTKEY && HIWORD(pMsg->lParam) == VK_ESCAPE && IsSmartphone())
    {
        if (IsEditWindow(::GetFocus()))
            SHSendBackToFocusWindow(pMsg->message, pMsg->wParam, pMsg->lParam);
        else if (LOWORD(pMsg->lParam) == MOD_KEYUP)
            OnCancel();
        return TRUE;
    }
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CVKODialog::GetDefaultPosition(CRect& rect)
{
    return CeGetWorkArea(&rect);
}

void CVKODialog::OnPaint()
{
    CPaintDC paintDC(this);
    CRect client;
    GetClientRect(&client);
    // The paint DC already exists at this point, so even this early return validates the window
    // and WM_PAINT does not come again at once.
    if (client.IsRectEmpty())
        return;

    // Painted off-screen and copied once, so that the text over the background never
    // flickers.
    CBufferedPaint buffer(paintDC.GetSafeHdc(), client);
    CDC* pDC = buffer.GetCDC();

    // The gloss gradient wins over the flat colour and takes the custom body colour as its base
    // when one is set. The style manager paints only when neither was asked for.
    if (m_bOwnBackground)
    {
        FillGlossGradient(pDC, client, m_bCustomColors ? m_clrBody : ::GetSysColor(COLOR_BTNFACE));
    }
    else if (m_bCustomColors)
    {
        pDC->FillSolidRect(&client, m_clrBody);
    }
    else
    {
        CStyleManager* pStyles = CStyleManager::GetInstance();
        int state = GetControlState(this);
        const CThemeStyle* pStyle = pStyles->GetStyle(state, STYLE_KIND_DIALOG, 0);
        pStyles->DrawBackground(pDC, client, pStyle, state, STYLE_KIND_DIALOG, 0);
        pStyles->ApplyTextColor(pDC, client, pStyle, state, STYLE_KIND_DIALOG, 0);
    }
    pDC->SetBkMode(TRANSPARENT);
    if (m_pHeader == NULL || m_pHeader->GetSafeHwnd() == NULL)
        OnPaintWithoutHeader(pDC);
}

BOOL CVKODialog::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    // WM_PAINT covers the whole client area.
    return TRUE;
}

void CVKODialog::OnSize(UINT nType, int cx, int cy)
{
    CDialog::OnSize(nType, cx, cy);
    if (nType != SIZE_RESTORED)
        return;
    CSize size(cx, cy);
    // Both calls are virtual: the layout dialog widens the test and lays out its rows in
    // RecalcLayout. A repeated 240 x 268 normally stops here.
    if (OnSizeChanged(size))
        RecalcLayout();
}

void CVKODialog::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    if (nState != WA_INACTIVE && m_bFullScreen)
        FitFullScreen();
}

void CVKODialog::OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
{
    CDialog::OnInitMenuPopup(pPopupMenu, nIndex, bSysMenu);
    if (!bSysMenu)
        AfxUpdateMenuCmdUI(this, pPopupMenu, TRUE);
}

void CVKODialog::OnDestroy()
{
    // Setting the pointers to NULL keeps later messages and the destructor from touching deleted
    // objects. It also means that a second DoModal would run without a soft-key bar.
    if (m_pSoftKeyBar != NULL)
    {
        m_pSoftKeyBar->Hide(FALSE);
        m_pSoftKeyBar->Destroy();
        m_pSoftKeyBar->DestroyMenuBar();
        delete m_pSoftKeyBar;
        m_pSoftKeyBar = NULL;
    }
    if (m_pHeader != NULL)
    {
        if (m_pHeader->GetSafeHwnd() != NULL)
            m_pHeader->DestroyWindow();
        delete m_pHeader;
        m_pHeader = NULL;
    }
    CDialog::OnDestroy();
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CVKOLayoutDlg, CVKODialog)

BEGIN_MESSAGE_MAP(CVKOLayoutDlg, CVKODialog)
    ON_COMMAND(ID_VKO_DIALOG_OK, &CVKOLayoutDlg::OnOkCommand)
END_MESSAGE_MAP()

CVKOLayoutDlg::CVKOLayoutDlg()
    : m_layout(this)
{
}

CVKOLayoutDlg::~CVKOLayoutDlg()
{
}

BOOL CVKOLayoutDlg::OnInitDialog()
{
    BOOL bResult = CVKODialog::OnInitDialog();
    ModifyStyle(WS_VSCROLL | WS_HSCROLL, 0);
    // The dialog got its size before the header existed.
    RecalcLayout();
    return bResult;
}

void CVKOLayoutDlg::OnOK()
{
    CDialog::OnOK();
}

// Goes through the virtual OnOK, so a derived class's checks there also apply to the soft-key
// command.
void CVKOLayoutDlg::OnOkCommand()
{
    OnOK();
}

// The base comes first because it may resize a full-screen window. The header then takes the new
// client width, and its height becomes the top of the rows before they are placed.
void CVKOLayoutDlg::RecalcLayout()
{
    CVKODialog::RecalcLayout();
    if (m_hWnd == NULL)
        return;
    if (m_pHeader != NULL && m_pHeader->GetSafeHwnd() != NULL)
    {
        CRect client;
        GetClientRect(&client);
        m_pHeader->MoveWindow(0, 0, client.Width(), m_pHeader->GetHeight(), TRUE);
        m_pHeader->UpdateWindow();
        m_layout.SetTop(m_pHeader->GetHeight());
    }
    if (m_layout.GetRowCount() > 0)
        m_layout.DoLayout();
    // A panel that is up belongs to this dialog from now on, so it goes with the dialog.
    if (CVKOSoftKeyBar::IsSipUp() && m_pSoftKeyBar != NULL)
        m_pSoftKeyBar->ShowSip();
}

void CVKOLayoutDlg::OnPaintWithoutHeader(CDC* pDC)
{
    (void)pDC;
}

// The base has already stored the size. A repeated non-zero size still asks for a layout while the
// count is 0, and the count rises only when DoLayout runs, which needs at least one row.
BOOL CVKOLayoutDlg::OnSizeChanged(const SIZE& size)
{
    if (CVKODialog::OnSizeChanged(size))
        return TRUE;
    if (size.cx == 0 && size.cy == 0)
        return FALSE;
    return m_layout.GetLayoutCount() == 0;
}
