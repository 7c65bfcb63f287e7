/*
 * Imitates bringing up a network connection, with outcome and delay taken from the registry and
 * calls counted there. Once its arguments pass, the establishing call hands out a handle even when
 * the bring-up fails, and records it in a process-wide set guarded by a lock. Status and release
 * accept only handles in that set, and the status stays as it was when the handle was made.
 */
#include "connmgr.h"
#include "regext.h"
#include <set>

const GUID IID_DestNetInternet = { 0x436ef144, 0xb4fb, 0x4863, { 0xa0, 0x41, 0x8f, 0x90, 0x5a, 0x62, 0xc5, 0x72 } };

namespace
{

struct ConnectionHandle
{
    DWORD status;
};

// Handles given out and not yet released, so that a stale or foreign handle is refused
// instead of being read.
SRWLOCK gHandleLock = SRWLOCK_INIT;
// Created by the first establishing call and then kept; NULL means that no handle has been given
// out yet.
std::set<ConnectionHandle*>* gHandles;

BOOL IsLiveHandle(ConnectionHandle* handle)
{
    AcquireSRWLockShared(&gHandleLock);
    BOOL live = gHandles != NULL && gHandles->count(handle) != 0;
    ReleaseSRWLockShared(&gHandleLock);
    return live;
}

DWORD ReadDeviceDword(LPCWSTR pszValue, DWORD dwDefault)
{
    wchar_t key[MAX_PATH];
    CeGetDeviceKey(key, MAX_PATH);
    DWORD value = dwDefault;
    // Sets the default again, so the result does not depend on what a failed read left in value.
    if (FAILED(RegistryGetDWORD(HKEY_CURRENT_USER, key, pszValue, &value)))
        value = dwDefault;
    return value;
}

// An absent counter reads as 0, so the first call stores 1.
void CountCall(LPCWSTR pszValue)
{
    wchar_t key[MAX_PATH];
    CeGetDeviceKey(key, MAX_PATH);
    RegistrySetDWORD(HKEY_CURRENT_USER, key, pszValue, ReadDeviceDword(pszValue, 0) + 1);
}

}

HRESULT WINAPI ConnMgrMapURL(LPCWSTR pwszURL, GUID* pguid, DWORD* pdwIndex)
{
    if (pwszURL == NULL || pguid == NULL)
        return E_INVALIDARG;
    *pguid = IID_DestNetInternet;
    if (pdwIndex != NULL)
        *pdwIndex = 0;
    return S_OK;
}

HRESULT WINAPI ConnMgrEstablishConnectionSync(CONNMGR_CONNECTIONINFO* pConnInfo, HANDLE* phConnection,
                                              DWORD dwTimeout, DWORD* pdwStatus)
{
    // A wrong structure size is refused before the call is counted.
    if (pConnInfo == NULL || phConnection == NULL || pdwStatus == NULL
        || pConnInfo->cbSize != sizeof(CONNMGR_CONNECTIONINFO))
        return E_INVALIDARG;
    CountCall(L"ConnMgrCalls");

    DWORD status = ReadDeviceDword(L"ConnMgrStatus", CONNMGR_STATUS_CONNECTED);
    DWORD delay = ReadDeviceDword(L"ConnMgrDelay", 0);
    // A delay of 5000 against a time-out of 2000 sleeps 2 seconds and overrides the configured
    // status. A delay equal to the time-out still completes.
    if (delay > dwTimeout)
    {
        Sleep(dwTimeout);
        status = CONNMGR_STATUS_WAITINGCONNECTION;
    }
    else if (delay > 0)
    {
        Sleep(delay);
    }

    if (status == CONNMGR_STATUS_CONNECTED)
    {
        wchar_t key[MAX_PATH];
        CeGetConnectionsKey(key, MAX_PATH);
        DWORD count = 0;
        if (FAILED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, key, L"Count", &count)) || count == 0)
            RegistrySetDWORD(HKEY_LOCAL_MACHINE, key, L"Count", 1);
    }

    ConnectionHandle* handle = new ConnectionHandle;
    handle->status = status;
    AcquireSRWLockExclusive(&gHandleLock);
    if (gHandles == NULL)
        gHandles = new std::set<ConnectionHandle*>;
    gHandles->insert(handle);
    ReleaseSRWLockExclusive(&gHandleLock);

    *phConnection = (HANDLE)handle;
    *pdwStatus = status;
    if (status == CONNMGR_STATUS_CONNECTED)
        return S_OK;
    // The same comparison as above separates a time-out from a configured failure.
    return delay > dwTimeout ? HRESULT_FROM_WIN32(ERROR_TIMEOUT) : E_FAIL;
}

HRESULT WINAPI ConnMgrConnectionStatus(HANDLE hConnection, DWORD* pdwStatus)
{
    ConnectionHandle* handle = (ConnectionHandle*)hConnection;
    if (pdwStatus == NULL || !IsLiveHandle(handle))
        return E_INVALIDARG;
    *pdwStatus = handle->status;
    return S_OK;
}

HRESULT WINAPI ConnMgrReleaseConnection(HANDLE hConnection, LONG lCache)
{
    (void)lCache;
    ConnectionHandle* handle = (ConnectionHandle*)hConnection;
    AcquireSRWLockExclusive(&gHandleLock);
    // Erasing tests and removes in one step under the lock, so when a handle is released twice
    // only one call goes on to delete it.
    BOOL live = gHandles != NULL && gHandles->erase(handle) != 0;
    ReleaseSRWLockExclusive(&gHandleLock);
    if (!live)
        return E_INVALIDARG;
    delete handle;
    CountCall(L"ConnMgrReleases");
    return S_OK;
}
