/*
 * Builds and shows a window's soft-key bar through the shell and raises or lowers the input panel
 * for that window. Create is the one place that builds the bar: it destroys the old one and picks
 * the content from m_nMenuId, else from the inherited m_hMenu, so SetMenuId, AddItem and
 * AddSubMenu change that state before they call it. Show, Hide and EnableSip build a bar on
 * demand. m_bSipAllowed gates the bar and the panel, while m_bSipRaised carries the wish for a
 * raised panel from Hide to the next Show.
 */
#include "ui/VKOSoftKeyBar.h"
#include "afxwin.h"
#include "aygshell.h"
#include "sipapi.h"

namespace
{

const UINT kNoMenu = (UINT)-1;

}

CVKOSoftKeyBar::CVKOSoftKeyBar(CWnd* pOwner)
    : m_pOwner(pOwner),
      m_hWndMenuBar(NULL),
      m_bSipAllowed(TRUE),
      m_bSipRaised(FALSE),
      m_nMenuId(kNoMenu)
{
}

CVKOSoftKeyBar::~CVKOSoftKeyBar()
{
    // The bar window belongs to the owner window and goes with it.
}

HWND CVKOSoftKeyBar::GetOwnerHwnd() const
{
    return m_pOwner != NULL ? m_pOwner->GetSafeHwnd() : NULL;
}

// The bar window goes with its owner window, so m_hWndMenuBar can outlive it; IsWindow filters out
// such a stale handle.
BOOL CVKOSoftKeyBar::HasWindow() const
{
    return m_hWndMenuBar != NULL && ::IsWindow(m_hWndMenuBar);
}

void CVKOSoftKeyBar::Create()
{
    // The old bar goes even when the owner turns out to have no window; the menu id and the added
    // items stay, and Show tries again later.
    DestroyMenuBar();
    HWND hOwner = GetOwnerHwnd();
    // A bar without a window to report to would show keys that do nothing.
    if (m_pOwner != NULL && hOwner == NULL)
        return;

    SHMENUBARINFO mbi;
    ZeroMemory(&mbi, sizeof(mbi));
    mbi.cbSize = sizeof(mbi);
    mbi.hwndParent = hOwner;
    mbi.hInstRes = AfxGetResourceHandle();
    // A menu resource wins over added items: with an id set, items from AddItem stay out of the
    // bar. 0 and kNoMenu both mean no resource.
    if (m_nMenuId != kNoMenu && m_nMenuId != 0)
    {
        mbi.nToolBarId = m_nMenuId;
        mbi.dwFlags = SHCMBF_HMENU;
    }
    else if (m_hMenu != NULL && !IsEmpty())
    {
        mbi.nToolBarId = (UINT_PTR)m_hMenu;
        mbi.dwFlags = SHCMBF_HMENU;
    }
    else
    {
        mbi.dwFlags = SHCMBF_EMPTYBAR;
    }
    if (!m_bSipAllowed)
        mbi.dwFlags |= SHCMBF_HIDDEN | SHCMBF_HIDESIPBUTTON;
    // The shell shows the bar of the window in front; a window still hidden keeps its bar
    // hidden until it is shown.
    if (hOwner != NULL && !::IsWindowVisible(hOwner))
        mbi.dwFlags |= SHCMBF_HIDDEN;

    if (SHCreateMenuBar(&mbi))
        m_hWndMenuBar = mbi.hwndMB;
}

