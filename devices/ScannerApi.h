#pragma once
// The scanner vendors' libraries as the drivers call them: the entry points, looked up by
// name at run time and never linked, and the records that they exchange. A library that
// does not load, or lacks any of the entry points that a driver looks up, means that the
// scanner is not there.
#include <windows.h>

// ---------------------------------------------------------------------------------------
// "BCRCtl.dll". Every call returns non-zero on success.

#define BCR_LIBRARY_NAME L"BCRCtl.dll"
// The device signals this auto-reset event when a read has ended.
#define BCR_SCAN_EVENT_NAME L"BcrScanBarcodeEvent"
#define BCR_BARCODE_BUFFER_SIZE 4096
// BCRGetLastReadEventStatus: a code was decoded and waits in the device.
#define BCR_READ_STATUS_DECODED 2
// BCRGetPowerStatus and BCRGetTriggerKeyStatus: off / disabled.
#define BCR_STATUS_OFF 0
#define BCR_OUTPUT_MODE_MESSAGE 1
#define BCR_OUTPUT_MODE_KEYBOARD 2
// Key code that the keyboard output mode types after every code.
#define BCR_KEYBOARD_SUFFIX 186

// The device's whole configuration as one record; the third word holds the trigger key.
#define BCR_SETTINGS_SIZE 1660
struct BCRSETTINGS
{
    DWORD dwWords[BCR_SETTINGS_SIZE / sizeof(DWORD)];
};
#define BCR_SETTINGS_TRIGGER_WORD 2

typedef BOOL (WINAPI* PFN_BCRGetBarcode)(BYTE* pBuffer, DWORD* pcbLength, DWORD* pdwCodeType);
typedef BOOL (WINAPI* PFN_BCRGetSuffixChar)(DWORD* pdwSuffix);
typedef BOOL (WINAPI* PFN_BCRGetPowerStatus)(DWORD* pdwStatus);
typedef BOOL (WINAPI* PFN_BCRPowerOn)();
typedef BOOL (WINAPI* PFN_BCRSetDefault)();
typedef BOOL (WINAPI* PFN_BCRSetOutputMode)(DWORD dwMode);
typedef BOOL (WINAPI* PFN_BCRGetTriggerKeyStatus)(DWORD* pdwStatus);
typedef BOOL (WINAPI* PFN_BCREnableTriggerKey)();
typedef BOOL (WINAPI* PFN_BCRSetTriggerKey)(DWORD dwKey);
typedef BOOL (WINAPI* PFN_BCRClearBuffer)();
typedef BOOL (WINAPI* PFN_BCRPowerOff)();
typedef BOOL (WINAPI* PFN_BCRSetSuffix)(DWORD dwSuffix);
typedef BOOL (WINAPI* PFN_BCRGetSettings)(BCRSETTINGS* pSettings);
typedef BOOL (WINAPI* PFN_BCRSetSettings)(const BCRSETTINGS* pSettings);
typedef BOOL (WINAPI* PFN_BCRAbortScan)();
typedef BOOL (WINAPI* PFN_BCRSetReadTimeOption)(DWORD dwOption);
typedef BOOL (WINAPI* PFN_BCRSetRedundancy)(DWORD dwCount);
typedef BOOL (WINAPI* PFN_BCRGetLastReadEventStatus)(DWORD* pdwStatus);

// ---------------------------------------------------------------------------------------
// "itcscan.dll". Results are HRESULTs: negative means failure.

#define ITC_LIBRARY_NAME L"itcscan.dll"
#define ITC_DEFAULT_DEVICE L"default"
#define ITC_READ_BUFFER_SIZE 256

typedef LONG_PTR ITCSCANHANDLE;

// One synchronous read: the caller's buffer and its size, the bytes that the read
// returned, and how long to wait for a code.
struct ITCSCAN_READ_REQUEST
{
    BYTE* pbBuffer;
    DWORD cbBuffer;
    DWORD cbReturned;
    DWORD dwTimeout;
};

typedef HRESULT (WINAPI* PFN_ITCSCAN_Open)(ITCSCANHANDLE* phScanner, LPCWSTR pszDeviceName);
typedef HRESULT (WINAPI* PFN_ITCSCAN_Close)(ITCSCANHANDLE hScanner);
typedef HRESULT (WINAPI* PFN_ITCSCAN_SetScannerEnable)(ITCSCANHANDLE hScanner, INT32 nEnable);
typedef HRESULT (WINAPI* PFN_ITCSCAN_SyncRead)(ITCSCANHANDLE hScanner, ITCSCAN_READ_REQUEST* pRequest);
// Ends a read that is blocked in ITCSCAN_SyncRead of the same scanner, which then fails.
typedef HRESULT (WINAPI* PFN_ITCSCAN_CancelRead)(ITCSCANHANDLE hScanner);

// ---------------------------------------------------------------------------------------
// "ScnAPI32.dll". Results are 0 on success.

#define SCN_LIBRARY_NAME L"ScnAPI32.dll"
#define SCN_DEFAULT_DEVICE L"SCN1:"

// The label buffer that SCAN_AllocateBuffer_W makes: a header whose own first two words
// give its allocated and used sizes, so a word counts only when the used size covers it,
// then the label's text.
#define SCN_LABEL_ALLOCATED_SIZE_OFFSET 0
#define SCN_LABEL_USED_SIZE_OFFSET 4
#define SCN_LABEL_TEXT_OFFSET_OFFSET 12
#define SCN_LABEL_STATUS_OFFSET 24
// Where the text lies when the header is too short to say.
#define SCN_LABEL_DEFAULT_TEXT_OFFSET 148

typedef DWORD (WINAPI* PFN_SCAN_Open)(LPCWSTR pszDeviceName, HANDLE* phScanner);
typedef DWORD (WINAPI* PFN_SCAN_Enable)(HANDLE hScanner);
// A label buffer for dwSize characters of text (bText TRUE) or bytes; NULL on failure.
typedef LPVOID (WINAPI* PFN_SCAN_AllocateBuffer_W)(BOOL bText, DWORD dwSize);
// Starts one read; when it ends, uiMsg is posted to hWnd with the buffer as lParam.
typedef DWORD (WINAPI* PFN_SCAN_ReadLabelMsg_W)(HANDLE hScanner, LPVOID pBuffer, HWND hWnd, UINT uiMsg,
                                                 DWORD dwTimeout, DWORD* pdwRequestId);
typedef DWORD (WINAPI* PFN_SCAN_DeallocateBuffer_W)(LPVOID pBuffer);
typedef DWORD (WINAPI* PFN_SCAN_Disable)(HANDLE hScanner);
typedef DWORD (WINAPI* PFN_SCAN_Close)(HANDLE hScanner);
