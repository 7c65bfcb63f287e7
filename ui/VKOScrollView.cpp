#include "ui/VKOScrollView.h"
#include "ui/Dpi.h"
#include <limits.h>
#include <stdlib.h>

namespace
{

class CSystemTickSource : public CTickSource
{
public:
    virtual DWORD GetTickCount() { return ::GetTickCount(); }
};

const DWORD kRepeatDownMs = 100;   // a down this soon after a drag continues the drag
const DWORD kRestMs = 200;         // a dragging pen that rests this long ends the drag

int Sign(long long n)
{
    return n < 0 ? -1 : 1;
}

int ClampToInt(long long n)
{
    if (n > INT_MAX)
        return INT_MAX;
    if (n < INT_MIN)
        return INT_MIN;
    return (int)n;
}

}

CTickSource* CTickSource::GetSystem()
{
    static CSystemTickSource s_system;
    return &s_system;
}

// ---------------------------------------------------------------------------------------

CGestureTracker::CGestureTracker()
    : m_pClock(CTickSource::GetSystem()), m_nState(stateIdle), m_nLastResult(resultNone), m_nLastEventTime(0),
      m_nXRunStart(0), m_nYRunStart(0), m_nXRunDuration(0), m_nYRunDuration(0), m_nHoldTime(200), m_nLastX(0),
      m_nLastY(0), m_nXRun(0), m_nYRun(0), m_nLastDeltaX(0), m_nLastDeltaY(0), m_nXThreshold(ScaleX(10)),
      m_nYThreshold(ScaleY(10))
{
}

void CGestureTracker::ResetRuns(DWORD now)
{
    m_nXRunDuration = m_nYRunDuration = 0;
    m_nXRunStart = m_nYRunStart = now;
    m_nXRun = m_nYRun = 0;
}

int CGestureTracker::OnDown(int x, int y)
{
    DWORD now = m_pClock->GetTickCount();
    int nResult = resultNone;
    if (m_nState != stateDown && m_nState != stateDragging)
    {
        m_nState = stateDown;
        if (now - m_nLastEventTime >= kRepeatDownMs)
        {
            ResetRuns(now);
        }
        else if (m_nLastResult == resultDrag)
        {
            m_nState = stateDragging;
            nResult = resultDrag;
        }
        else if (m_nXRun == 0 && m_nYRun == 0)
        {
            // Nothing carried over: the runs start with this press, not with an earlier one
            // (a fling would otherwise be timed from it and barely move).
            m_nXRunStart = m_nYRunStart = now;
        }
    }
    m_nLastEventTime = now;
    m_nLastX = x;
    m_nLastY = y;
    return nResult;
}

BOOL CGestureTracker::TrackAxis(int delta, int nThreshold, int& nRun, DWORD& nRunStart, int& nLastDelta, DWORD now)
{
    if ((long long)nRun * delta < 0)
    {
        nRunStart = now;
        nRun = delta;
    }
    else
    {
        nRun += delta;
    }
    if (nThreshold > 0 && abs(delta) >= nThreshold)
        return TRUE;
    if (abs(nRun) > nThreshold)
        return TRUE;
    nLastDelta = 0;
    return FALSE;
}

int CGestureTracker::OnMove(int x, int y)
{
    DWORD now = m_pClock->GetTickCount();
    m_nLastDeltaX = m_nLastX - x;
    m_nLastDeltaY = m_nLastY - y;
    BOOL bDragX = TrackAxis(m_nLastDeltaX, m_nXThreshold, m_nXRun, m_nXRunStart, m_nLastDeltaX, now);
    BOOL bDragY = TrackAxis(m_nLastDeltaY, m_nYThreshold, m_nYRun, m_nYRunStart, m_nLastDeltaY, now);
    int nResult = resultNone;
    if (bDragX || bDragY)
    {
        m_nState = stateDragging;
        nResult = resultDrag;
    }
    m_nLastX = x;
    m_nLastY = y;
    m_nLastEventTime = now;
    return nResult;
}

