/*
 * Runs a modal full-screen box and turns the way it ended into IDOK, IDCANCEL, IDYES or IDNO. The
 * free functions at the end all lead to ShowMessageBox, which builds the dialog on the stack and
 * runs it. OnInitDialog makes the buttons for the type and starts the timer if one is wanted;
 * RecalcLayout then places them and sets the text rectangle that OnPaintWithoutHeader reads.
 * Whatever the type, the buttons carry IDOK and IDCANCEL, and OnOK and OnCancel translate these
 * for Yes and No.
 */
#include "ui/MessageBoxDlg.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/StyleManager.h"
#include "aygshell.h"
#include "resources/resource.h"

namespace
{

// Loaded on first use and kept for the life of the program.
CString gCancelCaption;
CString gYesCaption;
CString gNoCaption;

// A caption that fails to load stays empty, so the next box tries it again.
void LoadCaptions()
{
    if (gCancelCaption.IsEmpty())
        gCancelCaption.LoadString(IDS_CANCEL);
    if (gYesCaption.IsEmpty())
        gYesCaption.LoadString(IDS_YES);
    if (gNoCaption.IsEmpty())
        gNoCaption.LoadString(IDS_NO);
}

}

BEGIN_MESSAGE_MAP(CMessageBoxDlg, CVKOLayoutDlg)
    ON_WM_TIMER()
END_MESSAGE_MAP()

CMessageBoxDlg::CMessageBoxDlg(LPCTSTR pszText, int nType, int nSeconds)
    : m_nType(nType), m_strText(pszText != NULL ? pszText : _T("")), m_rcText(0, 0, 0, 0),
      m_nAutoCloseSeconds(nSeconds)
{
}

CMessageBoxDlg::~CMessageBoxDlg()
{
}

BOOL CMessageBoxDlg::OnInitDialog()
{
    SetFullScreen(TRUE);
    CVKOLayoutDlg::OnInitDialog();
    LoadCaptions();
    // The box has no caption bar: its title is the text, for whatever reads its window.
    SetWindowText(m_strText);

    CString first = _T("OK");
    // Stays empty for MESSAGEBOX_OK and for an unknown type; an empty caption is what leaves the
    // second button out below.
    CString second;
    if (m_nType == MESSAGEBOX_OK_CANCEL)
        second = gCancelCaption;
    else if (m_nType == MESSAGEBOX_YES_NO)
    {
        first = gYesCaption;
        second = gNoCaption;
    }

    CRect empty(0, 0, 0, 0);
    CFont* pFont = GetCachedFont(18, FW_BOLD, FALSE, FALSE);
    m_firstButton.Create(first, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, empty, this, IDOK);
    m_firstButton.SetFont(pFont);
    if (!second.IsEmpty())
    {
        m_secondButton.Create(second, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, empty, this, IDCANCEL);
        m_secondButton.SetFont(pFont);
    }
    if (m_nAutoCloseSeconds > 0)
        SetTimer(timerAutoClose, (UINT)m_nAutoCloseSeconds * 1000, NULL);

    // The size came before the buttons: place them now.
    RecalcLayout();
    m_firstButton.SetFocus();
    // FALSE keeps the focus set above; TRUE would let the dialog manager choose the control.
    return FALSE;
}

