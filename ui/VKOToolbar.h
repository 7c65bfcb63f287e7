#pragma once
// The main menu's toolbar: a container of buttons with an icon above a caption, a rounded
// pressed and focus look, scrolling by pen drags and by the Left and Right keys, its last
// button at the right edge when all fit, and a popup menu (a list menu) that a button may
// open above itself. User-interface thread only.
#include "ui/VKOContainer.h"
#include "ui/ListMenu.h"

class CVKOToolbar2;

// An entry of a toolbar button's popup.
struct CToolbarPopupEntry
{
    CString strCaption;
    UINT nCommandId;
    UINT nImageId;
};

class CToolbarItem : public CContainerItem
{
    DECLARE_DYNAMIC(CToolbarItem)

public:
    CToolbarItem();
    virtual ~CToolbarItem();

    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

    void SetPopup(BOOL bPopup) { m_bPopup = bPopup ? 1 : 0; }
    BOOL HasPopup() const { return m_bPopup; }
    void AddPopupEntry(LPCTSTR pszCaption, UINT nCommandId, UINT nImageId);
    int GetPopupEntryCount() const { return (int)m_popupEntries.GetSize(); }
    const CToolbarPopupEntry* GetPopupEntry(int nIndex) const;
    // Opens the popup above the item, when its parent is a toolbar.
    void ShowPopup();

protected:
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    DECLARE_MESSAGE_MAP()

    BYTE m_bPopup;
    CPtrArray m_popupEntries;   // CToolbarPopupEntry*, owned
};

class CToolbarPopup : public CWnd
{
public:
    enum { ListMenuId = 1234 };

    explicit CToolbarPopup(CVKOToolbar2* pToolbar);
    virtual ~CToolbarPopup();

    // A hidden pop-up window with a border, owned by the toolbar.
    BOOL Create();
    void ClearItems();
    void AddItem(const CToolbarPopupEntry& entry);
    void Refresh();
    CListMenu& GetListMenu() { return m_listMenu; }

    virtual BOOL PreTranslateMessage(MSG* pMsg);

protected:
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()

    CString m_strClassName;
    CListMenu m_listMenu;
    CVKOToolbar2* m_pToolbar;
};

class CVKOToolbar2 : public CVKOContainer
{
    DECLARE_DYNAMIC(CVKOToolbar2)

public:
    CVKOToolbar2();
    // Destroys and deletes the popup.
    virtual ~CVKOToolbar2();

    static int GetToolbarItemWidth();
    static int GetDragStep();
    static int GetPopupWidth();
    static int GetPopupEntryHeight();

    virtual void Layout();
    virtual CContainerItem* CreateItem(UINT nImageId, UINT nCommandId);
    // Also destroys the popup: the toolbar has none afterwards.
    virtual void RemoveAllItems();

    void SetFocusItem(CContainerItem* pItem);
    int GetFocusIndex() const { return m_nFocusIndex; }
    void FocusNext();
    void FocusPrevious();
    CToolbarPopup* GetPopup() const { return m_pPopup; }
    // Moves the popup to rect (screen), fills it with the item's entries, focuses and shows it.
    void OpenPopup(CToolbarItem* pItem, const CRect& rect);

    virtual BOOL PreTranslateMessage(MSG* pMsg);

protected:
    void FocusItemAt(int nIndex);

    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    DECLARE_MESSAGE_MAP()

    CToolbarPopup* m_pPopup;
    int m_nDragStartX;
    BYTE m_bPenDown;
    BYTE m_bDragged;
};
