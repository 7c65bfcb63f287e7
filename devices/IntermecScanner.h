#pragma once
// The Intermec scanner through "itcscan.dll": a read thread blocked in a synchronous read.
#include "devices/BarcodeScanner.h"
#include "devices/ScannerApi.h"
#include "foundation/LibraryLoader.h"

struct ItcEntryPoints
{
    PFN_ITCSCAN_Open Open;
    PFN_ITCSCAN_Close Close;
    PFN_ITCSCAN_SetScannerEnable SetScannerEnable;
    PFN_ITCSCAN_SyncRead SyncRead;
    PFN_ITCSCAN_CancelRead CancelRead;
};

class CIntermecScanner : public CBarcodeScanner
{
public:
    CIntermecScanner();
    virtual ~CIntermecScanner();

    // The library loads with every entry point.
    virtual BOOL IsPresent();
    // Opens the device name, or "default" when none is set.
    virtual BOOL Start();
    // Cancels the pending read, waits for the read thread to end, then closes the scanner.
    virtual void Stop();

    // A read's bytes as text: the returned length, never more than the buffer holds.
    static CString ConvertRead(const BYTE* pBuffer, DWORD cbBuffer, DWORD cbReturned);

private:
    BOOL LoadEntryPoints();
    void EndReadThread();
    static DWORD WINAPI ReadThreadProc(LPVOID pParam);
    void ReadLoop();

    ITCSCANHANDLE m_hScanner;
    HANDLE m_hReadThread;
    CLibraryLoader m_library;
    volatile LONG m_bStopping;
    HWND m_hOwner;   // where the read thread posts; fixed while it runs

    static ItcEntryPoints s_itc;
};
