#pragma once
// A read-only text control: the row labels of the form layout and the separators of the
// number editor. Text that does not fit is drawn on one line with an ellipsis, in blue, and
// a tap shows it whole in an info popup. A field with a control id and no border is drawn as
// a link and reports taps and Enter to its parent as WM_COMMAND (id, 0).
#include "afxwin.h"

class CVKOTextField : public CWnd
{
    DECLARE_DYNAMIC(CVKOTextField)

public:
    enum
    {
        // Window style bits that add to the text format.
        styleCenter = 0x1,
        styleRight = 0x2,
        styleVCenter = 0x4,
        styleBottom = 0x8
    };
    enum { defaultFormat = DT_WORDBREAK | DT_NOPREFIX | DT_END_ELLIPSIS };

    CVKOTextField();
    virtual ~CVKOTextField();

    // A child window of class "VKOTEXT" showing lpszText ("-" when it is empty).
    virtual BOOL Create(LPCTSTR lpszText, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // The window class, registered once per process.
    static BOOL RegisterClass();

    // 0 left, 1 centre, 2 right.
    void SetAlignment(int nAlignment);
    // The font stays the caller's (the font cache's); NULL draws in the DC's font.
    void SetTextFont(CFont* pFont) { m_hFont = pFont != NULL ? (HFONT)pFont->GetSafeHandle() : NULL; }
    void SetTextFont(HFONT hFont) { m_hFont = hFont; }
    HFONT GetTextFont() const { return m_hFont; }

    // What DrawText with DT_CALCRECT gives for the window text in the client width, one
    // pixel row (scaled) higher; (0, 0) without a device context.
    CSize GetIdealSize();

    // The full text (or the window text) in a popup under the field, at screen x 5.
    void ShowFullText();

    // The text the popup shows instead of the window text; a field with one is always
    // drawn on one line.
    void SetFullText(LPCTSTR lpszText) { m_strFullText = lpszText; }
    const CString& GetFullText() const { return m_strFullText; }
    void SetPopupTimeout(int nMilliseconds) { m_nPopupTimeout = nMilliseconds; }
    // Truncated text keeps its colour (and shows no popup).
    void SetKeepColor(BOOL bKeep) { m_bKeepColor = bKeep ? 1 : 0; }
    void SetMultiLine(BOOL bMultiLine) { m_bMultiLine = bMultiLine ? 1 : 0; }
    void SetTextColor(COLORREF color) { m_textColor = color; m_bOwnTextColor = 1; }
    void SetBackgroundColor(COLORREF color) { m_backColor = color; m_bOwnBackground = 1; }

    UINT GetFormat() const { return m_nFormat; }
    // The last paint did not show the whole text.
    BOOL IsTruncated() const { return m_bTruncated; }

protected:
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

private:
    void OnActivated();
    void Paint(HDC hdc, const CRect& client);

    UINT m_nFormat;
    CString m_strClassName;
    BYTE m_bTruncated;
    BYTE m_bKeepColor;
    CString m_strFullText;
    int m_nPopupTimeout;
    HFONT m_hFont;
    COLORREF m_textColor;
    BYTE m_bMultiLine;
    COLORREF m_backColor;
    BYTE m_bOwnBackground;
    BYTE m_bOwnTextColor;
};
