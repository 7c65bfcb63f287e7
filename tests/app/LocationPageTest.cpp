// The location page in a real window on a stand-in process window: its rows, a tap choosing
// a location, and its picture at the device screen the runner set up.
#include <gtest/gtest.h>
#include "app/SelectLocationWnd.h"
#include "app/UserData.h"
#include "ui/PageTestSupport.h"
#include "support/Screenshot.h"
#include <string>
#include <vector>

namespace
{

struct LocationPicks
{
    std::vector<CString> ids;
    void OnLocation(CVKOObject* pObject) { ids.push_back(((CLocation*)pObject)->GetId()); }
};

TEST(RecordListLocationPage, ListsTheLocationsInOrderAndReportsTheTappedOne)
{
    pagetest::COwnerWnd owner;
    ASSERT_TRUE(owner.CreateOwner());
    CEventCode* pCode = new CEventCode;
    pCode->SetId(L"DLV");
    pCode->SetName(L"Delivered");
    const wchar_t* locations[][2] = { { L"FRONT", L"Front door" }, { L"RECEPTION", L"Reception" },
                                      { L"_CUSTOM_", L"Other location" } };
    for (auto& location : locations)
    {
        CLocation* pLocation = new CLocation;
        pLocation->SetId(location[0]);
        pLocation->SetName(location[1]);
        pCode->AddLocation(pLocation);
        pLocation->Release();
    }

    CSelectLocationWnd* pPage = new CSelectLocationWnd(pCode);
    LocationPicks picks;
    pPage->m_locationEvent.Subscribe(new CDelegate(&picks, &LocationPicks::OnLocation));
    ASSERT_TRUE(pPage->Create(owner.GetClientArea(), &owner));
    pPage->ShowPage();
    pagetest::Pump();

    // The rows as a list box gives them, in the event code's order.
    HWND list = pPage->GetList().GetSafeHwnd();
    ASSERT_EQ(3, (int)::SendMessage(list, LB_GETCOUNT, 0, 0));
    for (int i = 0; i < 3; i++)
    {
        wchar_t text[64] = L"";
        ASSERT_EQ((LRESULT)wcslen(locations[i][1]), ::SendMessage(list, LB_GETTEXTLEN, i, 0));
        ::SendMessage(list, LB_GETTEXT, i, (LPARAM)text);
        EXPECT_STREQ(locations[i][1], text);
    }
    EXPECT_EQ(LB_ERR, ::SendMessage(list, LB_GETTEXTLEN, 3, 0));

    pPage->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpPendingMessages();
    std::wstring path = GetTestOutputPath((L"program-location-" + pagetest::ScreenName() + L".png").c_str());
    EXPECT_TRUE(SaveWindowClientPng(owner.m_hWnd, path.c_str()));

    // A tap on the second row chooses its location; the page stays for another choice.
    int height = (int)::SendMessage(list, LB_GETITEMHEIGHT, 0, 0);
    ASSERT_GT(height, 0);
    LPARAM at = MAKELPARAM(ScaleX(40), height + height / 2);
    ::SendMessage(list, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::SendMessage(list, WM_LBUTTONUP, 0, at);
    pagetest::PumpUntil([&] { return !picks.ids.empty(); });
    ASSERT_EQ(1u, picks.ids.size());
    EXPECT_EQ(CString(L"RECEPTION"), picks.ids[0]);
    EXPECT_TRUE(::IsWindow(pPage->GetSafeHwnd()));

    pPage->DestroyWindow();
    delete pPage;
    pCode->Release();
    owner.DestroyWindow();
}

} // namespace
