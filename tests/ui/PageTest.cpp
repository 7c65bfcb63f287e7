/*
 * Drives a page window through its life: creation in a parent, showing, keys and menus, layout,
 * closing and destruction. A test hands CTestPage a function that builds its controls, and the
 * page counts the hooks its base class calls and records the commands that reach it. The fixture
 * supplies the owner window, which notes the pages reported to it as done, and keeps the pages so
 * that it can delete them at the end. Much of this travels through the message queue, so a test
 * acts, runs Pump and then compares counters and window handles. Where a result must come at once,
 * it is checked before Pump.
 */
#include "PageTestSupport.h"
#include "PagesTestIds.h"
#include "support/Screenshot.h"
#include "afxcmn.h"
#include "ui/FontCache.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOHeader.h"
#include "ui/VKOLayoutWnd.h"
#include "ui/VKOSoftKeyBar.h"
#include "sipapi.h"
#include <memory>

using namespace pagetest;

namespace
{

CRect ScreenRectOf(HWND hwnd)
{
    // Starts out empty, so a handle that is no window gives an empty rectangle.
    CRect rc(0, 0, 0, 0);
    ::GetWindowRect(hwnd, &rc);
    return rc;
}

// CTestPage has a command handler for this id but no update handler.
const UINT ID_TEST_SEND = 555;
// Has no handler in CTestPage's message map, which is the point of it: the menu test needs a
// command nobody takes.
const UINT ID_TEST_UNHANDLED = 40999;

// A page whose content a test supplies, counting the hooks the framework calls.
class CTestPage : public CVKOLayoutWnd
{
public:
    // Called from CreateContent, so it must be set before Create; setting it later has no effect
    // on a page already made. Left empty, it adds nothing to the base class's content.
    std::function<void(CTestPage*)> build;
    int contentBuilt = 0;
    int layouts = 0;
    int refreshes = 0;
    int shown = 0;
    int hidden = 0;
    // In the order in which they arrived.
    std::vector<UINT> commands;

    // Makes the C++ object only; the caller creates its window. The page owns the object through
    // controls, so the returned pointer is good until the page is deleted, and controls[i] is the
    // object of call number i, counted from 0.
    template<class T> T* Make()
    {
        controls.emplace_back(new T);
        return static_cast<T*>(controls.back().get());
    }
    CEdit* AddEdit(LPCTSTR label, LPCTSTR text = L"")
    {
        CEdit* pEdit = Make<CEdit>();
        // The 10 x 10 rectangle is only a start. The layout gives the control its real place once
        // it has been added as a row.
        pEdit->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, CRect(0, 0, 10, 10), this, 0);
        pEdit->SetFont(GetCachedFont(13, FW_NORMAL, FALSE, FALSE));
        pEdit->SetWindowText(text);
        GetLayout()->AddRow(pEdit, label, 0, 1);
        return pEdit;
    }

    // Counts every call, whether or not a control moves, so the tests can tell one layout from
    // two.
    virtual void RecalcLayout()
    {
        layouts++;
        CVKOLayoutWnd::RecalcLayout();
    }
    using CVKOWnd::DrawBackground;

    // The page's window takes the child windows with it when it is destroyed; these objects stay
    // until the page object itself is deleted.
    std::vector<std::unique_ptr<CWnd>> controls;

protected:
    // The base class goes first, so build adds to a page that already has its own content. The
    // count goes up even when there is no build.
    virtual void CreateContent(const RECT& rect)
    {
        CVKOLayoutWnd::CreateContent(rect);
        contentBuilt++;
        if (build)
            build(this);
    }
    virtual void OnRefresh() { refreshes++; }
    virtual void OnShown() { shown++; }
    virtual void OnHidden() { hidden++; }