int CGestureTracker::OnUp(int x, int y)
{
    DWORD now = m_pClock->GetTickCount();
    int nResult;
    if (m_nState == stateDown && m_nXRun < m_nXThreshold && m_nYRun < m_nYThreshold)
    {
        m_nXRun = m_nYRun = 0;
        nResult = resultTap;
    }
    else if (m_nState == stateDragging)
    {
        // The runs stay: the fling is thrown from them.
        m_nXRunDuration = now - m_nXRunStart;
        m_nYRunDuration = now - m_nYRunStart;
        nResult = resultDrag;
    }
    else
    {
        m_nXRun = m_nYRun = 0;
        nResult = resultNone;
    }
    m_nLastX = x;
    m_nLastY = y;
    m_nState = stateReleased;
    m_nLastEventTime = now;
    m_nLastResult = nResult;
    return nResult;
}

int CGestureTracker::OnTick()
{
    DWORD now = m_pClock->GetTickCount();
    if (m_nState == stateDragging && now - m_nLastEventTime > kRestMs)
    {
        m_nXRun = m_nYRun = 0;
        m_nXRunDuration = m_nYRunDuration = 0;
        m_nState = stateIdle;
        return resultNone;
    }
    if (m_nState == stateDown && m_nHoldTime != 0 && now - m_nLastEventTime > m_nHoldTime)
    {
        m_nState = stateIdle;
        return resultHold;
    }
    return resultNone;
}

// ---------------------------------------------------------------------------------------

void CStopwatch::Start()
{
    m_nStart = m_pClock->GetTickCount();
    m_nElapsed = 0;
    m_bRunning = TRUE;
}

DWORD CStopwatch::Stop()
{
    if (m_bRunning)
        m_nElapsed = m_pClock->GetTickCount() - m_nStart;
    m_nStart = 0;
    m_bRunning = FALSE;
    return m_nElapsed;
}

DWORD CStopwatch::GetElapsed()
{
    if (m_bRunning)
        m_nElapsed = m_pClock->GetTickCount() - m_nStart;
    return m_nElapsed;
}

// ---------------------------------------------------------------------------------------

int FlingVelocity(int d, DWORD t)
{
    if (t == 0)
        return 0;
    long long distance = (long long)d * 1000;
    long long duration = (long long)t;
    long long q = distance / duration;
    long long r = distance % duration;
    long long half = duration / 2;
    if (r > half)
        q++;
    else if (r < -half)
        q--;
    return ClampToInt(q);
}

int FlingPosition(int nStart, int v, int a, DWORD nElapsed)
{
    // 64 bits: a quick flick's a * c * c is beyond 32 bits long before the fling ends.
    long long c = (long long)(nElapsed / 10);
    long long absV = v < 0 ? -(long long)v : v;
    long long absA = a < 0 ? -(long long)a : a;
    long long position = nStart;
    position += Sign(v) * ((absV * c + 50) / 100);
    position += Sign(a) * ((absA * c * c + 10000) / 20000);
    return ClampToInt(position);
}

// ---------------------------------------------------------------------------------------

// Every invalidation here leaves the background alone: the window class has no brush and the
// content's paint covers the window, so erasing would only cost a message per frame.

BEGIN_MESSAGE_MAP(CVKOScrollView, CWnd)
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

CVKOScrollView::CVKOScrollView()
    : m_nPosition(0), m_nContentHeight(0), m_nScrollBarWidth(ScaleX(10)), m_bTapAllowed(TRUE),
      m_nFlingDeceleration(0), m_nFlingVelocity(0), m_nFlingStart(0)
{
}

CVKOScrollView::~CVKOScrollView()
{
    if (m_hWnd != NULL)
        DestroyWindow();
}

BOOL CVKOScrollView::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    // The bar paints itself: content painted under it would only be covered again.
    if (!CreateEx(0, AfxRegisterWndClass(0, 0, 0, 0), _T("CVKOScrollView"), dwStyle | WS_CLIPCHILDREN, rect,
                  pParentWnd, nID))
        return FALSE;
    if (!m_scrollBar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 0, 0, 0), this, ScrollBarId))
    {
        DestroyWindow();
        return FALSE;
    }
    if (m_scrollBar.m_positionListeners.IsEmpty())
        m_scrollBar.m_positionListeners.Subscribe(new CDelegate(this, &CVKOScrollView::OnScrollBarMoved));
    // The window's first WM_SIZE came before the bar existed.
    CRect client;
    GetClientRect(&client);
    SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));
    return TRUE;
}

