#pragma once
// What the scanner window asks of a barcode scanner driver. A driver reads codes in its own
// way and hands each one over the same way: WM_SCANNER_SCAN posted to its owner's window
// with wParam 0 and lParam a new CString that the receiver deletes.
#include "afx.h"
#include "foundation/WindowMessages.h"

class CWnd;

class CBarcodeScanner
{
public:
    CBarcodeScanner();
    // Drivers are owned and deleted through this class.
    virtual ~CBarcodeScanner();

    // The hardware, or its library with every entry point the driver uses, is there.
    virtual BOOL IsPresent() = 0;
    // Open, configure and begin reading.
    virtual BOOL Start() = 0;
    // End reading (a read thread is ended and waited for) and release the device.
    virtual void Stop() = 0;
    // Prepare the next read.
    virtual BOOL Arm();

    void SetOwner(CWnd* pOwner) { m_pOwner = pOwner; }
    void SetDeviceName(LPCTSTR pszDeviceName) { m_strDeviceName = pszDeviceName; }
    void SetBufferSize(DWORD nBufferSize) { m_nBufferSize = nBufferSize; }
    void SetReadTimeout(DWORD nSeconds) { m_nReadTimeout = nSeconds; }

    CWnd* GetOwner() const { return m_pOwner; }
    const CString& GetDeviceName() const { return m_strDeviceName; }
    DWORD GetBufferSize() const { return m_nBufferSize; }
    DWORD GetReadTimeout() const { return m_nReadTimeout; }

    // Hands a code to the window: the receiver owns the string. Safe from any thread; when
    // the window is gone the string is freed here.
    static BOOL PostScan(HWND hOwner, const CString& text);

protected:
    HWND GetOwnerHwnd() const;

    CWnd* m_pOwner;
    CString m_strDeviceName;
    DWORD m_nBufferSize;
    DWORD m_nReadTimeout;

private:
    CBarcodeScanner(const CBarcodeScanner&) = delete;
    CBarcodeScanner& operator=(const CBarcodeScanner&) = delete;
};