    // Changes three things at once, the state, the check mark and the text, so the menu test can
    // see that each kind of change gets through to the item.
    afx_msg void OnUpdateRefresh(CCmdUI* pCmdUI)
    {
        pCmdUI->Enable(TRUE);
        pCmdUI->SetCheck(1);
        pCmdUI->SetText(L"Reload");
    }
    afx_msg void OnUpdateDelete(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    afx_msg void OnSave() { commands.push_back(ID_PAGES_SAVE); }
    afx_msg void OnSend() { commands.push_back(ID_TEST_SEND); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CTestPage, CVKOLayoutWnd)
    ON_UPDATE_COMMAND_UI(ID_PAGES_REFRESH, &CTestPage::OnUpdateRefresh)
    ON_UPDATE_COMMAND_UI(ID_PAGES_DELETE, &CTestPage::OnUpdateDelete)
    ON_COMMAND(ID_PAGES_SAVE, &CTestPage::OnSave)
    ON_COMMAND(ID_TEST_SEND, &CTestPage::OnSend)
END_MESSAGE_MAP()

// A window that a page takes for a process: its run-time class carries the process's name.
class CFakeProcess : public COwnerWnd
{
public:
    // Written out by hand because MFC's own macros would put CFakeProcess in as the name, and the
    // name is what the page looks at.
    static const CRuntimeClass classFakeProcess;
    // The cast takes away const, since MFC's signature returns a plain pointer.
    virtual CRuntimeClass* GetRuntimeClass() const { return (CRuntimeClass*)&classFakeProcess; }
};
// The schema 0xFFFF and the missing create function are MFC's values for a class that is neither
// stored nor created by name.
const CRuntimeClass CFakeProcess::classFakeProcess = {
    "CVKOProcess", (int)sizeof(CFakeProcess), 0xFFFF, NULL, RUNTIME_CLASS(CWnd), NULL, NULL
};

// Stands in for a process's back handler and notes how far the owner had got when it ran.
struct BackRecorder
{
    int backs = 0;
    // Starts at 99 so that a handler that never ran cannot be mistaken for one that found 0 pages
    // posted.
    size_t postsSeenAtBack = 99;
    COwnerWnd* pOwner = NULL;
    void OnBack()
    {
        backs++;
        // Without an owner to look at, the answer is 0.
        postsSeenAtBack = pOwner != NULL ? pOwner->donePages.size() : 0;
    }
};

class PageTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The input panel is put away before and after a test, so that one test's panel does not
        // reach into the next.
        SipShowIM(SIPF_OFF);
        ASSERT_TRUE(owner.CreateOwner());
        Pump();
    }
    void TearDown() override
    {
        // The window goes first and the object after it, so messages sent during destruction still
        // find a whole CTestPage. Pages that were never created, or that the test destroyed
        // itself, have no handle and are just deleted. No test may delete a page from NewPage, or
        // it would be deleted twice.
        for (CTestPage* pPage : pages)
        {
            if (pPage->GetSafeHwnd() != NULL)
                pPage->DestroyWindow();
            delete pPage;
        }
        SipShowIM(SIPF_OFF);
        // After the pages, which are its children.
        if (owner.GetSafeHwnd() != NULL)
            owner.DestroyWindow();
        Pump();
    }

    CTestPage* NewPage(std::function<void(CTestPage*)> build = nullptr)
    {
        CTestPage* pPage = new CTestPage;
        pPage->build = build;
        // Noted before anyone calls Create, so a page whose creation fails is deleted in TearDown
        // too.
        pages.push_back(pPage);
        return pPage;
    }
    // Created in the owner's client area, owned by it as by a process, and shown.
    CTestPage* ShowNewPage(std::function<void(CTestPage*)> build = nullptr)
    {
        CTestPage* pPage = NewPage(build);
        // EXPECT and not ASSERT, because ASSERT returns without a value and this method has to
        // return one.
        EXPECT_TRUE(pPage->Create(owner.GetClientArea(), &owner));
        // Needed because Create does not take a plain parent for the page's owner. Without it,
        // closing the page would be reported to nobody.
        pPage->SetOwner(&owner);
        pPage->ShowPage();
        Pump();
        return pPage;
    }

    COwnerWnd owner;
    std::vector<CTestPage*> pages;
};

HWND FocusAfterKey(UINT vk)
{
    HWND hFocus = ::GetFocus();
    // Posted and not sent, so the key runs through the message loop like a typed one. In the
    // key-up's parameter the two top bits say that the key was down and is now released, and the 1
    // is the repeat count.
    PostMessage(hFocus, WM_KEYDOWN, vk, 1);
    PostMessage(hFocus, WM_KEYUP, vk, 0xC0000001);
    Pump();
    return ::GetFocus();
}

}

