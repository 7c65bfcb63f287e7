#pragma once
// A choice with explanations: a page with a dark title band, the severity's icon and name, a
// body in the severity's colour with the message, and up to three large buttons. The dialog
// that hosts it ends with the id of the pressed button (IDCANCEL for Back and Escape).
//
//     CMessageChoiceDlg dlg;
//     dlg.SetButtonType(CMessageChoiceWnd::buttonsCustom);
//     dlg.SetIconType(CMessageChoiceWnd::iconWarning);
//     dlg.SetTextId(IDS_UNKNOWN_ADDRESS);
//     dlg.SetOption1(IDS_EDIT_ADDRESS, 0);
//     dlg.SetOption2(IDS_CANCEL_NAVIGATION, 0);
//     if (dlg.DoModal() == CMessageChoiceWnd::idOption1) ...
#include "ui/CustomButton.h"
#include "ui/VKODialog.h"
#include "ui/VKOWnd.h"

class CMessageChoiceWnd : public CVKOWnd
{
public:
    enum
    {
        idOk = 10001,
        idYes = 10002,
        idNo = 10003,
        idOption1 = 10004,
        idOption2 = 10005,
        idOption3 = 10006
    };
    enum
    {
        buttonsOk = 0,
        buttonsYesNo = 1,
        buttonsCustom = 2
    };
    enum
    {
        iconInformation = 0,
        iconWarning = 1,
        iconError = 2
    };

    CMessageChoiceWnd();
    virtual ~CMessageChoiceWnd();

    // All of these before the window is created.
    void SetButtonType(int nType) { m_nButtonType = nType; }
    void SetIconType(int nType) { m_nIconType = nType; }
    // Empty shows the severity's name.
    void SetTitle(LPCTSTR pszTitle) { m_strTitle = pszTitle != NULL ? pszTitle : _T(""); }
    void SetText(LPCTSTR pszText) { m_strText = pszText != NULL ? pszText : _T(""); }
    void SetTextId(UINT nId);
    // A custom button's caption and second line from the string table (0 for none).
    void SetOption(int nIndex, UINT nCaptionId, UINT nSecondLineId);
    void SetOption(int nIndex, LPCTSTR pszCaption, LPCTSTR pszSecondLine);

    int GetButtonType() const { return m_nButtonType; }
    int GetIconType() const { return m_nIconType; }
    const CString& GetText() const { return m_strText; }
    // The shown title: the own title, or the severity's name.
    CString GetShownTitle() const;
    // The body's colour of the severity.
    COLORREF GetBodyColor() const;
    // NULL for a button that was not made.
    CCustomButton* GetButton(UINT nId);
    int GetButtonsTop() const { return m_nButtonsTop; }
    BOOL IsContentCreated() const { return m_bCreated; }

    virtual void RecalcLayout();

    CDelegateList m_buttonEvent;   // the pressed button's id (one word)

protected:
    virtual void CreateContent(const RECT& rect);
    virtual void OnShown();
    virtual void DrawBackground(const RECT& rect, CDC* pDC);

    void LayoutButtons(const CRect& client);
    void StyleButton(CCustomButton& button, BOOL bCustom);
    void Paint(CDC* pDC, const CRect& client);

    afx_msg void OnButton(UINT nId);
    DECLARE_MESSAGE_MAP()

    CString m_strTitle;
    CString m_strText;
    int m_nTitleFontHeight;
    int m_nTextFontHeight;
    int m_nButtonsTop;
    int m_nTextMargin;
    CCustomButton m_buttons[3];
    CString m_captions[3];
    CString m_secondLines[3];
    int m_nButtonType;
    int m_nIconType;
    BOOL m_bCreated;
};

class CMessageChoiceDlg : public CVKOLayoutDlg
{
public:
    CMessageChoiceDlg();
    virtual ~CMessageChoiceDlg();

    void SetButtonType(int nType) { m_wnd.SetButtonType(nType); }
    void SetIconType(int nType) { m_wnd.SetIconType(nType); }
    void SetTextId(UINT nId) { m_wnd.SetTextId(nId); }
    void SetText(LPCTSTR pszText) { m_wnd.SetText(pszText); }
    void SetOption1(UINT nCaptionId, UINT nSecondLineId) { m_wnd.SetOption(0, nCaptionId, nSecondLineId); }
    void SetOption2(UINT nCaptionId, UINT nSecondLineId) { m_wnd.SetOption(1, nCaptionId, nSecondLineId); }

    CMessageChoiceWnd* GetMessageWnd() { return &m_wnd; }

    virtual BOOL OnInitDialog();

protected:
    void OnButtonPressed(UINT nId);

    CMessageChoiceWnd m_wnd;
};
