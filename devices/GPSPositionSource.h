#pragma once
// Where the position recorder gets its fixes: the platform's GPS Intermediate Driver read by
// a worker thread, or the TomTom navigator's current position polled through its bridge
// library (devices with a TomTom older than version 7, or with the bridge and no TomTom
// version). Both call a CPositionListener on their own thread.
//
// Start and Stop run on the user-interface thread. Stop returns only once the source's
// thread can no longer call the listener, so the listener may go right after it. At most
// one source exists at a time: the GPS device state and the polling state are process-wide.
#include "afx.h"
#include "devices/PositionFix.h"
#include "gpsapi.h"

class CGPSPositionSource
{
public:
    virtual ~CGPSPositionSource() {}
    // FALSE when the source cannot deliver (no listener, no receiver).
    virtual BOOL Start(CPositionListener* pListener) = 0;
    virtual void SetInterval(int nSeconds) = 0;
    virtual void Stop() = 0;
};

// What the GPS worker thread calls.
class CGpsDeviceListener
{
public:
    virtual void OnGpsPosition(GPS_POSITION position) = 0;
    virtual void OnGpsDeviceState(GPS_DEVICE device) = 0;

protected:
    ~CGpsDeviceListener() {}
};

// The worker thread of an open GPS device.
struct CGpsDeviceRecord
{
    HANDLE hThread;
    DWORD dwThreadId;
};

class CGPSApiPositionSource : public CGPSPositionSource, public CGpsDeviceListener
{
public:
    CGPSApiPositionSource();
    virtual ~CGPSApiPositionSource();

    virtual BOOL Start(CPositionListener* pListener);
    // Positions and state changes pass at most once per |nSeconds| of the device clock.
    virtual void SetInterval(int nSeconds);
    virtual void Stop();

    virtual void OnGpsPosition(GPS_POSITION position);
    virtual void OnGpsDeviceState(GPS_DEVICE device);

    // The fix of a position: the fields whose valid bits are set. The receive time is the
    // device clock now; the fix time the position's UTC time, or the receive time when the
    // position has none.
    static CPositionFix ConvertPosition(const GPS_POSITION& position);

    int GetInterval() const { return m_nInterval; }

private:
    BOOL PassThrottle();

    CGpsDeviceRecord* m_pDevice;
    CPositionListener* m_pListener;
    int m_nInterval;
    __int64 m_lastPassedTime;
    BYTE m_bPassedOnce;
};

class CGPSPollingPositionSource : public CGPSPositionSource
{
public:
    CGPSPollingPositionSource();
    virtual ~CGPSPollingPositionSource();

    // Always TRUE: a navigator without a position simply gives none.
    virtual BOOL Start(CPositionListener* pListener);
    // The pause between polls: |nSeconds| - 1 seconds, and never less than MinPeriodMs.
    virtual void SetInterval(int nSeconds);
    virtual void Stop();

    enum { DefaultPeriodMs = 1000, MinPeriodMs = 1000, StopWaitMs = 5000 };
    static DWORD GetPeriod();
};

// A new source for this device, owned by the caller.
CGPSPositionSource* CreatePositionSource();
// The digits of the installed TomTom navigator's version ("6500"), empty when none is found.
CString GetTomTomVersion();

// The process's GPS device. Errors are HRESULTs made from the last error; a missing
// listener or device, or a device already open, gives E_INVALIDARG.
HRESULT GpsOpenDevice(CGpsDeviceRecord* pRecord, CGpsDeviceListener* pListener);
HRESULT GpsCloseDevice(CGpsDeviceRecord* pRecord);
HRESULT GpsStartThread(CGpsDeviceRecord* pRecord);
// Ends the worker thread and waits until it has ended, then closes the events.
HRESULT GpsStopThread(CGpsDeviceRecord* pRecord);

// The radio's cell tower, for fixes that carry cell fields (nothing switches that on).
struct CRadioContext
{
    HMODULE hModule;    // the radio interface library
    HANDLE hRadio;      // an open radio handle
};
void CreateCellInfoEvent();
void CloseCellInfoEvent();
// A new fix with the cell fields, owned by the caller; NULL when the radio gives no answer.
CPositionFix* GetCellTowerInfo(CRadioContext* pContext);