TEST_F(PageTest, CreatedHiddenInItsParentWithItsContent)
{
    CTestPage* pPage = NewPage();
    CRect area = owner.GetClientArea();
    ASSERT_TRUE(pPage->Create(area, &owner));
    EXPECT_EQ(1, pPage->contentBuilt);
    EXPECT_EQ(owner.m_hWnd, ::GetParent(pPage->m_hWnd));
    EXPECT_FALSE(pPage->GetStyle() & WS_VISIBLE);
    EXPECT_TRUE(pPage->GetExStyle() & WS_EX_CONTROLPARENT);
    EXPECT_EQ(area, WindowRectIn(pPage, &owner));
    // The flag is on, and still destroying the window does not delete a page here: the fixture
    // deletes it, and other tests use pages after DestroyWindow.
    EXPECT_TRUE(pPage->IsAutoDelete());
    // A plain parent is no process: the page has no owner.
    EXPECT_EQ(NULL, pPage->GetOwnerWnd());
    EXPECT_FALSE(pPage->HasSoftKeyBar());

    pPage->ShowPage();
    EXPECT_TRUE(pPage->IsWindowVisible());
    EXPECT_TRUE(pPage->HasSoftKeyBar());   // an empty bar for a page without a menu
    EXPECT_EQ(0, SendMessage(pPage->GetSoftKeyBar()->GetHwnd(), TB_BUTTONCOUNT, 0, 0));
    EXPECT_EQ(1, pPage->refreshes);
    EXPECT_EQ(1, pPage->shown);
    EXPECT_GE(pPage->layouts, 1);

    pPage->HidePage();
    EXPECT_FALSE(pPage->IsWindowVisible());
    // The bar has a window of its own, so it is asked separately whether it went away with the
    // page.
    EXPECT_FALSE(IsWindowVisible(pPage->GetSoftKeyBar()->GetHwnd()));
    EXPECT_EQ(1, pPage->hidden);

    // Without a parent there is no page.
    CTestPage* pOrphan = NewPage();
    // Create gives up before it calls CreateContent, so nothing is built. The object still belongs
    // to the fixture.
    EXPECT_FALSE(pOrphan->Create(area, NULL));
    EXPECT_EQ(0, pOrphan->contentBuilt);
}

TEST_F(PageTest, ClosingPostsThePageToItsOwnerAndFiresTheBackHandler)
{
    enum Trigger { CommandOk, CommandCancel, HeaderBack, CloseCall };
    const Trigger triggers[] = { CommandOk, CommandCancel, HeaderBack, CloseCall };
    for (Trigger trigger : triggers)
    {
        SCOPED_TRACE(trigger);
        // The pages of earlier passes stay alive until TearDown, but the owner's lists must hold
        // just this pass's page.
        owner.donePages.clear();
        owner.doneParams.clear();
        CTestPage* pPage = NewPage();
        pPage->CreateHeader(L"Close me");
        pPage->SetBackText(L"Back");
        ASSERT_TRUE(pPage->Create(owner.GetClientArea(), &owner));
        pPage->SetOwner(&owner);
        // The delegate calls this object by its address, so it has to exist for as long as the
        // page may be closed.
        BackRecorder rec;
        rec.pOwner = &owner;
        ASSERT_TRUE(pPage->m_backHandlers.Subscribe(new CMemberDelegate(&rec, &BackRecorder::OnBack)));
        pPage->ShowPage();
        Pump();

        switch (trigger)
        {
        case CommandOk:
            pPage->SendMessage(WM_COMMAND, IDOK, 0);
            break;
        case CommandCancel:
            pPage->SendMessage(WM_COMMAND, IDCANCEL, 0);
            break;
        case HeaderBack:
        {
            CVKOHeader* pHeader = pPage->GetHeader();
            ASSERT_TRUE(pHeader != NULL);
            EXPECT_EQ(L"Back", CString(pHeader->GetBackText()));
            pHeader->UpdateWindow();
            CPoint pt = pHeader->GetBackButtonRect().CenterPoint();
            // Guards the tap below: the centre of an empty rectangle would miss the button, and
            // the pass would seem to show that closing does not work.
            ASSERT_FALSE(pHeader->GetBackButtonRect().IsRectEmpty());
            // The point is in the header's own client coordinates, as the message goes straight to
            // the header.
            pHeader->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
            pHeader->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
            break;
        }
        case CloseCall:
            // Called directly, with no message in between; it has to have the same effects as the
            // three other ways.
            pPage->OnClose();
            break;
        }

        // The back handler runs at once; the owner hears of it through its queue.
        EXPECT_EQ(1, rec.backs);
        // The owner's list was still empty when the handler ran, so a page that sent its message
        // instead of posting it, ahead of the handler, would give 1.
        EXPECT_EQ(0u, rec.postsSeenAtBack);
        Pump();
        ASSERT_EQ(1u, owner.donePages.size());
        EXPECT_EQ((WPARAM)pPage, owner.donePages[0]);
        EXPECT_EQ(0, owner.doneParams[0]);
        // The page does not remove itself.
        EXPECT_TRUE(IsWindow(pPage->m_hWnd));
    }
}

