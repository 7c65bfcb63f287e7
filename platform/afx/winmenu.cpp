// Menus.

#include "afxwinimpl.h"

IMPLEMENT_DYNAMIC(CMenu, CObject)

CMenu::~CMenu()
{
    DestroyMenu();
}

HMENU CMenu::GetSafeHmenu() const
{
    // The volatile copy keeps the null test in place: a compiler may otherwise take this as never
    // null and drop it.
    const CMenu* volatile self = this;
    return self == NULL ? NULL : self->m_hMenu;
}

CMenu* PASCAL CMenu::FromHandle(HMENU hMenu)
{
    return AfxFromHandle<CMenu>(AfxHandleMenu, hMenu);
}

CMenu* PASCAL CMenu::FromHandlePermanent(HMENU hMenu)
{
    return (CMenu*)AfxLookupPermanent(AfxHandleMenu, hMenu);
}

void PASCAL CMenu::DeleteTempMap()
{
    AfxDeleteTempMap(AfxHandleMenu);
}

BOOL CMenu::Attach(HMENU hMenu)
{
    return AfxAttachPermanent(AfxHandleMenu, this, m_hMenu, hMenu);
}

HMENU CMenu::Detach()
{
    return (HMENU)AfxDetachPermanent(AfxHandleMenu, this, m_hMenu);
}

BOOL CMenu::LoadMenu(LPCTSTR lpszResourceName)
{
    return Attach(::LoadMenu(AfxGetResourceHandle(), lpszResourceName));
}

BOOL CMenu::DestroyMenu()
{
    if (m_hMenu == NULL)
        return FALSE;
    // Detach runs first, as the argument, so the link to this object is undone while the handle
    // still names a menu.
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT nIDItem, CString& rString, UINT nFlags) const
{
    rString.Empty();
    // With no buffer the call reports just the length, without the terminator: "Open" gives 4, and
    // the second call then gets room for 5.
    int nLen = ::GetMenuString(m_hMenu, nIDItem, NULL, 0, nFlags);
    if (nLen <= 0)
        return 0;
    int nGot = ::GetMenuString(m_hMenu, nIDItem, rString.GetBuffer(nLen + 1), nLen + 1, nFlags);
    // A count outside 0 to nLen closes the buffer as an empty string.
    rString.ReleaseBuffer(nGot >= 0 && nGot <= nLen ? nGot : 0);
    return rString.GetLength();
}

CMenu* CMenu::GetSubMenu(int nPos) const
{
    return CMenu::FromHandle(::GetSubMenu(m_hMenu, nPos));
}

BOOL CMenu::TrackPopupMenu(UINT nFlags, int x, int y, CWnd* pWnd, LPCRECT lpRect)
{
    return ::TrackPopupMenu(m_hMenu, nFlags, x, y, 0, pWnd->GetSafeHwnd(), lpRect);
}

void CMenu::DrawItem(LPDRAWITEMSTRUCT) {}
void CMenu::MeasureItem(LPMEASUREITEMSTRUCT) {}
