#pragma once
// The push buttons of pages and dialogs. Both are owner-drawn CButton controls that paint
// off-screen and copy the result once, so they never flicker.
//
// CCustomButton takes its look from the style manager (button kind) unless the owner sets
// colours of its own, shows an optional image and one or two lines of text, and reports a
// tap through its click event as well as through the parent's WM_COMMAND:
//
//     m_okButton.Create(text, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, rect, this, IDOK);
//     m_okButton.SetFont(GetCachedFont(18, FW_BOLD, FALSE, FALSE));
//     m_okButton.GetClickEvent().Subscribe(new CDelegate(this, &CMyPage::OnOkClicked));
//
// CVKORoundButton is the keypad's key: a rounded face of one colour on the page background.
#include "afxwin.h"
#include "foundation/Delegate.h"

class CAlphaImage;

class CCustomButton : public CButton
{
    DECLARE_DYNAMIC(CCustomButton)

public:
    enum
    {
        alignLeft = 0,
        alignCenter = 1,
        alignRight = 2
    };

    CCustomButton();
    virtual ~CCustomButton();

    // A style with BS_DEFPUSHBUTTON centres the text; the control is always owner-drawn.
    virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

    // Fired with the message's two words on every tap release (WM_LBUTTONUP) and on the
    // release of Enter, before the button's own handling. One subscriber; the button owns
    // the delegate.
    CDelegateList& GetClickEvent() { return m_clickEvent; }

    void SetTextAlign(int nAlign) { m_nTextAlign = nAlign; }
    int GetTextAlign() const { return m_nTextAlign; }

    // The image shown beside the text (centred when there is no text). An owned image is
    // deleted when it is replaced or the button goes; one that is not owned must outlive
    // the button.
    void SetImage(CAlphaImage* pImage, BOOL bOwned);
    // The PNG resource nId as a new owned image, pixels of the button's key value made
    // transparent. On failure the button has no image.
    BOOL LoadImage(UINT nId);
    void ReleaseImage();
    CAlphaImage* GetImage() const { return m_pImage; }

    // Own colours replace the style manager's. A colour of 0 means "none" or "derived" where
    // the parameters say so.
    // face always; disabled and focusStart only when not 0.
    void SetNormalColors(COLORREF face, COLORREF disabled, COLORREF focusStart);
    // normalStart always (0 = start from the face colour); focusEnd only when not 0; spare
    // is not used.
    void SetGradientColors(COLORREF normalStart, COLORREF spare, COLORREF focusEnd);
    // A border of 0 takes the frame colour of the state; focusedBorder 0 keeps the frame
    // colour when focused.
    void SetBorderColors(COLORREF border, COLORREF focusedBorder);
    // 0 takes the system's button text colours.
    void SetTextColor(COLORREF color);
    // With own face colours: the face is darkened by 0.9 in the normal state (the default).
    void SetDarkenFace(BOOL bDarken) { m_bDarkenFace = bDarken ? 1 : 0; }

    // A second line of text, in its own font when one is set (the font stays the caller's
    // and must outlive the button; NULL takes the control's font).
    void SetSubText(LPCTSTR lpszText) { m_strSubText = lpszText != NULL ? lpszText : _T(""); }
    const CString& GetSubText() const { return m_strSubText; }
    void SetSubTextFont(CFont* pFont) { m_pSubTextFont = pFont; }

    COLORREF GetFaceColor() const { return m_faceColor; }
    COLORREF GetDisabledFaceColor() const { return m_disabledFaceColor; }
    COLORREF GetFocusStartColor() const { return m_focusStartColor; }
    COLORREF GetNormalStartColor() const { return m_normalStartColor; }
    COLORREF GetFocusEndColor() const { return m_focusEndColor; }

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);

    DECLARE_MESSAGE_MAP()

private:
    CCustomButton(const CCustomButton&) = delete;
    CCustomButton& operator=(const CCustomButton&) = delete;

    // Fires the click event; FALSE when the handler destroyed the button, which must then
    // not be touched again.
    BOOL FireClick(WPARAM wParam, LPARAM lParam);
    void DrawFace(HDC hdc, const RECT& rect, BOOL bPushed, BOOL bFocus, BOOL bEnabled, BOOL bCheckedLook,
                  int nState, int nVariant);
    void DrawBorder(HDC hdc, const RECT& rect, BOOL bFocus, BOOL bCheckedLook, int nState, int nVariant);

    CDelegateList m_clickEvent;
    DWORD m_imageKey;
    CAlphaImage* m_pImage;
    BYTE m_bImageOwned;
    COLORREF m_faceColor;
    COLORREF m_disabledFaceColor;
    COLORREF m_focusStartColor;
    COLORREF m_normalStartColor;
    COLORREF m_focusEndColor;
    COLORREF m_borderColor;
    COLORREF m_focusedBorderColor;
    COLORREF m_textColor;
    BYTE m_bOwnTextColor;
    BYTE m_bOwnBorderColors;
    BYTE m_bOwnFaceColors;
    int m_nTextAlign;
    BYTE m_bToggle;
    BYTE m_bChecked;
    int m_nStyleVariant;
    BYTE m_bDarkenFace;
    CString m_strSubText;
    CFont* m_pSubTextFont;
};

class CVKORoundButton : public CButton
{
    DECLARE_DYNAMIC(CVKORoundButton)

public:
    CVKORoundButton();
    virtual ~CVKORoundButton();

    // The control is always owner-drawn, whatever the style asks for.
    virtual BOOL Create(LPCTSTR lpszCaption, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

    void SetColor(COLORREF color) { m_fillColor = color; }
    COLORREF GetColor() const { return m_fillColor; }

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);

    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_fillColor;
};