TEST_F(PageTest, AProcessParentBecomesTheOwnerAndAPageWithoutOneStillFiresItsHandler)
{
    CFakeProcess process;
    ASSERT_TRUE(process.CreateOwner());
    CTestPage* pPage = NewPage();
    ASSERT_TRUE(pPage->Create(process.GetClientArea(), &process));
    // Create found the name CVKOProcess on the parent and took it as owner; no SetOwner was
    // needed.
    EXPECT_EQ(&process, pPage->GetOwnerWnd());
    pPage->OnClose();
    Pump();
    ASSERT_EQ(1u, process.donePages.size());
    EXPECT_EQ((WPARAM)pPage, process.donePages[0]);
    // The page goes before its parent, and both windows go before process leaves its scope.
    // TearDown then finds the page without a handle and deletes just the object.
    pPage->DestroyWindow();
    process.DestroyWindow();

    // Here the parent is a plain window and SetOwner is left out, so closing has no one to report
    // to. The handler must run all the same, and the parent must not receive the page.
    CTestPage* pLonely = NewPage();
    ASSERT_TRUE(pLonely->Create(owner.GetClientArea(), &owner));
    BackRecorder rec;
    pLonely->m_backHandlers.Subscribe(new CMemberDelegate(&rec, &BackRecorder::OnBack));
    pLonely->OnClose();
    Pump();
    EXPECT_EQ(1, rec.backs);
    EXPECT_TRUE(owner.donePages.empty());
}

TEST_F(PageTest, TheHeaderGetsTheBackTextAndOneCloseHandler)
{
    // A header whose caption was set before keeps it when the page has none.
    CTestPage* pPage = NewPage();
    CVKOHeader* pHeader = pPage->GetOrCreateHeader(L"Title", ScaleY(25));
    EXPECT_EQ(NULL, pHeader->GetSafeHwnd());   // made with the content
    // A second request gives the header that is already there and does not replace it.
    EXPECT_EQ(pHeader, pPage->GetOrCreateHeader(L"Other", ScaleY(30)));
    pHeader->SetBackText(L"Cancel");
    ASSERT_TRUE(pPage->Create(owner.GetClientArea(), &owner));
    ASSERT_TRUE(pHeader->GetSafeHwnd() != NULL);
    pPage->ShowPage();
    EXPECT_EQ(L"Cancel", CString(pHeader->GetBackText()));
    // The page adds itself as the one listener to the header's button, which is how a tap on it
    // closes the page.
    EXPECT_EQ(1, pHeader->m_buttonCallbacks.GetSize());
    CDelegateBase* pFirst = pHeader->m_buttonCallbacks.GetFirst();
    EXPECT_EQ(pPage, pFirst->GetTarget());

    // Shown again, with a back text of its own: the caption changes, the handler stays.
    pPage->HidePage();
    pPage->SetBackText(L"Back");
    pPage->ShowPage();
    EXPECT_EQ(L"Back", CString(pHeader->GetBackText()));
    EXPECT_EQ(1, pHeader->m_buttonCallbacks.GetSize());
    // The same delegate as before and still just one: showing the page again neither adds a
    // handler nor swaps it. Two of them would close the page twice for one tap.
    EXPECT_EQ(pFirst, pHeader->m_buttonCallbacks.GetFirst());

    // A handler subscribed first (a process's) is the one that stays.
    CTestPage* pOther = NewPage();
    pOther->CreateHeader(L"Second");
    ASSERT_TRUE(pOther->Create(owner.GetClientArea(), &owner));
    BackRecorder processFinish;
    // Subscribed after Create and before ShowPage. A process has this gap to put its own handler
    // in first, so the page must not add its own during Create.
    pOther->GetHeader()->m_buttonCallbacks.Subscribe(new CMemberDelegate(&processFinish, &BackRecorder::OnBack));
    pOther->SetBackText(L"Cancel");
    pOther->ShowPage();
    EXPECT_EQ(&processFinish, pOther->GetHeader()->m_buttonCallbacks.GetFirst()->GetTarget());
}

