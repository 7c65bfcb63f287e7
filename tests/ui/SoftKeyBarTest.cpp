/*
 * Drives a CVKOSoftKeyBar against real windows and checks the result through the shell's menu bar,
 * its toolbar buttons and the input panel. The fixture creates the owner window, each test builds
 * a bar on it, and tapped keys come back as entries in the owner's commands list. Posted work only
 * shows after Pump, so the list is read after pumping. The input panel belongs to the whole
 * system, not to a window, so the fixture lowers it before and after each test to keep one test's
 * state out of the next.
 */
#include "PageTestSupport.h"
#include "PagesTestIds.h"
#include "ui/VKOSoftKeyBar.h"
#include "sipapi.h"

using namespace pagetest;

namespace
{

class SoftKeyBarTest : public testing::Test
{
protected:
    // A failed ASSERT here makes the test framework skip the test body, so the bars are never
    // built on a missing owner.
    void SetUp() override
    {
        SipShowIM(SIPF_OFF);
        ASSERT_TRUE(owner.CreateOwner());
        Pump();
    }
    // Runs even when SetUp failed, hence the handle check. The bar is a local of the test body and
    // is already gone when the owner is destroyed.
    void TearDown() override
    {
        SipShowIM(SIPF_OFF);
        if (owner.GetSafeHwnd() != NULL)
            owner.DestroyWindow();
        Pump();
    }

    COwnerWnd owner;
};

}

TEST_F(SoftKeyBarTest, WithoutItemsTheBarIsEmptyAndSpansTheScreenBottom)
{
    CVKOSoftKeyBar bar(&owner);
    // Constructing the bar creates no window; that waits for Show or the first item.
    EXPECT_FALSE(bar.HasWindow());
    EXPECT_EQ(0, bar.GetHeight());

    bar.Show();
    ASSERT_TRUE(bar.HasWindow());
    HWND hBar = bar.GetHwnd();
    EXPECT_EQ(hBar, SHFindMenuBar(owner.m_hWnd));
    EXPECT_EQ(0, SendMessage(hBar, TB_BUTTONCOUNT, 0, 0));
    EXPECT_TRUE(IsWindowVisible(hBar));
    CRect rc;
    ::GetWindowRect(hBar, &rc);
    // The bar takes the full width and the last menu-bar-height rows. On a 240 x 320 screen with a
    // 26-pixel bar that is (0, 294, 240, 320).
    EXPECT_EQ(CRect(0, GetSystemMetrics(SM_CYSCREEN) - CeGetMenuBarHeight(), GetSystemMetrics(SM_CXSCREEN),
                    GetSystemMetrics(SM_CYSCREEN)),
              rc);
    EXPECT_EQ(CeGetMenuBarHeight(), bar.GetHeight());
    // What the layouts and the keypad take as the screen without the bar ends where it begins.
    EXPECT_EQ(rc.top, GetWorkHeight());

    bar.Hide(FALSE);
    // Hide keeps the window and its handle; only DestroyMenuBar below ends it.
    EXPECT_FALSE(IsWindowVisible(hBar));
    EXPECT_EQ(hBar, bar.GetHwnd());

    // Show again: the same bar, on top.
    bar.Show();
    EXPECT_EQ(hBar, bar.GetHwnd());
    EXPECT_TRUE(IsWindowVisible(hBar));

    bar.DestroyMenuBar();
    EXPECT_FALSE(IsWindow(hBar));
    EXPECT_EQ(0, bar.GetHeight());
}

