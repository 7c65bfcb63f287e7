// Test build of "itcscan.dll": scanners that block in ITCSCAN_SyncRead until the test
// injects a code or the read is cancelled; every call is recorded.
#include "ScanTestChannel.h"
#include "devices/ScannerApi.h"
#include <type_traits>

namespace
{

// Keeps a small table of scanners whose slots are handed out as handles. A read registers itself
// in its slot, then waits for either the slot's cancel event or the shared data event, and on data
// copies the code from the ScanTestChannel. ITCSCAN_CancelRead ends the wait from another thread,
// and ITCSCAN_Close looks at the read count to notice a read that is still blocked. g_lock guards
// the table but is not held during the wait, or no cancel could get through.
const int kMaxScanners = 8;
// A handle is this base plus the slot: slot 2 is 0x1002. A zero handle therefore falls outside the
// table.
const ITCSCANHANDLE kHandleBase = 0x1000;

struct Scanner
{
    BOOL bOpen;
    HANDLE hCancel;   // manual-reset: a cancel ends every read until the scanner closes
    LONG nReading;    // reads blocked in ITCSCAN_SyncRead
};

Scanner g_scanners[kMaxScanners];
// Guards g_scanners; DllMain sets it up before an export can be called.
CRITICAL_SECTION g_lock;

ScanTestChannel* Channel()
{
    static ScanTestChannel* s_pChannel = OpenScanTestChannel();
    return s_pChannel;
}

// The event resets itself, so one injected code releases one read, whichever scanner it belongs
// to.
HANDLE DataEvent()
{
    static HANDLE s_hEvent = OpenScanTestEvent(SCANTEST_ITC_EVENT);
    return s_hEvent;
}

// The scanner's cancel event, NULL for a handle that is not open; nReadingDelta counts a
// read that begins (1) or ends (-1).
HANDLE CancelEventOf(ITCSCANHANDLE hScanner, LONG nReadingDelta = 0)
{
    HANDLE hCancel = NULL;
    EnterCriticalSection(&g_lock);
    ITCSCANHANDLE i = hScanner - kHandleBase;
    // A read that ends may find its scanner closed meanwhile; it must still be let in to take back
    // its count.
    if (i >= 0 && i < kMaxScanners && (g_scanners[i].bOpen || nReadingDelta < 0))
    {
        hCancel = g_scanners[i].hCancel;
        g_scanners[i].nReading += nReadingDelta;
    }
    LeaveCriticalSection(&g_lock);
    return hCancel;
}

}

