#pragma once
// The soft-key bar of a page, titled window or dialog: the shell's menu bar at the bottom of
// the screen, built from a menu resource or from the items added in code, together with the
// input panel (SIP) for that window.
//
// The bar remembers whether it raised the input panel itself (ShowSip): hiding the bar then
// lowers the panel, and showing the bar again raises it again, so that a page that had the
// panel up gets it back when it comes back. A panel that the user raised with the shell's
// own button is left alone unless the caller forces it down.
#include "ui/VKOMenu.h"

class CWnd;

class CVKOSoftKeyBar : public CVKOMenu
{
public:
    // pOwner gets the bar's commands and its WM_INITMENUPOPUP; NULL for none.
    explicit CVKOSoftKeyBar(CWnd* pOwner);
    virtual ~CVKOSoftKeyBar();

    // (Re)builds the shell menu bar from the menu id, or else from the items added in code
    // (an empty bar when there are none). Does not show it: a bar of a window that is not
    // visible starts hidden. Nothing is built while the owner has no window.
    void Create();
    // Creates the bar when it has none; brings back an input panel that this bar raised
    // before; shows the bar and its input-panel button while the input panel is allowed.
    void Show();
    // Creates the bar when it has none; lowers the input panel when this bar raised it (it
    // comes back with Show) or when bForceSipDown is TRUE (then it does not come back); hides
    // the bar.
    void Hide(BOOL bForceSipDown);
    void Recreate();

    // Builds the bar from this menu resource from now on; the items added in code are
    // released. An existing bar is rebuilt at once, and with bShow the bar is then shown.
    void SetMenuId(UINT nId, BOOL bShow = TRUE);
    UINT GetMenuId() const { return m_nMenuId; }

    // Items added in code; the bar is rebuilt after each.
    void AddItem(LPCTSTR pszText, UINT nCommand, BOOL bEnabled);
    CVKOMenu* AddSubMenu(LPCTSTR pszText);

    // FALSE hides the whole bar with its input-panel button and keeps the input panel down.
    void EnableSip(BOOL bAllowed);
    BOOL IsSipAllowed() const { return m_bSipAllowed; }
    // Raises the input panel for the owner and remembers that this bar raised it.
    void ShowSip();
    // Lowers the input panel when this bar raised it, or always with bForce.
    void HideSip(BOOL bForce);
    BOOL HasRaisedSip() const { return m_bSipRaised; }

    // The bar window's height while the input panel is allowed and the bar has a window, else
    // 0: what the layouts keep free at the bottom.
    int GetHeight() const;
    HWND GetHwnd() const { return m_hWndMenuBar; }
    BOOL HasWindow() const;

    // Releases the menu built in code. The bar window itself goes with its owner window.
    void Destroy();
    // Destroys the bar window now.
    void DestroyMenuBar();

    static BOOL IsSipUp();

protected:
    void ReleaseBuiltMenu();
    void LowerSip();
    void ShowSipButton(BOOL bShow);
    HWND GetOwnerHwnd() const;

    CWnd* m_pOwner;
    HWND m_hWndMenuBar;
    BOOL m_bSipAllowed;
    BOOL m_bSipRaised;
    UINT m_nMenuId;
};

// The input panel's height while it is up, else 0.
int GetSipHeight();
