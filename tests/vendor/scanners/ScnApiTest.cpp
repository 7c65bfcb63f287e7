// Test build of "ScnAPI32.dll": one asynchronous read at a time, completed by a worker of
// the open scanner when the test injects a code, with the label buffer posted to the
// window that asked; every call is recorded.
#include "ScanTestChannel.h"
#include "devices/ScannerApi.h"
#include <type_traits>

namespace
{

// State of the device between SCAN_Open and SCAN_Close. A non-NULL pBuffer is what marks a read as
// pending; the code that sets it back to NULL under g_lock also owes the one decrement of
// pendingReads.
struct Scanner
{
    BOOL bOpen;
    // Looked at when a read is started; a read that is already pending completes even after
    // SCAN_Disable.
    BOOL bEnabled;
    HANDLE hWorker;
    HANDLE hClose;
    // The pending read, guarded by g_lock.
    BYTE* pBuffer;
    HWND hWnd;
    UINT uiMsg;
    // Counts the accepted reads of one opening. SCAN_Open zeroes it, so the first read gets 1.
    DWORD dwRequestId;
};

Scanner g_scanner;   // the device has one scanner
CRITICAL_SECTION g_lock;

// Opened on the first call from an export or the worker and kept from then on, so no export
// depends on another having run first.
ScanTestChannel* Channel()
{
    static ScanTestChannel* s_pChannel = OpenScanTestChannel();
    return s_pChannel;
}

HANDLE DataEvent()
{
    static HANDLE s_hEvent = OpenScanTestEvent(SCANTEST_SCN_EVENT);
    return s_hEvent;
}

HANDLE HandleOf(Scanner* pScanner)
{
    return (HANDLE)pScanner;
}

// Compares the handle without following it, so a foreign value gives NULL, as does the right
// handle while the scanner is closed. After a reopening the old handle value is valid again,
// because the address is the same.
Scanner* ScannerOf(HANDLE hScanner)
{
    return hScanner == HandleOf(&g_scanner) && g_scanner.bOpen ? &g_scanner : NULL;
}

// Copies bytes instead of storing through a DWORD pointer, so the offset needs no alignment.
void PutDword(BYTE* pBuffer, size_t offset, DWORD value)
{
    memcpy(pBuffer + offset, &value, sizeof(value));
}

DWORD GetDword(const BYTE* pBuffer, size_t offset)
{
    DWORD value;
    memcpy(&value, pBuffer + offset, sizeof(value));
    return value;
}

// The label buffer's text capacity in characters, kept behind the header's used words.
const size_t kCapacityOffset = 8;

// Runs on the worker thread. The read is taken out of the scanner under the lock and the buffer
// filled outside it, so a code completes at most one read and the next read can already be asked
// for meanwhile.
void CompleteRead(Scanner* pScanner)
{
    ScanTestChannel* pChannel = Channel();
    EnterCriticalSection(&g_lock);
    BYTE* pBuffer = pScanner->pBuffer;
    HWND hWnd = pScanner->hWnd;
    UINT uiMsg = pScanner->uiMsg;
    pScanner->pBuffer = NULL;
    LeaveCriticalSection(&g_lock);
    // A code that finds no read waiting is counted and lost; it is not kept for the next read.
    if (pBuffer == NULL)
    {
        RecordScanTestCall(pChannel, "code dropped: no read pending", 0, NULL);
        InterlockedIncrement(&pChannel->droppedCodes);
        return;
    }
    InterlockedDecrement(&pChannel->pendingReads);

    // The test chooses the used header size; zero or less means the full header. Below 16, say 12,
    // the text goes to the default offset, though the text offset word still names the other
    // place. A reader therefore has to check the used size before it follows that word.
    DWORD used = pChannel->labelUsedSize > 0 ? (DWORD)pChannel->labelUsedSize : SCANTEST_SCN_HEADER_SIZE;
    size_t textOffset = used >= 16 ? SCANTEST_SCN_TEXT_OFFSET : SCN_LABEL_DEFAULT_TEXT_OFFSET;
    DWORD capacity = GetDword(pBuffer, kCapacityOffset);
    PutDword(pBuffer, SCN_LABEL_USED_SIZE_OFFSET, used);
    PutDword(pBuffer, SCN_LABEL_TEXT_OFFSET_OFFSET, SCANTEST_SCN_TEXT_OFFSET);
    PutDword(pBuffer, SCN_LABEL_STATUS_OFFSET, (DWORD)pChannel->labelStatus);
    // Keeps to the buffer's capacity; a full buffer has no terminating zero.
    DWORD chars = pChannel->dataLength / sizeof(WCHAR);
    // The length comes in bytes. With a capacity of 20, 50 bytes are 25 characters, cut to 20
    // without a zero; 10 bytes are 5 characters and a zero after them.
    if (chars > capacity)
        chars = capacity;
    memcpy(pBuffer + textOffset, pChannel->data, chars * sizeof(WCHAR));
    if (chars < capacity)
        memset(pBuffer + textOffset + chars * sizeof(WCHAR), 0, sizeof(WCHAR));
    RecordScanTestCall(pChannel, "read completed", chars, NULL);
    // Comes last, since the window may read or free the buffer on its own thread as soon as the
    // message is posted.
    PostMessageW(hWnd, uiMsg, 0, (LPARAM)pBuffer);
}

// The close event stands first in the array, and the wait reports the lowest signalled index, so
// closing wins over a code that arrives at the same time. A failed wait ends the loop too.
DWORD WINAPI WorkerProc(LPVOID pParam)
{
    Scanner* pScanner = (Scanner*)pParam;
    HANDLE handles[2] = { pScanner->hClose, DataEvent() };
    while (WaitForMultipleObjects(2, handles, FALSE, INFINITE) == WAIT_OBJECT_0 + 1)
        CompleteRead(pScanner);
    return 0;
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

DWORD WINAPI SCAN_Open(LPCWSTR pszDeviceName, HANDLE* phScanner)
{
    RecordScanTestCall(Channel(), "SCAN_Open", 0, pszDeviceName);
    if (ScanTestCallFails(Channel(), "SCAN_Open") || phScanner == NULL || g_scanner.bOpen)
        return 1;
    // Clears the closed handles and the request count of an earlier opening, so it has to come
    // before the new handles are stored.
    memset(&g_scanner, 0, sizeof(g_scanner));
    g_scanner.hClose = CreateEventW(NULL, TRUE, FALSE, NULL);
    // The worker copies hClose as its first step, so the event must exist before the thread
    // starts.
    g_scanner.hWorker = CreateThread(NULL, 0, WorkerProc, &g_scanner, 0, NULL);
    g_scanner.bOpen = TRUE;
    *phScanner = HandleOf(&g_scanner);
    InterlockedIncrement(&Channel()->openScanners);
    return 0;
}

DWORD WINAPI SCAN_Enable(HANDLE hScanner)
{
    RecordScanTestCall(Channel(), "SCAN_Enable", 0, NULL);
    Scanner* pScanner = ScannerOf(hScanner);
    if (ScanTestCallFails(Channel(), "SCAN_Enable") || pScanner == NULL)
        return 1;
    pScanner->bEnabled = TRUE;
    return 0;
}

// dwSize counts characters, from 1 to 4096, and byte buffers are refused with NULL.
LPVOID WINAPI SCAN_AllocateBuffer_W(BOOL bText, DWORD dwSize)
{
    RecordScanTestCall(Channel(), "SCAN_AllocateBuffer_W", dwSize, bText ? L"text" : L"bytes");
    if (ScanTestCallFails(Channel(), "SCAN_AllocateBuffer_W") || !bText || dwSize == 0 || dwSize > 4096)
        return NULL;
    // The slack is allocated but not part of the capacity word, which keeps dwSize. A reader that
    // runs a little too far so meets 'X' characters inside the allocation.
    size_t chars = dwSize + SCANTEST_SCN_SLACK_CHARS;
    size_t size = SCANTEST_SCN_TEXT_OFFSET + chars * sizeof(WCHAR);
    BYTE* pBuffer = (BYTE*)HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, size);
    if (pBuffer == NULL)
        return NULL;
    // Text areas of both layouts and the slack behind them hold 'X', so that a reader that
    // goes past the text shows it.
    for (size_t offset = SCN_LABEL_DEFAULT_TEXT_OFFSET; offset + 1 < size; offset += sizeof(WCHAR))
    {
        pBuffer[offset] = 'X';
        pBuffer[offset + 1] = 0;
    }
    PutDword(pBuffer, SCN_LABEL_ALLOCATED_SIZE_OFFSET, SCANTEST_SCN_HEADER_SIZE);
    PutDword(pBuffer, SCN_LABEL_USED_SIZE_OFFSET, SCANTEST_SCN_HEADER_SIZE);
    PutDword(pBuffer, kCapacityOffset, dwSize);
    PutDword(pBuffer, SCN_LABEL_TEXT_OFFSET_OFFSET, SCANTEST_SCN_TEXT_OFFSET);
    InterlockedIncrement(&Channel()->liveBuffers);
    return pBuffer;
}

// Returns at once; the label comes later as uiMsg with the buffer in lParam. The timeout is
// recorded but does not end the read. Gives 1 for a refused call and 2 while another read is
// pending.
DWORD WINAPI SCAN_ReadLabelMsg_W(HANDLE hScanner, LPVOID pBuffer, HWND hWnd, UINT uiMsg, DWORD dwTimeout,
                                 DWORD* pdwRequestId)
{
    RecordScanTestCall(Channel(), "SCAN_ReadLabelMsg_W", dwTimeout, NULL);
    Scanner* pScanner = ScannerOf(hScanner);
    if (ScanTestCallFails(Channel(), "SCAN_ReadLabelMsg_W") || pScanner == NULL || !pScanner->bEnabled
        || pBuffer == NULL || !IsWindow(hWnd))
        return 1;
    DWORD result = 0;
    EnterCriticalSection(&g_lock);
    if (pScanner->pBuffer != NULL)
    {
        result = 2;   // one read at a time
    }
    else
    {
        pScanner->pBuffer = (BYTE*)pBuffer;
        pScanner->hWnd = hWnd;
        pScanner->uiMsg = uiMsg;
        pScanner->dwRequestId += 1;
        if (pdwRequestId != NULL)
            *pdwRequestId = pScanner->dwRequestId;
    }
    LeaveCriticalSection(&g_lock);
    if (result == 0)
        InterlockedIncrement(&Channel()->pendingReads);
    else
        RecordScanTestCall(Channel(), "SCAN_ReadLabelMsg_W while a read is pending", 0, NULL);
    return result;
}

DWORD WINAPI SCAN_DeallocateBuffer_W(LPVOID pBuffer)
{
    RecordScanTestCall(Channel(), "SCAN_DeallocateBuffer_W", 0, NULL);
    if (pBuffer == NULL)
        return 1;
    EnterCriticalSection(&g_lock);
    // Freeing the buffer of a pending read withdraws that read first, so a later code finds
    // nothing pending and is dropped instead of being written to freed memory.
    BOOL bPending = g_scanner.pBuffer == pBuffer;
    if (bPending)
        g_scanner.pBuffer = NULL;
    LeaveCriticalSection(&g_lock);
    if (bPending)
        InterlockedDecrement(&Channel()->pendingReads);
    HeapFree(GetProcessHeap(), 0, pBuffer);
    InterlockedDecrement(&Channel()->liveBuffers);
    return 0;
}

DWORD WINAPI SCAN_Disable(HANDLE hScanner)
{
    RecordScanTestCall(Channel(), "SCAN_Disable", 0, NULL);
    Scanner* pScanner = ScannerOf(hScanner);
    if (pScanner == NULL)
        return 1;
    pScanner->bEnabled = FALSE;
    return 0;
}

DWORD WINAPI SCAN_Close(HANDLE hScanner)
{
    RecordScanTestCall(Channel(), "SCAN_Close", 0, NULL);
    Scanner* pScanner = ScannerOf(hScanner);
    if (pScanner == NULL)
        return 1;
    // The worker must have ended before its event is closed. The wait is made without g_lock,
    // because CompleteRead takes that lock and the two threads would otherwise block each other.
    SetEvent(pScanner->hClose);
    WaitForSingleObject(pScanner->hWorker, INFINITE);
    CloseHandle(pScanner->hWorker);
    CloseHandle(pScanner->hClose);
    EnterCriticalSection(&g_lock);
    // A read still pending is withdrawn without a message; its buffer stays allocated until
    // SCAN_DeallocateBuffer_W gets it.
    BOOL bPending = pScanner->pBuffer != NULL;
    pScanner->pBuffer = NULL;
    pScanner->bOpen = FALSE;
    LeaveCriticalSection(&g_lock);
    if (bPending)
        InterlockedDecrement(&Channel()->pendingReads);
    InterlockedDecrement(&Channel()->openScanners);
    return 0;
}

}

// A changed parameter, result or calling convention stops the build here, where a call through a
// pointer looked up by name would go wrong only at run time.
static_assert(std::is_same<decltype(&SCAN_Open), PFN_SCAN_Open>::value, "SCAN_Open");
static_assert(std::is_same<decltype(&SCAN_Enable), PFN_SCAN_Enable>::value, "SCAN_Enable");
static_assert(std::is_same<decltype(&SCAN_AllocateBuffer_W), PFN_SCAN_AllocateBuffer_W>::value, "SCAN_AllocateBuffer_W");
static_assert(std::is_same<decltype(&SCAN_ReadLabelMsg_W), PFN_SCAN_ReadLabelMsg_W>::value, "SCAN_ReadLabelMsg_W");
static_assert(std::is_same<decltype(&SCAN_DeallocateBuffer_W), PFN_SCAN_DeallocateBuffer_W>::value, "SCAN_DeallocateBuffer_W");
static_assert(std::is_same<decltype(&SCAN_Disable), PFN_SCAN_Disable>::value, "SCAN_Disable");
static_assert(std::is_same<decltype(&SCAN_Close), PFN_SCAN_Close>::value, "SCAN_Close");