extern "C" {

BOOL WINAPI DllMain(HINSTANCE, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
        InitializeCriticalSection(&g_lock);
    else if (dwReason == DLL_PROCESS_DETACH)
        DeleteCriticalSection(&g_lock);
    return TRUE;
}

HRESULT WINAPI ITCSCAN_Open(ITCSCANHANDLE* phScanner, LPCWSTR pszDeviceName)
{
    RecordScanTestCall(Channel(), "ITCSCAN_Open", 0, pszDeviceName);
    if (ScanTestCallFails(Channel(), "ITCSCAN_Open") || phScanner == NULL)
        return E_FAIL;
    HRESULT hr = E_OUTOFMEMORY;
    EnterCriticalSection(&g_lock);
    for (int i = 0; i < kMaxScanners; ++i)
    {
        if (!g_scanners[i].bOpen)
        {
            // A new event for each opening, so a cancel from the slot's earlier use does not end
            // the new scanner's reads.
            g_scanners[i].hCancel = CreateEventW(NULL, TRUE, FALSE, NULL);
            g_scanners[i].bOpen = TRUE;
            *phScanner = kHandleBase + i;
            hr = S_OK;
            break;
        }
    }
    LeaveCriticalSection(&g_lock);
    if (SUCCEEDED(hr) && Channel() != NULL)
        InterlockedIncrement(&Channel()->openScanners);
    return hr;
}

HRESULT WINAPI ITCSCAN_Close(ITCSCANHANDLE hScanner)
{
    RecordScanTestCall(Channel(), "ITCSCAN_Close", hScanner, NULL);
    HRESULT hr = E_HANDLE;
    EnterCriticalSection(&g_lock);
    ITCSCANHANDLE i = hScanner - kHandleBase;
    if (i >= 0 && i < kMaxScanners && g_scanners[i].bOpen && g_scanners[i].nReading > 0)
    {
        // A read still blocked on this scanner keeps its event; the test sees the record.
        RecordScanTestCall(Channel(), "ITCSCAN_Close under a read", hScanner, NULL);
        // The slot counts as closed, but its event handle is left open because the blocked read is
        // still waiting on it.
        g_scanners[i].bOpen = FALSE;
        hr = S_OK;
    }
    else if (i >= 0 && i < kMaxScanners && g_scanners[i].bOpen)
    {
        CloseHandle(g_scanners[i].hCancel);
        g_scanners[i].hCancel = NULL;
        g_scanners[i].bOpen = FALSE;
        hr = S_OK;
    }
    LeaveCriticalSection(&g_lock);
    // The counter lies in shared memory outside g_lock, hence the interlocked change.
    if (SUCCEEDED(hr) && Channel() != NULL)
        InterlockedDecrement(&Channel()->openScanners);
    return hr;
}

HRESULT WINAPI ITCSCAN_SetScannerEnable(ITCSCANHANDLE hScanner, INT32 nEnable)
{
    RecordScanTestCall(Channel(), "ITCSCAN_SetScannerEnable", nEnable, NULL);
    if (ScanTestCallFails(Channel(), "ITCSCAN_SetScannerEnable"))
        return E_FAIL;
    // Only checks that the handle is open; enabling or disabling has no influence on reads.
    return CancelEventOf(hScanner) != NULL ? S_OK : E_HANDLE;
}

HRESULT WINAPI ITCSCAN_SyncRead(ITCSCANHANDLE hScanner, ITCSCAN_READ_REQUEST* pRequest)
{
    ScanTestChannel* pChannel = Channel();
    RecordScanTestCall(pChannel, "ITCSCAN_SyncRead", pRequest != NULL ? (LONG_PTR)pRequest->cbBuffer : -1, NULL);
    if (pRequest == NULL || pRequest->pbBuffer == NULL || pChannel == NULL)
        return E_INVALIDARG;
    // Fetches the event and counts the read under one lock, so ITCSCAN_Close cannot slip in
    // between and close the event unnoticed.
    HANDLE hCancel = CancelEventOf(hScanner, 1);
    if (hCancel == NULL)
        return E_HANDLE;
    // The order matters: when both are signalled the wait reports the lower index, so a cancel
    // wins and the code's event stays set for a later read.
    HANDLE handles[2] = { hCancel, DataEvent() };
    DWORD wait = WaitForMultipleObjects(2, handles, FALSE, pRequest->dwTimeout);
    CancelEventOf(hScanner, -1);
    if (wait == WAIT_OBJECT_0)
    {
        RecordScanTestCall(pChannel, "ITCSCAN_SyncRead cancelled", 0, NULL);
        return E_ABORT;
    }
    // A timeout ends here too, as E_FAIL.
    if (wait != WAIT_OBJECT_0 + 1)
        return E_FAIL;
    // Checked only after the wait, so a read set to fail still blocks until a code arrives and
    // uses up its event.
    if (ScanTestCallFails(pChannel, "ITCSCAN_SyncRead"))
        return E_FAIL;
    // Keeps to the caller's size, but may report more than it wrote.
    DWORD n = pChannel->dataLength < pRequest->cbBuffer ? pChannel->dataLength : pRequest->cbBuffer;
    memcpy(pRequest->pbBuffer, pChannel->data, n);
    pRequest->cbReturned = pChannel->reportedLength >= 0 ? (DWORD)pChannel->reportedLength : n;
    return S_OK;
}

HRESULT WINAPI ITCSCAN_CancelRead(ITCSCANHANDLE hScanner)
{
    RecordScanTestCall(Channel(), "ITCSCAN_CancelRead", hScanner, NULL);
    HANDLE hCancel = CancelEventOf(hScanner);
    if (hCancel == NULL)
        return E_HANDLE;
    // The event stays set, so reads started after this return E_ABORT at once until the scanner is
    // closed and opened again.
    SetEvent(hCancel);
    return S_OK;
}

}

// Ties the exports to the function pointer types in ScannerApi.h, so a change on one side alone
// does not compile.
static_assert(std::is_same<decltype(&ITCSCAN_Open), PFN_ITCSCAN_Open>::value, "ITCSCAN_Open");
static_assert(std::is_same<decltype(&ITCSCAN_Close), PFN_ITCSCAN_Close>::value, "ITCSCAN_Close");
static_assert(std::is_same<decltype(&ITCSCAN_SetScannerEnable), PFN_ITCSCAN_SetScannerEnable>::value, "ITCSCAN_SetScannerEnable");
static_assert(std::is_same<decltype(&ITCSCAN_SyncRead), PFN_ITCSCAN_SyncRead>::value, "ITCSCAN_SyncRead");
static_assert(std::is_same<decltype(&ITCSCAN_CancelRead), PFN_ITCSCAN_CancelRead>::value, "ITCSCAN_CancelRead");
