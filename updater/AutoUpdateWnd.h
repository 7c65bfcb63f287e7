#pragma once
// The updater's full-screen status window: a large status text on the highlight colour and,
// below it, an owner-painted progress bar with a percent figure. It is the download's
// progress listener. The window's title follows the status text.
//
// Main thread only. The window deletes itself when it is destroyed (PostNcDestroy).
#include "afxwin.h"
#include "afxcmn.h"
#include "updater/HttpDownload.h"

class CProgressBar : public CProgressCtrl
{
    DECLARE_DYNAMIC(CProgressBar)
public:
    CProgressBar();

    // 0 to the range sets the position; a value beyond the range switches the bar to
    // stepping by one: the first such value starts it at 0, every later one steps.
    void SetPos(int nValue);
    void SetStep(int nStep);
    void StepIt();
    int GetPos() const { return m_nPos; }
    int GetStep() const { return m_nStep; }

protected:
    afx_msg void OnPaint();
    afx_msg LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);
    void Paint(CDC* pDC);
    void FillBar(CDC* pDC, const RECT& rect);
    DECLARE_MESSAGE_MAP()

private:
    COLORREF m_crText;
    int m_nRange;
    int m_nStep;
    int m_nPos;
    BOOL m_bShowPercent;
    BOOL m_bOverflow;
};

class CVKOAutoUpdateWnd : public CWnd, public CProgressListener
{
    DECLARE_DYNAMIC(CVKOAutoUpdateWnd)
public:
    enum { ProgressBarId = 1000 };

    CVKOAutoUpdateWnd();

    // The window with the bar over the bottom of rect; TRUE when both exist. On FALSE a
    // window that was made without its bar is still there for the caller to destroy.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    // Throws the framework's resource exception when the class cannot be registered.
    void RegisterWindowClass();

    void SetStatusText(LPCTSTR pszText);
    const CString& GetStatusText() const { return m_strStatusText; }
    // Shows the percent on the bar; at 100 the bar goes.
    virtual void OnProgress(int nPercent);
    CProgressBar& GetProgressBar() { return m_progressBar; }

    static LPCTSTR GetWindowClassName() { return _T("VKO_AUTOUPDATE_WND"); }

protected:
    afx_msg void OnPaint();
    afx_msg LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);
    void Paint(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnClose();
    virtual void PostNcDestroy();
    DECLARE_MESSAGE_MAP()

private:
    CString m_strClassName;
    CString m_strStatusText;
    CProgressBar m_progressBar;
    int m_nLastPercent;
    RECT m_barRect;
};
