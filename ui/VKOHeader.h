#pragma once
// The header bar at the top of pages and dialogs: an optional icon, the title in bold, a
// second title at the right end of the title line, a small bottom line, and at the left an
// optional back button (a pentagon pointing left with a caption such as "Cancel").
//
// Font sizes follow the bar's height. A tap released on the back button fires the button
// callbacks; a tap released elsewhere fires the title-tap callbacks with the tap's x and y in
// client coordinates. Each event has one subscriber (ui/Delegate.h).
#include "afxwin.h"
#include "foundation/Delegate.h"

class CAlphaImage;
class CMarkupText;
class CTemplateContext;

class CVKOHeader : public CWnd
{
    DECLARE_DYNAMIC(CVKOHeader)

public:
    CVKOHeader(const CString& title, int height);
    virtual ~CVKOHeader();

    // A visible child of pParent with an empty rectangle: its owner moves it into place.
    BOOL Create(CWnd* pParent);

    // Each stores the text, recomputes the font sizes and repaints.
    void SetTitle(const CString& title);
    void SetSubtitle(const CString& subtitle);
    void SetBottomText(const CString& text);
    const CString& GetTitle() const { return m_strTitle; }
    const CString& GetSubtitle() const { return m_strSubtitle; }
    const CString& GetBottomText() const { return m_strBottomText; }

    // The back button shows exactly when its caption is not empty.
    void SetBackText(const CString& text);
    const CString& GetBackText() const { return m_strBackText; }
    void SetShowBack(BOOL bShow);
    BOOL GetShowBack() const { return m_bShowBack; }

    void SetDrawFrame(BOOL bDraw);
    void SetWrapTitle(BOOL bWrap);
    // The style variant of control kind 3: 0 with a bottom line, 1 without.
    void SetStyleVariant(UINT nVariant);

    // Own colours instead of the style's.
    void SetTitleColor(COLORREF color);
    void SetBottomTextColor(COLORREF color);
    void SetBackColor(COLORREF color);

    // Fixed font sizes (96-dpi units) instead of sizes that follow the height: the title
    // and second title at nHeight, the bottom line 2 smaller. 0 goes back to following the
    // height.
    void SetFixedFontHeight(int nHeight);
    // Absolute x positions of the texts and of the icon; 0 places them automatically.
    void SetTextLeft(int x);
    void SetIconLeft(int x);

    // The previous icon is deleted when it was owned.
    void SetIcon(CAlphaImage* pIcon, BOOL bOwned);

    // A templated title: with a template, a data context and markup settings all set, the
    // title area right of the back button is drawn as the template's markup in place of the
    // icon and the texts. None of them is owned; each repaints.
    void SetTemplate(const CString& templateText);
    void SetDataContext(CTemplateContext* pContext);
    void SetMarkupSettings(CMarkupText* pMarkup);
    const CString& GetTemplate() const { return m_strTemplate; }

    int GetHeight() const { return m_nHeight; }
    // Repaints when the window exists.
    void Invalidate(BOOL bErase = TRUE);

    // Font heights in 96-dpi units, as last computed (the font cache scales them).
    int GetTitleFontHeight() const { return m_nTitleFontHeight; }
    int GetSubtitleFontHeight() const { return m_nSubtitleFontHeight; }
    int GetBottomFontHeight() const { return m_nBottomFontHeight; }
    int GetBackFontHeight() const { return m_nBackFontHeight; }
    int GetTitleLines() const { return m_nTitleLines; }
    // Where the back button was last drawn; empty while it is not shown.
    CRect GetBackButtonRect() const { return m_rcBackButton; }
    BOOL IsBackPressed() const { return m_bButtonPressed; }

    CDelegateList m_buttonCallbacks;      // a tap on the back button; no arguments
    CDelegateList m_titleTapCallbacks;    // a tap elsewhere; the tap's x and y

protected:
    virtual void OnCreated(const RECT& rect);
    virtual void DrawTitles(CDC* pDC, RECT& rect);
    virtual void Draw(CDC* pDC, RECT& rect);

    void RecalcFonts();
    void DrawBackButton(CDC* pDC, RECT& rect);
    void DrawIcon(CDC* pDC, RECT& rect);

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()

    CString m_strTitle;
    CString m_strSubtitle;
    CString m_strBottomText;
    CString m_strBackText;
    CAlphaImage* m_pIcon;
    BOOL m_bIconOwned;
    int m_nHeight;
    int m_nMargin;
    int m_nBaseFontHeight;
    int m_nTitleFontHeight;
    int m_nBottomFontHeight;
    int m_nSubtitleFontHeight;
    int m_nBackFontHeight;
    int m_nTextLeft;
    int m_nIconLeft;
    int m_nTitleLines;
    COLORREF m_clrTitle;
    COLORREF m_clrBottomText;
    COLORREF m_clrBack;
    BOOL m_bCustomBackColor;
    BOOL m_bCustomTitleColor;
    BOOL m_bCustomBottomColor;
    BOOL m_bFixedFonts;
    BOOL m_bDrawFrame;
    BOOL m_bTitleTapPending;
    BOOL m_bButtonPressed;
    BOOL m_bShowBack;
    BOOL m_bWrapTitle;
    CRect m_rcBackButton;
    CString m_strTemplate;
    CTemplateContext* m_pDataContext;
    CMarkupText* m_pMarkupSettings;
    UINT m_nStyleVariant;
};
