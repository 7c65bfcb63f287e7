// Message maps: dispatch through a class hierarchy, commands and their update state, the
// PreTranslateMessage walk and the reflection of notifications to the controls.
#include "AfxWinTestSupport.h"

#include <algorithm>
#include <string>

namespace
{

// The number is assigned by Windows at run time, so it cannot be a compile-time constant like
// WM_USER + 1 and has a map macro of its own.
const UINT kRegisteredMsg = RegisterWindowMessageW(L"AfxWinTests.Registered");

class CBaseWnd : public CWnd
{
public:
    // Base and derived handlers write to the same log, so it shows both which of them ran and in
    // what order.
    std::vector<std::string> log;
    // The value -1 means that no WM_SIZE has arrived yet, as a real client size is never negative.
    int sizeCx = -1, sizeCy = -1;

    // The result differs from the derived handler's 21, so the return value alone tells which one
    // answered.
    afx_msg LRESULT OnUser1(WPARAM, LPARAM) { log.push_back("base-user1"); return 11; }
    afx_msg LRESULT OnUser2(WPARAM wParam, LPARAM lParam) { log.push_back("base-user2"); return (LRESULT)(wParam + lParam); }
    afx_msg void OnSize(UINT nType, int cx, int cy)
    {
        CWnd::OnSize(nType, cx, cy);
        sizeCx = cx;
        sizeCy = cy;
    }
    afx_msg void OnTimer(UINT_PTR nIDEvent) { log.push_back("base-timer-" + std::to_string(nIDEvent)); }
    DECLARE_MESSAGE_MAP()
};

// The second argument names the class whose map is searched when this one has no matching entry.
BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_MESSAGE(WM_USER + 1, &CBaseWnd::OnUser1)
    ON_MESSAGE(WM_USER + 2, &CBaseWnd::OnUser2)
    ON_WM_SIZE()
    ON_WM_TIMER()
END_MESSAGE_MAP()

class CDerivedWnd : public CBaseWnd
{
public:
    LPVOID createParam = NULL;
    BOOL failCreate = FALSE;
    int postNcDestroyCount = 0;

    afx_msg LRESULT OnUser1Derived(WPARAM, LPARAM) { log.push_back("derived-user1"); return 21; }
    afx_msg LRESULT OnRegistered(WPARAM wParam, LPARAM) { return (LRESULT)wParam * 2; }
    // Returning -1 from WM_CREATE makes the window creation fail. The base class is asked first
    // and can refuse as well.
    afx_msg int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CBaseWnd::OnCreate(lpcs) == -1)
            return -1;
        createParam = lpcs->lpCreateParams;
        log.push_back("derived-create");
        return failCreate ? -1 : 0;
    }
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
    {
        (void)nRepCnt;
        (void)nFlags;
        log.push_back("derived-keydown-" + std::to_string(nChar));
    }
    // Counts instead of deleting, because the tests keep these objects on the stack.
    virtual void PostNcDestroy() { postNcDestroyCount++; }
    DECLARE_MESSAGE_MAP()
};

// WM_USER + 1 is in both maps and this one is searched first. WM_USER + 2 is missing here and so
// is found in the base map.
BEGIN_MESSAGE_MAP(CDerivedWnd, CBaseWnd)
    ON_MESSAGE(WM_USER + 1, &CDerivedWnd::OnUser1Derived)
    ON_REGISTERED_MESSAGE(kRegisteredMsg, &CDerivedWnd::OnRegistered)
    ON_WM_CREATE()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

