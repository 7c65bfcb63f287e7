#include "ui/NotificationDlg.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "resources/resource.h"
#include "aygshell.h"

#include <algorithm>

namespace
{

// The template of the popup: no controls, no size (the first paint sizes it), no title.
struct NotificationTemplate
{
    DLGTEMPLATE dlg;
    WORD menu;
    WORD windowClass;
    WORD title;
    WORD pad;
};

// The text's font: Tahoma of 9 points, the size of the device's own dialog text, scaled with
// the screen. A device context's own font is not used: on a desktop it does not follow the
// screen's dpi, and a VGA popup would show the text at half its size.
CFont* GetMessageFont()
{
    return GetCachedFont(-12, FW_NORMAL, FALSE, FALSE);
}

// Selects a font for one scope.
class CFontScope
{
public:
    CFontScope(CDC* pDC, CFont* pFont) : m_pDC(pDC), m_pOld(pDC->SelectObject(pFont)) {}
    ~CFontScope()
    {
        if (m_pOld != NULL)
            m_pDC->SelectObject(m_pOld);
    }

private:
    CDC* m_pDC;
    CFont* m_pOld;
};

} // namespace

IMPLEMENT_DYNAMIC(CNotificationDlg, CDialog)

BEGIN_MESSAGE_MAP(CNotificationDlg, CDialog)
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONUP()
    ON_WM_SETTINGCHANGE()
    ON_MESSAGE(WM_PRINTCLIENT, &CNotificationDlg::OnPrintClient)
    ON_COMMAND(IDOK, &CNotificationDlg::OnDone)
    // Escape and the back key reach a dialog as IDCANCEL; ending it would only hide it.
    ON_COMMAND(IDCANCEL, &CNotificationDlg::OnDone)
END_MESSAGE_MAP()

CNotificationDlg::CNotificationDlg()
    : m_bFirstPaint(TRUE), m_nIconType(MB_ICONEXCLAMATION), m_hOldStripBitmap(NULL), m_bCreating(FALSE),
      m_bCreateFailed(FALSE), m_bDestroying(FALSE)
{
}

CNotificationDlg::~CNotificationDlg()
{
    // Deleted while it is shown (by a caller who never let go of it): the window goes
    // without deleting the object a second time.
    m_bDestroying = TRUE;
    if (m_hWnd != NULL)
        DestroyWindow();
    if (m_iconStrip.GetSafeHdc() != NULL)
    {
        if (m_hOldStripBitmap != NULL)
            m_iconStrip.SelectObject(m_hOldStripBitmap);
        m_iconStrip.DeleteDC();
    }
    m_iconBitmap.DeleteObject();
}

int CNotificationDlg::GetIconIndex(UINT nIconType)
{
    switch (nIconType)
    {
    case MB_ICONHAND:
        return 0;
    case MB_ICONQUESTION:
        return 1;
    case MB_ICONEXCLAMATION:
        return 2;
    case MB_ICONASTERISK:
        return 3;
    default:
        return 0;
    }
}

BOOL CNotificationDlg::Show(LPCTSTR lpszText, UINT nIconType, CWnd* pParentWnd)
{
    if (m_hWnd != NULL)
        return FALSE;
    m_strText = lpszText != NULL ? lpszText : _T("");
    m_nIconType = nIconType;
    if (m_strText.IsEmpty())
        return FALSE;

    NotificationTemplate tmpl;
    ZeroMemory(&tmpl, sizeof(tmpl));
    tmpl.dlg.style = WS_POPUP | WS_VISIBLE | WS_CAPTION;

    m_bFirstPaint = TRUE;
    m_bCreating = TRUE;
    m_bCreateFailed = FALSE;
    BOOL bCreated = CreateIndirect(&tmpl.dlg, pParentWnd);
    m_bCreating = FALSE;
    if (!bCreated || m_bCreateFailed || m_hWnd == NULL)
        return FALSE;

    // Where the captioned popup of no size has no client area, no paint comes to size it:
    // it is placed here from the same measurement.
    UpdateWindow();
    if (m_bFirstPaint && m_hWnd != NULL)
    {
        CClientDC dc(this);
        CRect textRect;
        Place(MeasureText(&dc, textRect));
    }

    SHDoneButton(m_hWnd, SHDB_SHOW);
    ::MessageBeep(nIconType);
    return TRUE;
}