void CVKOScrollView::SetClock(CTickSource* pClock)
{
    m_tracker.SetClock(pClock);
    m_stopwatch.SetClock(pClock);
}

int CVKOScrollView::GetClientHeight() const
{
    if (m_hWnd == NULL)
        return 0;
    CRect client;
    GetClientRect(&client);
    return client.Height();
}

void CVKOScrollView::MoveThumb()
{
    m_scrollBar.SetPos(m_nPosition);
}

void CVKOScrollView::StopFling()
{
    if (!m_stopwatch.IsRunning())
        return;
    m_stopwatch.Stop();
    if (m_hWnd != NULL)
        KillTimer(FlingTimerId);
}

void CVKOScrollView::SetScrollPos(int nPos)
{
    if (nPos < 0)
        nPos = 0;
    if (m_hWnd != NULL)
    {
        // Content that fits shows from its top.
        int nMax = m_nContentHeight - GetClientHeight();
        if (nPos > nMax)
            nPos = nMax > 0 ? nMax : 0;
    }
    else if (nPos > m_nContentHeight)
    {
        nPos = m_nContentHeight;
    }
    StopFling();
    m_nPosition = nPos;
    if (m_hWnd != NULL)
        Invalidate(FALSE);
    MoveThumb();
}

void CVKOScrollView::OnScrollBarMoved(int nPos)
{
    StopFling();
    m_nPosition = nPos;
    if (m_hWnd != NULL)
        Invalidate(FALSE);
}

void CVKOScrollView::SetContentHeight(int nHeight)
{
    if (nHeight == m_nContentHeight)
        return;
    m_scrollBar.SetRange(nHeight);
    m_nContentHeight = nHeight;
    if (m_hWnd == NULL)
        return;
    if (m_nPosition < 0)
        m_nPosition = 0;
    if (nHeight > GetClientHeight())
    {
        m_scrollBar.ShowWindow(SW_SHOW);
        MoveThumb();
        SetRightMargin(m_nScrollBarWidth);
    }
    else
    {
        m_scrollBar.ShowWindow(SW_HIDE);
        SetRightMargin(0);
    }
    // A gesture under way when the rows change ends here: a drag becomes a fling, a pending
    // long press goes, and the rows under a resting pen are no longer the ones it pressed.
    EndGesture(0, 0, FALSE);
    Invalidate(FALSE);
}

void CVKOScrollView::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (cx < 1 || cy < 1 || m_scrollBar.m_hWnd == NULL)
        return;
    m_scrollBar.MoveWindow(cx - m_nScrollBarWidth, 0, m_nScrollBarWidth, cy, TRUE);
    if (m_nContentHeight <= cy)
    {
        m_scrollBar.ShowWindow(SW_HIDE);
        SetRightMargin(0);
    }
    else
    {
        m_scrollBar.ShowWindow(SW_SHOW);
        SetRightMargin(m_nScrollBarWidth);
    }
    MoveThumb();
}

void CVKOScrollView::OnLButtonDown(UINT nFlags, CPoint point)
{
    (void)nFlags;
    SetTimer(HoldTimerId, HoldTickMs);
    SetCapture();
    // A pen down that stops a fling is never a tap.
    m_bTapAllowed = !m_stopwatch.IsRunning();
    m_tracker.OnDown(point.x, point.y);
    OnPress(point.x, point.y);
    if (m_hWnd == NULL)
        return;
    StopFling();
    Invalidate(FALSE);
}

