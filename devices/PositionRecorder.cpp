/*
 * Runs one GPS source and thins out what it delivers. OnPosition goes straight to the listener,
 * while OnFix keeps the fix as the last one and offers it to RecordFix and then ReportTrack with
 * the same clock reading, so a fix recorded now is still part of a report made now. No timer is
 * involved: while no fixes arrive, nothing is recorded or reported.
 */
#include "devices/PositionRecorder.h"
#include "devices/GPSClock.h"
#include "devices/GPSPositionSource.h"

CPositionRecorder::CPositionRecorder()
    : m_pSource(NULL), m_nReportInterval(0), m_nRecordInterval(0), m_lastReportTime(0), m_lastRecordTime(0),
      m_bReportClockStarted(0), m_bRecordClockStarted(0), m_pListener(NULL), m_bStampRecordedFixes(0),
      m_bCellInfo(0), m_pRadioContext(NULL)
{
}

CPositionRecorder::~CPositionRecorder()
{
    Stop();
}

BOOL CPositionRecorder::Start()
{
    // A second Start replaces the source but keeps the track and both clocks, which Stop would
    // clear.
    if (m_pSource != NULL)
    {
        m_pSource->Stop();
        delete m_pSource;
        m_pSource = NULL;
    }
    m_pSource = CreatePositionSource();
    BOOL bStarted = m_pSource->Start(this);
    if (!bStarted)
    {
        delete m_pSource;
        m_pSource = NULL;
        return FALSE;
    }
    m_pSource->SetInterval(1);
    if (m_pRadioContext != NULL)
        CreateCellInfoEvent();
    return TRUE;
}

void CPositionRecorder::Stop()
{
    if (m_pRadioContext != NULL)
        CloseCellInfoEvent();
    if (m_pSource != NULL)
    {
        m_pSource->Stop();
        delete m_pSource;
        m_pSource = NULL;
    }
    m_bReportClockStarted = 0;
    m_bRecordClockStarted = 0;
    m_track.RemoveAll();
    m_track.FreeExtra();
}

BOOL CPositionRecorder::IsRunning()
{
    return m_pSource != NULL;
}

void CPositionRecorder::SetRecordInterval(int nSeconds)
{
    m_nRecordInterval = nSeconds;
}

void CPositionRecorder::SetReportInterval(int nSeconds)
{
    m_nReportInterval = nSeconds;
}

double CPositionRecorder::GetRecordInterval()
{
    return (double)m_nRecordInterval;
}

double CPositionRecorder::GetReportInterval()
{
    return (double)m_nReportInterval;
}

void CPositionRecorder::OnPosition(CPositionFix fix)
{
    if (m_pListener != NULL)
        m_pListener->OnPosition(&fix);
}

void CPositionRecorder::OnFix(CPositionFix fix)
{
    if (m_bCellInfo && m_pRadioContext != NULL)
    {
        CPositionFix* pCell = GetCellTowerInfo(m_pRadioContext);
        // The record is deleted here after copying; on NULL the fix keeps its own cell fields.
        if (pCell != NULL)
        {
            fix.mobileCountryCode = pCell->mobileCountryCode;
            fix.mobileNetworkCode = pCell->mobileNetworkCode;
            fix.locationAreaCode = pCell->locationAreaCode;
            fix.cellId = pCell->cellId;
            delete pCell;
        }
    }
    m_lastFix = fix;
    __int64 now = GPSNow();
    RecordFix(fix, now);
    ReportTrack(now);
}

void CPositionRecorder::OnDeviceState(BYTE nState)
{
    (void)nState;
}

void CPositionRecorder::RecordFix(CPositionFix& fix, __int64 now)
{
    if (m_nRecordInterval <= 0)
        return;
    // The first fix only starts the clock. With an interval of 10, fixes at 100, 105 and 112 start
    // it, are skipped and are recorded; the next is due from 122 on.
    if (!m_bRecordClockStarted)
    {
        m_bRecordClockStarted = 1;
        m_lastRecordTime = now;
        return;
    }
    if (now - m_lastRecordTime < m_nRecordInterval)
        return;
    // The listener gets the fix before the validity check, so also one without a position, which
    // never enters the track.
    if (m_pListener != NULL)
        m_pListener->OnRecordedFix(&fix);
    if (IsPositionValid(fix))
    {
        if (m_bStampRecordedFixes)
            fix.fixTime = GPSNow();
        m_track.Add(fix);
    }
    // Moved on for an invalid fix too, so the next attempt waits a full interval.
    m_lastRecordTime = now;
}

void CPositionRecorder::ReportTrack(__int64 now)
{
    if (m_nReportInterval <= 0)
        return;
    if (!m_bReportClockStarted)
    {
        m_bReportClockStarted = 1;
        m_lastReportTime = now;
        return;
    }
    if (now - m_lastReportTime < m_nReportInterval)
        return;
    // The listener gets the live track, possibly empty, and must copy what it needs before
    // returning, as it is emptied next.
    if (m_pListener != NULL)
        m_pListener->OnTrack(&m_track);
    m_track.RemoveAll();
    m_track.FreeExtra();
    m_lastReportTime = now;
}
