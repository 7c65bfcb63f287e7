#pragma once
// The application's GPS state and its last fresh position, fed by the position recorder.
// One object, owned by the main controller. Start, Stop, GetState and GetRecentPosition run
// on the user-interface thread; OnPosition on the source's thread. The lock guards the state
// and the last position and is never held while calling the recorder.
#include "afx.h"
#include "afxmt.h"
#include "devices/GPSPosition.h"
#include "devices/PositionRecorder.h"

class CGPSTracker : public CTrackListener
{
public:
    enum
    {
        StateOff = 0,
        StateNoFix = 1,     // switched on, without a usable fix
        StateFix = 2,       // a fix with at least 3 satellites
        RecordIntervalSeconds = 30,
        ReportIntervalSeconds = 60,
        FreshMinutes = 30,  // a fix older than this replaces nothing
        RecentMinutes = 31  // a position older than this is not handed out
    };

    CGPSTracker();
    virtual ~CGPSTracker();

    // TRUE when the tracker runs: already running, or its source started now. A source
    // that cannot start leaves the tracker off.
    BOOL Start();
    // Stops the recorder (its source's thread has ended on return), state off, the last
    // position released.
    void Stop();
    int GetState();
    BOOL IsRunning();
    // The last position when it was received less than 31 minutes ago on the device clock
    // (and not in the clock's future), else NULL. The caller gets no reference of its own:
    // one is handed to its release scope, so the position outlives a replacement.
    CGPSPosition* GetRecentPosition();

    virtual void OnTrack(CArray<CPositionFix, const CPositionFix&>* pTrack);
    virtual void OnRecordedFix(CPositionFix* pFix);
    virtual void OnPosition(CPositionFix* pFix);

    CPositionRecorder& GetRecorder() { return m_recorder; }

private:
    CPositionRecorder m_recorder;
    CGPSPosition* m_pLastPosition;
    int m_nState;
    CCriticalSection m_lock;

    CGPSTracker(const CGPSTracker&) = delete;
    CGPSTracker& operator=(const CGPSTracker&) = delete;
};