TEST(MessageMap, DerivedEntriesOverrideBaseAndTheRestFallsThrough)
{
    CDerivedWnd wnd;
    // Its address is what counts: it is passed through creation and must come back unchanged in
    // OnCreate.
    int param = 0;
    ASSERT_TRUE(wnd.CreateEx(0, NULL, L"caption", WS_POPUP, 10, 10, 120, 80, NULL, NULL, &param));
    ASSERT_TRUE(CWnd::FromHandlePermanent(wnd.m_hWnd) == &wnd);

    // WM_CREATE reached the map during creation, with the creation parameter.
    EXPECT_EQ(&param, wnd.createParam);
    ASSERT_FALSE(wnd.log.empty());
    EXPECT_EQ("derived-create", wnd.log.front());

    // Creation has already written to the log, and the comparison below is for the exact contents.
    wnd.log.clear();
    EXPECT_EQ(21, wnd.SendMessage(WM_USER + 1));               // derived entry wins
    EXPECT_EQ(7, wnd.SendMessage(WM_USER + 2, 3, 4));          // only the base has it
    EXPECT_EQ(0, wnd.SendMessage(WM_USER + 3, 1, 1));          // nobody: DefWindowProc
    EXPECT_EQ(10, wnd.SendMessage(kRegisteredMsg, 5, 0));
    // Four messages give two entries: WM_USER + 3 has no handler, and OnRegistered does not log.
    EXPECT_EQ((std::vector<std::string>{ "derived-user1", "base-user2" }), wnd.log);

    // A handler the derived class does not declare resolves to the base's.
    wnd.SetWindowPos(NULL, 0, 0, 90, 70, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CRect rc;
    // SetWindowPos sends WM_SIZE before it returns, so no messages need to be pumped before the
    // sizes are compared.
    wnd.GetClientRect(&rc);
    EXPECT_EQ(rc.Width(), wnd.sizeCx);
    EXPECT_EQ(rc.Height(), wnd.sizeCy);

    // Unhandled standard messages keep their default behaviour.
    CString text;
    wnd.GetWindowText(text);
    EXPECT_STREQ(L"caption", text);

    wnd.SendMessage(WM_KEYDOWN, 'A', 0);
    EXPECT_EQ("derived-keydown-65", wnd.log.back());

    // Copied because DestroyWindow sets the member to NULL, and the map is still to be searched
    // for the old value.
    HWND hWnd = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_TRUE(wnd.m_hWnd == NULL);
    EXPECT_EQ(1, wnd.postNcDestroyCount);
    EXPECT_TRUE(CWnd::FromHandlePermanent(hWnd) == NULL);
}

TEST(MessageMap, CreateFailsWhenOnCreateRefuses)
{
    int before = AfxGetPermanentWindowCount();
    CDerivedWnd wnd;
    wnd.failCreate = TRUE;
    EXPECT_FALSE(wnd.CreateEx(0, NULL, L"x", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    EXPECT_TRUE(wnd.m_hWnd == NULL);
    // Windows destroys the half-made window when creation is refused, so the usual clean-up runs,
    // and must run exactly once.
    EXPECT_EQ(1, wnd.postNcDestroyCount);
    EXPECT_EQ(before, AfxGetPermanentWindowCount());
}

// ---------------------------------------------------------------------------------------
// Commands and command update

class CCommandWnd : public CWnd
{
public:
    // Handlers add the command number they stand for, so one check fits single commands and ranges
    // alike.
    std::vector<UINT> commands;
    afx_msg void OnSave() { commands.push_back(100); }
    // Its update handler disables command 101, so 101 should never appear in the list.
    afx_msg void OnLocked() { commands.push_back(101); }
    afx_msg void OnPick(UINT nID) { commands.push_back(nID); }
    afx_msg void OnUpdateSave(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    afx_msg void OnUpdateLocked(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    CMenu* pInitMenu = NULL;
    UINT initIndex = 0;
    // The system menu is left alone. TRUE asks the update to disable items that have no handler,
    // which is what greys command 400 in the test below.
    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT nIndex, BOOL bSysMenu)
    {
        pInitMenu = pPopupMenu;
        initIndex = nIndex;
        if (!bSysMenu)
            AfxUpdateMenuCmdUI(this, pPopupMenu, TRUE);
    }
    afx_msg void OnUpdateViews(CCmdUI* pCmdUI)
    {
        // Commands 300 to 302 have an update handler but no command handler, so it is this call
        // that keeps them enabled.
        pCmdUI->Enable(TRUE);
        if (pCmdUI->m_nID == 301)
            pCmdUI->SetText(L"Renamed");
    }
    DECLARE_MESSAGE_MAP()
};

// Both ends of a range belong to it: 200 and 209 reach OnPick, while 199 and 210 do not.
BEGIN_MESSAGE_MAP(CCommandWnd, CWnd)
    ON_COMMAND(100, &CCommandWnd::OnSave)
    ON_COMMAND(101, &CCommandWnd::OnLocked)
    ON_COMMAND_RANGE(200, 209, &CCommandWnd::OnPick)
    ON_UPDATE_COMMAND_UI(100, &CCommandWnd::OnUpdateSave)
    ON_UPDATE_COMMAND_UI(101, &CCommandWnd::OnUpdateLocked)
    ON_UPDATE_COMMAND_UI_RANGE(300, 302, &CCommandWnd::OnUpdateViews)
    ON_WM_INITMENUPOPUP()
END_MESSAGE_MAP()

TEST(MessageMap, CommandsAndRangesReachTheirHandlers)
{
    CCommandWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, NULL, L"", WS_POPUP, 0, 0, 50, 50, NULL, NULL));

    // The numbers sit on and just beyond both ends of the range 200 to 209; 400 appears in no map
    // entry.
    struct Case { UINT id; BOOL routed; } cases[] = {
        { 100, TRUE }, { 200, TRUE }, { 205, TRUE }, { 209, TRUE }, { 210, FALSE }, { 199, FALSE }, { 400, FALSE },
    };
    for (const Case& c : cases)
    {
        wnd.commands.clear();
        // A high word of 0 and an lParam of 0 mark the command as coming from a menu, not from a
        // control.
        wnd.SendMessage(WM_COMMAND, MAKEWPARAM(c.id, 0), 0);
        EXPECT_EQ(c.routed ? 1u : 0u, wnd.commands.size()) << c.id;
        if (c.routed && !wnd.commands.empty())
        {
            EXPECT_EQ(c.id, wnd.commands[0]);
        }
    }

    // A menu command whose update handler disables it is refused.
    wnd.commands.clear();
    // OnLocked is in the map, so an empty list can only mean that the update handler was asked
    // first.
    wnd.SendMessage(WM_COMMAND, MAKEWPARAM(101, 0), 0);
    EXPECT_TRUE(wnd.commands.empty());
    wnd.DestroyWindow();
}

TEST(MessageMap, MenuUpdateDisablesItemsWithoutHandlers)
{
    CCommandWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, NULL, L"", WS_POPUP, 0, 0, 50, 50, NULL, NULL));

    CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, 400, L"orphan in sub-menu");
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, 100, L"Save");
    menu.AppendMenu(MF_STRING, 101, L"Locked");
    menu.AppendMenu(MF_STRING, 205, L"Pick");
    // The separator takes up a position too. Counting from 0 it is number 3, which puts command
    // 400 at 5 and the pop-up at 7.
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, 301, L"View");
    menu.AppendMenu(MF_STRING, 400, L"No handler");
    menu.AppendMenu(MF_STRING, SC_CLOSE, L"System");
    // A menu destroys its sub-menus along with itself, so sub gives up its handle here to keep it
    // from being destroyed twice.
    menu.AppendMenu(MF_POPUP, (UINT_PTR)sub.Detach(), L"More");

    // As a pop-up opens, the window runs the update of its items.
    wnd.SendMessage(WM_INITMENUPOPUP, (WPARAM)menu.m_hMenu, MAKELPARAM(3, FALSE));
    // The low word of the lParam is the index 3 and the high word the system menu flag. The
    // handler receives the test's own CMenu object, not a temporary wrapper.
    EXPECT_TRUE(wnd.pInitMenu == &menu);
    EXPECT_EQ(3u, wnd.initIndex);

    auto state = [&](UINT id) { return menu.GetMenuState(id, MF_BYCOMMAND); };
    EXPECT_EQ(0u, state(100) & MF_GRAYED);
    EXPECT_NE(0u, state(100) & MF_CHECKED);
    EXPECT_NE(0u, state(101) & MF_GRAYED);        // its update handler disabled it
    EXPECT_EQ(0u, state(205) & MF_GRAYED);        // a command handler keeps it enabled
    EXPECT_EQ(0u, state(301) & MF_GRAYED);        // the update handler enabled it
    // Looked up by position because the sub-menu has an item numbered 400 as well.
    EXPECT_NE(0u, menu.GetMenuState(5, MF_BYPOSITION) & MF_GRAYED);   // 400: no handler at all
    EXPECT_EQ(0u, state(SC_CLOSE) & MF_GRAYED);   // system commands are never auto-disabled
    // For a pop-up the high byte of the state holds its number of items, here 1, which does not
    // touch the grey bit.
    EXPECT_EQ(0u, menu.GetMenuState(7, MF_BYPOSITION) & MF_GRAYED);   // pop-ups are not either

    CString text;
    menu.GetMenuString(301, text, MF_BYCOMMAND);
    EXPECT_STREQ(L"Renamed", text);
    wnd.DestroyWindow();
}

