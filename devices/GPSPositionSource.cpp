/*
 * Delivers position fixes to a listener from one of two sources, which CreatePositionSource picks
 * by the installed TomTom version. The API source opens the system's GPS device, whose events wake
 * a thread that calls back into the source, where a throttle lets one report through per interval.
 * The polling source runs a thread that asks the TomTom bridge for the position at a set period.
 * Both keep their thread state in process-wide variables, so one device and one polling run exist
 * at a time. A separate part asks the radio for the current cell and waits briefly for the answer.
 */
#include "devices/GPSPositionSource.h"
#include "devices/GPSClock.h"
#include "devices/GPSTomTomNavigator.h"
#include "cepaths.h"
#include "ceregistry.h"
#include "foundation/Utils.h"

namespace
{

// Must be called before any other system call can change the last error, so the callers take it
// before they clean up. Error 5 becomes 0x80070005. The result is a failure code even when the
// last error is 0.
HRESULT LastErrorResult()
{
    DWORD dwError = GetLastError();
    return (HRESULT)(0x80070000 | (dwError & 0xFFFF));
}

// File times count 100 ns steps from 1601, so dividing by 10000000 gives seconds, and 11644473600
// is the number of seconds from 1601 to 1970. For 1970-01-01 00:00:00 the division gives
// 11644473600 and the result is 0. As 0 is also a valid time, the caller has to look at pbOk to
// tell a failure.
__int64 SystemTimeToSeconds(const SYSTEMTIME& time, BOOL* pbOk)
{
    FILETIME ft;
    *pbOk = SystemTimeToFileTime(&time, &ft);
    if (!*pbOk)
        return 0;
    ULARGE_INTEGER ticks;
    ticks.LowPart = ft.dwLowDateTime;
    ticks.HighPart = ft.dwHighDateTime;
    return (__int64)(ticks.QuadPart / 10000000ULL) - 11644473600LL;
}

// ---------------------------------------------------------------------------------------
// The GPS device of the process.

struct GpsDeviceState
{
    // NULL means that no device is open, which GpsOpenDevice and GpsCloseDevice both test.
    HANDLE hDevice;
    HANDLE hNewPosition;
    HANDLE hStateChanged;
    HANDLE hExit;
    // Not owned. Set before the thread starts and cleared after it has ended, so the thread reads
    // it without a lock.
    CGpsDeviceListener* pListener;
};

GpsDeviceState g_gps = { NULL, NULL, NULL, NULL, NULL };

// Can be called with some or all of the events missing: it closes what is there and leaves every
// handle NULL.
void CloseGpsEvents()
{
    HANDLE* events[] = { &g_gps.hNewPosition, &g_gps.hStateChanged, &g_gps.hExit };
    for (HANDLE* pEvent : events)
    {
        if (*pEvent != NULL)
            CloseHandle(*pEvent);
        *pEvent = NULL;
    }
}

// Copies the handles once at its start, so the events must stay open until it has ended. It calls
// the listener on this thread.
DWORD WINAPI GpsThreadProc(LPVOID)
{
    // The exit event first: a stream of positions must not keep the thread from ending.
    HANDLE handles[3] = { g_gps.hExit, g_gps.hNewPosition, g_gps.hStateChanged };
    for (;;)
    {
        // When several events are signalled the lowest index wins. Any result other than the two
        // device events, including a failed wait, ends the thread.
        DWORD rc = WaitForMultipleObjects(3, handles, FALSE, INFINITE);
        if (rc == WAIT_OBJECT_0 + 1)
        {
            GPS_POSITION position;
            ZeroMemory(&position, sizeof(position));
            // The API reads the version and size to know which layout it is to fill, so both are
            // set before the call.
            position.dwVersion = GPS_VERSION_1;
            position.dwSize = sizeof(position);
            // Accepts data up to 3000 ms old. When the call fails the event is dropped, and the
            // next one brings a new attempt.
            if (GPSGetPosition(g_gps.hDevice, &position, 3000, 0) == ERROR_SUCCESS && g_gps.pListener != NULL)
                g_gps.pListener->OnGpsPosition(position);
        }
        else if (rc == WAIT_OBJECT_0 + 2)
        {
            GPS_DEVICE device;
            ZeroMemory(&device, sizeof(device));
            device.dwVersion = GPS_VERSION_1;
            device.dwSize = sizeof(device);
            if (GPSGetDeviceState(&device) == ERROR_SUCCESS && g_gps.pListener != NULL)
                g_gps.pListener->OnGpsDeviceState(device);
        }
        else
            return 0;
    }
}

// ---------------------------------------------------------------------------------------
// The polling source. Each start gets a run of its own that its thread shares, with the
// navigator it polls: a thread still inside the bridge when Stop gives up waiting finds its
// run stopped and its listener gone, and frees the run (and the bridge) itself.

struct PollRun
{
    // Starts with two references, one for Start and Stop and one for the thread. Whichever lets go
    // last frees the run.
    PollRun() : nRefs(2), hEvent(NULL), bRunning(1), pListener(NULL) { InitializeCriticalSection(&lock); }
    ~PollRun()
    {
        if (hEvent != NULL)
            CloseHandle(hEvent);
        DeleteCriticalSection(&lock);
    }
    // The caller must not touch the run after this, as it may be gone.
    void Release()
    {
        if (InterlockedDecrement(&nRefs) == 0)
            delete this;
    }

