#pragma once
// A process is one workflow of the user (log-on, the main menu, one registration): a window
// inside the process controller that holds a stack of pages and shows only the top one.
//
// Ownership follows the window protocol: a page that is done posts WM_USER+1 to its process,
// which takes it off the stack and, for an auto-delete page, deletes it; a process whose last
// page is gone posts WM_USER+2 to the controller, which removes and deletes it. Nothing here
// deletes itself. Whoever started the process learns that it finished through its finish
// callbacks.
//
//     class CLogOnProcess : public CVKOStackProcess
//     {
//         virtual void Start(const RECT& client) { PushAndShowPage(new CLogOnPage); }
//     };
#include "afxwin.h"
#include "foundation/Delegate.h"
#include "foundation/WindowMessages.h"

class CVKOWnd;
class CVKOProcessController;

class CVKOProcess : public CWnd
{
    DECLARE_DYNAMIC(CVKOProcess)

public:
    CVKOProcess();
    // Frees the page array; the pages themselves are removed before (RemoveAllPages).
    virtual ~CVKOProcess();

    // A hidden window named "VkoProcess", a child of pParent (or a pop-up with bPopup), the
    // style extended by dwExtraStyle.
    virtual BOOL Create(const RECT& rect, CWnd* pParent, BOOL bPopup, DWORD dwExtraStyle);
    // WM_USER+2 to the controller, then the finish callbacks. May run more than once; the
    // controller ignores a process it no longer holds.
    virtual void Finish();
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    // Every page, from the top down, is taken off, destroyed and deleted; the process can
    // then start again.
    virtual void RemoveAllPages() = 0;
    virtual void RecalcLayout();
    virtual BOOL IsStarted();
    virtual CVKOWnd* GetTopPage();
    virtual void RefreshTopPage();
    // Refresh on every page of the stack, bottom first, except pExcept.
    virtual void RefreshPages(CVKOWnd* pExcept);
    virtual void SetController(CVKOProcessController* pController);
    virtual CVKOProcessController* GetController();

    // The caption of a back button that finishes the whole process ("Cancel"); a page's own
    // header shows it when the page is shown and has no back button of its own.
    void SetBackText(LPCTSTR pszText);
    const CString& GetBackText() const { return m_strBackText; }
    BOOL IsAutoDelete() const { return m_bAutoDelete; }

    INT_PTR GetPageCount() const { return m_pages.GetSize(); }
    CVKOWnd* GetPage(INT_PTR nIndex) const { return (CVKOWnd*)m_pages.GetAt(nIndex); }

    CDelegateList m_finishCallbacks;   // the process finished; no arguments

protected:
    INT_PTR FindPage(CVKOWnd* pPage) const;

    afx_msg LRESULT OnDataChanged(WPARAM wParam, LPARAM lParam);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

    int m_nLastWidth;
    int m_nLastHeight;
    BOOL m_bAutoDelete;
    BOOL m_bStarted;
    CString m_strBackText;
    CPtrArray m_pages;   // CVKOWnd*, the last one is the top page
    CVKOProcessController* m_pController;
};

class CVKOStackProcess : public CVKOProcess
{
    DECLARE_DYNAMIC(CVKOStackProcess)

public:
    CVKOStackProcess();
    virtual ~CVKOStackProcess();

    virtual void Activate();
    virtual void Deactivate();
    virtual void RemoveAllPages();
    virtual void RecalcLayout();
    virtual CVKOWnd* GetTopPage();

    // The workflow builds and pushes its first page here, at the first size the window
    // gets; client is (0, 0, width, height).
    virtual void Start(const RECT& client);
    virtual void OnPageActivated(CVKOWnd* pPage);
    // The page's HidePage, then its OnDeactivated.
    virtual void HidePage(CVKOWnd* pPage);
    // Takes a page off the stack wherever it stands (deleting an auto-delete page); the
    // process finishes when the stack becomes empty, else the top page is shown when the
    // process is visible. A page that is not on the stack is ignored.
    virtual void RemovePage(CVKOWnd* pPage);
    // Creates the page's window when it has none and appends it; shows nothing.
    virtual void PushPage(CVKOWnd* pPage);
    // Hides the top page, pushes, and shows the new page once the process has started.
    virtual void PushAndShowPage(CVKOWnd* pPage);
    // Removes the top page; shows nothing and does not finish, even when the stack is empty.
    virtual void PopPage();
    virtual void ShowTopPage();
    virtual void HideTopPage();
    virtual BOOL IsEmpty();
    virtual void PopAllPages();

protected:
    void TakeOffStack(INT_PTR nIndex);

    afx_msg LRESULT OnPageDone(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()
};