void CVKOSoftKeyBar::Show()
{
    if (!HasWindow())
        Create();
    if (m_bSipRaised && m_bSipAllowed)
        ShowSip();
    if (m_bSipAllowed)
    {
        ShowSipButton(TRUE);
        if (HasWindow())
            ::SetWindowPos(m_hWndMenuBar, HWND_TOP, 0, 0, 0, 0,
                           SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    }
}

void CVKOSoftKeyBar::Hide(BOOL bForceSipDown)
{
    if (!HasWindow())
        Create();
    // LowerSip leaves m_bSipRaised set, so Show can raise the panel again; HideSip clears it.
    if (bForceSipDown)
        HideSip(TRUE);
    else if (m_bSipRaised)
        LowerSip();
    ShowSipButton(FALSE);
    if (HasWindow())
        ::ShowWindow(m_hWndMenuBar, SW_HIDE);
}

void CVKOSoftKeyBar::Recreate()
{
    Create();
    Show();
}

void CVKOSoftKeyBar::SetMenuId(UINT nId, BOOL bShow)
{
    m_nMenuId = nId;
    if (HasWindow())
    {
        ReleaseBuiltMenu();
        // The keys of the old bar belong to the menu just released.
        Create();
    }
    if (bShow)
        Show();
}

void CVKOSoftKeyBar::AddItem(LPCTSTR pszText, UINT nCommand, BOOL bEnabled)
{
    if (m_hMenu == NULL)
        CreateMenu();
    AppendItem(pszText, nCommand, bEnabled, FALSE);
    Create();
}

CVKOMenu* CVKOSoftKeyBar::AddSubMenu(LPCTSTR pszText)
{
    if (m_hMenu == NULL)
        CreateMenu();
    CVKOMenu* pSubMenu = CVKOMenu::AddSubMenu(pszText);
    Create();
    return pSubMenu;
}

void CVKOSoftKeyBar::EnableSip(BOOL bAllowed)
{
    // Set first, because Create and Show both read it. HideSip(TRUE) below also clears
    // m_bSipRaised, so allowing the panel again does not bring it back up.
    m_bSipAllowed = bAllowed;
    if (bAllowed)
    {
        Show();
        return;
    }
    if (!HasWindow())
        Create();
    HideSip(TRUE);
    ShowSipButton(FALSE);
    if (HasWindow())
        ::ShowWindow(m_hWndMenuBar, SW_HIDE);
}

void CVKOSoftKeyBar::ShowSip()
{
    if (!m_bSipAllowed)
        return;
    m_bSipRaised = TRUE;
    SipShowIM(SIPF_ON);
    HWND hOwner = GetOwnerHwnd();
    SHSipPreference(hOwner, SIP_UP);
    SHSipPreference(hOwner, SIP_UNCHANGED);
}

void CVKOSoftKeyBar::HideSip(BOOL bForce)
{
    if (!m_bSipRaised && !bForce)
        return;
    LowerSip();
    m_bSipRaised = FALSE;
}

void CVKOSoftKeyBar::LowerSip()
{
    SHSipPreference(GetOwnerHwnd(), SIP_FORCEDOWN);
    SipShowIM(SIPF_OFF);
}

void CVKOSoftKeyBar::ShowSipButton(BOOL bShow)
{
    // The shell's own input-panel button; a desktop shell has none beside the bar's.
    HWND hButton = ::FindWindow(_T("MS_SIPBUTTON"), NULL);
    if (hButton != NULL)
        ::ShowWindow(hButton, bShow ? SW_SHOWNA : SW_HIDE);
}

int CVKOSoftKeyBar::GetHeight() const
{
    if (!m_bSipAllowed || !HasWindow())
        return 0;
    // A bar hidden by Hide still counts with its full height, since visibility is not tested here.
    RECT rc;
    ::GetWindowRect(m_hWndMenuBar, &rc);
    return rc.bottom - rc.top;
}

void CVKOSoftKeyBar::Destroy()
{
    if (HasWindow())
        ReleaseBuiltMenu();
}

void CVKOSoftKeyBar::DestroyMenuBar()
{
    if (HasWindow())
        ::DestroyWindow(m_hWndMenuBar);
    m_hWndMenuBar = NULL;
}

void CVKOSoftKeyBar::ReleaseBuiltMenu()
{
    DestroySubMenus();
}

BOOL CVKOSoftKeyBar::IsSipUp()
{
    return GetSipHeight() > 0;
}

int GetSipHeight()
{
    SIPINFO info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    if (!SHSipInfo(SPI_GETSIPINFO, 0, &info, 0))
        return 0;
    // The flag decides, not the rectangle: a panel from 214 to 294 gives 80 while SIPF_ON is set
    // and 0 otherwise.
    if (!(info.fdwFlags & SIPF_ON))
        return 0;
    return info.rcSipRect.bottom - info.rcSipRect.top;
}