// ---------------------------------------------------------------------------------------
// PreTranslateMessage walk

class CWalkWnd : public CWnd
{
public:
    CWalkWnd(const char* name, std::vector<std::string>* pLog) : m_name(name), m_pLog(pLog) {}
    BOOL consume = FALSE;
    int keyDowns = 0;

    // TRUE means the message has been dealt with and must not be dispatched. Other messages are
    // not logged, so stray ones cannot upset the comparisons.
    virtual BOOL PreTranslateMessage(MSG* pMsg)
    {
        if (pMsg->message == WM_KEYDOWN)
            m_pLog->push_back(m_name);
        return pMsg->message == WM_KEYDOWN && consume;
    }
    // Counts the messages that are really dispatched, as opposed to those merely seen on the walk.
    afx_msg void OnKeyDown(UINT, UINT, UINT) { keyDowns++; }
    DECLARE_MESSAGE_MAP()

private:
    std::string m_name;
    // Not owned. The test declares the log before the windows, so it outlives them.
    std::vector<std::string>* m_pLog;
};

BEGIN_MESSAGE_MAP(CWalkWnd, CWnd)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

TEST(MessageMap, PreTranslateWalksFromTargetToMainWindow)
{
    std::vector<std::string> log;
    // The windows form the chain child, parent, main; other is a top-level window with no link to
    // it.
    CWalkWnd main("main", &log), parent("parent", &log), child("child", &log), other("other", &log);
    ASSERT_TRUE(main.CreateEx(0, NULL, L"main", WS_POPUP, 0, 0, 100, 100, NULL, NULL));
    ASSERT_TRUE(parent.Create(NULL, L"", WS_CHILD, CRect(0, 0, 50, 50), &main, 1));
    ASSERT_TRUE(child.Create(NULL, L"", WS_CHILD, CRect(0, 0, 20, 20), &parent, 2));
    ASSERT_TRUE(other.CreateEx(0, NULL, L"other", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    CMainWndScope mainScope(&main);

    // Posted and not sent, because a sent message goes straight to the window procedure and would
    // skip the walk.
    child.PostMessage(WM_KEYDOWN, VK_F5, 0);
    ASSERT_TRUE(AfxGetApp()->PumpMessage());
    EXPECT_EQ((std::vector<std::string>{ "child", "parent", "main" }), log);
    EXPECT_EQ(1, child.keyDowns);

    // A window that consumes the message ends the walk, and the message is not dispatched.
    log.clear();
    parent.consume = TRUE;
    child.PostMessage(WM_KEYDOWN, VK_F5, 0);
    ASSERT_TRUE(AfxGetApp()->PumpMessage());
    EXPECT_EQ((std::vector<std::string>{ "child", "parent" }), log);
    // Still 1 from the first round, so the second key never reached the child.
    EXPECT_EQ(1, child.keyDowns);

    // A window outside the main window's tree: its own turn, then the main window's.
    log.clear();
    other.PostMessage(WM_KEYDOWN, VK_F5, 0);
    ASSERT_TRUE(AfxGetApp()->PumpMessage());
    EXPECT_EQ((std::vector<std::string>{ "other", "main" }), log);

    // Has to come before main is destroyed, since destroying the application's main window posts a
    // quit message that later tests would find.
    mainScope.Restore();
    other.DestroyWindow();
    main.DestroyWindow();   // children go with it
    EXPECT_TRUE(child.m_hWnd == NULL);
    EXPECT_TRUE(parent.m_hWnd == NULL);
}

// ---------------------------------------------------------------------------------------
// Reflection

class CPaintedButton : public CButton
{
public:
    int draws = 0;
    HWND drawnItem = NULL;
    // The system sends the drawing request to the parent, and the framework passes it back to the
    // button that it concerns.
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDIS)
    {
        draws++;
        drawnItem = lpDIS->hwndItem;
        // The DC belongs to the system and is borrowed for this call, so it is wrapped but not
        // deleted.
        CDC* pDC = CDC::FromHandle(lpDIS->hDC);
        pDC->FillSolidRect(&lpDIS->rcItem, RGB(255, 0, 0));
    }
};

class CClickyButton : public CButton
{
public:
    int reflected = 0;
    BOOL passOn = FALSE;
    // TRUE keeps the click from the parent and FALSE lets it go on, hence the negation of passOn.
    afx_msg BOOL OnReflectedClick() { reflected++; return !passOn; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CClickyButton, CButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, &CClickyButton::OnReflectedClick)
END_MESSAGE_MAP()

class CColouredStatic : public CStatic
{
public:
    // A member, because the system paints with the brush after the handler has returned. A local
    // brush would be deleted by then.
    CBrush brush{ RGB(1, 2, 3) };
    afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor)
    {
        EXPECT_EQ((UINT)CTLCOLOR_STATIC, nCtlColor);
        pDC->SetTextColor(RGB(9, 9, 9));
        return brush;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColouredStatic, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CDrawnList : public CListCtrl
{
public:
    // Holds item indexes in the order they were drawn; an index can be there more than once if the
    // list repaints.
    std::vector<int> items;
    int prepaints = 0;
    // Custom draw comes in stages. The list reports single items only if the answer to the first
    // stage asks for it, so without CDRF_NOTIFYITEMDRAW the items vector would stay empty.
    afx_msg void OnCustomDraw(NMHDR* pNMHDR, LRESULT* pResult)
    {
        // The notification header is the first part of the larger structure, which is what makes
        // this cast valid.
        NMLVCUSTOMDRAW* pDraw = (NMLVCUSTOMDRAW*)pNMHDR;
        *pResult = CDRF_DODEFAULT;
        if (pDraw->nmcd.dwDrawStage == CDDS_PREPAINT)
        {
            prepaints++;
            *pResult = CDRF_NOTIFYITEMDRAW;
        }
        else if (pDraw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT)
        {
            items.push_back((int)pDraw->nmcd.dwItemSpec);
        }
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDrawnList, CListCtrl)
    ON_NOTIFY_REFLECT(NM_CUSTOMDRAW, &CDrawnList::OnCustomDraw)
END_MESSAGE_MAP()

class CReflectParent : public CTestFrame
{
public:
    int clicks = 0;
    int parentCustomDraws = 0;
    afx_msg void OnClicked() { clicks++; }
    // Registered for the list's number, so a notification that got past the list would be counted
    // here.
    afx_msg void OnListCustomDraw(NMHDR*, LRESULT* pResult) { parentCustomDraws++; *pResult = CDRF_DODEFAULT; }
    DECLARE_MESSAGE_MAP()
};

// The numbers 11 and 30 must match the ones given to the button and the list in the tests below.
BEGIN_MESSAGE_MAP(CReflectParent, CTestFrame)
    ON_BN_CLICKED(11, &CReflectParent::OnClicked)
    ON_NOTIFY(NM_CUSTOMDRAW, 30, &CReflectParent::OnListCustomDraw)
END_MESSAGE_MAP()

TEST(Reflection, OwnerDrawButtonPaintsItselfThroughTheParent)
{
    CReflectParent parent;
    ASSERT_TRUE(parent.CreateFrame());
    CPaintedButton button;
    ASSERT_TRUE(button.Create(L"go", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 60, 40), &parent, 10));
    // Makes the button paint at once instead of waiting for the message loop to get round to it.
    button.UpdateWindow();
    PumpPending();
    // How often a window is painted is up to the system, so the test asks for at least once.
    EXPECT_GT(button.draws, 0);
    EXPECT_TRUE(button.drawnItem == button.m_hWnd);

    // What it drew is on the screen.
    CClientDC dc(&button);
    EXPECT_EQ(RGB(255, 0, 0), dc.GetPixel(5, 5));
    parent.DestroyWindow();
}

TEST(Reflection, ControlNotificationGoesToTheControlFirst)
{
    CReflectParent parent;
    ASSERT_TRUE(parent.CreateFrame());
    CClickyButton button;
    ASSERT_TRUE(button.Create(L"ok", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), &parent, 11));

    // Built the way a real button reports a click: number and code in the wParam, window handle in
    // the lParam. The handle is what leads the framework back to the control.
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(11, BN_CLICKED), (LPARAM)button.m_hWnd);
    EXPECT_EQ(1, button.reflected);
    EXPECT_EQ(0, parent.clicks);   // handled by the control

    button.passOn = TRUE;
    parent.SendMessage(WM_COMMAND, MAKEWPARAM(11, BN_CLICKED), (LPARAM)button.m_hWnd);
    EXPECT_EQ(2, button.reflected);
    EXPECT_EQ(1, parent.clicks);   // the control let it go on
    parent.DestroyWindow();
}

TEST(Reflection, ControlColoursItselfOrLeavesTheDefault)
{
    CReflectParent parent;
    ASSERT_TRUE(parent.CreateFrame());
    CColouredStatic coloured;
    CStatic plain;
    ASSERT_TRUE(coloured.Create(L"a", WS_CHILD | WS_VISIBLE, CRect(0, 0, 40, 20), &parent, 20));
    ASSERT_TRUE(plain.Create(L"b", WS_CHILD | WS_VISIBLE, CRect(0, 30, 40, 50), &parent, 21));

    CClientDC dc(&coloured);
    // Sending the message by hand makes the parent's answer visible, and it has to be the very
    // brush that the control returned.
    EXPECT_EQ((LRESULT)(HBRUSH)coloured.brush, parent.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc.m_hDC, (LPARAM)coloured.m_hWnd));
    EXPECT_EQ(RGB(9, 9, 9), dc.GetTextColor());

    // The DC is still the coloured control's; it is the window handle in the lParam that selects
    // the control. With no handler in plain, the default brush comes back.
    LRESULT lDefault = parent.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)dc.m_hDC, (LPARAM)plain.m_hWnd);
    EXPECT_NE(0, lDefault);
    EXPECT_NE((LRESULT)(HBRUSH)coloured.brush, lDefault);
    parent.DestroyWindow();
}

