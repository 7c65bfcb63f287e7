/*
 * Shows the update's status text and download progress, painting both itself. Create places the
 * bar near the lower edge and paints at once; after that SetStatusText and OnProgress push changes
 * through, updating the window or bar immediately because the caller's work may occupy the same
 * thread. The bar keeps its own position, step and overflow flag, passes them on to the native
 * control by message, and paints from its own values. Both classes send WM_PAINT and
 * WM_PRINTCLIENT through one Paint method.
 */
#include "updater/AutoUpdateWnd.h"
#include "updater/Colors.h"
#include "updater/Dpi.h"
#include "updater/FontCache.h"
#include "updater/MessagePump.h"

IMPLEMENT_DYNAMIC(CProgressBar, CProgressCtrl)
IMPLEMENT_DYNAMIC(CVKOAutoUpdateWnd, CWnd)

BEGIN_MESSAGE_MAP(CProgressBar, CProgressCtrl)
    ON_WM_PAINT()
    ON_MESSAGE(WM_PRINTCLIENT, &CProgressBar::OnPrintClient)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CVKOAutoUpdateWnd, CWnd)
    ON_WM_PAINT()
    ON_MESSAGE(WM_PRINTCLIENT, &CVKOAutoUpdateWnd::OnPrintClient)
    ON_WM_LBUTTONDOWN()
    ON_WM_CLOSE()
END_MESSAGE_MAP()

CProgressBar::CProgressBar()
    : m_crText(RGB(0, 0, 0)), m_nRange(100), m_nStep(10), m_nPos(0), m_bShowPercent(TRUE), m_bOverflow(FALSE)
{
}

// Values up to the range are stored, negative ones as 0. With the range at 100, the calls 40, 120,
// 130 give the positions 40, 0 and 1: the first value beyond the range restarts the bar with step
// 1, the next one steps. The flag is not cleared by a later value within the range.
void CProgressBar::SetPos(int nValue)
{
    if (nValue <= m_nRange)
    {
        m_nPos = nValue < 0 ? 0 : nValue;
        if (m_hWnd != NULL)
            ::SendMessage(m_hWnd, PBM_SETPOS, (WPARAM)m_nPos, 0);
        return;
    }
    if (!m_bOverflow)
    {
        m_bOverflow = TRUE;
        m_nPos = 0;
        if (m_hWnd != NULL)
            ::SendMessage(m_hWnd, PBM_SETPOS, 0, 0);
        SetStep(1);
        return;
    }
    StepIt();
}

void CProgressBar::SetStep(int nStep)
{
    m_nStep = nStep;
    if (m_hWnd != NULL)
        ::SendMessage(m_hWnd, PBM_SETSTEP, (WPARAM)nStep, 0);
}

// The position kept here is what Paint draws; the message only keeps the native control moving
// along. It has no upper limit, which is why Paint caps the percent figure at 100.
void CProgressBar::StepIt()
{
    m_nPos += m_nStep;
    if (m_hWnd != NULL)
        ::SendMessage(m_hWnd, PBM_STEPIT, 0, 0);
}

void CProgressBar::OnPaint()
{
    CPaintDC dc(this);
    Paint(&dc);
}

// WM_PRINTCLIENT brings the target DC in wParam, so no CPaintDC may be made here: that belongs to
// WM_PAINT alone.
LRESULT CProgressBar::OnPrintClient(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    CDC* pDC = CDC::FromHandle((HDC)wParam);
    if (pDC != NULL)
        Paint(pDC);
    return 0;
}

void CProgressBar::Paint(CDC* pDC)
{
    CDC& dc = *pDC;
    CRect client;
    GetClientRect(&client);
    CDC memory;
    CBitmap bitmap;
    // The bitmap is made compatible with the target, not with the new memory DC, whose initial
    // one-pixel monochrome bitmap would make it monochrome too.
    if (!memory.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height()))
        return;
    CBitmap* pOldBitmap = memory.SelectObject(&bitmap);
    memory.FillSolidRect(&client, dc.GetBkColor());

    CRect filled = client;
    // Position 25 of 100 on a bar 200 pixels wide fills 50 pixels. The constructor sets the range
    // to 100, so the divisor is not zero.
    filled.right = client.left + (int)((double)m_nPos / (double)m_nRange * (double)client.Width());
    FillBar(&memory, filled);

    if (m_bShowPercent)
    {
        CString text;
        text.Format(_T("%d%%"), m_nPos < 100 ? m_nPos : 100);
        CFont* pOldFont = memory.SelectObject(GetCachedFont(12, 400, FALSE));
        memory.SetTextColor(m_crText);
        memory.SetBkMode(TRANSPARENT);
        memory.DrawText(text, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        memory.SelectObject(pOldFont);
    }
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memory, 0, 0, SRCCOPY);
    // A bitmap cannot be deleted while it is selected into a DC, and the bitmap's destructor runs
    // before the DC's, so the old one goes back first.
    memory.SelectObject(pOldBitmap);
}

void CProgressBar::FillBar(CDC* pDC, const RECT& rect)
{
    CBrush brush;
    if (!brush.CreateSolidBrush(GetButtonFaceColor()))
        return;
    pDC->FillRect(&rect, &brush);
    brush.DeleteObject();
}