    LONG nRefs;
    HANDLE hEvent;
    // Set to 0 once by Stop and not raised again; a new start gets a new run.
    volatile LONG bRunning;
    // Held while the listener is called and while Stop takes it away.
    CRITICAL_SECTION lock;
    CPositionListener* pListener;
    // Its bridge library goes with the last user of the run.
    CGPSTomTomNavigator navigator;
};

// One for the process: a Start on any polling source ends the run before it. The period is kept
// apart from the run and so survives a stop.
struct PollingState
{
    volatile LONG nPeriodMs;
    PollRun* pRun;
    HANDLE hThread;
};

PollingState g_polling = { CGPSPollingPositionSource::DefaultPeriodMs, NULL, NULL };

// Waits before it polls, so the first fix comes one period after the start. The period is read
// anew on each round, which lets SetInterval act on a running thread from its next wait on.
DWORD WINAPI PollingThreadProc(LPVOID pParam)
{
    PollRun* pRun = (PollRun*)pParam;
    while (pRun->bRunning)
    {
        WaitForSingleObject(pRun->hEvent, (DWORD)g_polling.nPeriodMs);
        // Stop wakes the wait through the event, so the flag is tested again before the bridge is
        // called.
        if (!pRun->bRunning)
            break;
        double latitude = 0.0, longitude = 0.0, heading = 0.0, speed = 0.0;
        // Without a position the listener hears nothing, and the next try comes after another
        // period.
        if (!pRun->navigator.GetCurrentPos(&latitude, &longitude, &heading, &speed))
            continue;
        CPositionFix fix;
        fix.latitude = latitude;
        fix.longitude = longitude;
        fix.heading = heading;
        fix.speed = speed;
        // The bridge call gives no time of its own, so the moment of the poll serves as both
        // times.
        fix.fixTime = GPSNow();
        fix.receiveTime = fix.fixTime;
        // The lock spans both calls, so Stop cannot take the listener away between them. The
        // listener must not call Stop from here: a critical section lets its own thread in again.
        EnterCriticalSection(&pRun->lock);
        if (pRun->pListener != NULL)
        {
            pRun->pListener->OnPosition(fix);
            pRun->pListener->OnFix(fix);
        }
        LeaveCriticalSection(&pRun->lock);
    }
    pRun->Release();
    return 0;
}

// ---------------------------------------------------------------------------------------
// Cell information.

HANDLE g_hCellInfoEvent = NULL;
void* volatile g_pCellInfoAnswer = NULL;

}

// ---------------------------------------------------------------------------------------