BOOL CNotificationDlg::GetDefaultPosition(CRect& rect)
{
    (void)rect;
    return FALSE;
}

BOOL CNotificationDlg::OnInitDialog()
{
    CDialog::OnInitDialog();

    SetWindowText(AfxGetAppName());
    HWND hMenuBar = SHFindMenuBar(m_hWnd);
    if (hMenuBar != NULL)
        ::ShowWindow(hMenuBar, SW_HIDE);

    CClientDC dc(this);
    if (m_iconStrip.CreateCompatibleDC(&dc))
    {
        UINT nStrip = IsVgaScreenNow() ? IDB_NOTIFICATION_ICONS_VGA : IDB_NOTIFICATION_ICONS;
        if (m_iconBitmap.LoadBitmap(nStrip))
            m_hOldStripBitmap = m_iconStrip.SelectObject((HGDIOBJ)m_iconBitmap.GetSafeHandle());
    }
    return TRUE;
}

CSize CNotificationDlg::MeasureText(CDC* pDC, CRect& textRect) const
{
    CFontScope font(pDC, GetMessageFont());
    textRect.SetRect(0, 0, m_strText.IsEmpty() ? 0 : ScaleX(205) - ScaleX(10) - ScaleX(55), 0);
    pDC->DrawText(m_strText, &textRect, DT_CALCRECT | DT_WORDBREAK);
    return CSize(std::max(textRect.Width() + ScaleX(10) + ScaleX(55), ScaleX(86)),
                 std::max(textRect.Height() + ScaleY(25) + ScaleY(10) + ScaleY(13), ScaleY(86)));
}

CSize CNotificationDlg::Draw(CDC* pDC)
{
    CRect textRect;
    CSize size = MeasureText(pDC, textRect);

    // White, as the icons' ground and the text's default background are.
    CRect client;
    GetClientRect(&client);
    pDC->FillSolidRect(&client, RGB(255, 255, 255));

    if (m_hOldStripBitmap != NULL)
    {
        int nIndex = GetIconIndex(m_nIconType);
        pDC->BitBlt(ScaleX(9), ScaleY(9), ScaleX(32), ScaleY(32), &m_iconStrip, nIndex * ScaleX(32), 0, SRCCOPY);
    }

    textRect.OffsetRect(ScaleX(55), ScaleY(10));
    CFontScope font(pDC, GetMessageFont());
    pDC->SetBkColor(RGB(255, 255, 255));
    pDC->SetTextColor(RGB(0, 0, 0));
    pDC->DrawText(m_strText, &textRect, DT_WORDBREAK);
    return size;
}

void CNotificationDlg::Place(CSize size)
{
    m_bFirstPaint = FALSE;
    // Placed on the device's screen width, whatever the real screen is.
    MoveWindow((ScaleX(240) - size.cx) / 2, ScaleY(80), size.cx, size.cy, TRUE);
}

void CNotificationDlg::OnPaint()
{
    CPaintDC dc(this);
    CSize size = Draw(&dc);
    if (m_bFirstPaint)
        Place(size);
}

BOOL CNotificationDlg::OnEraseBkgnd(CDC* pDC)
{
    // The paint fills the whole client area itself.
    (void)pDC;
    return TRUE;
}

LRESULT CNotificationDlg::OnPrintClient(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    CDC* pDC = CDC::FromHandle((HDC)wParam);
    if (pDC != NULL)
        Draw(pDC);
    return 0;
}

void CNotificationDlg::OnLButtonUp(UINT nFlags, CPoint point)
{
    (void)nFlags;
    (void)point;
    DestroyWindow();
}

void CNotificationDlg::OnSettingChange(UINT uFlags, LPCTSTR lpszSection)
{
    // The input panel coming or going must neither move nor resize the popup.
    (void)uFlags;
    (void)lpszSection;
}

void CNotificationDlg::OnDone()
{
    DestroyWindow();
}

void CNotificationDlg::PostNcDestroy()
{
    CDialog::PostNcDestroy();
    if (m_bDestroying)
        return;
    if (m_bCreating)
    {
        m_bCreateFailed = TRUE;
        return;
    }
    delete this;
}
