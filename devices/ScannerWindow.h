#pragma once
// The one owner of the barcode scanner: a hidden window that picks the first driver whose
// hardware is there, runs it, and hands every scanned code to the screen listening at that
// moment. Drivers only post the code to this window (WM_SCANNER_SCAN), from whatever thread
// they read on; everything else here runs on the user-interface thread. While its scanner
// runs it is the active CScanSource, through which the dialogs listen.
#include "afxwin.h"
#include "devices/BarcodeScanner.h"
#include "foundation/ScanSource.h"

// One registration: the window and the message it is sent for each scan.
struct CScanListener
{
    HWND hWnd;
    DWORD dwCookie;
    UINT nMessage;
};

class CScannerWindow : public CWnd, public CScanSource
{
public:
    // The process's scanner window, constructed on first use (not yet a window, no driver).
    static CScannerWindow* GetInstance();
    // Deletes the process's scanner window (stopping the scanner) at shut-down.
    static void DeleteInstance();
    // The scanner window exists and its scanner runs; does not construct it.
    static BOOL IsActive();

    CScannerWindow();
    virtual ~CScannerWindow();

    // Finds (once), configures, starts and arms the driver and creates the hidden window.
    // FALSE when already active (nothing is done) or when a step failed.
    BOOL Start();
    // Stops the driver and destroys the hidden window; scans still queued are dropped.
    void Stop();

    // The newest live listener gets each scan. A window registers once: a second
    // registration of it changes nothing.
    virtual void AddListener(HWND hWnd, UINT nMessage, DWORD dwCookie);
    void AddListenerWnd(CWnd* pWnd, UINT nMessage, DWORD dwCookie);
    virtual void RemoveListener(HWND hWnd);
    void RemoveListenerWnd(CWnd* pWnd);

    // Handed to the driver by the next Start; empty lets the driver use its own default.
    void SetDeviceName(LPCTSTR pszDeviceName) { m_strDeviceName = pszDeviceName; }

    CBarcodeScanner* GetDriver() const { return m_pDriver; }
    INT_PTR GetListenerCount() const { return m_listeners.GetSize(); }
    const CScanListener* GetListener(INT_PTR nIndex) const;

    // The driver factories, in the order of the search: each returns its driver when the
    // hardware is there, else NULL.
    static CBarcodeScanner* CreateOpticonH2Driver();
    static CBarcodeScanner* CreateOpticonH21Driver();
    static CBarcodeScanner* CreateOpticonStreamDriver();
    static CBarcodeScanner* CreateIntermecDriver();
    static CBarcodeScanner* CreateSymbolDriver();

protected:
    afx_msg LRESULT OnScan(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    BOOL FindDriver();
    void DestroyHiddenWindow();

    CBarcodeScanner* m_pDriver;
    CString m_strDeviceName;
    DWORD m_nBufferSize;
    DWORD m_nReadTimeout;
    BYTE m_bReArm;
    BYTE m_bActive;
    CPtrArray m_listeners;   // CScanListener*, oldest first, owned

    static CScannerWindow* s_pInstance;
};
