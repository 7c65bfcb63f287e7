/*
 * Converts between content position and thumb position. Pen messages only record the latest point
 * and invalidate; the next paint moves the thumb from that point, fires the position listeners and
 * then draws, so several moves between two paints count as one. Programmatic scrolling goes the
 * other way, from position to thumb, and fires nothing. Both directions share one ratio of content
 * pixels per thumb pixel, so the range must be set before a position can place the thumb.
 */
#include "ui/VKOScrollBar.h"
#include "ui/BufferedPaint.h"
#include "ui/Dpi.h"
#include "ui/StyleManager.h"
#include <cmath>

IMPLEMENT_DYNAMIC(CVKOScrollBar, CWnd)

BEGIN_MESSAGE_MAP(CVKOScrollBar, CWnd)
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CVKOScrollBar::CVKOScrollBar()
    : m_ptPen(-1, -1), m_nDragOffset(0), m_rcThumb(0, 0, 0, 0), m_bDragging(0), m_nPos(0), m_nExtent(0), m_dRatio(0)
{
}

CVKOScrollBar::~CVKOScrollBar()
{
    if (m_hWnd != NULL)
        DestroyWindow();
    m_positionListeners.RemoveAll();
}

BOOL CVKOScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    if (pParentWnd != NULL && (dwStyle & WS_POPUP) == 0)
        dwStyle |= WS_CHILD;
    return CreateEx(0, AfxRegisterWndClass(0, 0, 0, 0), _T("VKOScrollbar"), dwStyle, rect, pParentWnd, nID);
}

void CVKOScrollBar::Layout(int nWidth, int nHeight)
{
    // Content that fits leaves the old thumb and ratio as they were, so drawing and tracking test
    // IsScrollable themselves. The height test also keeps the divisions below away from zero.
    if (!IsScrollable(nHeight) || nHeight <= 0)
        return;
    double v = nHeight;
    // View squared over content, rounded up: a view of 200 over content of 1000 gives a thumb of
    // 40, if ScaleY(30) is not larger. The ratio is then 800 / 160 = 5 content pixels per thumb
    // pixel.
    int nThumb = (int)std::ceil(v / ((double)m_nExtent / v));
    if (nThumb < ScaleY(30))
        nThumb = ScaleY(30);
    m_rcThumb.right = m_rcThumb.left + nWidth;
    m_rcThumb.bottom = m_rcThumb.top + nThumb;
    // A view shorter than the smallest thumb leaves nothing to drag.
    m_dRatio = nHeight > nThumb ? ((double)m_nExtent - v) / (v - nThumb) : 0.0;
}

void CVKOScrollBar::SetRange(int nExtent)
{
    // Kept even without a window; the first WM_SIZE lays the thumb out from it.
    m_nExtent = nExtent;
    if (m_hWnd == NULL)
        return;
    CRect client;
    GetClientRect(&client);
    // Only size and ratio change here: the thumb keeps its top until SetPos or the pen moves it.
    Layout(client.Width(), client.Height());
    Invalidate(FALSE);
}

void CVKOScrollBar::SetPos(int nPosition)
{
    m_nPos = nPosition;
    CRect old(m_rcThumb);
    if (m_dRatio > 0.0)
    {
        int nThumb = m_rcThumb.Height();
        // Rounding up can overshoot the end by a pixel, which ClampThumb takes back: with ratio 5
        // and last top 160, position 801 gives 161, then 160.
        int nTop = (int)std::ceil((double)nPosition / m_dRatio);
        m_rcThumb.top = nTop;
        m_rcThumb.bottom = nTop + nThumb;
    }
    if (m_hWnd != NULL)
    {
        CRect client;
        GetClientRect(&client);
        ClampThumb(client.Height());
        // A fling moves the content every 10 ms, the thumb of a long list far less often.
        if (m_rcThumb != old)
            Invalidate(FALSE);
    }
}

void CVKOScrollBar::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (cx != 0 && cy != 0)
        Layout(cx, cy);
}

void CVKOScrollBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    (void)nFlags;
    // The pen's moves must reach the bar also when they leave it.
    SetCapture();
    m_ptPen = point;
    Invalidate(FALSE);
}

void CVKOScrollBar::OnMouseMove(UINT nFlags, CPoint point)
{
    // A mouse hovering over the bar is not a pen on it.
    if ((nFlags & MK_LBUTTON) == 0 || m_ptPen.x == -1)
        return;
    m_ptPen = point;
    Invalidate(FALSE);
}

void CVKOScrollBar::OnLButtonUp(UINT nFlags, CPoint point)
{
    (void)nFlags;
    (void)point;
    m_ptPen = CPoint(-1, -1);
    m_bDragging = 0;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
}

void CVKOScrollBar::ClampThumb(int nViewHeight)
{
    int nThumb = m_rcThumb.Height();
    int nTop = m_rcThumb.top;
    // The lower end is limited first, so that a thumb taller than the view ends at 0 and not above
    // it.
    if (nTop > nViewHeight - nThumb)
        nTop = nViewHeight - nThumb;
    if (nTop < 0)
        nTop = 0;
    m_rcThumb.top = nTop;
    m_rcThumb.bottom = nTop + nThumb;
}

void CVKOScrollBar::TrackPen(int nViewHeight)
{
    if (m_ptPen.x == -1 && m_ptPen.y == -1)
        return;
    if (!IsScrollable(nViewHeight))
        return;
    int nThumb = m_rcThumb.Height();
    int y = m_ptPen.y;
    if (m_rcThumb.PtInRect(m_ptPen))
    {
        if (!m_bDragging)
        {
            m_bDragging = 1;
            // Keeping the grip distance stops the thumb from jumping: top 50 taken at 60 gives 10,
            // and a pen at 75 then puts the top at 65.
            m_nDragOffset = y - m_rcThumb.top;
            return;   // the first point only takes hold of the thumb
        }
        m_rcThumb.top = y - m_nDragOffset;
    }
    else
    {
        // Outside the thumb, also sideways, the thumb centres on the pen, and the next point
        // inside takes hold afresh.
        m_rcThumb.top = y - nThumb / 2;
        m_bDragging = 0;
    }
    m_rcThumb.bottom = m_rcThumb.top + nThumb;
    ClampThumb(nViewHeight);

    int nPos = (int)std::ceil((double)m_rcThumb.top * m_dRatio);
    if (nPos != m_nPos)
    {
        // Stored before firing so that a listener calling GetPos reads the new value; a repaint
        // under a resting pen fires nothing.
        m_nPos = nPos;
        FireEvent(m_positionListeners, (WPARAM)nPos, 0);
    }
}

void CVKOScrollBar::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    TrackPen(client.Height());
    // The listener may have destroyed the bar.
    if (m_hWnd == NULL)
        return;

    PaintBuffered(dc.GetSafeHdc(), client, [this](HDC hdc, const CRect& rc) { Draw(hdc, rc); });
}

void CVKOScrollBar::Draw(HDC hdc, const CRect& client)
{
    CStyleManager* pStyles = CStyleManager::GetInstance();
    int nState = GetControlState(this);
    const CThemeStyle* pTrack = pStyles->GetStyle(nState, STYLE_KIND_PAGE, 0);
    pStyles->DrawBackground(hdc, client, pTrack, nState, STYLE_KIND_PAGE, 0);
    pStyles->DrawFrame(hdc, client, pTrack, nState, STYLE_KIND_PAGE, 0);
    // Content that fits the view has no thumb.
    if (IsScrollable(client.Height()) && !m_rcThumb.IsRectEmpty())
    {
        const CThemeStyle* pThumb = pStyles->GetStyle(nState, STYLE_KIND_SCROLL_THUMB, 0);
        pStyles->DrawBackground(hdc, m_rcThumb, pThumb, nState, STYLE_KIND_SCROLL_THUMB, 0);
        pStyles->DrawFrame(hdc, m_rcThumb, pThumb, nState, STYLE_KIND_SCROLL_THUMB, 0);
    }
}
