/*
 * Keeps the latest valid position and a state of off, no fix or fix, fed by the recorder through
 * OnPosition. m_lock guards both, because fixes arrive on another thread than the one that reads
 * them.
 */
#include "devices/GPSTracker.h"
#include "devices/GPSClock.h"

CGPSTracker::CGPSTracker() : m_pLastPosition(NULL), m_nState(StateOff)
{
    m_recorder.SetListener(this);
    m_recorder.SetRecordInterval(RecordIntervalSeconds);
    m_recorder.SetReportInterval(ReportIntervalSeconds);
}

CGPSTracker::~CGPSTracker()
{
    Stop();
}

BOOL CGPSTracker::Start()
{
    if (m_recorder.IsRunning())
        return TRUE;
    {
        // Before the source starts, so that its first fix is not overwritten.
        CSingleLock lock(&m_lock, TRUE);
        m_nState = StateNoFix;
    }
    if (m_recorder.Start())
        return TRUE;
    CSingleLock lock(&m_lock, TRUE);
    m_nState = StateOff;
    return FALSE;
}

void CGPSTracker::Stop()
{
    // Must come before the lock: a callback waiting in OnPosition for m_lock could otherwise never
    // finish while Stop waits for it. It also keeps a late fix from refilling the cleared
    // position.
    m_recorder.Stop();
    CSingleLock lock(&m_lock, TRUE);
    m_nState = StateOff;
    if (m_pLastPosition != NULL)
        m_pLastPosition->Release();
    m_pLastPosition = NULL;
}

int CGPSTracker::GetState()
{
    CSingleLock lock(&m_lock, TRUE);
    return m_nState;
}

BOOL CGPSTracker::IsRunning()
{
    return m_recorder.IsRunning();
}

CGPSPosition* CGPSTracker::GetRecentPosition()
{
    CSingleLock lock(&m_lock, TRUE);
    if (m_pLastPosition == NULL)
        return NULL;
    __int64 age = m_pLastPosition->GetAgeMinutes(GPSNow());
    // A position received after "now" tells of a clock that was put back: its age is unknown.
    if (age < 0 || age >= RecentMinutes || m_pLastPosition->GetFixTime() > GPSNow())
        return NULL;
    // The extra reference keeps the position alive for the caller if OnPosition or Stop releases
    // it meanwhile.
    m_pLastPosition->AddRef();
    return static_cast<CGPSPosition*>(m_pLastPosition->Autorelease());
}

void CGPSTracker::OnTrack(CArray<CPositionFix, const CPositionFix&>* pTrack)
{
    (void)pTrack;
}

void CGPSTracker::OnRecordedFix(CPositionFix* pFix)
{
    (void)pFix;
}

void CGPSTracker::OnPosition(CPositionFix* pFix)
{
    if (pFix == NULL)
        return;
    __int64 now = GPSNow();
    __int64 ageSeconds = now - pFix->receiveTime;
    // Whole minutes count: an age of 119 seconds is 1 minute.
    BOOL bFresh = IsPositionValid(*pFix) && ageSeconds >= 0 && ageSeconds / 60 < FreshMinutes;
    CSingleLock lock(&m_lock, TRUE);
    if (!bFresh)
    {
        // The earlier position stays and ages out in GetRecentPosition.
        m_nState = StateNoFix;
        return;
    }
    if (m_pLastPosition != NULL)
        m_pLastPosition->Release();
    // A new object each time, since a caller may still be reading the old one.
    m_pLastPosition = new CGPSPosition();
    m_pLastPosition->SetFixTime(pFix->receiveTime);
    m_pLastPosition->SetLongitude(pFix->longitude);
    m_pLastPosition->SetLatitude(pFix->latitude);
    m_pLastPosition->SetSatellites(pFix->satellites);
    // With 2 satellites the position is stored, yet the state stays StateNoFix.
    m_nState = pFix->satellites < 3 ? StateNoFix : StateFix;
}
