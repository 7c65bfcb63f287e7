#pragma once
// What a screen needs of the barcode scanner: to be handed scans while it listens. The
// scanner window (devices/) is the one source; it makes itself the active source while its
// scanner runs, so that dialogs below devices/ can listen without knowing it. User-interface
// thread only.
#include "afx.h"

// One delivered scan, posted as lParam of the listener's own message (wParam 0). It
// belongs to the receiver, which deletes it.
class CScanEvent
{
public:
    CScanEvent(DWORD dwCookie, const CString& text, const CString& extra = CString());

    DWORD GetCookie() const { return m_dwCookie; }
    const CString& GetText() const { return m_strText; }
    const CString& GetExtra() const { return m_strExtra; }

    // Frees the scans still posted to hWnd as nMessage: a listener whose window goes
    // owns them all the same.
    static void DiscardPosted(HWND hWnd, UINT nMessage);

private:
    DWORD m_dwCookie;
    CString m_strText;
    CString m_strExtra;
};

class CScanSource
{
public:
    virtual ~CScanSource() {}

    // The newest live listener gets each scan as nMessage with a new CScanEvent. A window
    // registers once: a second registration of it changes nothing.
    virtual void AddListener(HWND hWnd, UINT nMessage, DWORD dwCookie) = 0;
    virtual void RemoveListener(HWND hWnd) = 0;

    // The source whose scanner runs now; NULL while none does.
    static CScanSource* GetActive();
    static void SetActive(CScanSource* pSource);
};