TEST(Reflection, ListViewCustomDrawReachesTheList)
{
    CReflectParent parent;
    ASSERT_TRUE(parent.CreateFrame(200, 200));
    CDrawnList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_OWNERDATA | LVS_NOCOLUMNHEADER | LVS_SINGLESEL,
                            CRect(0, 0, 200, 200), &parent, 30));
    list.SetExtendedStyle(LVS_EX_FULLROWSELECT);
    EXPECT_EQ(0, list.InsertColumn(0, L"", LVCFMT_LEFT, 180));
    list.SetItemCountEx(5);
    EXPECT_EQ(5, list.GetItemCount());

    // The whole list is marked for repainting, and its five rows fit in the 200 pixel height, so
    // each row should be reported.
    list.Invalidate();
    list.UpdateWindow();
    PumpPending();
    EXPECT_GT(list.prepaints, 0);
    // Searched for one by one, because repeated painting may add the same index again.
    for (int i = 0; i < 5; i++)
        EXPECT_NE(list.items.end(), std::find(list.items.begin(), list.items.end(), i)) << i;
    EXPECT_EQ(0, parent.parentCustomDraws);   // the list handled its own

    // The list's own operations on the real control.
    list.SetItemState(3, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    // Starting at -1 makes the search include item 0.
    EXPECT_EQ(3, list.GetNextItem(-1, LVNI_SELECTED));
    list.SetSelectionMark(3);
    EXPECT_EQ(3, list.GetSelectionMark());
    CRect rcItem;
    EXPECT_TRUE(list.GetItemRect(3, &rcItem, LVIR_BOUNDS));
    EXPECT_GT(rcItem.Height(), 0);
    // Index 4 is the last of the five rows, and FALSE means that a partly visible row is not
    // enough.
    EXPECT_TRUE(list.EnsureVisible(4, FALSE));
    parent.DestroyWindow();
}

} // namespace
