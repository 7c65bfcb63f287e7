#pragma once
// The base of every modal window of the program: a framework dialog made from an empty
// in-memory template, with the header bar (title, and a back button that cancels), a
// soft-key bar of its own, its own background and the SmartPhone back key.
//
// A dialog that is not full screen gets the device's dialog area: below the shell's top bar,
// above the soft-key bar. A full-screen one reaches from one menu bar height below the top of
// the screen to its bottom. A dialog object is run once: its soft-key bar goes with its window.
//
//     CMyDlg dlg;
//     dlg.SetTitle(_T("Weight"));
//     dlg.SetBackText(_T("Cancel"));
//     if (dlg.DoModal() == IDOK) ...
//
// CVKOLayoutDlg adds the row layout of the pages for the dialog's controls.
#include "afxwin.h"
#include "ui/VKOFormLayout.h"

class CVKOHeader;
class CVKOSoftKeyBar;

// The OK command of the dialogs' soft-key menus.
#define ID_VKO_DIALOG_OK 40001

class CVKODialog : public CDialog
{
    DECLARE_DYNAMIC(CVKODialog)

public:
    CVKODialog();
    virtual ~CVKODialog();

    // Runs the dialog from an empty template (no parent window given: the framework picks
    // the owner); the framework's result, -1 when the dialog could not be made.
    virtual INT_PTR DoModal();
    virtual BOOL OnInitDialog();

    virtual int GetHeaderHeight();
    virtual void SetHeaderTextColor(COLORREF color);
    virtual void SetHeaderBackColor(COLORREF color);
    // The body's colour; turns the own colours on (header colours included).
    virtual void SetBackColor(COLORREF color);
    // The gloss gradient as background.
    virtual void SetOwnBackground(BOOL bOwn);
    virtual void RecalcLayout();
    // Painting of dialogs without a header, after the background.
    virtual void OnPaintWithoutHeader(CDC* pDC);
    // TRUE, and the size stored, when it differs from the last one.
    virtual BOOL OnSizeChanged(const SIZE& size);

    // Once the window exists a non-empty title makes the header (when there is none); an
    // existing header keeps its title.
    void SetTitle(LPCTSTR pszTitle);
    void SetTitleId(UINT nId);
    const CString& GetTitle() const { return m_strTitle; }
    // A non-empty text shows the header's back button (it cancels) and hides the shell's
    // Done button.
    void SetBackText(LPCTSTR pszText);
    BOOL HasBackText() const { return !m_strBackText.IsEmpty(); }
    void SetFullScreen(BOOL bFullScreen) { m_bFullScreen = bFullScreen; }
    BOOL IsFullScreen() const { return m_bFullScreen; }
    void SetKeepDoneButton(BOOL bKeep) { m_bKeepDoneButton = bKeep; }
    void SetHeaderFrame(BOOL bFrame);
    // The soft-key menu used when the dialog starts.
    void SetSoftKeyMenuId(UINT nId) { m_nMenuId = nId; }
    // The same, handed to the soft-key bar at once.
    void SetSoftKeyMenu(UINT nId);
    void ShowSip();

    // NULL once the window is destroyed.
    CVKOSoftKeyBar* GetSoftKeyBar() const { return m_pSoftKeyBar; }
    CVKOHeader* GetHeader() const { return m_pHeader; }

    virtual BOOL PreTranslateMessage(MSG* pMsg);
    // The device's dialog area (below the top bar, above the soft-key bar).
    virtual BOOL GetDefaultPosition(CRect& rect);

protected:
    void CreateHeader();
    void ApplyHeaderSettings();
    void FitFullScreen();
    void CancelFromHeader();

    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CString m_strTitle;
    COLORREF m_clrHeaderText;
    COLORREF m_clrHeaderBack;
    BOOL m_bFullScreen;
    int m_nLastWidth;
    int m_nLastHeight;
    UINT m_nMenuId;
    int m_nHeaderHeight;
    BOOL m_bHeaderFrame;
    BOOL m_bOwnBackground;
    BOOL m_bKeepDoneButton;
    COLORREF m_clrBody;
    BOOL m_bCustomColors;
    CVKOSoftKeyBar* m_pSoftKeyBar;
    CVKOHeader* m_pHeader;
    CString m_strBackText;
    BOOL m_bFitting;
};

class CVKOLayoutDlg : public CVKODialog
{
    DECLARE_DYNAMIC(CVKOLayoutDlg)

public:
    CVKOLayoutDlg();
    virtual ~CVKOLayoutDlg();

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    // The header at the top at its own height, the rows below it.
    virtual void RecalcLayout();
    virtual void OnPaintWithoutHeader(CDC* pDC);
    // Also TRUE for an unchanged, non-empty size while the rows were never laid out.
    virtual BOOL OnSizeChanged(const SIZE& size);

    CVKOFormLayout* GetLayout() { return &m_layout; }

protected:
    afx_msg void OnOkCommand();
    DECLARE_MESSAGE_MAP()

    CVKOFormLayout m_layout;
};