TEST_F(PageTest, MenuIdIsAppliedAtCreateAndRebuildsOnlyOnAChange)
{
    CTestPage* pPage = NewPage();
    // Without a window the id is only remembered; the bar comes with Create.
    pPage->SetMenuId(IDM_PAGES_MAIN);
    EXPECT_FALSE(pPage->HasSoftKeyBar());
    ASSERT_TRUE(pPage->Create(owner.GetClientArea(), &owner));
    ASSERT_TRUE(pPage->HasSoftKeyBar());
    HWND hBar = pPage->GetSoftKeyBar()->GetHwnd();
    EXPECT_FALSE(IsWindowVisible(hBar));   // the page is not shown yet
    EXPECT_EQ(L"Done", KeyText(hBar, 0));
    pPage->ShowPage();
    EXPECT_TRUE(IsWindowVisible(hBar));

    // The same id again, and then 0, must leave the bar's window alone. The handle is compared
    // because a rebuilt bar could show the same keys.
    pPage->SetMenuId(IDM_PAGES_MAIN);
    EXPECT_EQ(hBar, pPage->GetSoftKeyBar()->GetHwnd());
    pPage->SetMenuId(0);
    EXPECT_EQ(hBar, pPage->GetSoftKeyBar()->GetHwnd());
    EXPECT_TRUE(IsWindow(hBar));

    // Another id means another window. The old handle is dead from here on, and the new bar is
    // visible at once because the page is.
    pPage->SetMenuId(IDM_PAGES_OTHER);
    HWND hNew = pPage->GetSoftKeyBar()->GetHwnd();
    ASSERT_TRUE(hNew != NULL);
    EXPECT_NE(hBar, hNew);
    EXPECT_FALSE(IsWindow(hBar));
    EXPECT_EQ(L"Save", KeyText(hNew, 0));
    EXPECT_TRUE(IsWindowVisible(hNew));

    // The keys' commands reach the page.
    TapKey(hNew, 0);
    Pump();
    ASSERT_EQ(1u, pPage->commands.size());
    EXPECT_EQ(ID_PAGES_SAVE, pPage->commands[0]);

    // A new, empty bar in place of the old one.
    pPage->RecreateSoftKeyBar();
    EXPECT_FALSE(IsWindow(hNew));
    // Asked before GetSoftKeyBar, which returns a bar even now, one with no menu id and no keys.
    EXPECT_FALSE(pPage->HasSoftKeyBar());
    EXPECT_EQ((UINT)-1, pPage->GetSoftKeyBar()->GetMenuId());   // no menu id
    EXPECT_TRUE(pPage->GetSoftKeyBar()->IsEmpty());
}

TEST_F(PageTest, SoftKeysCanBeRelabelledByIndex)
{
    CTestPage* pPage = ShowNewPage([](CTestPage* p) {
        p->GetSoftKeyBar()->AddItem(L"Back", IDCANCEL, TRUE);
        // CTestPage has no handler for 700, so the test can pass only if SetSoftKey changes the
        // command as well as the text.
        p->GetSoftKeyBar()->AddItem(L"Next", 700, TRUE);
    });
    HWND hBar = pPage->GetSoftKeyBar()->GetHwnd();
    ASSERT_TRUE(IsWindowVisible(hBar));
    pPage->SetSoftKey(1, ID_TEST_SEND, L"Send");
    int command = 0;
    EXPECT_EQ(L"Send", KeyText(hBar, 1, &command));
    EXPECT_EQ((int)ID_TEST_SEND, command);
    TapKey(hBar, 1);
    Pump();
    ASSERT_EQ(1u, pPage->commands.size());
    EXPECT_EQ(ID_TEST_SEND, pPage->commands[0]);
    // The right key no longer has anything to do with closing, so the owner has heard nothing yet.
    EXPECT_TRUE(owner.donePages.empty());

    // The left key is IDCANCEL: it closes the page.
    pPage->SetOwner(&owner);
    TapKey(hBar, 0);
    Pump();
    EXPECT_EQ(1u, owner.donePages.size());
}

TEST_F(PageTest, MenuItemsAreUpdatedThroughThePageBeforeTheyOpen)
{
    // Refresh and Save start out disabled, Delete and Unhandled enabled. The table below expects
    // the opposite for these four, so a menu that opened without being updated fails.
    CTestPage* pPage = ShowNewPage([](CTestPage* p) {
        CVKOMenu* pMenu = p->GetSoftKeyBar()->AddSubMenu(L"Menu");
        pMenu->AppendItem(L"Refresh", ID_PAGES_REFRESH, FALSE, FALSE);
        pMenu->AppendItem(L"Delete", ID_PAGES_DELETE, TRUE, FALSE);
        pMenu->AppendItem(L"Save", ID_PAGES_SAVE, FALSE, FALSE);
        pMenu->AppendItem(L"Unhandled", ID_TEST_UNHANDLED, TRUE, FALSE);
        pMenu->AppendItem(L"Close", SC_CLOSE, TRUE, FALSE);
    });
    CVKOSoftKeyBar* pBar = pPage->GetSoftKeyBar();
    ASSERT_EQ(1, pBar->GetSubMenuCount());
    HMENU hMenu = pBar->GetSubMenuAt(0)->m_hMenu;

    // Opened for real: the bar's window is the page, which prepares the menu.
    struct Seen
    {
        // An open menu runs its own message loop, and TapKey does not return before the menu
        // closes. The timer fires inside that loop and ends the menu. It stops itself first, so it
        // runs once.
        static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD)
        {
            KillTimer(NULL, id);
            EndMenu();
        }
    };
    // Must be set before the tap, because no line after the tap runs while the menu is open.
    UINT_PTR timer = SetTimer(NULL, 0, 200, &Seen::Tick);
    TapKey(pBar->GetHwnd(), 0);
    // For the case that the menu never opened and the timer is still waiting. It could otherwise
    // end a menu of a later test.
    KillTimer(NULL, timer);
    Pump();

    struct Expect
    {
        int index;
        BOOL enabled;
        BOOL checked;
        LPCWSTR text;
    };
    const Expect expected[] = {
        { 0, TRUE, TRUE, L"Reload" },        // its update handler
        { 1, FALSE, FALSE, L"Delete" },      // its update handler
        { 2, TRUE, FALSE, L"Save" },         // a command handler and no update handler
        { 3, FALSE, FALSE, L"Unhandled" },   // no handler at all
        { 4, TRUE, FALSE, L"Close" },        // a system command is left alone
    };
    for (const Expect& e : expected)
    {
        SCOPED_TRACE(e.index);
        UINT state = GetMenuState(hMenu, e.index, MF_BYPOSITION);
        EXPECT_EQ(e.enabled, !(state & (MF_GRAYED | MF_DISABLED)));
        EXPECT_EQ(e.checked, (state & MF_CHECKED) != 0);
        wchar_t text[32] = L"";
        GetMenuString(hMenu, e.index, text, 32, MF_BYPOSITION);
        EXPECT_STREQ(e.text, text);
    }

    // The system menu is not the page's to update.
    EnableMenuItem(hMenu, ID_TEST_UNHANDLED, MF_BYCOMMAND | MF_ENABLED);
    // TRUE in the high word marks the menu as the window's system menu. The unhandled item was
    // enabled by hand just before, so an update would grey it again; it has to stay enabled.
    pPage->SendMessage(WM_INITMENUPOPUP, (WPARAM)hMenu, MAKELPARAM(0, TRUE));
    EXPECT_FALSE(GetMenuState(hMenu, ID_TEST_UNHANDLED, MF_BYCOMMAND) & MF_GRAYED);
}