CVKOAutoUpdateWnd::CVKOAutoUpdateWnd() : m_strClassName(GetWindowClassName()), m_nLastPercent(0)
{
    SetRectEmpty(&m_barRect);
}

// Does nothing when the class is already registered, so a second window can use it. There is no
// background brush, since Paint fills the whole client area.
void CVKOAutoUpdateWnd::RegisterWindowClass()
{
    WNDCLASS wc;
    if (::GetClassInfo(AfxGetInstanceHandle(), m_strClassName, &wc))
        return;
    ZeroMemory(&wc, sizeof(wc));
    wc.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    // The framework puts its own window procedure in place while the window is created, so the
    // message map still receives the messages.
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
    wc.lpszClassName = m_strClassName;
    if (!AfxRegisterClass(&wc))
        AfxThrowResourceException();
}

BOOL CVKOAutoUpdateWnd::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    int width = rect.right - rect.left;
    int height = rect.bottom - rect.top;
    // At 96 dpi a window of 480 by 800 gets a bar from x 10 to 470 and y 715 to 735.
    SetRect(&m_barRect, ScaleX(10), height - ScaleY(85), width - ScaleX(10), height - ScaleY(65));
    RegisterWindowClass();
    // The bar is a child: the window's own painting leaves it alone.
    if (!CWnd::CreateEx(0, m_strClassName, m_strStatusText, dwStyle | WS_POPUP | WS_CLIPCHILDREN, rect,
                        pParentWnd, nID))
        return FALSE;
    if (!m_progressBar.Create(WS_CHILD | WS_VISIBLE, m_barRect, this, ProgressBarId))
        return FALSE;
    Invalidate();
    UpdateWindow();
    return TRUE;
}

void CVKOAutoUpdateWnd::SetStatusText(LPCTSTR pszText)
{
    // Kept even without a window: Create then uses it as the title, and the first paint shows it.
    m_strStatusText = pszText;
    if (m_hWnd == NULL)
        return;
    SetWindowText(m_strStatusText);
    Invalidate(TRUE);
    UpdateWindow();
    DispatchPendingMessages();
}

void CVKOAutoUpdateWnd::OnProgress(int nPercent)
{
    m_nLastPercent = nPercent;
    if (m_hWnd == NULL || m_progressBar.m_hWnd == NULL)
        return;
    m_progressBar.SetPos(nPercent);
    // Paints the bar now instead of waiting for a message loop, because the download calls this
    // from within its read loop.
    m_progressBar.UpdateWindow();
    if (nPercent == 100)
        m_progressBar.ShowWindow(SW_HIDE);
    DispatchPendingMessages();
}

void CVKOAutoUpdateWnd::OnPaint()
{
    CPaintDC dc(this);
    Paint(&dc);
}

LRESULT CVKOAutoUpdateWnd::OnPrintClient(WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    CDC* pDC = CDC::FromHandle((HDC)wParam);
    if (pDC != NULL)
        Paint(pDC);
    return 0;
}

void CVKOAutoUpdateWnd::Paint(CDC* pDC)
{
    CDC& dc = *pDC;
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, ::GetSysColor(COLOR_HIGHLIGHT));
    dc.SetTextColor(::GetSysColor(COLOR_HIGHLIGHTTEXT));
    dc.SetBkMode(TRANSPARENT);
    CFont* pOldFont = dc.SelectObject(GetCachedFont(24, 700, FALSE));

    CRect measured = client;
    // Measures the text without wrapping, to choose between one centred line and a wrapped block.
    dc.DrawText(m_strStatusText, &measured, DT_CALCRECT | DT_CENTER | DT_EXPANDTABS | DT_NOPREFIX);
    if (m_strStatusText.Find(_T('\n')) >= 0 || measured.Width() > client.Width())
    {
        // DT_VCENTER works only with DT_SINGLELINE, so a wrapped block is measured and centred by
        // hand: 60 pixels of text in a height of 800 start at 370.
        CRect wrapped(client.left, 0, client.right, 0);
        dc.DrawText(m_strStatusText, &wrapped, DT_CALCRECT | DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
        int top = (client.Height() - wrapped.Height()) / 2;
        CRect text(client.left, top, client.right, top + wrapped.Height());
        dc.DrawText(m_strStatusText, &text, DT_CENTER | DT_WORDBREAK | DT_EXPANDTABS | DT_NOPREFIX);
    }
    else
        dc.DrawText(m_strStatusText, &client, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_EXPANDTABS | DT_NOPREFIX);
    dc.SelectObject(pOldFont);
}

void CVKOAutoUpdateWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    (void)nFlags;
    (void)point;
}

void CVKOAutoUpdateWnd::OnClose()
{
    // The run ends the window, never a request to close it.
}

// The object must have been created with new, and nobody may use a pointer to it once the window
// is destroyed. The base class runs first because it still needs the object.
void CVKOAutoUpdateWnd::PostNcDestroy()
{
    CWnd::PostNcDestroy();
    delete this;
}
