/*
 * Serves the four GPS calls from the platform's gpsapi.dll when that binds completely, and
 * otherwise from a simulated receiver that plays a text file. The first call picks the
 * implementation for the whole process. In the simulation each open device has its own parsed
 * track and a thread, which waits for a step or an interval, publishes a record as the shared
 * latest data under gLock and signals the open devices. Readers copy that data under the same
 * lock. Closing a device ends its thread and frees it.
 */
#include "gpsapi.h"
#include "regext.h"
#include <set>
#include <string>
#include <vector>
#include <stdlib.h>
#include <wchar.h>

namespace
{

typedef HANDLE (WINAPI* PFN_GPSOpenDevice)(HANDLE, HANDLE, const WCHAR*, DWORD);
typedef DWORD (WINAPI* PFN_GPSGetPosition)(HANDLE, GPS_POSITION*, DWORD, DWORD);
typedef DWORD (WINAPI* PFN_GPSGetDeviceState)(GPS_DEVICE*);
typedef DWORD (WINAPI* PFN_GPSCloseDevice)(HANDLE);

// ---------------------------------------------------------------------------------------
// The scripted receiver of the desktop.

struct TrackRecord
{
    // FailedPosition comes from a pos line with the word fail; it replaces the latest position, so
    // reads fail until a later pos record arrives.
    enum Kind { Position, FailedPosition, State } kind;
    GPS_POSITION position;
    // Both states are taken from State records; a key left off the line stays 0, which is
    // SERVICE_STATE_OFF.
    DWORD serviceState;
    DWORD deviceState;
};

struct Track
{
    Track() : interval(0), loop(false) {}
    std::vector<TrackRecord> records;
    DWORD interval;
    bool loop;
};

struct Device
{
    HANDLE hNewLocation;
    HANDLE hStateChange;
    HANDLE hStop;
    HANDLE hStep;       // the test's step event, or NULL
    HANDLE hThread;
    Track track;
    size_t next;        // index of the record the next step takes
};

// The receiver's latest data, shared by every open device as the real one is.
CRITICAL_SECTION gLock;
INIT_ONCE gLockOnce = INIT_ONCE_STATIC_INIT;
std::set<Device*>* gDevices;
// False until a pos record is played; gLatest has no meaning before that.
bool gHaveRecord;
TrackRecord gLatest;
DWORD gServiceState = SERVICE_STATE_ON;
DWORD gDeviceState = SERVICE_STATE_ON;
FILETIME gLastData;

BOOL CALLBACK InitLock(PINIT_ONCE, PVOID, PVOID*)
{
    InitializeCriticalSection(&gLock);
    return TRUE;
}

struct Locked
{
    Locked()
    {
        InitOnceExecuteOnce(&gLockOnce, InitLock, NULL, NULL);
        EnterCriticalSection(&gLock);
    }
    ~Locked() { LeaveCriticalSection(&gLock); }
};

// A missing value and one too long for the buffer both give an empty string, which the caller
// treats as not configured.
std::wstring ReadDeviceString(LPCWSTR pszValue)
{
    wchar_t key[MAX_PATH];
    CeGetDeviceKey(key, MAX_PATH);
    wchar_t data[MAX_PATH * 2];
    DWORD cb = sizeof(data) - sizeof(wchar_t);
    DWORD type = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, key, pszValue, RRF_RT_REG_SZ, &type, data, &cb) != ERROR_SUCCESS)
        return std::wstring();
    return std::wstring(data);
}

void WriteOpenCount(DWORD count)
{
    wchar_t key[MAX_PATH];
    CeGetDeviceKey(key, MAX_PATH);
    RegistrySetDWORD(HKEY_CURRENT_USER, key, L"GpsOpenCount", count);
}

