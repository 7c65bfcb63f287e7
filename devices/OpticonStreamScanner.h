#pragma once
// The Opticon scanner behind the stream device "BCR0:": the device signals a named event
// when it holds a code, a read thread fetches it, and the trigger key reaches the device
// through a hot key of a hidden window.
#include "devices/BarcodeScanner.h"
#include "devices/ScannerHiddenWnd.h"

#define BCR_STREAM_DEVICE L"BCR0:"
#define IOCTL_BCR_GET_EVENT_NAME 0x800C2018
#define IOCTL_BCR_TRIGGER 0x800C2000
#define BCR_TRIGGER_PRESSED 2
#define BCR_TRIGGER_RELEASED 1
#define BCR_TRIGGER_HOTKEY 244
#define BCR_STREAM_READ_SIZE 200
#define BCR_EVENT_NAME_CHARS 32

class COpticonStreamScanner : public CBarcodeScanner, private CScannerMessageSink
{
public:
    COpticonStreamScanner();
    virtual ~COpticonStreamScanner();

    // The device opens and names its data-ready event.
    virtual BOOL IsPresent();
    virtual BOOL Start();
    // Ends and waits for the read thread, then closes the device and the hidden window.
    virtual void Stop();

    // One read's bytes as text: UTF-8, carriage returns at the end cut off.
    static CString ConvertRead(const BYTE* pBuffer, DWORD cbRead);

    HWND GetHiddenHwnd() const { return m_wnd.GetSafeHwnd(); }

private:
    BOOL FetchEventName(HANDLE hDevice);
    void EndReadThread();
    static DWORD WINAPI ReadThreadProc(LPVOID pParam);
    void ReadLoop();
    virtual BOOL OnScannerWndMessage(UINT message, WPARAM wParam, LPARAM lParam);

    CScannerHiddenWnd m_wnd;
    HANDLE m_hDataEvent;
    HANDLE m_hDevice;
    HANDLE m_hReadThread;
    WCHAR m_szEventName[BCR_EVENT_NAME_CHARS + 1];   // the device fills 32; the last stays 0
    HANDLE m_hStopEvent;
    HWND m_hOwner;   // where the read thread posts; fixed while it runs
};
