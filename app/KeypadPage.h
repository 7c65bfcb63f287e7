#pragma once
// What the package number, weight and route number pages share: a page that asks for one
// value on an embedded keypad under a header, hands it to the process that pushed it through
// an event and then closes. The page is the keypad's listener; OK (the keypad's key, the
// device's Enter key) goes to OnKeypadOk, and the header's back button and IDCANCEL to
// OnKeypadCancel. A page answers once: after it has fired, later taps and keys change
// nothing, since the process takes it away only when its posted close arrives.
// User-interface thread only.
#include "ui/KeypadWnd.h"
#include "ui/VKOLayoutWnd.h"

class CKeypadPage : public CVKOLayoutWnd, public CKeypadListener
{
    DECLARE_DYNAMIC(CKeypadPage)

public:
    virtual ~CKeypadPage();

    // The embedded keypad; NULL until the page's window is made.
    CKeypadWnd* GetKeypad() const { return m_pKeypad; }
    // TRUE once the page fired its event or was cancelled.
    BOOL IsAnswered() const { return m_bAnswered; }

    virtual void OnKeypadKey(const CString& text);

protected:
    // nTitleId: the header's title from the string table.
    explicit CKeypadPage(UINT nTitleId);

    virtual void CreateContent(const RECT& rect);
    // A new keypad with the page as listener and parent.
    virtual CKeypadWnd* NewKeypad();
    // Sets the keypad up before its window is made.
    virtual void ConfigureKeypad(CKeypadWnd* pKeypad) = 0;
    // TRUE: the soft-key bar is made anew before the layout, else after the keypad.
    virtual BOOL RecreatesBarFirst() const { return FALSE; }
    // TRUE the first time only: the caller then fires and closes.
    BOOL Answer();

    afx_msg void OnOkCommand();
    afx_msg void OnCancelCommand();
    DECLARE_MESSAGE_MAP()

    CKeypadWnd* m_pKeypad;
    UINT m_nTitleId;
    BOOL m_bAnswered;
};