void CVKOScrollView::OnMouseMove(UINT nFlags, CPoint point)
{
    if ((nFlags & MK_LBUTTON) == 0)
        return;
    int nResult = m_tracker.OnMove(point.x, point.y);
    if (nResult != CGestureTracker::resultDrag || m_nContentHeight <= GetClientHeight())
        return;
    int dx, dy;
    m_tracker.GetLastDelta(dx, dy);
    if (dx == 0 && dy == 0)
        return;
    int nNew = m_nPosition + dy;
    // A step that would reach or pass an end is dropped whole: flings and the bar reach them.
    if (nNew >= 1 && nNew < m_nContentHeight - GetClientHeight())
    {
        m_nPosition = nNew;
        MoveThumb();
        Invalidate(FALSE);
    }
}

void CVKOScrollView::OnLButtonUp(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    EndGesture(point.x, point.y, TRUE);
}

void CVKOScrollView::EndGesture(int x, int y, BOOL bPenUp)
{
    int nResult = m_tracker.OnUp(x, y);
    KillTimer(HoldTimerId);
    if (nResult == CGestureTracker::resultDrag && m_nContentHeight > GetClientHeight())
    {
        StartFling();
        m_stopwatch.Start();
        SetTimer(FlingTimerId, FlingStepMs);
        OnRelease(x, y);
    }
    else if (bPenUp && m_bTapAllowed && nResult == CGestureTracker::resultTap)
    {
        OnTap(x, y);
    }
    else
    {
        OnRelease(x, y);
    }
}

void CVKOScrollView::StartFling()
{
    DWORD t = m_tracker.GetYRunDuration();
    if (t == 0)
    {
        // No time, no movement: the first step ends the fling where it is.
        m_nFlingVelocity = 0;
        m_nFlingDeceleration = 0;
    }
    else
    {
        m_nFlingVelocity = FlingVelocity(m_tracker.GetYRun(), t);
        m_nFlingDeceleration = -(m_nFlingVelocity / 2);
    }
    m_nFlingStart = m_nPosition;
}

void CVKOScrollView::FlingStep()
{
    KillTimer(FlingTimerId);
    if (!m_stopwatch.IsRunning())
        return;
    DWORD nElapsed = m_stopwatch.GetElapsed();
    if (nElapsed > FlingDurationMs)
        nElapsed = FlingDurationMs;
    int p = FlingPosition(m_nFlingStart, m_nFlingVelocity, m_nFlingDeceleration, nElapsed);
    int nMax = m_nContentHeight - GetClientHeight();
    if (nMax < 0)
        nMax = 0;   // the content shrank under the fling
    int nCorrection = 0;
    if (p <= 0 || p >= nMax)
        nCorrection = (p <= 0 ? 0 : nMax) - p;
    // The fling runs its whole time: a step that rounds to no movement is only a slow part
    // of the curve, and ending there would leave it short of where it comes to rest.
    BOOL bOver = nElapsed >= FlingDurationMs || (m_nFlingVelocity == 0 && m_nFlingDeceleration == 0);
    if (nCorrection == 0 && !bOver)
        SetTimer(FlingTimerId, FlingStepMs);
    else
        m_stopwatch.Stop();
    m_nPosition = p + nCorrection;
    MoveThumb();
    Invalidate(FALSE);
}

void CVKOScrollView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == FlingTimerId)
    {
        FlingStep();
    }
    else if (nIDEvent == HoldTimerId)
    {
        if (m_tracker.OnTick() != CGestureTracker::resultHold)
            return;
        int x, y;
        m_tracker.GetLastPoint(x, y);
        // Unconsumed, the press goes on as a fresh one: it can still tap or hold again.
        if (!OnLongPress(x, y))
            m_tracker.OnDown(x, y);
    }
}

void CVKOScrollView::OnTap(int x, int y)
{
    (void)x;
    (void)y;
}

BOOL CVKOScrollView::OnLongPress(int x, int y)
{
    (void)x;
    (void)y;
    return FALSE;
}

void CVKOScrollView::OnPress(int x, int y)
{
    (void)x;
    (void)y;
}

void CVKOScrollView::OnRelease(int x, int y)
{
    (void)x;
    (void)y;
}

void CVKOScrollView::SetRightMargin(int nWidth)
{
    (void)nWidth;
}
