/*
 * Builds menus through CVKOMenu and checks the outcome with the plain Win32 menu calls, so the
 * real HMENU is tested and not just the wrapper's own bookkeeping. The first test covers texts,
 * ids and states of a flat menu, the second the positions and handles of nested sub-menus. The
 * last one tears a tree down twice, once by an explicit call and once by leaving the scope.
 * Handles are copied out beforehand there, because they must be checked after the menus behind
 * them are gone.
 */
#include <gtest/gtest.h>
#include "ui/VKOMenu.h"
#include <string>

namespace
{

// Reads by position, so it works for sub-menu entries too. The zeroed buffer makes a failed read
// come back as an empty string, and texts beyond 63 characters would be cut.
std::wstring ItemText(HMENU hMenu, int nPos)
{
    WCHAR text[64] = {};
    GetMenuStringW(hMenu, nPos, text, 64, MF_BYPOSITION);
    return text;
}

}

TEST(MenuBuilder, ItemsIdsAndStates)
{
    CVKOMenu menu;
    ASSERT_NE(nullptr, menu.m_hMenu);
    EXPECT_TRUE(menu.IsEmpty());
    EXPECT_EQ(-1, menu.GetIndex());

    struct Item { const wchar_t* text; UINT id; BOOL enabled; BOOL checked; };
    const Item items[] = {
        { L"Save", 100, TRUE, FALSE },
        { L"Delete", 101, FALSE, FALSE },
        { L"Sound", 102, TRUE, TRUE },
        { L"Locked", 103, FALSE, TRUE },
    };
    for (const Item& item : items)
        ASSERT_TRUE(menu.AppendItem(item.text, item.id, item.enabled, item.checked));
    ASSERT_TRUE(menu.AppendSeparator());
    EXPECT_FALSE(menu.IsEmpty());
    ASSERT_EQ(5, GetMenuItemCount(menu.m_hMenu));

    for (int i = 0; i < 4; i++)
    {
        const Item& item = items[i];
        EXPECT_EQ(item.text, ItemText(menu.m_hMenu, i));
        EXPECT_EQ(item.id, GetMenuItemID(menu.m_hMenu, i));
        UINT state = GetMenuState(menu.m_hMenu, item.id, MF_BYCOMMAND);
        EXPECT_EQ(item.enabled, (state & MF_GRAYED) == 0) << i;
        EXPECT_EQ(item.checked, (state & MF_CHECKED) != 0) << i;
    }
    // The separator was appended without an id, so it can only be addressed by its position, 4,
    // after the four items.
    EXPECT_TRUE(GetMenuState(menu.m_hMenu, 4, MF_BYPOSITION) & MF_SEPARATOR);

    // Defaults: enabled, unchecked.
    CVKOMenu plain;
    plain.AppendItem(L"Plain", 7);
    UINT state = GetMenuState(plain.m_hMenu, 7, MF_BYCOMMAND);
    EXPECT_EQ(0u, state & (MF_GRAYED | MF_CHECKED));
}

TEST(MenuBuilder, SubMenusKnowTheirPlace)
{
    CVKOMenu menu;
    CVKOMenu* pFirst = menu.AddSubMenu(L"Options");
    ASSERT_NE(nullptr, pFirst);
    EXPECT_EQ(0, pFirst->GetIndex());   // on an empty menu
    menu.AppendItem(L"Close", 200);
    CVKOMenu* pSecond = menu.AddSubMenu(L"More");
    ASSERT_NE(nullptr, pSecond);
    // GetIndex counts every entry of the parent: Options is 0, Close is 1, More is 2. GetSubMenuAt
    // counts sub-menus only, so the same menu is number 1 there.
    EXPECT_EQ(2, pSecond->GetIndex());
    EXPECT_EQ(2, menu.GetSubMenuCount());
    EXPECT_EQ(pSecond, menu.GetSubMenuAt(1));

    pFirst->AppendItem(L"Sort", 300, TRUE, TRUE);
    CVKOMenu* pDeep = pFirst->AddSubMenu(L"Deeper");
    ASSERT_NE(nullptr, pDeep);
    pDeep->AppendItem(L"Leaf", 301, FALSE);

    EXPECT_EQ(pFirst->m_hMenu, GetSubMenu(menu.m_hMenu, 0));
    EXPECT_EQ(pSecond->m_hMenu, GetSubMenu(menu.m_hMenu, 2));
    EXPECT_EQ(L"Options", ItemText(menu.m_hMenu, 0));
    EXPECT_EQ(L"More", ItemText(menu.m_hMenu, 2));
    // Sort took position 0 in the first sub-menu, which puts Deeper at 1.
    EXPECT_EQ(pDeep->m_hMenu, GetSubMenu(pFirst->m_hMenu, 1));
    EXPECT_TRUE(pSecond->IsEmpty());
    // Items of sub-menus are found by command from the top as well.
    EXPECT_TRUE(GetMenuState(menu.m_hMenu, 301, MF_BYCOMMAND) & MF_GRAYED);
}

TEST(MenuBuilder, DestroyingReleasesTheWholeTree)
{
    HMENU top, sub, deep;
    {
        CVKOMenu menu;
        CVKOMenu* pSub = menu.AddSubMenu(L"Sub");
        CVKOMenu* pDeep = pSub->AddSubMenu(L"Deep");
        pDeep->AppendItem(L"Leaf", 1);
        top = menu.m_hMenu;
        sub = pSub->m_hMenu;
        deep = pDeep->m_hMenu;

        menu.DestroySubMenus();
        EXPECT_FALSE(IsMenu(top));
        EXPECT_FALSE(IsMenu(sub));
        EXPECT_FALSE(IsMenu(deep));
        // The builder starts again, empty.
        EXPECT_EQ(0, menu.GetSubMenuCount());
        EXPECT_TRUE(menu.IsEmpty());
        ASSERT_TRUE(IsMenu(menu.m_hMenu));
        EXPECT_TRUE(menu.AppendItem(L"Again", 2));
        // The variables now take the handles of the second tree, so the checks after the scope
        // test the destructor and not the earlier DestroySubMenus.
        top = menu.m_hMenu;
        CVKOMenu* pAgain = menu.AddSubMenu(L"Again sub");
        sub = pAgain->m_hMenu;
    }
    // The destructor takes the menu and its sub-menus.
    EXPECT_FALSE(IsMenu(top));
    EXPECT_FALSE(IsMenu(sub));
    // FromHandlePermanent looks only in MFC's handle map. A null result shows that no CMenu object
    // is still registered for the destroyed handle.
    EXPECT_EQ(nullptr, CMenu::FromHandlePermanent(top));
    EXPECT_EQ(nullptr, CMenu::FromHandlePermanent(sub));
}