void EpochToSystemTime(long long seconds, SYSTEMTIME* pTime)
{
    ULARGE_INTEGER ticks;
    // FILETIME counts 100 ns ticks from 1601, and 11644473600 seconds lie between then and 1970.
    // For 0 seconds this gives 116444736000000000 ticks, which is 1 January 1970, 00:00 UTC.
    ticks.QuadPart = (ULONGLONG)(seconds + 11644473600LL) * 10000000ULL;
    FILETIME ft;
    ft.dwLowDateTime = ticks.LowPart;
    ft.dwHighDateTime = ticks.HighPart;
    FileTimeToSystemTime(&ft, pTime);
}

// Splits a trimmed line at blanks: the first word picks the kind, the rest are key=value tokens or
// the word fail. An unknown kind, an unknown key or a token without an equals sign rejects the
// line. "pos lat=48.5 lon=9" gives a Position with valid bits 0x2 | 0x4 = 0x6.
bool ParseRecord(const std::string& line, TrackRecord& record)
{
    ZeroMemory(&record, sizeof(record));
    // DesktopGetPosition copies the whole struct to the caller, so version and size must be filled
    // here; otherwise the caller's next call with the same struct would be refused.
    record.position.dwVersion = GPS_VERSION_1;
    record.position.dwSize = sizeof(GPS_POSITION);
    size_t pos = line.find_first_of(" \t");
    std::string kind = line.substr(0, pos);
    if (kind == "state")
        record.kind = TrackRecord::State;
    else if (kind == "pos")
        record.kind = TrackRecord::Position;
    else
        return false;

    DWORD fields = 0;
    bool fieldsGiven = false;
    while (pos != std::string::npos)
    {
        size_t start = line.find_first_not_of(" \t", pos);
        if (start == std::string::npos)
            break;
        pos = line.find_first_of(" \t", start);
        std::string token = line.substr(start, pos == std::string::npos ? std::string::npos : pos - start);
        if (token == "fail")
        {
            record.kind = TrackRecord::FailedPosition;
            continue;
        }
        size_t eq = token.find('=');
        if (eq == std::string::npos)
            return false;
        std::string key = token.substr(0, eq);
        const char* value = token.c_str() + eq + 1;
        GPS_POSITION& p = record.position;
        if (key == "lat") { p.dblLatitude = strtod(value, NULL); fields |= GPS_VALID_LATITUDE; }
        else if (key == "lon") { p.dblLongitude = strtod(value, NULL); fields |= GPS_VALID_LONGITUDE; }
        else if (key == "speed") { p.flSpeed = (float)strtod(value, NULL); fields |= GPS_VALID_SPEED; }
        else if (key == "heading") { p.flHeading = (float)strtod(value, NULL); fields |= GPS_VALID_HEADING; }
        else if (key == "used") { p.dwSatelliteCount = strtoul(value, NULL, 10); fields |= GPS_VALID_SATELLITE_COUNT; }
        else if (key == "view") { p.dwSatellitesInView = strtoul(value, NULL, 10); fields |= GPS_VALID_SATELLITES_IN_VIEW; }
        else if (key == "utc") { EpochToSystemTime(strtoll(value, NULL, 10), &p.stUTCTime); fields |= GPS_VALID_UTC_TIME; }
        else if (key == "fields") { p.dwValidFields = strtoul(value, NULL, 0); fieldsGiven = true; }
        else if (key == "service") record.serviceState = strtoul(value, NULL, 10);
        else if (key == "device") record.deviceState = strtoul(value, NULL, 10);
        else return false;
    }
    // An explicit fields value, decimal or hex, wins wherever it stands on the line, so a track
    // can deliver data whose valid bits are off.
    if (!fieldsGiven)
        record.position.dwValidFields = fields;
    return true;
}

