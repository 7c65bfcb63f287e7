#pragma once
// The program's message box (the platform's own is never used): a full-screen dialog with
// the text in large type and one or two big buttons, optionally closing itself after some
// seconds.
//
// Results: type 0 (OK) and 1 (OK, Cancel) give IDOK or IDCANCEL, type 2 (Yes, No) IDYES or
// IDNO. Back, cancel and the auto-close timer give the second answer.
//
//     if (AskYesNo(_T("Delete the registration?"))) ...
//     ShowMessageBox(_T("Saved."), MESSAGEBOX_OK, 3);   // closes itself after 3 s
#include "ui/CustomButton.h"
#include "ui/VKODialog.h"

enum
{
    MESSAGEBOX_OK = 0,
    MESSAGEBOX_OK_CANCEL = 1,
    MESSAGEBOX_YES_NO = 2
};

class CMessageBoxDlg : public CVKOLayoutDlg
{
public:
    enum { timerAutoClose = 1976 };

    // nSeconds above 0 closes the box after that many seconds as if cancelled.
    CMessageBoxDlg(LPCTSTR pszText, int nType, int nSeconds);
    virtual ~CMessageBoxDlg();

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void RecalcLayout();
    virtual void OnPaintWithoutHeader(CDC* pDC);

    int GetType() const { return m_nType; }
    const CString& GetText() const { return m_strText; }
    // Where the text goes, as the last layout gave it.
    const CRect& GetTextRect() const { return m_rcText; }
    CCustomButton& GetFirstButton() { return m_firstButton; }
    CCustomButton& GetSecondButton() { return m_secondButton; }

protected:
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    DECLARE_MESSAGE_MAP()

    int m_nType;
    CString m_strText;
    CRect m_rcText;
    int m_nAutoCloseSeconds;
    CCustomButton m_firstButton;
    CCustomButton m_secondButton;
};

int ShowMessageBox(LPCTSTR pszText, int nType, int nSeconds);
int ShowMessageBoxId(UINT nTextId, int nType, int nSeconds);
int ShowMessage(LPCTSTR pszText);
int ShowMessageId(UINT nTextId);
// TRUE only for Yes.
BOOL AskYesNo(LPCTSTR pszText);
