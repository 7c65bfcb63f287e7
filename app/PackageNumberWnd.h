#pragma once
// The page on which a package number is typed or scanned into a keypad: at most 30
// characters, digit keys, the device's keyboard and the scanner. A scan replaces what was
// typed and still waits for OK. OK fires the number event with the number as it goes into
// the registration, control characters (a scanner's group separator) removed and white space
// trimmed at both ends; a number that is empty after that is refused with a beep. Cancel
// (the header's back button, IDCANCEL) closes without an event. From its window's creation
// until OK or cancel the page listens to the active scan source with WM_VKO_PAGE_SCAN.
//
//     CPackageNumberWnd* pPage = new CPackageNumberWnd;
//     pPage->m_numberEvent.Subscribe(new CStringDelegate(this, &CMyProcess::OnPackageNumber));
//     PushAndShowPage(pPage);
//
// User-interface thread only.
#include "app/KeypadPage.h"
#include "app/PageScanListener.h"

class CPackageNumberWnd : public CKeypadPage
{
    DECLARE_DYNAMIC(CPackageNumberWnd)

public:
    enum { MaxLength = 30 };

    CPackageNumberWnd();
    virtual ~CPackageNumberWnd();

    virtual void OnKeypadCancel();
    virtual void OnKeypadOk();
    virtual BOOL PreTranslateMessage(MSG* pMsg);

    // The number, as text.
    CDelegateList m_numberEvent;

protected:
    virtual void CreateContent(const RECT& rect);
    virtual CKeypadWnd* NewKeypad();
    virtual void ConfigureKeypad(CKeypadWnd* pKeypad);
    virtual BOOL RecreatesBarFirst() const { return TRUE; }

    afx_msg LRESULT OnScan(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CPageScanListener m_scanner;
};
