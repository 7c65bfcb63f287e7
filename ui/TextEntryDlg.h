#pragma once
// The modal dialog for free text: a multi-line edit field under the header, optionally with a
// drop-down list of ready-made phrases above it, fed by the barcode scanner while it is open.
// Texts go in and come out with "\n" line ends.
//
//     CTextEntryDlg dlg;
//     dlg.SetTitle(_T("Remark"));
//     dlg.SetText(remark);
//     dlg.SetChoicePrompt(_T("<Select remark>"));
//     dlg.AddChoice(_T("Not at home"));
//     if (dlg.DoModal() == IDOK)
//         remark = dlg.GetText();
#include "ui/CustomEdit.h"
#include "ui/VKODialog.h"
#include "foundation/WindowMessages.h"

class CTextEntryDlg : public CVKOLayoutDlg
{
public:
    enum
    {
        idEdit = 1001,
        idChoiceList = 1003
    };

    CTextEntryDlg();
    virtual ~CTextEntryDlg();

    // All of these before DoModal. LF and CR LF line ends are both taken.
    void SetText(LPCTSTR pszText);
    // The initial text, or after OK what the user typed; "\n" line ends.
    CString GetText() const;
    // Above 0 limits the text to that many characters.
    void SetMaxLength(int nLength) { m_nMaxLength = nLength; }
    // Shown without focus, selection or input panel; OK still returns the text.
    void SetReadOnly(BOOL bReadOnly) { m_bReadOnly = bReadOnly; }
    // A scan ends the dialog with OK.
    void SetOkOnScan(BOOL bOkOnScan) { m_bOkOnScan = bOkOnScan; }
    // The list's first entry, standing for no choice.
    void SetChoicePrompt(LPCTSTR pszPrompt);
    void AddChoice(LPCTSTR pszChoice);

    CCustomEdit& GetEdit() { return m_edit; }
    // No window when the dialog has no choices.
    CComboBox& GetChoiceList() { return m_choiceList; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void RecalcLayout();

protected:
    void StopListening();
    // How much of the bottom of the client area a raised input panel covers.
    int GetPanelOverlap();

    afx_msg void OnChoiceCloseUp();
    afx_msg LRESULT OnScan(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    DECLARE_MESSAGE_MAP()

    CCustomEdit m_edit;
    int m_nMaxLength;
    CString m_strText;
    BOOL m_bReadOnly;
    CStringArray m_choices;
    CComboBox m_choiceList;
    CString m_strChoicePrompt;
    BOOL m_bOkOnScan;
};