TEST_F(SoftKeyBarTest, ItemsBuiltInCodeBecomeKeysWhoseCommandsReachTheOwner)
{
    CVKOSoftKeyBar bar(&owner);
    bar.AddItem(L"Back", 101, TRUE);
    bar.AddItem(L"Later", 102, FALSE);
    CVKOMenu* pMenu = bar.AddSubMenu(L"Menu");
    ASSERT_TRUE(pMenu != NULL);
    // An item of the submenu adds no key of its own, so the bar still counts three buttons.
    pMenu->AppendItem(L"First", 201, TRUE, FALSE);
    ASSERT_TRUE(bar.HasWindow());
    HWND hBar = bar.GetHwnd();

    ASSERT_EQ(3, SendMessage(hBar, TB_BUTTONCOUNT, 0, 0));
    int command = 0;
    BYTE state = 0;
    EXPECT_EQ(L"Back", KeyText(hBar, 0, &command, &state));
    EXPECT_EQ(101, command);
    EXPECT_TRUE(state & TBSTATE_ENABLED);
    EXPECT_EQ(L"Later", KeyText(hBar, 1, NULL, &state));
    EXPECT_FALSE(state & TBSTATE_ENABLED);
    EXPECT_EQ(L"Menu", KeyText(hBar, 2));
    EXPECT_EQ((LRESULT)bar.m_hMenu, SendMessage(hBar, SHCMBM_GETMENU, 0, 0));

    // Both keys are tapped before pumping. The disabled one must send nothing, so exactly one
    // command, 101, arrives.
    TapKey(hBar, 0);
    TapKey(hBar, 1);
    Pump();
    ASSERT_EQ(1u, owner.commands.size());
    EXPECT_EQ(101u, LOWORD(owner.commands[0]));

    // Each item rebuilt the bar; only the last one is left.
    EXPECT_EQ(hBar, SHFindMenuBar(owner.m_hWnd));
}

TEST_F(SoftKeyBarTest, BarOfAHiddenWindowStartsHidden)
{
    owner.ShowWindow(SW_HIDE);
    CVKOSoftKeyBar bar(&owner);
    bar.AddItem(L"Back", 101, TRUE);
    ASSERT_TRUE(bar.HasWindow());
    EXPECT_FALSE(IsWindowVisible(bar.GetHwnd()));
    // Show wins over the owner's state: the owner is still hidden here.
    bar.Show();
    EXPECT_TRUE(IsWindowVisible(bar.GetHwnd()));

    // Nothing is built for a window that does not exist yet.
    CWnd unmade;
    CVKOSoftKeyBar orphan(&unmade);
    orphan.AddItem(L"Back", 101, TRUE);
    orphan.Show();
    EXPECT_FALSE(orphan.HasWindow());
    EXPECT_EQ(0, orphan.GetHeight());
}

TEST_F(SoftKeyBarTest, MenuIdBuildsFromTheResourceAndReplacesTheItems)
{
    CVKOSoftKeyBar bar(&owner);
    bar.AddItem(L"Back", 101, TRUE);
    HWND hOld = bar.GetHwnd();
    ASSERT_TRUE(hOld != NULL);

    // Without a second argument the bar is rebuilt at once, which destroys the window made for the
    // items.
    bar.SetMenuId(IDM_PAGES_MAIN);
    EXPECT_EQ((UINT)IDM_PAGES_MAIN, bar.GetMenuId());
    ASSERT_TRUE(bar.HasWindow());
    EXPECT_FALSE(IsWindow(hOld));
    EXPECT_TRUE(bar.IsEmpty());   // the items in code are released
    HWND hBar = bar.GetHwnd();
    ASSERT_EQ(2, SendMessage(hBar, TB_BUTTONCOUNT, 0, 0));
    EXPECT_EQ(L"Done", KeyText(hBar, 0));
    EXPECT_EQ(L"Menu", KeyText(hBar, 1));
    EXPECT_TRUE(IsWindowVisible(hBar));

    // A menu that can't be loaded leaves the bar without a window; the next Create tries
    // again.
    bar.SetMenuId(IDM_PAGES_MISSING);
    EXPECT_FALSE(bar.HasWindow());
    EXPECT_EQ(0, bar.GetHeight());
    bar.Hide(FALSE);
    EXPECT_FALSE(bar.HasWindow());
    // FALSE only stores the id. The window comes with Recreate.
    bar.SetMenuId(IDM_PAGES_OTHER, FALSE);
    EXPECT_FALSE(bar.HasWindow());
    bar.Recreate();
    ASSERT_TRUE(bar.HasWindow());
    EXPECT_EQ(L"Save", KeyText(bar.GetHwnd(), 0));
}