TEST_F(PageTest, UpAndDownMoveTheFocusBetweenRows)
{
    CTestPage* pPage = ShowNewPage([](CTestPage* p) {
        p->AddEdit(L"First");
        p->AddEdit(L"Second");
        CComboBox* pCombo = p->Make<CComboBox>();
        pCombo->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(0, 0, 10, 10), p, 0);
        for (LPCWSTR item : { L"One", L"Two", L"Three" })
            pCombo->AddString(item);
        pCombo->SetCurSel(0);
        p->GetLayout()->AddRow(pCombo, L"Choice", 0, 1);
        CListCtrl* pList = p->Make<CListCtrl>();
        pList->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_BORDER | LVS_REPORT | LVS_SINGLESEL, CRect(0, 0, 10, 10), p, 0);
        pList->InsertColumn(0, L"Item", LVCFMT_LEFT, 100);
        for (int i = 0; i < 3; i++)
            pList->InsertItem(i, L"Row");
        p->GetLayout()->AddRow(pList, L"List", 0, 3);
        p->AddEdit(L"Last");
    });
    // The indexes follow the order of the Make calls above: two edits, the combo box, the list and
    // the last edit.
    CWnd* pFirst = pPage->controls[0].get();
    CWnd* pSecond = pPage->controls[1].get();
    CComboBox* pCombo = (CComboBox*)pPage->controls[2].get();
    CListCtrl* pList = (CListCtrl*)pPage->controls[3].get();
    CWnd* pLast = pPage->controls[4].get();

    pFirst->SetFocus();
    ASSERT_EQ(pFirst->m_hWnd, ::GetFocus());
    EXPECT_EQ(pSecond->m_hWnd, FocusAfterKey(VK_DOWN));
    EXPECT_EQ(pFirst->m_hWnd, FocusAfterKey(VK_UP));
    EXPECT_EQ(pSecond->m_hWnd, FocusAfterKey(VK_DOWN));
    EXPECT_EQ(pCombo->m_hWnd, FocusAfterKey(VK_DOWN));

    // An open list takes the keys itself.
    pCombo->ShowDropDown(TRUE);
    Pump();
    ASSERT_TRUE(pCombo->GetDroppedState());
    EXPECT_EQ(pCombo->m_hWnd, FocusAfterKey(VK_DOWN));
    // Closed again, so that the next Down moves on to the list instead of through the choices.
    pCombo->ShowDropDown(FALSE);
    Pump();
    EXPECT_EQ(pList->m_hWnd, FocusAfterKey(VK_DOWN));

    // A list view keeps the keys between its first and its last row.
    pList->SetItemState(1, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    EXPECT_EQ(pList->m_hWnd, FocusAfterKey(VK_DOWN));
    EXPECT_EQ(2, pList->GetNextItem(-1, LVNI_FOCUSED));
    EXPECT_EQ(pLast->m_hWnd, FocusAfterKey(VK_DOWN));
    EXPECT_EQ(pList->m_hWnd, FocusAfterKey(VK_UP));
    pList->SetItemState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    EXPECT_EQ(pCombo->m_hWnd, FocusAfterKey(VK_UP));

    // Other keys are left to the control.
    pFirst->SetFocus();
    pFirst->SetWindowText(L"");
    // A letter is posted to show that the page does not swallow keys it has no use for.
    PostMessage(pFirst->m_hWnd, WM_CHAR, L'x', 1);
    Pump();
    CString text;
    pFirst->GetWindowText(text);
    EXPECT_STREQ(L"x", text);
}