HRESULT GpsStartThread(CGpsDeviceRecord* pRecord)
{
    if (pRecord == NULL)
        return E_INVALIDARG;
    // Auto-reset events, so each signal wakes the thread once. A failure halfway closes the events
    // already made and leaves all three handles NULL.
    HANDLE* events[] = { &g_gps.hNewPosition, &g_gps.hStateChanged, &g_gps.hExit };
    for (HANDLE* pEvent : events)
    {
        *pEvent = CreateEvent(NULL, FALSE, FALSE, NULL);
        if (*pEvent == NULL)
        {
            HRESULT hr = LastErrorResult();
            CloseGpsEvents();
            return hr;
        }
    }
    // The events must exist by now, as the thread reads their handles first of all.
    pRecord->hThread = CreateThread(NULL, 0, GpsThreadProc, NULL, 0, &pRecord->dwThreadId);
    if (pRecord->hThread == NULL)
    {
        HRESULT hr = LastErrorResult();
        CloseGpsEvents();
        return hr;
    }
    return S_OK;
}

// Also works on a record without a thread, in which case it just closes the events. It must not be
// called from a listener callback: the GPS thread would wait for itself without end.
HRESULT GpsStopThread(CGpsDeviceRecord* pRecord)
{
    if (pRecord == NULL)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    if (pRecord->hThread != NULL)
    {
        if (g_gps.hExit != NULL)
            SetEvent(g_gps.hExit);
        // The thread calls into the source: it must be gone before the source may be.
        if (WaitForSingleObject(pRecord->hThread, INFINITE) == WAIT_FAILED)
            hr = LastErrorResult();
        CloseHandle(pRecord->hThread);
        pRecord->hThread = NULL;
        pRecord->dwThreadId = 0;
    }
    // Only after the wait above, as the thread waits on these very handles.
    CloseGpsEvents();
    return hr;
}

// Sets things up in the order in which they are used: the listener before the thread that calls
// it, and the events before the device that signals them. A second open is refused until the first
// has been closed. After a failure the listener is cleared, so another attempt can follow.
HRESULT GpsOpenDevice(CGpsDeviceRecord* pRecord, CGpsDeviceListener* pListener)
{
    if (pRecord == NULL || pListener == NULL || g_gps.hDevice != NULL)
        return E_INVALIDARG;
    g_gps.pListener = pListener;
    HRESULT hr = GpsStartThread(pRecord);
    if (FAILED(hr))
    {
        g_gps.pListener = NULL;
        return hr;
    }
    g_gps.hDevice = GPSOpenDevice(g_gps.hNewPosition, g_gps.hStateChanged, NULL, 0);
    if (g_gps.hDevice == NULL)
    {
        hr = LastErrorResult();
        // No device to close: the thread and its events go by themselves.
        GpsStopThread(pRecord);
        g_gps.pListener = NULL;
        return hr;
    }
    return S_OK;
}

// The thread ends before the device closes because it passes the device handle to GPSGetPosition.
// Of two errors the thread's is returned. The state is cleared in either case, so the device can
// be opened again.
HRESULT GpsCloseDevice(CGpsDeviceRecord* pRecord)
{
    if (pRecord == NULL || g_gps.hDevice == NULL)
        return E_INVALIDARG;
    HRESULT hr = GpsStopThread(pRecord);
    DWORD dwError = GPSCloseDevice(g_gps.hDevice);
    if (SUCCEEDED(hr) && dwError != ERROR_SUCCESS)
        hr = (HRESULT)(0x80070000 | (dwError & 0xFFFF));
    g_gps.hDevice = NULL;
    g_gps.pListener = NULL;
    return hr;
}

// ---------------------------------------------------------------------------------------

CGPSApiPositionSource::CGPSApiPositionSource()
    : m_pDevice(NULL), m_pListener(NULL), m_nInterval(1), m_lastPassedTime(0), m_bPassedOnce(0)
{
}

// The GPS thread calls into this object and has to be gone before the object is.
CGPSApiPositionSource::~CGPSApiPositionSource()
{
    Stop();
}

// A NULL listener is refused before anything is stopped, so a running source carries on. Otherwise
// a second Start restarts the source with the new listener.
BOOL CGPSApiPositionSource::Start(CPositionListener* pListener)
{
    if (pListener == NULL)
        return FALSE;
    Stop();
    // Set before the device is opened, since callbacks can come as soon as the thread runs.
    m_pListener = pListener;
    m_pDevice = new CGpsDeviceRecord();
    ZeroMemory(m_pDevice, sizeof(*m_pDevice));
    if (GpsOpenDevice(m_pDevice, this) == S_OK)
        return TRUE;
    delete m_pDevice;
    m_pDevice = NULL;
    return FALSE;
}

