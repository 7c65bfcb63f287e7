#pragma once
// The dialog in which a customer signs and the signer's name (and optionally e-mail) is
// typed: a signature pad above the name and e-mail fields. Saving checks the signature (more
// than 10 samples, or left empty on purpose with Clear or Reset when the signature is
// optional) and the name when it is required, and can write the drawing as a bitmap file.
//
// Created on the caller's stack, configured, run with DoModal and read afterwards. A saved
// bitmap belongs to the caller once the dialog has ended.
//
//     CSignatureDlg dlg;                       // the registration's signature step
//     dlg.SetSavePath(GetImageFolder());
//     dlg.SetShowEmail(FALSE);
//     dlg.SetSignatureRequired(TRUE);
//     dlg.SetNameRequired(TRUE);
//     dlg.SetTitle(_T("Signature"));
//     dlg.SetBackText(_T("Cancel"));
//     if (dlg.DoModal() == IDOK) { header->SetSignature(dlg.GetSavedBitmap()); ... }
#include "afxcoll.h"
#include "devices/VKOSignaturePad.h"
#include "ui/CustomEdit.h"
#include "ui/VKODialog.h"

class CFileBitmap;

class CSignatureDlg : public CVKOLayoutDlg
{
public:
    enum
    {
        idPad = 1,
        idName = 1002,
        idEmail = 1003,
        cmdClear = 1004,
        cmdReset = 1005
    };

    CSignatureDlg();
    virtual ~CSignatureDlg();

    // Before DoModal.
    // Fields read-only, the pad closed to the pen, one soft key "Close"; nothing is refused.
    void SetReadOnly(BOOL bReadOnly) { m_bReadOnly = bReadOnly ? 1 : 0; }
    // OK keeps the typed e-mail (when the field is shown); otherwise the e-mail is empty.
    void SetKeepEmail(BOOL bKeep) { m_bKeepEmail = bKeep ? 1 : 0; }
    void SetShowEmail(BOOL bShow) { m_bShowEmail = bShow ? 1 : 0; }
    // OK writes the drawing as a bitmap file into the save path.
    void SetSaveBitmap(BOOL bSave) { m_bSaveBitmap = bSave ? 1 : 0; }
    // OK refuses an empty name field.
    void SetNameRequired(BOOL bRequired) { m_bNameRequired = bRequired ? 1 : 0; }
    // OK refuses a pad left empty with Clear or Reset, as it refuses an untouched one.
    void SetSignatureRequired(BOOL bRequired) { m_bSignatureRequired = bRequired ? 1 : 0; }
    void SetTrackCanvasSize(BOOL bTrack) { m_pad.SetTrackCanvasSize(bTrack); }
    void SetSavePath(LPCTSTR pszPath) { m_strSavePath = pszPath != NULL ? pszPath : _T(""); }
    void SetName(LPCTSTR pszName) { m_strName = pszName != NULL ? pszName : _T(""); }
    void SetEmail(LPCTSTR pszEmail) { m_strEmail = pszEmail != NULL ? pszEmail : _T(""); }
    // A signature to show; the pad then ignores the pen until Clear or Reset.
    void SetPoints(const CPtrArray& points) { m_pad.SetPoints(points); }
    void SetCanvasWidth(int nWidth) { m_pad.SetCanvasWidth(nWidth); }
    void SetCanvasHeight(int nHeight) { m_pad.SetCanvasHeight(nHeight); }

    // After the dialog has ended.
    const CString& GetName() const { return m_strName; }
    const CString& GetEmail() const { return m_strEmail; }
    const CPtrArray& GetPoints() const { return m_pad.GetPoints(); }
    int GetCanvasWidth() const { return m_pad.GetCanvasWidth(); }
    int GetCanvasHeight() const { return m_pad.GetCanvasHeight(); }
    // The file OK wrote; NULL when none was written. The caller owns it.
    CFileBitmap* GetSavedBitmap() const { return m_pSavedBitmap; }
    // The user emptied the pad with Clear or Reset and left it empty.
    BOOL IsCleared() const { return m_bCleared && m_pad.IsEmpty(); }

    CVKOSignaturePad& GetPad() { return m_pad; }
    CCustomEdit& GetNameField() { return m_nameField; }
    CCustomEdit& GetEmailField() { return m_emailField; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();

protected:
    void BuildSoftKeys();
    BOOL IsEmptyAccepted() const;
    void Refuse(UINT nTextId);

    afx_msg void OnClear();
    afx_msg void OnReset();
    DECLARE_MESSAGE_MAP()

    CFileBitmap* m_pSavedBitmap;
    CCustomEdit m_nameField;
    CString m_strName;
    CCustomEdit m_emailField;
    CString m_strEmail;
    CString m_strSavePath;
    CVKOSignaturePad m_pad;
    BYTE m_bCleared;
    BYTE m_bKeepEmail;
    BYTE m_bShowEmail;
    BYTE m_bReadOnly;
    BYTE m_bNameRequired;
    BYTE m_bSignatureRequired;
    BYTE m_bSaveBitmap;
};
