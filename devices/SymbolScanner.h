#pragma once
// The Symbol/Motorola scanner through "ScnAPI32.dll": one asynchronous read at a time,
// completed by a message to a hidden window, started by each Arm.
#include "devices/BarcodeScanner.h"
#include "devices/ScannerApi.h"
#include "devices/ScannerHiddenWnd.h"
#include "foundation/LibraryLoader.h"

struct ScnEntryPoints
{
    PFN_SCAN_Open Open;
    PFN_SCAN_Enable Enable;
    PFN_SCAN_AllocateBuffer_W AllocateBuffer;
    PFN_SCAN_ReadLabelMsg_W ReadLabelMsg;
    PFN_SCAN_DeallocateBuffer_W DeallocateBuffer;
    PFN_SCAN_Disable Disable;
    PFN_SCAN_Close Close;
};

class CSymbolScanner : public CBarcodeScanner, private CScannerMessageSink
{
public:
    CSymbolScanner();
    virtual ~CSymbolScanner();

    // The library loads with every entry point.
    virtual BOOL IsPresent();
    // Opens the device name, or "SCN1:" when none is set, with a label buffer of the
    // buffer size in characters.
    virtual BOOL Start();
    // Closes the scanner (which ends its pending read) before its label buffer is freed.
    virtual void Stop();
    // Starts one read, completed by a message to the hidden window.
    virtual BOOL Arm();

    // The text of a completed label buffer, at most nChars characters; FALSE when the read
    // failed or timed out.
    static BOOL ReadLabelText(const BYTE* pBuffer, DWORD nChars, CString& text);

    HWND GetHiddenHwnd() const { return m_wnd.GetSafeHwnd(); }

private:
    BOOL LoadEntryPoints();
    virtual BOOL OnScannerWndMessage(UINT message, WPARAM wParam, LPARAM lParam);

    CScannerHiddenWnd m_wnd;
    CLibraryLoader m_library;
    LPVOID m_pLabelBuffer;
    HANDLE m_hScanner;
    DWORD m_nLabelChars;   // the text size the buffer was made for

    static ScnEntryPoints s_scn;
};