// The sign is dropped, so -5 and 5 both mean 5 seconds. With 0 each report passes as long as the
// clock does not run back.
void CGPSApiPositionSource::SetInterval(int nSeconds)
{
    m_nInterval = nSeconds < 0 ? -nSeconds : nSeconds;
}

void CGPSApiPositionSource::Stop()
{
    if (m_pDevice != NULL)
    {
        GpsCloseDevice(m_pDevice);
        delete m_pDevice;
        m_pDevice = NULL;
    }
    // The first report after the next start then passes at once instead of being measured against
    // the old run.
    m_bPassedOnce = 0;
}

// With an interval of 5, a report at second 100 passes, one at 104 is dropped and one at 105
// passes. The interval counts from the last report that passed; dropped ones do not extend it.
// Positions and device states draw on the same allowance.
BOOL CGPSApiPositionSource::PassThrottle()
{
    __int64 now = GPSNow();
    if (!m_bPassedOnce)
    {
        m_bPassedOnce = 1;
        m_lastPassedTime = now;
        return TRUE;
    }
    if (now - m_lastPassedTime < m_nInterval)
        return FALSE;
    m_lastPassedTime = now;
    return TRUE;
}

// Copies only the fields that the receiver marks as valid; the others keep the values that a new
// CPositionFix has.
CPositionFix CGPSApiPositionSource::ConvertPosition(const GPS_POSITION& position)
{
    CPositionFix fix;
    DWORD valid = position.dwValidFields;
    if (valid & GPS_VALID_LATITUDE)
        fix.latitude = position.dblLatitude;
    if (valid & GPS_VALID_LONGITUDE)
        fix.longitude = position.dblLongitude;
    // The API gives knots, and one knot is 1.852 km/h: 10 knots become 18.52.
    if (valid & GPS_VALID_SPEED)
        fix.speed = (double)position.flSpeed * 1.852;
    if (valid & GPS_VALID_SATELLITE_COUNT)
        fix.satellites = (int)position.dwSatelliteCount;
    if (valid & GPS_VALID_HEADING)
        fix.heading = position.flHeading;
    // Every position is received now, with or without the receiver's own time.
    fix.receiveTime = GPSNow();
    // The time of receipt stands in until a valid UTC time replaces it, so the fix has a time even
    // when the receiver sends none or one that cannot be converted.
    fix.fixTime = fix.receiveTime;
    if (valid & GPS_VALID_UTC_TIME)
    {
        BOOL bOk = FALSE;
        __int64 utc = SystemTimeToSeconds(position.stUTCTime, &bOk);
        if (bOk)
            fix.fixTime = utc;
    }
    return fix;
}

// Runs on the GPS thread. The listener is tested before the throttle, so a report that nobody
// would hear does not use up the interval.
void CGPSApiPositionSource::OnGpsPosition(GPS_POSITION position)
{
    if (m_pListener == NULL || !PassThrottle())
        return;
    CPositionFix fix = ConvertPosition(position);
    m_pListener->OnPosition(fix);
    // Each position that passes goes to OnPosition, but it counts as a fix only with at least one
    // satellite in view.
    if (position.dwSatellitesInView >= 1)
        m_pListener->OnFix(fix);
}

// Uses the same throttle as the positions, so a state change within the interval after a reported
// position is not passed on.
void CGPSApiPositionSource::OnGpsDeviceState(GPS_DEVICE device)
{
    if (m_pListener == NULL || !PassThrottle())
        return;
    m_pListener->OnDeviceState((BYTE)device.dwDeviceState);
}

// ---------------------------------------------------------------------------------------

CGPSPollingPositionSource::CGPSPollingPositionSource()
{
}

CGPSPollingPositionSource::~CGPSPollingPositionSource()
{
    Stop();
}

DWORD CGPSPollingPositionSource::GetPeriod()
{
    return (DWORD)g_polling.nPeriodMs;
}

