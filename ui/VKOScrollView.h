#pragma once
// The finger-scrolling window beneath the kinetic list view: content taller than the window,
// moved by dragging the pen, thrown by a quick drag (a fling that comes to rest within two
// seconds), with a long press and the thin scroll bar at the right edge. It draws nothing
// itself; a derived class paints the content at GetScrollPos. User-interface thread only,
// driven by window messages and two window timers.
#include "afxwin.h"
#include "ui/VKOScrollBar.h"

// Where gestures and flings read the time. The program uses the system tick count; a test
// hands in a clock that it steps.
class CTickSource
{
public:
    virtual DWORD GetTickCount() = 0;

    // GetTickCount of the system.
    static CTickSource* GetSystem();

protected:
    ~CTickSource() {}
};

// Turns pen down, move, up and a periodic tick into tap, drag, end of drag and hold.
class CGestureTracker
{
public:
    enum State { stateIdle = 0, stateDown = 1, stateDragging = 2, stateReleased = 3 };
    enum Result { resultNone = 0, resultTap = 1, resultDrag = 2, resultHold = 3 };

    CGestureTracker();

    void SetClock(CTickSource* pClock) { m_pClock = pClock != NULL ? pClock : CTickSource::GetSystem(); }

    int OnDown(int x, int y);
    int OnMove(int x, int y);
    int OnUp(int x, int y);
    int OnTick();

    void GetLastDelta(int& dx, int& dy) const { dx = m_nLastDeltaX; dy = m_nLastDeltaY; }
    void GetLastPoint(int& x, int& y) const { x = m_nLastX; y = m_nLastY; }
    int GetState() const { return m_nState; }
    int GetYRun() const { return m_nYRun; }
    DWORD GetYRunDuration() const { return m_nYRunDuration; }
    int GetYThreshold() const { return m_nYThreshold; }

private:
    void ResetRuns(DWORD now);
    // One axis of a move: the run grows while the direction holds and restarts when it
    // turns; TRUE when the move counts as a drag in this axis (else the delta is zeroed).
    BOOL TrackAxis(int delta, int nThreshold, int& nRun, DWORD& nRunStart, int& nLastDelta, DWORD now);

    CTickSource* m_pClock;
    int m_nState;
    int m_nLastResult;
    DWORD m_nLastEventTime;
    DWORD m_nXRunStart;
    DWORD m_nYRunStart;
    DWORD m_nXRunDuration;
    DWORD m_nYRunDuration;
    DWORD m_nHoldTime;
    int m_nLastX;
    int m_nLastY;
    int m_nXRun;
    int m_nYRun;
    int m_nLastDeltaX;
    int m_nLastDeltaY;
    int m_nXThreshold;
    int m_nYThreshold;
};

// Measures a fling's time.
class CStopwatch
{
public:
    CStopwatch() : m_pClock(CTickSource::GetSystem()), m_nStart(0), m_nElapsed(0), m_bRunning(FALSE) {}

    void SetClock(CTickSource* pClock) { m_pClock = pClock != NULL ? pClock : CTickSource::GetSystem(); }

    void Start();
    DWORD Stop();
    // A tick count of 0 is a time like any other, so running is a flag of its own.
    BOOL IsRunning() const { return m_bRunning; }
    DWORD GetElapsed();

private:
    CTickSource* m_pClock;
    DWORD m_nStart;
    DWORD m_nElapsed;
    BOOL m_bRunning;
};

// The position of a fling T ms after it started (T at most 2000), from its start position,
// velocity v (px/s) and deceleration a (px/s²), each term rounded to whole pixels.
int FlingPosition(int nStart, int v, int a, DWORD nElapsed);
// The velocity of a fling from a run of d pixels in t ms, rounded to the nearest integer
// with halves toward zero; 0 when t is 0.
int FlingVelocity(int d, DWORD t);

class CVKOScrollView : public CWnd
{
public:
    enum
    {
        ScrollBarId = 123,
        FlingTimerId = 1024,
        HoldTimerId = 1025,
        FlingStepMs = 10,
        HoldTickMs = 200,
        FlingDurationMs = 2000
    };

    CVKOScrollView();
    virtual ~CVKOScrollView();

    // The window (text "CVKOScrollView") and its scroll bar.
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    int GetScrollPos() const { return m_nPosition; }
    // Limited to the content; stops a running fling.
    void SetScrollPos(int nPos);
    void ClampScrollPos() { SetScrollPos(GetScrollPos()); }
    void SetContentHeight(int nHeight);
    int GetContentHeight() const { return m_nContentHeight; }
    // The scroll bar's listener.
    void OnScrollBarMoved(int nPos);

    BOOL IsFlinging() const { return m_stopwatch.IsRunning(); }
    int GetScrollBarWidth() const { return m_nScrollBarWidth; }
    CVKOScrollBar& GetScrollBar() { return m_scrollBar; }
    const CGestureTracker& GetTracker() const { return m_tracker; }

    // The clock of gestures and flings; NULL for the system's tick count.
    void SetClock(CTickSource* pClock);

    virtual void OnTap(int x, int y);
    // TRUE when the hold was consumed.
    virtual BOOL OnLongPress(int x, int y);
    virtual void OnPress(int x, int y);
    // The pen went up without a tap and without a fling.
    virtual void OnRelease(int x, int y);
    // The scroll bar now covers this many pixels at the right edge (0 when hidden).
    virtual void SetRightMargin(int nWidth);

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

    int GetClientHeight() const;

private:
    // The pen going up, or a content change ending the gesture (which never taps).
    void EndGesture(int x, int y, BOOL bPenUp);
    void StartFling();
    void StopFling();
    void FlingStep();
    void MoveThumb();

    CVKOScrollBar m_scrollBar;
    CGestureTracker m_tracker;
    int m_nPosition;
    int m_nContentHeight;
    int m_nScrollBarWidth;
    BYTE m_bTapAllowed;
    CStopwatch m_stopwatch;
    int m_nFlingDeceleration;
    int m_nFlingVelocity;
    int m_nFlingStart;
};