void CMessageBoxDlg::RecalcLayout()
{
    // A layout can come before OnInitDialog has made the buttons; there is nothing to place then.
    if (m_firstButton.GetSafeHwnd() == NULL)
        return;
    SHFullScreen(m_hWnd, SHFS_HIDESIPBUTTON);
    HWND hMenuBar = SHFindMenuBar(m_hWnd);
    if (hMenuBar != NULL)
        ::ShowWindow(hMenuBar, SW_HIDE);

    CRect client;
    GetClientRect(&client);
    int h = ScaleY(50);
    // Half a button height stays free below: with h = 50 the top is 75 above the bottom edge,
    // leaving 25.
    int top = client.bottom - (int)(1.5 * h);
    UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    if (m_secondButton.GetSafeHwnd() != NULL)
    {
        int w = ScaleX(100);
        int gap = ScaleX(20);
        // Centres the pair with its gap: for a width of 240, w = 100 and gap = 20, c is 110, so
        // the buttons span 10 to 110 and 130 to 230.
        int c = (client.Width() - gap) / 2;
        m_firstButton.SetWindowPos(NULL, c - w, top, w, h, flags);
        m_secondButton.SetWindowPos(NULL, c + gap, top, w, h, flags);
    }
    else
    {
        int w = ScaleX(160);
        m_firstButton.SetWindowPos(NULL, (client.Width() - w) / 2, top, w, h, flags);
    }
    m_rcText.SetRect(client.left + ScaleX(8), client.top, client.right - ScaleX(8), top);
    Invalidate(FALSE);
}

void CMessageBoxDlg::OnPaintWithoutHeader(CDC* pDC)
{
    if (m_rcText.IsRectEmpty())
        return;
    CFont* pOldFont = pDC->SelectObject(GetCachedFont(20, FW_NORMAL, FALSE, FALSE));
    const UINT base = DT_NOPREFIX | DT_EXPANDTABS | DT_CENTER;

    CRect line(m_rcText);
    // Without DT_WORDBREAK the measured width is that of the unwrapped text, which tells whether
    // it fits on one line.
    pDC->DrawText(m_strText, &line, DT_CALCRECT | base);
    if (m_strText.Find(_T('\n')) < 0 && line.Width() <= m_rcText.Width())
    {
        CRect rc(m_rcText);
        pDC->DrawText(m_strText, &rc, base | DT_VCENTER | DT_SINGLELINE);
    }
    else
    {
        // Each paint measures from the layout's rectangle again, so the block stays put.
        CRect wrapped(m_rcText);
        pDC->DrawText(m_strText, &wrapped, DT_CALCRECT | DT_WORDBREAK | base);
        CRect rc(m_rcText);
        int height = wrapped.Height();
        // DT_VCENTER works only with DT_SINGLELINE, so a wrapped block is centred by hand: 80 high
        // in 200 moves down by 60. A block that is too tall starts at the top and is cut off
        // below.
        if (height < rc.Height())
        {
            rc.top += (rc.Height() - height) / 2;
            rc.bottom = rc.top + height;
        }
        pDC->DrawText(m_strText, &rc, DT_WORDBREAK | base);
    }
    pDC->SelectObject(pOldFont);
}

void CMessageBoxDlg::OnOK()
{
    EndDialog(m_nType == MESSAGEBOX_YES_NO ? IDYES : IDOK);
}

// The auto-close timer ends here too, so a timed box of type MESSAGEBOX_OK gives IDCANCEL although
// it has no such button.
void CMessageBoxDlg::OnCancel()
{
    EndDialog(m_nType == MESSAGEBOX_YES_NO ? IDNO : IDCANCEL);
}

void CMessageBoxDlg::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != timerAutoClose)
    {
        CVKOLayoutDlg::OnTimer(nIDEvent);
        return;
    }
    KillTimer(timerAutoClose);
    OnCancel();
}

int ShowMessageBox(LPCTSTR pszText, int nType, int nSeconds)
{
    CMessageBoxDlg dlg(pszText, nType, nSeconds);
    return (int)dlg.DoModal();
}

int ShowMessageBoxId(UINT nTextId, int nType, int nSeconds)
{
    CString text;
    text.LoadString(nTextId);
    return ShowMessageBox(text, nType, nSeconds);
}

int ShowMessage(LPCTSTR pszText)
{
    return ShowMessageBox(pszText, MESSAGEBOX_OK, 0);
}

int ShowMessageId(UINT nTextId)
{
    return ShowMessageBoxId(nTextId, MESSAGEBOX_OK, 0);
}

BOOL AskYesNo(LPCTSTR pszText)
{
    return ShowMessageBox(pszText, MESSAGEBOX_YES_NO, 0) == IDYES;
}
