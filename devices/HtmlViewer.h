#pragma once
// An HTML text shown by the platform's HTML display control (htmlview.dll, loaded at run time
// from the program's folder): CHtmlViewerWnd hosts the control and feeds it a document;
// CHtmlViewerDlg is the modal dialog that shows one HTML text with an optional Close button.
// Without the library the dialog opens with its title and button and shows nothing.
//
//     CHtmlViewerDlg dlg(NULL);         // NULL: the library is loaded when the dialog opens
//     dlg.SetTitle(caption);
//     dlg.SetHtml(value);
//     dlg.SetShowClose(TRUE);
//     dlg.DoModal();
//
// User-interface thread.
#include "afxwin.h"
#include "ui/CustomButton.h"
#include "ui/VKODialog.h"

// The HTML display library, loaded once and its control classes registered for the
// program's instance; NULL while it can't be had (tried again at the next call). It stays
// loaded until ReleaseHtmlViewLibrary.
HMODULE GetHtmlViewLibrary();
// Gives the library back, at the end of the process (or of a test): no viewer may be open.
void ReleaseHtmlViewLibrary();

class CHtmlViewerWnd : public CWnd
{
    DECLARE_DYNAMIC(CHtmlViewerWnd)

public:
    enum { ControlId = 12321 };

    explicit CHtmlViewerWnd(HMODULE hModule = NULL);
    virtual ~CHtmlViewerWnd();

    // A visible child of the parent holding the display control; FALSE without a library.
    BOOL Create(const RECT& rect, CWnd* pParentWnd);
    // Replaces the shown document by the text.
    void SetHtml(LPCTSTR pszHtml);

    BOOL HasModule() const { return m_hModule != NULL; }
    void SetModule(HMODULE hModule) { m_hModule = hModule; }
    HWND GetControl() const { return m_hControl; }

protected:
    // The control's notifications go on to the window that holds the viewer.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()

    HWND m_hControl;
    HMODULE m_hModule;
};

class CHtmlViewerDlg : public CVKOLayoutDlg
{
    DECLARE_DYNAMIC(CHtmlViewerDlg)

public:
    explicit CHtmlViewerDlg(HMODULE hModule = NULL);
    virtual ~CHtmlViewerDlg();

    // Before DoModal.
    void SetHtml(LPCTSTR pszHtml) { m_strHtml = pszHtml != NULL ? pszHtml : _T(""); }
    void SetShowClose(BOOL bShow) { m_bShowClose = bShow ? 1 : 0; }

    CHtmlViewerWnd& GetViewer() { return m_viewer; }
    CCustomButton& GetCloseButton() { return m_closeButton; }

    virtual BOOL OnInitDialog();

protected:
    // The display control's notifications are handed to the dialog's parent.
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CHtmlViewerWnd m_viewer;
    CCustomButton m_closeButton;
    CString m_strHtml;
    BYTE m_bShowClose;
};