TEST_F(PageTest, OnlyARestoredNewSizeOfAShownPageLaysOutAgain)
{
    CTestPage* pPage = ShowNewPage([](CTestPage* p) { p->AddEdit(L"Name"); });
    CRect area = owner.GetClientArea();
    // Taken after the page was shown, so the checks below count only the layouts that come from
    // here on.
    int layouts = pPage->layouts;

    // The size the page already has: no new layout.
    pPage->SendMessage(WM_SIZE, SIZE_RESTORED, MAKELPARAM(area.Width(), area.Height()));
    EXPECT_EQ(layouts, pPage->layouts);
    // A different size, but from minimizing, which must not squeeze the controls into 100 x 100.
    pPage->SendMessage(WM_SIZE, SIZE_MINIMIZED, MAKELPARAM(100, 100));
    EXPECT_EQ(layouts, pPage->layouts);
    // Ten pixels less is a real change, and it must cost one layout and not two.
    pPage->MoveWindow(0, 0, area.Width(), area.Height() - 10);
    EXPECT_EQ(layouts + 1, pPage->layouts);

    // Hidden, the page keeps the size and lays out when it is shown.
    pPage->HidePage();
    pPage->MoveWindow(0, 0, area.Width(), area.Height());
    EXPECT_EQ(layouts + 1, pPage->layouts);
    pPage->ShowPage();
    // One layout makes up for the move made while hidden. The move after it repeats the size and
    // adds none.
    EXPECT_EQ(layouts + 2, pPage->layouts);
    pPage->MoveWindow(0, 0, area.Width(), area.Height());
    EXPECT_EQ(layouts + 2, pPage->layouts);
}

TEST_F(PageTest, BackgroundIsTheStylesOrASolidColour)
{
    CTestPage* pPage = ShowNewPage();
    CRect client;
    pPage->GetClientRect(&client);
    CClientDC screen(pPage);
    CDC dc;
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, 8, 8);
    // Kept so that it can be selected back at the end; a bitmap should not be deleted while a
    // device context still holds it.
    CBitmap* pOld = dc.SelectObject(&bitmap);

    // With no colour set, the page uses the system's window colour, and DrawBackground also sets
    // the matching text colour for whoever draws next.
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), pPage->GetBackgroundColor());
    pPage->DrawBackground(CRect(0, 0, 8, 8), &dc);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), dc.GetPixel(4, 4));
    EXPECT_EQ(GetSysColor(COLOR_WINDOWTEXT), dc.GetTextColor());

    pPage->SetBackgroundColor(RGB(10, 120, 200));
    EXPECT_EQ(RGB(10, 120, 200), pPage->GetBackgroundColor());
    pPage->DrawBackground(CRect(0, 0, 8, 8), &dc);
    EXPECT_EQ(RGB(10, 120, 200), dc.GetPixel(4, 4));
    dc.SelectObject(pOld);

    // And on the screen, where the runner gives this program a screen of its own.
    int cx = 0, cy = 0;
    // Elsewhere other programs' windows may cover the page, so its pixels on the screen prove
    // nothing. The checks on the bitmap have been made by then, so the test returns and is not
    // marked as skipped.
    if (!ExpectedScreen(cx, cy))
        return;
    pPage->UpdateWindow();
    Pump();
    // This page was given no controls, so its middle shows the bare background.
    CPoint pt(client.Width() / 2, client.Height() / 2);
    pPage->ClientToScreen(&pt);
    HDC hScreen = ::GetDC(NULL);
    EXPECT_EQ(RGB(10, 120, 200), ::GetPixel(hScreen, pt.x, pt.y));
    ::ReleaseDC(NULL, hScreen);
}

