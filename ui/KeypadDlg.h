#pragma once
// The modal dialog around a keypad: the keypad fills the dialog under its header and the
// keypad's OK ends the dialog with IDOK. While it is open it takes barcode scans from the
// active scan source and hands them to the keypad, which can confirm by itself.
//
//     CKeypadDlg dlg;
//     dlg.SetTitle(_T("Quantity"));
//     dlg.SetValue(_T("1"));
//     dlg.SetAutoOk(TRUE);
//     if (dlg.DoModal() == IDOK)
//         quantity = dlg.GetValueLong();
//
// With a mask the soft-key bar offers "ABC\123", which switches between digit and letter
// keys. User-interface thread only; scans arrive as posted messages.
#include "ui/KeypadWnd.h"
#include "ui/VKODialog.h"
#include "foundation/WindowMessages.h"

class CKeypadDlg : public CVKOLayoutDlg, public CKeypadListener
{
    DECLARE_DYNAMIC(CKeypadDlg)

public:
    CKeypadDlg();
    virtual ~CKeypadDlg();

    // Handed to the keypad; all of them before DoModal.
    void SetValue(LPCTSTR pszText);
    void SetMode(int nMode);
    void SetMaxLength(int nLength);
    void SetAutoOk(BOOL bAutoOk);
    void SetKeys(LPCTSTR pszKeys);
    void SetMaskActive(BOOL bActive);
    void SetMask(LPCTSTR pszMask);
    // Themed keys on a white gloss, or round keys on the page background; the dialog's own
    // background stays as it is.
    virtual void SetOwnBackground(BOOL bOwn);
    void SetThemed(BOOL bThemed);
    // OK on an empty value beeps and keeps the dialog open.
    void SetInputRequired(BOOL bRequired) { m_bInputRequired = bRequired ? 1 : 0; }

    // After DoModal returned IDOK; after a cancel, the value that was set.
    CString GetValueText();
    long GetValueLong();
    double GetValueDouble();
    CKeypadWnd* GetKeypad() const { return m_pKeypad; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();

    virtual void OnKeypadCancel();
    virtual void OnKeypadOk();
    virtual void OnKeypadKey(const CString& text);

protected:
    void StopListening();

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnToggleLetters();
    afx_msg LRESULT OnScan(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CKeypadWnd* m_pKeypad;
    BYTE m_bInputRequired;
};
