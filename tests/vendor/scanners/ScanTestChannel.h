#pragma once
// The shared memory through which a test steers the scanner test libraries loaded into its
// process: what their next calls answer, the code that the next read delivers, and the
// calls that they got, in order. One block per process, named by the process id, so test
// programs running at the same time keep apart.
//
// Injecting a code, per library (the test helpers in tests/devices do this):
//   BCRCtl.dll   set readStatus and data, then set the event "BcrScanBarcodeEvent" that the
//                driver made, as the device does when a read ends.
//   itcscan.dll  set data, then set the event ScanTestEventName(SCANTEST_ITC_EVENT): the
//                read blocked in ITCSCAN_SyncRead returns it.
//   ScnAPI32.dll set data (UTF-16) and labelStatus, then set the event
//                ScanTestEventName(SCANTEST_SCN_EVENT): the pending read completes with a
//                message to its window; with no read pending the code is dropped.
#include <windows.h>
#include <stdio.h>
#include <string.h>

#define SCANTEST_MAX_CALLS 2048
#define SCANTEST_MAX_DATA 8192
#define SCANTEST_NAME_CHARS 64
#define SCANTEST_TEXT_CHARS 64

#define SCANTEST_ITC_EVENT L"itc"
#define SCANTEST_SCN_EVENT L"scn"

// The settings record that the test BCRCtl.dll hands out: word i is this base plus i, the
// trigger word is SCANTEST_BCR_TRIGGER.
#define SCANTEST_BCR_SETTINGS_BASE 0x5A000000u
#define SCANTEST_BCR_TRIGGER 0x40u

// The test ScnAPI32.dll's label buffer: header, the text at SCANTEST_SCN_TEXT_OFFSET (or at
// the default offset when the header is said to be too short), then slack filled with 'X'
// that no reader may reach.
#define SCANTEST_SCN_HEADER_SIZE 148
#define SCANTEST_SCN_TEXT_OFFSET 160
#define SCANTEST_SCN_SLACK_CHARS 64

struct ScanTestCall
{
    volatile LONG ready;
    char name[SCANTEST_NAME_CHARS];
    LONG_PTR arg;
    WCHAR text[SCANTEST_TEXT_CHARS];
};

struct ScanTestChannel
{
    // Set by the test.
    char failCall[SCANTEST_NAME_CHARS];   // this entry point answers with failure
    LONG powerStatus;                     // BCRGetPowerStatus
    LONG triggerStatus;                   // BCRGetTriggerKeyStatus
    LONG readStatus;                      // BCRGetLastReadEventStatus
    LONG reportedLength;                  // -1: the length delivered; else the length reported
    LONG labelStatus;                     // ScnAPI32 status word of a completed read
    LONG labelUsedSize;                   // ScnAPI32 header's used size; 0: the whole header
    DWORD dataLength;                     // bytes in data
    BYTE data[SCANTEST_MAX_DATA];

    // Kept by the libraries.
    volatile LONG callCount;
    volatile LONG pendingReads;           // ScnAPI32 reads started and not completed
    volatile LONG droppedCodes;           // ScnAPI32 codes injected with no read pending
    volatile LONG openScanners;           // itcscan and ScnAPI32 handles open
    volatile LONG liveBuffers;            // ScnAPI32 label buffers not deallocated
    ScanTestCall calls[SCANTEST_MAX_CALLS];
};

inline void ScanTestObjectName(WCHAR* pszName, size_t cchName, LPCWSTR pszKind)
{
    _snwprintf(pszName, cchName, L"Local\\TarvelScanTest-%lu-%ls", GetCurrentProcessId(), pszKind);
    pszName[cchName - 1] = 0;
}

// The process's channel, made on first use by whichever side asks first; never unmapped.
inline ScanTestChannel* OpenScanTestChannel()
{
    WCHAR name[96];
    ScanTestObjectName(name, 96, L"channel");
    HANDLE hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0,
                                         (DWORD)sizeof(ScanTestChannel), name);
    if (hMapping == NULL)
        return NULL;
    return (ScanTestChannel*)MapViewOfFile(hMapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ScanTestChannel));
}

// An auto-reset event of the channel, made on first use.
inline HANDLE OpenScanTestEvent(LPCWSTR pszKind)
{
    WCHAR name[96];
    ScanTestObjectName(name, 96, pszKind);
    return CreateEventW(NULL, FALSE, FALSE, name);
}

inline void RecordScanTestCall(ScanTestChannel* pChannel, const char* pszName, LONG_PTR arg, LPCWSTR pszText)
{
    if (pChannel == NULL)
        return;
    LONG slot = InterlockedIncrement(&pChannel->callCount) - 1;
    if (slot < 0 || slot >= SCANTEST_MAX_CALLS)
        return;
    ScanTestCall& call = pChannel->calls[slot];
    strncpy(call.name, pszName, SCANTEST_NAME_CHARS - 1);
    call.name[SCANTEST_NAME_CHARS - 1] = 0;
    call.arg = arg;
    call.text[0] = 0;
    if (pszText != NULL)
    {
        wcsncpy(call.text, pszText, SCANTEST_TEXT_CHARS - 1);
        call.text[SCANTEST_TEXT_CHARS - 1] = 0;
    }
    InterlockedExchange(&call.ready, 1);
}

inline BOOL ScanTestCallFails(ScanTestChannel* pChannel, const char* pszName)
{
    return pChannel != NULL && strcmp(pChannel->failCall, pszName) == 0;
}
