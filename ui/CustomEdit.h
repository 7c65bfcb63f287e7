#pragma once
// The edit field of the dialogs and pages: an edit control with an optional placeholder, an
// Enter event and its colours from the style manager (edit kind) unless fixed.
//
// The placeholder is real window text, shown while the field is empty and has no focus;
// every reading of the value (GetText, GetTextLength) treats a text equal to it as empty.
#include "afxwin.h"
#include "foundation/Delegate.h"

// An edit control of the device (WCE_EDIT) or of the desktop (Edit): the back key of a
// SmartPhone deletes in it rather than going back.
BOOL IsEditWindow(HWND hWnd);

class CCustomEdit : public CEdit
{
    DECLARE_DYNAMIC(CCustomEdit)

public:
    CCustomEdit();
    virtual ~CCustomEdit();

    // The framework's creation; then the placeholder, when there is one, becomes the text.
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);

    // out = the window text, or empty while it is the placeholder; the length of out.
    int GetText(CString& out) const;
    int GetTextLength() const;
    // Sets the window text and repaints the whole field.
    void SetText(LPCTSTR pszText);

    // Set before the window is created.
    void SetPlaceholder(LPCTSTR pszText) { m_strPlaceholder = pszText != NULL ? pszText : _T(""); }
    const CString& GetPlaceholder() const { return m_strPlaceholder; }

    // Fixed colours instead of the style manager's.
    void SetTextColor(COLORREF color);
    void SetBackgroundColor(COLORREF color);
    COLORREF GetTextColor() const { return m_clrText; }
    COLORREF GetBackgroundColor() const { return m_clrBackground; }

    CDelegateList m_enterEvent;   // Enter was typed; no arguments

protected:
    void SetBrushColor(COLORREF color);

    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

    COLORREF m_clrText;
    COLORREF m_clrBackground;
    CBrush m_brush;
    BOOL m_bTextColorFixed;
    BOOL m_bBackgroundFixed;
    CString m_strPlaceholder;
};