// One bad line makes the load fail, and so does a file that cannot be opened. A file without
// records loads, and its device then plays nothing.
bool LoadTrack(const std::wstring& path, Track& track)
{
    FILE* file = _wfopen(path.c_str(), L"rb");
    if (file == NULL)
        return false;
    std::string text;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof(buffer), file)) > 0)
        text.append(buffer, n);
    fclose(file);

    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find('\n', start);
        std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        start = end == std::string::npos ? text.size() : end + 1;
        // The file is read in binary mode, so Windows line ends still carry their carriage return
        // here.
        while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t'))
            line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '#')
            continue;
        line = line.substr(first);
        // These two settings act on the whole track wherever they stand; of several interval lines
        // the last one counts.
        if (line == "loop")
            track.loop = true;
        else if (line.compare(0, 9, "interval ") == 0)
            track.interval = strtoul(line.c_str() + 9, NULL, 10);
        else
        {
            TrackRecord record;
            if (!ParseRecord(line, record))
                return false;
            track.records.push_back(record);
        }
    }
    return true;
}

// Runs on the device's player thread, the sole user of next after the open, so the index moves
// outside the lock. With three records next ends at 3: a looping track goes back to 0, another
// returns without signalling.
void TakeNextRecord(Device* pDevice)
{
    if (pDevice->track.records.empty())
        return;
    if (pDevice->next >= pDevice->track.records.size())
    {
        if (!pDevice->track.loop)
            return;
        pDevice->next = 0;
    }
    const TrackRecord& record = pDevice->track.records[pDevice->next++];
    // The data and the events are set under one lock, so a device that DesktopCloseDevice has
    // taken out of the set is not signalled afterwards and its owner may close the events.
    Locked lock;
    GetSystemTimeAsFileTime(&gLastData);
    if (record.kind == TrackRecord::State)
    {
        gServiceState = record.serviceState;
        gDeviceState = record.deviceState;
    }
    else
    {
        gLatest = record;
        gHaveRecord = true;
    }
    // Every program that has the receiver open hears of it, as on the device.
    for (Device* pOpen : *gDevices)
        SetEvent(record.kind == TrackRecord::State ? pOpen->hStateChange : pOpen->hNewLocation);
}

DWORD WINAPI PlayerProc(LPVOID pParam)
{
    Device* pDevice = (Device*)pParam;
    // hStop stands first because the wait reports the lowest signalled index, so a pending step
    // cannot hold up the stop. Without a step event count is 1, which keeps the NULL handle out of
    // the wait.
    HANDLE handles[2] = { pDevice->hStop, pDevice->hStep };
    DWORD count = pDevice->hStep != NULL ? 2 : 1;
    DWORD timeout = pDevice->track.interval != 0 ? pDevice->track.interval : INFINITE;
    for (;;)
    {
        DWORD rc = WaitForMultipleObjects(count, handles, FALSE, timeout);
        // What remains is a step or a timeout, and both take one record. The next wait starts
        // afresh, so a step also restarts the interval.
        if (rc == WAIT_OBJECT_0 || rc == WAIT_FAILED)
            return 0;
        TakeNextRecord(pDevice);
    }
}

// Compares the pointer without dereferencing it, so a handle already closed can be tested. The
// caller must hold gLock.
bool IsOpen(Device* pDevice)
{
    return gDevices != NULL && gDevices->count(pDevice) != 0;
}