TEST_F(SoftKeyBarTest, TheBarBringsBackOnlyTheInputPanelItRaised)
{
    CVKOSoftKeyBar bar(&owner);
    bar.Show();
    ASSERT_FALSE(CVKOSoftKeyBar::IsSipUp());
    EXPECT_EQ(0, GetSipHeight());

    bar.ShowSip();
    // ShowSip also records that the bar raised the panel, and the steps below depend on that
    // record.
    EXPECT_TRUE(CVKOSoftKeyBar::IsSipUp());
    EXPECT_EQ(CeGetSipPanelHeight(), GetSipHeight());
    EXPECT_TRUE(bar.HasRaisedSip());

    // Hidden, the panel goes down with the bar; shown again, it comes back.
    bar.Hide(FALSE);
    EXPECT_FALSE(CVKOSoftKeyBar::IsSipUp());
    bar.Show();
    EXPECT_TRUE(CVKOSoftKeyBar::IsSipUp());

    // Forced down, it is forgotten.
    bar.Hide(TRUE);
    EXPECT_FALSE(CVKOSoftKeyBar::IsSipUp());
    EXPECT_FALSE(bar.HasRaisedSip());
    bar.Show();
    EXPECT_FALSE(CVKOSoftKeyBar::IsSipUp());

    // A panel the user raised stays up unless forced down.
    SipShowIM(SIPF_ON);
    bar.Hide(FALSE);
    EXPECT_TRUE(CVKOSoftKeyBar::IsSipUp());
    // HideSip follows the same ownership rule as Hide: FALSE spares a panel the bar did not raise,
    // TRUE lowers it regardless.
    bar.HideSip(FALSE);
    EXPECT_TRUE(CVKOSoftKeyBar::IsSipUp());
    bar.Show();
    bar.Hide(TRUE);
    EXPECT_FALSE(CVKOSoftKeyBar::IsSipUp());
    SipShowIM(SIPF_ON);
    bar.HideSip(TRUE);
    EXPECT_FALSE(CVKOSoftKeyBar::IsSipUp());
}

TEST_F(SoftKeyBarTest, WithoutTheInputPanelTheBarIsHiddenAndTakesNoRoom)
{
    CVKOSoftKeyBar bar(&owner);
    bar.AddItem(L"Back", 101, TRUE);
    bar.Show();
    SipShowIM(SIPF_ON);
    ASSERT_TRUE(CVKOSoftKeyBar::IsSipUp());

    // Unlike Hide(FALSE), this lowers a panel that the bar did not raise.
    bar.EnableSip(FALSE);
    EXPECT_FALSE(bar.IsSipAllowed());
    EXPECT_FALSE(CVKOSoftKeyBar::IsSipUp());
    ASSERT_TRUE(bar.HasWindow());
    EXPECT_FALSE(IsWindowVisible(bar.GetHwnd()));
    // The window still exists, so a zero height does not imply that HasWindow is false.
    EXPECT_EQ(0, bar.GetHeight());

    // Neither the panel nor the bar comes up while it is not allowed, even rebuilt.
    bar.ShowSip();
    EXPECT_FALSE(CVKOSoftKeyBar::IsSipUp());
    bar.Recreate();
    ASSERT_TRUE(bar.HasWindow());
    EXPECT_FALSE(IsWindowVisible(bar.GetHwnd()));
    EXPECT_EQ(0, bar.GetHeight());

    // Allowing the panel again shows the bar without a call to Show.
    bar.EnableSip(TRUE);
    EXPECT_TRUE(IsWindowVisible(bar.GetHwnd()));
    EXPECT_EQ(CeGetMenuBarHeight(), bar.GetHeight());
}
