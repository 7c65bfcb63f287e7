#pragma once
// Spin editors for whole numbers. CNumberEditor is one number between a minimum and a
// maximum: a centred numeric field with "+" and "-" below it; the value wraps around at both
// ends, is shown zero-padded to the digits of the maximum, and every change fires the changed
// event with the new value. CNumberEditorContainer places editors side by side, centred, with
// a separator text between them (the date and time editors are containers). Typed text is
// taken when the field loses the focus, clamped to the range. User-interface thread only.
//
//     CNumberEditorContainer clock;
//     clock.AddEditor(0, 23, 7)->SetLeadingZeros();
//     clock.AddEditor(0, 59, 30)->SetLeadingZeros();
//     clock.SetSeparator(_T(":"));
//     clock.Create(WS_CHILD | WS_VISIBLE, rect, this, 0);
#include "afxwin.h"
#include "foundation/Delegate.h"
#include "ui/CustomButton.h"
#include "ui/CustomEdit.h"
#include "ui/VKOTextField.h"

class CNumberEditor : public CWnd
{
public:
    enum
    {
        idPlus = 1124,
        idMinus = 1125,
        idEdit = 1126
    };

    CNumberEditor(int nMin, int nMax);
    virtual ~CNumberEditor();

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // A value above the maximum becomes the minimum, one below the minimum the maximum; the
    // field shows it and the changed event fires, also before the window exists.
    void SetValue(int nValue);
    int GetValue() const { return m_nValue; }
    // A current value outside the new bound is pulled to it.
    void SetMax(int nMax);
    void SetMin(int nMin);
    int GetMax() const { return m_nMax; }
    int GetMin() const { return m_nMin; }
    int GetDigits() const { return m_nDigits; }
    void SetLeadingZeros();

    // The typed text lies within the range; when not, the editor is marked, so that the next
    // loss of focus leaves the rejected text on screen once. The value does not change.
    BOOL Validate();
    // A non-empty typed text becomes the value, clamped to the range, without the event.
    void UpdateFromText();

    CCustomEdit& GetEdit() { return m_edit; }
    CCustomButton& GetPlusButton() { return m_plusButton; }
    CCustomButton& GetMinusButton() { return m_minusButton; }

    virtual BOOL PreTranslateMessage(MSG* pMsg);

    CDelegateList m_changedEvent;   // the new value (one int)

protected:
    void UpdateDigits();
    int ReadTypedNumber() const;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnEditKillFocus();
    afx_msg void OnPlus();
    afx_msg void OnMinus();
    DECLARE_MESSAGE_MAP()

    CString m_strClassName;
    CString m_strFormat;
    CCustomEdit m_edit;
    CCustomButton m_plusButton;
    CCustomButton m_minusButton;
    int m_nMax;
    int m_nMin;
    int m_nValue;
    int m_nDigits;
    BYTE m_bLeadingZeros;
    BYTE m_bInvalid;
};

class CNumberEditorContainer : public CWnd
{
public:
    CNumberEditorContainer();
    virtual ~CNumberEditorContainer();

    // Before Create: a new editor of that range showing nValue (wrapped into the range).
    CNumberEditor* AddEditor(int nMin, int nMax, int nValue);
    void SetSeparator(LPCTSTR pszText) { m_strSeparator = pszText != NULL ? pszText : _T(""); }
    const CString& GetSeparator() const { return m_strSeparator; }

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // Each editor's typed text in order; FALSE at the first one out of range.
    BOOL IsValid();
    void UpdateValues();
    int GetContentWidth() const;

    int GetEditorCount() const { return (int)m_editors.GetSize(); }
    CNumberEditor* GetEditor(int nIndex) const;
    int GetLabelCount() const { return (int)m_labels.GetSize(); }
    CVKOTextField* GetLabel(int nIndex) const { return (CVKOTextField*)m_labels.GetAt(nIndex); }

protected:
    void DeleteEditors();

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

    CPtrArray m_editors;   // CNumberEditor*, owned, left to right
    CPtrArray m_labels;    // CVKOTextField*, owned, one per gap
    CString m_strSeparator;
    CString m_strClassName;
};

// The editors' font height for a usable height: a quarter, halved on VGA screens, whose
// font cache doubles it again.
int NumberEditorFontHeight(int nHeight);