// The returned handle is the Device pointer, which DesktopCloseDevice frees. The last error is
// ERROR_DEV_NOT_EXIST without a configured track, ERROR_BAD_FORMAT for one that cannot be read or
// parsed, else the system's own.
HANDLE WINAPI DesktopOpenDevice(HANDLE hNewLocationData, HANDLE hDeviceStateChange, const WCHAR* szDeviceName,
                                DWORD dwFlags)
{
    (void)szDeviceName;
    (void)dwFlags;
    std::wstring trackPath = ReadDeviceString(L"GpsTrack");
    if (trackPath.empty())
    {
        SetLastError(ERROR_DEV_NOT_EXIST);
        return NULL;
    }
    Device* pDevice = new Device();
    pDevice->hNewLocation = hNewLocationData;
    pDevice->hStateChange = hDeviceStateChange;
    pDevice->next = 0;
    pDevice->hStep = NULL;
    if (!LoadTrack(trackPath, pDevice->track))
    {
        delete pDevice;
        SetLastError(ERROR_BAD_FORMAT);
        return NULL;
    }
    std::wstring stepName = ReadDeviceString(L"GpsStepEvent");
    // If an event of this name exists already, CreateEventW opens that one, which is how a test in
    // another process can step the track.
    if (!stepName.empty())
        pDevice->hStep = CreateEventW(NULL, FALSE, FALSE, stepName.c_str());
    pDevice->hStop = CreateEventW(NULL, TRUE, FALSE, NULL);
    pDevice->hThread = pDevice->hStop != NULL ? CreateThread(NULL, 0, PlayerProc, pDevice, 0, NULL) : NULL;
    if (pDevice->hThread == NULL)
    {
        // Saved before the clean-up, since CloseHandle may overwrite the last error.
        DWORD error = GetLastError();
        if (pDevice->hStop != NULL)
            CloseHandle(pDevice->hStop);
        if (pDevice->hStep != NULL)
            CloseHandle(pDevice->hStep);
        delete pDevice;
        SetLastError(error);
        return NULL;
    }
    Locked lock;
    if (gDevices == NULL)
        gDevices = new std::set<Device*>();
    gDevices->insert(pDevice);
    WriteOpenCount((DWORD)gDevices->size());
    return (HANDLE)pDevice;
}

// The copy is made under gLock, so the player cannot change the record halfway. An open device
// gets ERROR_NO_DATA before the first pos record and ERROR_GEN_FAILURE while the latest one is a
// failed position.
DWORD WINAPI DesktopGetPosition(HANDLE hGPSDevice, GPS_POSITION* pGPSPosition, DWORD dwMaximumAge, DWORD dwFlags)
{
    (void)dwMaximumAge;
    if (pGPSPosition == NULL || dwFlags != 0 || pGPSPosition->dwVersion != GPS_VERSION_1
        || pGPSPosition->dwSize != sizeof(GPS_POSITION))
        return ERROR_INVALID_PARAMETER;
    Locked lock;
    if (!IsOpen((Device*)hGPSDevice))
        return ERROR_INVALID_PARAMETER;
    if (!gHaveRecord)
        return ERROR_NO_DATA;
    if (gLatest.kind == TrackRecord::FailedPosition)
        return ERROR_GEN_FAILURE;
    *pGPSPosition = gLatest.position;
    return ERROR_SUCCESS;
}

// Takes no handle, so it answers even when no device is open.
DWORD WINAPI DesktopGetDeviceState(GPS_DEVICE* pGPSDevice)
{
    if (pGPSDevice == NULL || pGPSDevice->dwVersion != GPS_VERSION_1 || pGPSDevice->dwSize != sizeof(GPS_DEVICE))
        return ERROR_INVALID_PARAMETER;
    Locked lock;
    pGPSDevice->dwServiceState = gServiceState;
    pGPSDevice->dwDeviceState = gDeviceState;
    pGPSDevice->ftLastDataReceived = gLastData;
    lstrcpynW(pGPSDevice->szGPSDriverPrefix, L"GPD0:", GPS_MAX_PREFIX_NAME);
    lstrcpynW(pGPSDevice->szGPSMultiplexPrefix, L"GPS0:", GPS_MAX_PREFIX_NAME);
    lstrcpynW(pGPSDevice->szGPSFriendlyName, L"Scripted receiver", GPS_MAX_FRIENDLY_NAME);
    return ERROR_SUCCESS;
}

