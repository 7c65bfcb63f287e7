#pragma once
// Owns the position source, passes every position on at once, records a fix at most every
// record interval and hands the recorded track over at most every report interval, both
// measured on the device clock at the moments fixes arrive.
//
// Start and Stop run on the user-interface thread; the listener slots run on the source's
// thread. The track and the clocks are touched only by the source's thread while it runs,
// and by Stop once the source has stopped.
#include "afx.h"
#include "afxtempl.h"
#include "devices/PositionFix.h"

class CGPSPositionSource;
struct CRadioContext;

class CTrackListener
{
public:
    virtual void OnTrack(CArray<CPositionFix, const CPositionFix&>* pTrack) = 0;
    virtual void OnRecordedFix(CPositionFix* pFix) = 0;
    virtual void OnPosition(CPositionFix* pFix) = 0;

protected:
    ~CTrackListener() {}
};

class CPositionRecorder : public CPositionListener
{
public:
    CPositionRecorder();

    virtual void OnPosition(CPositionFix fix);
    virtual void OnFix(CPositionFix fix);
    virtual void OnDeviceState(BYTE nState);

    virtual ~CPositionRecorder();
    // Creates this device's source and starts it; TRUE when it started. A source that does
    // not start is not kept, so the recorder is then not running.
    virtual BOOL Start();
    virtual void SetRecordInterval(int nSeconds);
    virtual void SetReportInterval(int nSeconds);
    virtual double GetRecordInterval();
    virtual double GetReportInterval();
    // Stops and deletes the source (its thread has ended when this returns), clears both
    // clocks and empties the track.
    virtual void Stop();
    // A source is held.
    virtual BOOL IsRunning();

    void SetListener(CTrackListener* pListener) { m_pListener = pListener; }
    const CPositionFix& GetLastFix() const { return m_lastFix; }
    int GetTrackSize() const { return (int)m_track.GetSize(); }

private:
    void RecordFix(CPositionFix& fix, __int64 now);
    void ReportTrack(__int64 now);

    CGPSPositionSource* m_pSource;
    CArray<CPositionFix, const CPositionFix&> m_track;
    CPositionFix m_lastFix;
    int m_nReportInterval;
    int m_nRecordInterval;
    __int64 m_lastReportTime;
    __int64 m_lastRecordTime;
    BYTE m_bReportClockStarted;
    BYTE m_bRecordClockStarted;
    CTrackListener* m_pListener;
    BYTE m_bStampRecordedFixes;
    BYTE m_bCellInfo;
    CRadioContext* m_pRadioContext;

    CPositionRecorder(const CPositionRecorder&) = delete;
    CPositionRecorder& operator=(const CPositionRecorder&) = delete;
};
