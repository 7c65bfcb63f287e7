/*
 * Builds menu trees in code: each sub-menu is an object of its own whose handle hangs in the
 * parent's menu as a pop-up. Windows destroys such pop-ups along with the parent, so teardown
 * first makes the objects let go and then destroys the top handle once.
 */
#include "ui/VKOMenu.h"

IMPLEMENT_DYNAMIC(CVKOMenu, CMenu)

CVKOMenu::CVKOMenu() : m_nIndex(-1)
{
    CreateMenu();
}

CVKOMenu::~CVKOMenu()
{
    ReleaseSubMenus();
    DestroyMenu();
}

BOOL CVKOMenu::AppendItem(LPCTSTR lpszText, UINT nID, BOOL bEnabled, BOOL bChecked)
{
    if (!AppendMenu(MF_STRING, nID, lpszText))
        return FALSE;
    EnableMenuItem(nID, MF_BYCOMMAND | (bEnabled ? MF_ENABLED : MF_GRAYED));
    CheckMenuItem(nID, MF_BYCOMMAND | (bChecked ? MF_CHECKED : MF_UNCHECKED));
    return TRUE;
}

BOOL CVKOMenu::AppendSeparator()
{
    return AppendMenu(MF_SEPARATOR);
}

CVKOMenu* CVKOMenu::AddSubMenu(LPCTSTR lpszText)
{
    CVKOMenu* pSubMenu = new CVKOMenu;
    if (pSubMenu->m_hMenu == NULL || !AppendMenu(MF_POPUP | MF_STRING, (UINT_PTR)pSubMenu->m_hMenu, lpszText))
    {
        // Not attached to this menu, so the destructor has to destroy the handle itself.
        delete pSubMenu;
        return NULL;
    }
    // After two items or separators the count is now 3 and the index 2.
    pSubMenu->m_nIndex = (int)GetMenuItemCount() - 1;
    m_subMenus.Add(pSubMenu);
    return pSubMenu;
}

BOOL CVKOMenu::IsEmpty() const
{
    return m_hMenu == NULL || ::GetMenuItemCount(m_hMenu) <= 0;
}

void CVKOMenu::DestroySubMenus()
{
    // Destroying this menu destroys the pop-ups it holds, depth first; the objects only
    // have to let go of their handles.
    ReleaseSubMenus();
    DestroyMenu();
    CreateMenu();
}

void CVKOMenu::ReleaseSubMenus()
{
    for (INT_PTR i = 0; i < m_subMenus.GetSize(); i++)
    {
        CVKOMenu* pSubMenu = (CVKOMenu*)m_subMenus.GetAt(i);
        pSubMenu->ReleaseSubMenus();
        // Otherwise the delete would destroy a handle that the parent menu still holds.
        pSubMenu->Detach();
        delete pSubMenu;
    }
    m_subMenus.RemoveAll();
}
