#pragma once
// Base of every page: a child window of a process window with an optional header bar at its
// top, a soft-key bar of its own and a background from the style manager or in one colour.
//
// A page never removes itself. When the user leaves it (IDOK, IDCANCEL, the back key, the
// header's back button) OnClose posts WM_USER+1 (wParam the page) to its owner process, which
// takes it off its stack, and fires the back handlers to tell whoever pushed it.
#include "afxwin.h"
#include "foundation/Delegate.h"
#include "foundation/WindowMessages.h"

class CVKOHeader;
class CVKOSoftKeyBar;
class CVKOStackProcess;

class CVKOWnd : public CWnd
{
    DECLARE_DYNAMIC(CVKOWnd)

public:
    CVKOWnd();
    virtual ~CVKOWnd();

    // A hidden child of pParent; a process as parent becomes the page's owner. Builds the
    // content (CreateContent) and the soft-key bar of the menu id when one is set.
    virtual BOOL Create(const RECT& rect, CWnd* pParent);

    // The process shows and hides its top page with these.
    void ShowPage();
    void HidePage();

    void SetBackText(LPCTSTR pszText);
    const CString& GetBackText() const { return m_strBackText; }
    // Makes the header (with an empty bottom text) and its window when the page has none.
    CVKOHeader* GetOrCreateHeader(const CString& title, int height);
    BOOL IsAutoDelete() const { return m_bAutoDelete; }
    CVKOSoftKeyBar* GetSoftKeyBar() const { return m_pSoftKeyBar; }
    UINT GetMenuId() const { return m_nMenuId; }

    // The page is done: WM_USER+1 to the owner, then the back handlers.
    virtual void OnClose();
    virtual void Refresh();
    virtual void OnPushed();
    virtual void OnRemoved();
    virtual void OnActivated();
    virtual void OnDeactivated();
    virtual void RecalcLayout();
    // The window that hears the page's WM_USER+1: the owner process (any window will do).
    virtual void SetOwner(CWnd* pOwner);
    // The owner process, for a page whose owner is a stack process (the caller includes the
    // process's header).
    template<class TProcess = CVKOStackProcess>
    TProcess* GetOwner() const { return static_cast<TProcess*>(m_pOwner); }
    CWnd* GetOwnerWnd() const { return m_pOwner; }
    virtual BOOL Validate();
    virtual CVKOHeader* GetHeader();
    // Does not delete a header set before.
    virtual void SetHeader(CVKOHeader* pHeader);
    // A new header of the standard height; its window is made with the content. A header
    // the page had before is destroyed.
    virtual void CreateHeader(CString title);
    virtual BOOL HasSoftKeyBar();
    virtual void ShowSoftKeyBar();
    // A change from one menu to another rebuilds the bar at once; a first menu is applied
    // when the page is created (or at once, when its window exists already).
    virtual void SetMenuId(UINT nId);
    // Replaces the bar by a new, empty one.
    virtual void RecreateSoftKeyBar();
    // Changes the key at that index of the bar to the command and caption.
    virtual void SetSoftKey(int nIndex, UINT nCommand, LPCTSTR pszText);
    // A solid background in this colour instead of the style's.
    virtual void SetBackgroundColor(COLORREF color);
    virtual COLORREF GetBackgroundColor();

    virtual BOOL PreTranslateMessage(MSG* pMsg);

    CDelegateList m_backHandlers;   // the page was closed; no arguments

protected:
    virtual void OnShown();
    virtual void OnHidden();
    virtual void OnRefresh();
    // Builds the page's controls once its window exists; rect is the rectangle the page was
    // created with.
    virtual void CreateContent(const RECT& rect) = 0;
    virtual void DrawBackground(const RECT& rect, CDC* pDC);

    void AttachToHeader();
    BOOL MoveFocus(MSG* pMsg);

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu);
    afx_msg LRESULT OnHotKeyMessage(WPARAM wParam, LPARAM lParam);
    afx_msg void OnOK();
    afx_msg void OnCancel();
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    CWnd* m_pOwner;
    CVKOHeader* m_pHeader;
    CVKOSoftKeyBar* m_pSoftKeyBar;
    BOOL m_bAutoDelete;
    UINT m_nMenuId;
    COLORREF m_clrBackground;
    BOOL m_bSolidBackground;
    int m_nLastWidth;
    int m_nLastHeight;
    CString m_strBackText;
};