TEST_F(PageTest, DestroyingTheWindowTakesTheHeaderAndTheBarWithIt)
{
    CTestPage* pPage = ShowNewPage();
    pPage->CreateHeader(L"First");
    pPage->CreateHeader(L"Second");   // replaces the first
    EXPECT_STREQ(L"Second", pPage->GetHeader()->GetTitle());
    EXPECT_EQ(ScaleY(25), pPage->GetHeader()->GetHeight());
    // The page's window already exists, so the new header's window has to be created by hand.
    pPage->GetHeader()->Create(pPage);
    // Both handles are saved now, because after DestroyWindow the page has no header to ask.
    HWND hHeader = pPage->GetHeader()->m_hWnd;
    HWND hBar = pPage->GetSoftKeyBar()->GetHwnd();
    ASSERT_TRUE(IsWindow(hHeader));
    ASSERT_TRUE(IsWindow(hBar));

    pPage->DestroyWindow();
    // The page object is still there after its window has gone, but it must have dropped its
    // header and its bar.
    EXPECT_EQ(NULL, pPage->GetHeader());
    EXPECT_FALSE(IsWindow(hHeader));
    EXPECT_FALSE(IsWindow(hBar));
    EXPECT_FALSE(pPage->HasSoftKeyBar());
}

TEST_F(PageTest, DemoPageScreenshot)
{
    // The picture is taken from the real screen, which is of use only where the runner provides
    // one of the expected size.
    int cx = 0, cy = 0;
    if (!ExpectedScreen(cx, cy))
        GTEST_SKIP() << "only on a device screen";

    CTestPage* pPage = NewPage([](CTestPage* p) {
        p->AddEdit(L"Package", L"3SAB12345678");
        p->AddEdit(L"Weight", L"12,5");
        CComboBox* pCombo = p->Make<CComboBox>();
        pCombo->Create(WS_CHILD | WS_VISIBLE | WS_TABSTOP | WS_VSCROLL | CBS_DROPDOWNLIST, CRect(0, 0, 10, 10), p, 0);
        pCombo->SetFont(GetCachedFont(13, FW_NORMAL, FALSE, FALSE));
        pCombo->AddString(L"Delivered");
        pCombo->AddString(L"Not at home");
        pCombo->SetCurSel(0);
        p->GetLayout()->AddRow(pCombo, L"Status", 0, 1);
        p->AddEdit(L"Route / stop", L"12");
        CEdit* pStop = p->Make<CEdit>();
        pStop->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, CRect(0, 0, 10, 10), p, 0);
        pStop->SetFont(GetCachedFont(13, FW_NORMAL, FALSE, FALSE));
        pStop->SetWindowText(L"3");
        // Puts a second field into the row that AddEdit has just added, the last one, so that the
        // route and the stop stand in one row.
        p->GetLayout()->GetRow(p->GetLayout()->GetRowCount() - 1)->AddControl(pStop, 0);
        CEdit* pNote = p->Make<CEdit>();
        pNote->Create(WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP | ES_MULTILINE | WS_VSCROLL, CRect(0, 0, 10, 10), p, 0);
        pNote->SetFont(GetCachedFont(13, FW_NORMAL, FALSE, FALSE));
        pNote->SetWindowText(L"Leave at the back door, ring twice.");
        p->GetLayout()->AddRow(pNote, L"Note", ROW_FILL, 1);
        CVKOMenu* pMenu = p->GetSoftKeyBar()->AddSubMenu(L"Menu");
        pMenu->AppendItem(L"Refresh", ID_PAGES_REFRESH, TRUE, FALSE);
        p->GetSoftKeyBar()->AddItem(L"Done", IDOK, TRUE);
    });
    // Set before Create, so the header gets its window together with the content and need not be
    // created by hand.
    pPage->CreateHeader(L"Registration");
    pPage->SetBackText(L"Cancel");
    ASSERT_TRUE(pPage->Create(owner.GetClientArea(), &owner));
    pPage->GetHeader()->SetSubtitle(L"12/40");
    pPage->ShowPage();
    Pump();
    pPage->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpPendingMessages();

    // The header, every field and the soft-key bar show.
    std::vector<CRect> parts = { ScreenRectOf(pPage->GetHeader()->m_hWnd), ScreenRectOf(pPage->GetSoftKeyBar()->GetHwnd()) };
    for (CWnd* pChild = pPage->GetWindow(GW_CHILD); pChild != NULL; pChild = pChild->GetWindow(GW_HWNDNEXT))
        if (pChild->IsWindowVisible())
            parts.push_back(ScreenRectOf(pChild->m_hWnd));
    std::wstring path = GetTestOutputPath((L"pages-demo-" + ScreenName() + L".png").c_str());
    // The picture counts once every part shows at least two colours. A field that is not yet
    // painted, or is covered by a plain area, has a single colour and makes the function answer
    // false.
    EXPECT_TRUE(SaveScreenPngWhen(path.c_str(), [&](const ScreenImage& shot) {
        for (const CRect& part : parts)
        {
            RECT area = shot.FromScreen(part);
            if (shot.CountColours(&area) < 2)
                return false;
        }
        return true;
    })) << CStringA(path.c_str()).GetString();
}
