/*
 * Shows a text in a small popup window that sizes itself to the text and goes away by itself.
 * ShowAt makes the window, sizes it and starts the timer; the timer, key, tap and focus handlers
 * then lead to Close, which destroys the window, and PostNcDestroy deletes the object as the last
 * step. The object must therefore come from new, and text, font and timeout belong before ShowAt,
 * which reads them.
 */
#include "ui/VKOInfoPopup.h"
#include "ui/Dpi.h"

IMPLEMENT_DYNAMIC(CVKOInfoPopup, CWnd)

BEGIN_MESSAGE_MAP(CVKOInfoPopup, CWnd)
    ON_WM_PAINT()
    ON_WM_KILLFOCUS()
    ON_WM_LBUTTONDOWN()
    ON_WM_CREATE()
    ON_WM_TIMER()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

int CVKOInfoPopup::GetMaxWidth()
{
    // Scaled on the first call and kept, so each popup wraps at the same width.
    static const int s_nMaxWidth = ScaleX(210);
    return s_nMaxWidth;
}

CVKOInfoPopup::CVKOInfoPopup()
    : m_textColor(::GetSysColor(COLOR_INFOTEXT)), m_backColor(::GetSysColor(COLOR_INFOBK)),
      m_nMaxWidth(GetMaxWidth()), m_bClosing(0), m_nTimeout(defaultTimeout), m_hFont(NULL),
      m_bCloseOnFocusLoss(1)
{
}

CVKOInfoPopup::~CVKOInfoPopup()
{
}

BOOL CVKOInfoPopup::ShowAt(int x, int y)
{
    // WS_POPUP: a top-level window without it would get a caption on the desktop.
    if (!CreateEx(WS_EX_TOPMOST, AfxRegisterWndClass(0, 0, 0, 0), NULL, WS_POPUP | WS_VISIBLE | WS_BORDER,
                  x, y, ScaleX(1), ScaleY(1), NULL, (HMENU)(UINT_PTR)controlId))
        return FALSE;
    // A window without a client area gets no WM_PAINT: it takes the size of its text now,
    // and keeps it when it paints.
    SizeToText();
    if (m_nTimeout > 0)
        SetTimer(timerClose, (UINT)m_nTimeout, NULL);
    return TRUE;
}

int CVKOInfoPopup::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    int nResult = CWnd::OnCreate(lpCreateStruct);
    ModifyStyle(0, 0x10000);
    return nResult;
}

void CVKOInfoPopup::PostNcDestroy()
{
    delete this;
}

void CVKOInfoPopup::Close()
{
    // Destroying the window can take the focus from it, and OnKillFocus then calls Close again;
    // the flag stops that second pass.
    if (m_bClosing || m_hWnd == NULL)
        return;
    m_bClosing = 1;
    DestroyWindow();   // the object is gone after this
}

void CVKOInfoPopup::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != timerClose)
    {
        CWnd::OnTimer(nIDEvent);
        return;
    }
    KillTimer(timerClose);
    Close();
}

void CVKOInfoPopup::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    (void)nChar;
    (void)nRepCnt;
    (void)nFlags;
    Close();
}

void CVKOInfoPopup::OnLButtonDown(UINT nFlags, CPoint point)
{
    (void)nFlags;
    (void)point;
    Close();
}

void CVKOInfoPopup::OnKillFocus(CWnd* pNewWnd)
{
    // The base handler runs first, because Close may delete this object.
    CWnd::OnKillFocus(pNewWnd);
    if (m_bCloseOnFocusLoss)
        Close();
}

void CVKOInfoPopup::SizeToText(HDC hdc)
{
    SIZE extent = { 0, 0 };
    ::GetTextExtentExPoint(hdc, m_strText, m_strText.GetLength(), 0, NULL, NULL, &extent);

    int nWidth;
    int nHeight = ScaleY(20);
    if (extent.cx > m_nMaxWidth)
    {
        // Wrapped in the width the text gets once the window has its size.
        nWidth = m_nMaxWidth;
        // The same width OnPaint wraps in: the window's width less both borders and the one pixel
        // it leaves at the left. With a scale of 1 and borders of 1 this is 210 + 3 - 1 - 2 = 210.
        CRect measured(0, 0, nWidth + ScaleX(3) - 1 - 2 * ::GetSystemMetrics(SM_CXBORDER), 0);
        if (measured.right < 1)
            measured.right = 1;
        ::DrawText(hdc, m_strText, m_strText.GetLength(), &measured, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
        nHeight = measured.Height() + ScaleY(5);
    }
    else
    {
        nWidth = extent.cx;
        // The text was measured as one line, so each line break adds a text height: two breaks at
        // a height of 13 add 26.
        for (int i = 0; i < m_strText.GetLength(); i++)
        {
            if (m_strText[i] == L'\n')
                nHeight += extent.cy;
        }
    }

    // Kept on the screen: moved up when it would run past the bottom.
    CRect window;
    GetWindowRect(&window);
    int nTop = window.top;
    int nScreenBottom = ::GetSystemMetrics(SM_CYSCREEN);
    // On a screen 320 high, a popup of height 20 at 310 moves up to 300. One taller than the
    // screen starts at 0.
    if (nTop + nHeight > nScreenBottom)
        nTop = nScreenBottom - nHeight;
    if (nTop < 0)
        nTop = 0;
    CRect wanted(window.left, nTop, window.left + nWidth + ScaleX(3), nTop + nHeight);
    // Moving only on a change lets OnPaint call this at each paint without setting off another
    // resize.
    if (wanted != window)
        MoveWindow(&wanted, TRUE);
}

void CVKOInfoPopup::SizeToText()
{
    HDC hdc = ::GetDC(m_hWnd);
    if (hdc == NULL)
        return;
    HGDIOBJ hOldFont = m_hFont != NULL ? ::SelectObject(hdc, m_hFont) : NULL;
    SizeToText(hdc);
    if (hOldFont != NULL)
        ::SelectObject(hdc, hOldFont);
    ::ReleaseDC(m_hWnd, hdc);
}

void CVKOInfoPopup::OnPaint()
{
    CPaintDC dc(this);
    HDC hdc = dc.GetSafeHdc();
    HGDIOBJ hOldFont = m_hFont != NULL ? ::SelectObject(hdc, m_hFont) : NULL;
    // Done before the client rectangle is read, so that the fill and the wrapping use the final
    // size.
    SizeToText(hdc);

    CRect client;
    GetClientRect(&client);
    CRect textRect(client);
    textRect.left += 1;
    ::SetBkMode(hdc, TRANSPARENT);
    dc.FillSolidRect(&client, m_backColor);
    COLORREF oldColor = ::SetTextColor(hdc, m_textColor);
    ::DrawText(hdc, m_strText, m_strText.GetLength(), &textRect, DT_NOPREFIX | DT_WORDBREAK);
    ::SetTextColor(hdc, oldColor);
    if (hOldFont != NULL)
        ::SelectObject(hdc, hOldFont);
}
