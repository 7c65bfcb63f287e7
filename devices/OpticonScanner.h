#pragma once
// The Opticon scanners driven through "BCRCtl.dll": the H2, whose codes are read on a
// thread woken by the device's event, and the H-21, which types its codes as key strokes.
#include "devices/BarcodeScanner.h"
#include "devices/ScannerApi.h"
#include "foundation/LibraryLoader.h"

// The library's entry points that the two drivers use.
struct BcrEntryPoints
{
    PFN_BCRGetBarcode GetBarcode;
    PFN_BCRGetSuffixChar GetSuffixChar;
    PFN_BCRGetPowerStatus GetPowerStatus;
    PFN_BCRPowerOn PowerOn;
    PFN_BCRSetDefault SetDefault;
    PFN_BCRSetOutputMode SetOutputMode;
    PFN_BCRGetTriggerKeyStatus GetTriggerKeyStatus;
    PFN_BCREnableTriggerKey EnableTriggerKey;
    PFN_BCRSetTriggerKey SetTriggerKey;
    PFN_BCRClearBuffer ClearBuffer;
    PFN_BCRPowerOff PowerOff;
    PFN_BCRSetSuffix SetSuffix;
    PFN_BCRGetSettings GetSettings;
    PFN_BCRSetSettings SetSettings;
    PFN_BCRAbortScan AbortScan;
    PFN_BCRSetReadTimeOption SetReadTimeOption;
    PFN_BCRSetRedundancy SetRedundancy;
    PFN_BCRGetLastReadEventStatus GetLastReadEventStatus;
};

// Opticon H2: message output, a read thread per Start.
class COpticonBcrScanner : public CBarcodeScanner
{
public:
    COpticonBcrScanner();
    virtual ~COpticonBcrScanner();

    // The OEM text names an Opticon H2 and the library loads with every entry point.
    virtual BOOL IsPresent();
    virtual BOOL Start();
    // Ends and waits for the read thread, gives the device its earlier settings back and
    // powers it off.
    virtual void Stop();

    // The code in a buffer of the library, of length cbLength as the library reports it:
    // never more than the buffer's size is taken.
    static CString ConvertBarcode(const BYTE* pBuffer, DWORD cbBuffer, DWORD cbLength);

private:
    BOOL LoadEntryPoints();
    void EndReadThread();
    static DWORD WINAPI ReadThreadProc(LPVOID pParam);
    void ReadLoop();

    CLibraryLoader m_library;
    HANDLE m_hReadThread;
    BCRSETTINGS m_savedSettings;
    BOOL m_bStarted;
    HANDLE m_hScanEvent;
    HANDLE m_hStopEvent;
    HWND m_hOwner;   // where the read thread posts; fixed while it runs

    static BcrEntryPoints s_bcr;
};

// Opticon H-21: keyboard output. Codes reach the focused control as key strokes followed by
// BCR_KEYBOARD_SUFFIX; nothing is posted to the owner.
class COpticonBcrKeyScanner : public CBarcodeScanner
{
public:
    COpticonBcrKeyScanner();
    virtual ~COpticonBcrKeyScanner();

    // The OEM text names an Opticon H-21 and the library loads with every entry point.
    virtual BOOL IsPresent();
    virtual BOOL Start();
    virtual void Stop();

private:
    BOOL LoadEntryPoints();

    CLibraryLoader m_library;
    BCRSETTINGS m_savedSettings;
    BOOL m_bStarted;

    static BcrEntryPoints s_bcr;
};
