#pragma once
// A builder of menus and sub-menus in code, the base of the soft-key bar and the way the
// editors fill their soft-key menus. The menu owns its sub-menu objects; the sub-menus'
// handles go with the menu's own handle.
#include "afxwin.h"

class CVKOMenu : public CMenu
{
    DECLARE_DYNAMIC(CVKOMenu)

public:
    CVKOMenu();                 // an empty menu (CreateMenu)
    virtual ~CVKOMenu();        // deletes the sub-menu objects and destroys the menu

    // A string item, then enabled or grayed and checked or unchecked by its command id.
    BOOL AppendItem(LPCTSTR lpszText, UINT nID, BOOL bEnabled = TRUE, BOOL bChecked = FALSE);
    BOOL AppendSeparator();
    // A new sub-menu appended as a pop-up under lpszText; the menu keeps it (never delete
    // it). NULL when it could not be appended.
    CVKOMenu* AddSubMenu(LPCTSTR lpszText);

    // No items (also when the menu has no handle).
    BOOL IsEmpty() const;

    // Destroys every sub-menu (depth first) and this menu and deletes the sub-menu objects;
    // the builder then holds a new, empty menu.
    void DestroySubMenus();

    // The position in the parent menu; -1 for a top menu.
    int GetIndex() const { return m_nIndex; }
    INT_PTR GetSubMenuCount() const { return m_subMenus.GetSize(); }
    CVKOMenu* GetSubMenuAt(INT_PTR nIndex) const { return (CVKOMenu*)m_subMenus.GetAt(nIndex); }

private:
    CVKOMenu(const CVKOMenu&) = delete;
    CVKOMenu& operator=(const CVKOMenu&) = delete;

    // Deletes the sub-menu objects, letting go of their handles first: they belong to the
    // menu that holds them.
    void ReleaseSubMenus();

    int m_nIndex;
    CPtrArray m_subMenus;
};
