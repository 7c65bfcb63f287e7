#pragma once
// A small topmost window that shows a text near a point of the screen and closes itself on
// a tap, a key, the loss of the focus or after its timeout. It deletes itself when its
// window is gone: after ShowAt (whatever it returns) the creator never touches or deletes
// it again.
//
//     CVKOInfoPopup* pPopup = new CVKOInfoPopup;
//     pPopup->SetText(text);
//     pPopup->ShowAt(x, y);
#include "afxwin.h"

class CVKOInfoPopup : public CWnd
{
    DECLARE_DYNAMIC(CVKOInfoPopup)

public:
    enum { timerClose = 1975, controlId = 1005, defaultTimeout = 10000 };

    CVKOInfoPopup();
    virtual ~CVKOInfoPopup();

    void SetText(LPCTSTR lpszText) { m_strText = lpszText; }
    const CString& GetText() const { return m_strText; }
    // Milliseconds; 0 or less keeps the popup until another closing event.
    void SetTimeout(int nMilliseconds) { m_nTimeout = nMilliseconds; }
    int GetTimeout() const { return m_nTimeout; }
    // The font stays the caller's (the font cache's); NULL draws in the DC's font.
    void SetTextFont(CFont* pFont) { m_hFont = pFont != NULL ? (HFONT)pFont->GetSafeHandle() : NULL; }
    void SetTextFont(HFONT hFont) { m_hFont = hFont; }
    void SetCloseOnFocusLoss(BOOL bClose) { m_bCloseOnFocusLoss = bClose ? 1 : 0; }
    void SetColors(COLORREF textColor, COLORREF backColor) { m_textColor = textColor; m_backColor = backColor; }

    // Opens the popup at a screen point; it sizes itself to its text when it paints. FALSE
    // when the window could not be made (the object is then already deleted).
    BOOL ShowAt(int x, int y);

    // The widest the popup grows before it wraps its text: ScaleX(210).
    static int GetMaxWidth();

protected:
    virtual void PostNcDestroy();

    afx_msg void OnPaint();
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    void Close();
    // Sizes and places the window for its text, measured in the DC's font.
    void SizeToText(HDC hdc);
    void SizeToText();

    COLORREF m_textColor;
    COLORREF m_backColor;
    int m_nMaxWidth;
    BYTE m_bClosing;
    CString m_strText;
    int m_nTimeout;
    HFONT m_hFont;
    BYTE m_bCloseOnFocusLoss;
};