// Takes one second off the interval: 5 gives 4000 ms, while 1 and 0 both give 0 and are raised to
// the minimum. The sign is dropped. A wait already under way keeps its old length.
void CGPSPollingPositionSource::SetInterval(int nSeconds)
{
    int n = nSeconds < 0 ? -nSeconds : nSeconds;
    LONG nPeriod = n >= 1 ? (LONG)(n - 1) * 1000 : 0;
    // A poll without pause would keep the device busy for nothing.
    if (nPeriod < MinPeriodMs)
        nPeriod = MinPeriodMs;
    InterlockedExchange(&g_polling.nPeriodMs, nPeriod);
}

BOOL CGPSPollingPositionSource::Start(CPositionListener* pListener)
{
    Stop();
    PollRun* pRun = new PollRun();
    // Filled in before the thread exists, so no lock is needed here. NULL is accepted, as the
    // thread tests the listener before each call.
    pRun->pListener = pListener;
    pRun->hEvent = CreateEvent(NULL, FALSE, FALSE, NULL);
    HANDLE hThread = pRun->hEvent != NULL ? CreateThread(NULL, 0, PollingThreadProc, pRun, 0, NULL) : NULL;
    if (hThread == NULL)
    {
        // No thread took its reference, so the run is deleted directly instead of through Release.
        delete pRun;
        return TRUE;
    }
    g_polling.pRun = pRun;
    g_polling.hThread = hThread;
    return TRUE;
}

// Acts on the one run of the process, whichever object started it, and does nothing when there is
// none.
void CGPSPollingPositionSource::Stop()
{
    PollRun* pRun = g_polling.pRun;
    if (pRun == NULL)
        return;
    // Cleared before the event is set: a thread woken first could still see the run as active and
    // poll once more.
    InterlockedExchange(&pRun->bRunning, 0);
    // Waits for a call to the listener that is under way; none comes after.
    EnterCriticalSection(&pRun->lock);
    pRun->pListener = NULL;
    LeaveCriticalSection(&pRun->lock);
    // Cuts the period wait short, so stopping does not take a whole period.
    SetEvent(pRun->hEvent);
    // A bridge that does not come back is left to end by itself: it can reach nothing but
    // its own run.
    WaitForSingleObject(g_polling.hThread, StopWaitMs);
    // Closing the handle does not end the thread; one that is still busy goes on with its own
    // reference to the run.
    CloseHandle(g_polling.hThread);
    g_polling.hThread = NULL;
    g_polling.pRun = NULL;
    pRun->Release();
}

// ---------------------------------------------------------------------------------------

CString GetTomTomVersion()
{
    // Goes through the registry values that name installed executables, takes the folder of the
    // first suitable TomTom Navigator entry and reads the version digits from its ttnavigator.bif.
    // The result is empty when the key, the file or the digits are missing.
    CString version;
    HKEY hKey = NULL;
    if (CeRegOpenMachineKey(L"\\Security\\AppInstall\\TomTom Navigator\\ExecutableFiles", KEY_READ, &hKey)
        != ERROR_SUCCESS)
        return version;
    for (DWORD index = 0;; index++)
    {
        TCHAR name[260];
        // RegEnumValue overwrites both sizes, so they are set again for every value.
        DWORD cchName = _countof(name);
        BYTE data[260];
        DWORD cbData = sizeof(data);
        LONG rc = RegEnumValue(hKey, index, name, &cchName, NULL, NULL, data, &cbData);
        if (rc == ERROR_NO_MORE_ITEMS)
            break;
        if (rc != ERROR_SUCCESS && rc != ERROR_MORE_DATA)
            break;
        // Only the name matters. A value whose data does not fit in 260 bytes is still used, but
        // one whose name overflows the buffer is passed over.
        if (rc == ERROR_MORE_DATA && cchName >= _countof(name))
            continue;
        CString valueName(name, (int)cchName);
        if (valueName.IsEmpty() || valueName.Find(_T("TomTom Navigator")) < 0)
            continue;
        int slash = valueName.ReverseFind(_T('\\'));
        if (slash < 0)
            continue;
        CString path;
        // The value name is a path whose last part is cut off: "\Apps\TomTom Navigator\x.exe"
        // leads to ttnavigator.bif in "\Apps\TomTom Navigator".
        path.Format(_T("%s\\ttnavigator.bif"), (LPCTSTR)CeDevicePath(valueName.Left(slash)));
        CString text;
        try
        {
            text = ReadTextFile(path);
        }
        catch (CException* pException)
        {
            // An unreadable version file names no version.
            pException->Delete();
            continue;
        }
        int found = text.Find(_T("ApplicationVersion="));
        if (found < 0)
            continue;
        CString digits;
        // 19 is the length of "ApplicationVersion=". Reading stops at the first character that is
        // no digit, so "ApplicationVersion=7450" gives "7450".
        for (int i = found + 19; i < text.GetLength() && text[i] >= _T('0') && text[i] <= _T('9'); i++)
            digits += text[i];
        // The installed navigator's version is that of its one entry, not a sum of entries.
        if (!digits.IsEmpty())
        {
            version = digits;
            break;
        }
    }
    // The loop is left only by break, so the key is closed on each of those ways out.
    RegCloseKey(hKey);
    return version;
}

