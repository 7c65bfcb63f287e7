#pragma once
// A menu shown as a list: a child window hosting a virtual list of entries, each with a
// command id, an icon and a caption. Choosing an entry (tap or Enter) sends WM_COMMAND with
// its id to the parent, as a menu would; selection changes (notification
// ListMenuSelectionChanged with a CListMenuSelection record), focus changes and keys reach the
// parent too. The menu owns its entries. User-interface thread only.
//
//     m_menu.Create(WS_CHILD | WS_VISIBLE, rect, this, 1234, ScaleY(39), TRUE, TRUE);
//     m_menu.AddItem(new CListMenuItem(ID_OPEN, pIcon, _T("Open"), FALSE));
//     m_menu.Refresh();
#include "ui/VirtualList.h"
#include "ui/VKOListObject.h"

class CAlphaImage;
class CListMenuItem;

enum
{
    ListMenuListId = 49993,
    ListMenuSelectionChanged = 1025
};

// WM_NOTIFY's record for ListMenuSelectionChanged.
struct CListMenuSelection
{
    NMHDR hdr;
    CListMenuItem* pItem;   // the newly selected entry, NULL when none
};

class CListMenuItem : public CVKOListObject
{
    DECLARE_DYNAMIC(CListMenuItem)

public:
    // The icon is not owned unless SetOwnsIcon says so.
    CListMenuItem(UINT nCommandId, CAlphaImage* pIcon, LPCTSTR pszCaption, BOOL bDisabled);
    virtual ~CListMenuItem();

    virtual CString GetText() const;
    virtual void Draw(CDC* pDC, const RECT& rect, BOOL bSelected);

    UINT GetCommandId() const { return m_nCommandId; }
    const CString& GetCaption() const { return m_strCaption; }
    CAlphaImage* GetIcon() const { return m_pIcon; }
    BOOL IsDisabled() const { return m_bDisabled; }
    void SetSecondLine(LPCTSTR pszText) { m_strSecondLine = pszText != NULL ? pszText : _T(""); }
    void SetOwnsIcon(BOOL bOwns) { m_bOwnsIcon = bOwns ? 1 : 0; }
    void SetWrapCaption(BOOL bWrap) { m_bWrapCaption = bWrap ? 1 : 0; }
    void SetIconAtRight(BOOL bRight) { m_bIconAtRight = bRight ? 1 : 0; }

private:
    UINT m_nCommandId;
    CString m_strCaption;
    CString m_strSecondLine;
    CAlphaImage* m_pIcon;
    BYTE m_bOwnsIcon;
    BYTE m_bDisabled;
    BYTE m_bWrapCaption;
    BYTE m_bIconAtRight;
};

class CListMenu : public CWnd
{
    DECLARE_DYNAMIC(CListMenu)

public:
    CListMenu();
    virtual ~CListMenu();

    // Registers the class "VKOLISTMENU" once (the framework's resource exception when that
    // fails), creates the window and the list in it; FALSE when the window can't be made.
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, int nRowHeight, BOOL bRowBorders,
                BOOL bPageZones);
    static void RegisterClass();

    // On: the selection is hidden while the menu has no focus and comes back with it.
    void SetHighlightSelection(BOOL bHighlight);
    // The menu owns the entry from now on; the caller refreshes.
    void AddItem(CListMenuItem* pItem);
    void RemoveAll();
    // RemoveAll and a refresh, without redrawing in between.
    void Clear();
    void Refresh();

    int GetItemCount() const { return (int)m_items.GetSize(); }
    CListMenuItem* GetItem(int nIndex) const;
    CVirtualList& GetList() { return m_list; }
    int GetRowHeight() const { return m_nRowHeight; }

    static void DrawItemCallback(CVKOObject* pObject, CDC* pDC, const RECT* pRect, BOOL bSelected, DWORD_PTR nUser);

protected:
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult);

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()

    void SendCommandOfSelection();
    void NotifyParent(UINT nCode);

    CVirtualList m_list;
    int m_nRowHeight;
    BYTE m_bHighlightSelection;
    CPtrArray m_items;
};
