#pragma once
// A small window base for controls that stand inside a page or dialog and need a title strip,
// a soft-key bar of their own and the pen: it tells a tap (released where it went down) from
// a drag, which it hands to OnGesture, and takes the Talk key and the SmartPhone back key.
// The on-screen keypad is built on it. User-interface thread only.
//
// The subclass registers its window class (RegisterClass) and creates the window; the
// soft-key bar lives from WM_CREATE to WM_DESTROY and is shown when the window is made, so
// a host that has its own bar hides this one (GetSoftKeyBar()->EnableSip(FALSE)) or shows
// its own again afterwards.
#include "afxwin.h"

class CVKOSoftKeyBar;

class CBaseWnd : public CWnd
{
    DECLARE_DYNAMIC(CBaseWnd)

public:
    CBaseWnd();
    virtual ~CBaseWnd();

    // The title strip's height; the title rectangle follows it.
    virtual void SetTitleHeight(int nHeight);
    virtual int GetTitleHeight();
    // The string-table text of nId with pszSuffix right after it.
    virtual void SetTitleIdSuffix(UINT nId, LPCTSTR pszSuffix);
    virtual void SetTitleId(UINT nId);
    virtual void SetTitle(LPCTSTR pszTitle);
    virtual void SetTitleTextColor(COLORREF color);
    // Repaints the title strip at once, without erasing.
    virtual void InvalidateTitle();
    // The Talk key's release; TRUE when handled, so that it is dispatched untranslated.
    virtual BOOL OnTalkKey(const MSG& msg);
    // The SmartPhone back key, released while no edit control has the focus.
    virtual void OnBack();
    virtual void RecalcLayout();
    // The caption of the soft key with that command, when the bar has a window.
    virtual void SetSoftKeyText(UINT nCommand, const CString& text);
    // A pen stroke from where it went down to where it came up (in the coordinates of the
    // window that had the pen); TRUE consumes the release.
    virtual BOOL OnGesture(const POINT& from, const POINT& to);
    // The title strip across the client width, off-screen; nothing for an empty title.
    virtual void DrawTitle(CDC* pDC);
    // Registers the class once for the program's instance; a failed registration throws
    // CResourceException*.
    virtual BOOL RegisterClass(LPCTSTR pszClassName, HBRUSH hBackground);

    virtual BOOL PreTranslateMessage(MSG* pMsg);

    CVKOSoftKeyBar* GetSoftKeyBar() const { return m_pSoftKeyBar; }
    const CString& GetTitle() const { return m_strTitle; }
    const RECT& GetTitleRect() const { return m_rcTitle; }
    COLORREF GetTitleTextColor() const { return m_clrTitle; }
    // 0 draws the title's bottom line with the stock black pen.
    void SetLineColor(COLORREF color) { m_clrLine = color; }
    // The soft-key menu handed to the bar when the window is activated; 0 for none.
    void SetSoftKeyMenuId(UINT nId) { m_nMenuId = nId; }
    UINT GetSoftKeyMenuId() const { return m_nMenuId; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg LRESULT OnHotKeyMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    UINT m_nMenuId;
    CString m_strTitle;
    RECT m_rcTitle;
    COLORREF m_clrTitle;
    COLORREF m_clrLine;
    POINT m_ptTapStart;
    int m_nTitleHeight;
    CVKOSoftKeyBar* m_pSoftKeyBar;

private:
    CBaseWnd(const CBaseWnd&) = delete;
    CBaseWnd& operator=(const CBaseWnd&) = delete;
};