// Takes the device out of the set, stops its thread, and frees the memory once the thread has
// ended, because the player uses the Device until then. Closing the same handle again finds it
// gone from the set.
DWORD WINAPI DesktopCloseDevice(HANDLE hGPSDevice)
{
    Device* pDevice = (Device*)hGPSDevice;
    {
        Locked lock;
        if (!IsOpen(pDevice))
            return ERROR_INVALID_PARAMETER;
        gDevices->erase(pDevice);
        WriteOpenCount((DWORD)gDevices->size());
        if (gDevices->empty())
            gHaveRecord = false;
    }
    // gLock must be released by now: the player may be waiting for it in TakeNextRecord, and
    // joining the thread with the lock held would deadlock.
    SetEvent(pDevice->hStop);
    WaitForSingleObject(pDevice->hThread, INFINITE);
    CloseHandle(pDevice->hThread);
    CloseHandle(pDevice->hStop);
    if (pDevice->hStep != NULL)
        CloseHandle(pDevice->hStep);
    delete pDevice;
    return ERROR_SUCCESS;
}

// ---------------------------------------------------------------------------------------
// Binding: the platform's driver when the system has it, the scripted receiver otherwise.

struct GpsApi
{
    PFN_GPSOpenDevice open;
    PFN_GPSGetPosition getPosition;
    PFN_GPSGetDeviceState getDeviceState;
    PFN_GPSCloseDevice close;
};

GpsApi gApi;
INIT_ONCE gApiOnce = INIT_ONCE_STATIC_INIT;

// Binds all four calls or none: a handle from one implementation means nothing to the other, so a
// DLL lacking an export is unloaded and the desktop functions fill the whole table.
BOOL CALLBACK BindApi(PINIT_ONCE, PVOID, PVOID*)
{
    wchar_t path[MAX_PATH];
    UINT n = GetSystemDirectoryW(path, MAX_PATH);
    HMODULE hModule = NULL;
    // 12 is the 11 characters of \gpsapi.dll plus the terminator; a system folder of 19 characters
    // needs 31 of the 260.
    if (n != 0 && n + 12 < MAX_PATH)
    {
        lstrcatW(path, L"\\gpsapi.dll");
        if (GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES)
            hModule = LoadLibraryW(path);
    }
    if (hModule != NULL)
    {
        gApi.open = (PFN_GPSOpenDevice)(void*)GetProcAddress(hModule, "GPSOpenDevice");
        gApi.getPosition = (PFN_GPSGetPosition)(void*)GetProcAddress(hModule, "GPSGetPosition");
        gApi.getDeviceState = (PFN_GPSGetDeviceState)(void*)GetProcAddress(hModule, "GPSGetDeviceState");
        gApi.close = (PFN_GPSCloseDevice)(void*)GetProcAddress(hModule, "GPSCloseDevice");
        if (gApi.open != NULL && gApi.getPosition != NULL && gApi.getDeviceState != NULL && gApi.close != NULL)
            return TRUE;
        FreeLibrary(hModule);
    }
    gApi.open = DesktopOpenDevice;
    gApi.getPosition = DesktopGetPosition;
    gApi.getDeviceState = DesktopGetDeviceState;
    gApi.close = DesktopCloseDevice;
    return TRUE;
}

// The first caller binds while other threads wait, so nobody sees a half-filled table.
const GpsApi& Api()
{
    InitOnceExecuteOnce(&gApiOnce, BindApi, NULL, NULL);
    return gApi;
}

}

HANDLE WINAPI GPSOpenDevice(HANDLE hNewLocationData, HANDLE hDeviceStateChange, const WCHAR* szDeviceName,
                            DWORD dwFlags)
{
    return Api().open(hNewLocationData, hDeviceStateChange, szDeviceName, dwFlags);
}

DWORD WINAPI GPSGetPosition(HANDLE hGPSDevice, GPS_POSITION* pGPSPosition, DWORD dwMaximumAge, DWORD dwFlags)
{
    return Api().getPosition(hGPSDevice, pGPSPosition, dwMaximumAge, dwFlags);
}

DWORD WINAPI GPSGetDeviceState(GPS_DEVICE* pGPSDevice)
{
    return Api().getDeviceState(pGPSDevice);
}

DWORD WINAPI GPSCloseDevice(HANDLE hGPSDevice)
{
    return Api().close(hGPSDevice);
}