// The caller owns the source returned, which is not started yet.
CGPSPositionSource* CreatePositionSource()
{
    CString version = GetTomTomVersion();
    if (!version.IsEmpty())
    {
        // The thousands are the major version: "6030" gives 6 and the polling source, "7450" gives
        // 7 and the GPS API.
        long major = _wtol(version) / 1000;
        if (major < 7)
            return new CGPSPollingPositionSource();
        return new CGPSApiPositionSource();
    }
    // Without a known version, a bridge library that loads decides for polling. This navigator
    // serves only as the test; each polling run has one of its own.
    CGPSTomTomNavigator navigator;
    if (navigator.LoadInterface())
        return new CGPSPollingPositionSource();
    return new CGPSApiPositionSource();
}

// ---------------------------------------------------------------------------------------

void CreateCellInfoEvent()
{
    // A repeated call keeps the event that is there, as a new one would leave a waiting thread on
    // the old handle.
    if (g_hCellInfoEvent == NULL)
        g_hCellInfoEvent = CreateEvent(NULL, FALSE, FALSE, NULL);
}

void CloseCellInfoEvent()
{
    if (g_hCellInfoEvent != NULL)
    {
        // Set before closing, so that a wait in GetCellTowerInfo can end.
        SetEvent(g_hCellInfoEvent);
        CloseHandle(g_hCellInfoEvent);
    }
    g_hCellInfoEvent = NULL;
}

// Gives NULL when the radio, the function or the answer is missing. Otherwise the caller owns the
// new fix, in which only the four cell fields are filled.
CPositionFix* GetCellTowerInfo(CRadioContext* pContext)
{
    if (pContext == NULL || pContext->hRadio == NULL || pContext->hModule == NULL)
        return NULL;
    typedef HRESULT (WINAPI* PFN_RIL_GetCellTowerInfo)(HANDLE);
    // Looked up at run time, so the program also runs where the module does not export the
    // function.
    PFN_RIL_GetCellTowerInfo pGetCellTowerInfo =
        (PFN_RIL_GetCellTowerInfo)(void*)GetProcAddress(pContext->hModule, "RIL_GetCellTowerInfo");
    if (pGetCellTowerInfo == NULL)
        return NULL;
    pGetCellTowerInfo(pContext->hRadio);
    // Bounds the wait to half a second. The wait's result is not needed, because the answer
    // pointer below tells whether anything came.
    if (g_hCellInfoEvent != NULL)
        WaitForSingleObject(g_hCellInfoEvent, 500);
    // Takes the answer and leaves NULL in one step, so the same answer is not read again by the
    // next call.
    const DWORD* pAnswer = (const DWORD*)InterlockedExchangePointer((PVOID*)&g_pCellInfoAnswer, NULL);
    if (pAnswer == NULL)
        return NULL;
    CPositionFix* pFix = new CPositionFix();
    pFix->mobileCountryCode = (int)pAnswer[2];
    pFix->mobileNetworkCode = (int)pAnswer[3];
    pFix->locationAreaCode = (int)pAnswer[4];
    pFix->cellId = (int)pAnswer[5];
    return pFix;
}
