// The address dialog and the address selection dialog with real windows, driven through
// their controls and soft keys: which fields each type shows, what OK stores, the actions of
// the navigation menu, the hand-off through the navigation manager (the TomTom test bridge
// logs what it got), the selection of one of several matches, and how both dialogs look on
// the device screens.
#include "NavigationTestSupport.h"
#include "devices/GPSAddressDlg.h"
#include "resources/resource.h"
#include "ui/DialogTestSupport.h"
#include "ui/VKOSoftKeyBar.h"

using namespace dlgtest;
using namespace navtest;

namespace
{

// A window that was never created gives an empty string, the same as a window with no text. The
// text is copied into the returned string before the local CString goes away.
std::wstring TextOf(const CWnd& wnd)
{
    CString text;
    if (wnd.GetSafeHwnd() != NULL)
        wnd.GetWindowText(text);
    return (LPCTSTR)text;
}

bool Visible(const CWnd& wnd)
{
    // Reads the window's own WS_VISIBLE bit and not IsWindowVisible, which would also ask whether
    // each parent shows. The answer is thus the state the dialog gave this field. A control that
    // was never created counts as hidden.
    return wnd.GetSafeHwnd() != NULL && (::GetWindowLong(wnd.GetSafeHwnd(), GWL_STYLE) & WS_VISIBLE) != 0;
}

// Joins the labels by button index, with a separator only between two of them: one key gives
// "Cancel", two give "Ok | Cancel". The bar must exist, so this is called while the dialog runs.
std::wstring SoftKeys(CVKODialog& dlg)
{
    HWND bar = dlg.GetSoftKeyBar()->GetHwnd();
    std::wstring text;
    int keys = (int)SendMessage(bar, TB_BUTTONCOUNT, 0, 0);
    for (int i = 0; i < keys; i++)
    {
        text += (i > 0 ? L" | " : L"") + pagetest::KeyText(bar, i);
    }
    return text;
}

// Which of the fields show: T(ype), O (longitude), A (latitude), S(treet), N(umber),
// P(ostal code), C(ity).
std::wstring ShownFields(CGPSAddressDlg& dlg)
{
    // The letters are added in this fixed order, whatever the layout on the screen, so the
    // expected strings must keep it: coordinates with the type box give "TOA", a plain address
    // "SNPC".
    std::wstring shown;
    shown += Visible(dlg.GetTypeBox()) ? L"T" : L"";
    shown += Visible(dlg.GetLongitudeField()) ? L"O" : L"";
    shown += Visible(dlg.GetLatitudeField()) ? L"A" : L"";
    shown += Visible(dlg.GetStreetBox()) ? L"S" : L"";
    shown += Visible(dlg.GetHouseNumberField()) ? L"N" : L"";
    shown += Visible(dlg.GetPostalCodeField()) ? L"P" : L"";
    shown += Visible(dlg.GetCityField()) ? L"C" : L"";
    return shown;
}

void SelectType(CGPSAddressDlg& dlg, int index)
{
    // SetCurSel does not notify the parent, so the CBN_SELCHANGE a user's choice would cause is
    // sent by hand. SendMessage returns after the dialog has handled it, so the caller can read
    // the fields at once.
    dlg.GetTypeBox().SetCurSel(index);
    dlg.SendMessage(WM_COMMAND, MAKEWPARAM(CGPSAddressDlg::idType, CBN_SELCHANGE), (LPARAM)dlg.GetTypeBox().m_hWnd);
}

template<class TDialog>
TDialog* ShownDialog()
{
    // For dialogs that the code under test creates itself, where the test has no object to hold.
    // The permanent handle map gives the real C++ object and not a temporary CWnd wrapper, so the
    // cast can tell the type. No dialog, or one of another type, gives NULL.
    HWND hwnd = ActiveDialog();
    return hwnd != NULL ? dynamic_cast<TDialog*>(CWnd::FromHandlePermanent(hwnd)) : NULL;
}

// Runs the dialog; once it shows, act(dlg), which ends it (or leaves it to be cancelled).
template<class TDialog>
int RunDialog(TDialog& dlg, const std::function<void(TDialog&)>& act, bool* pTimedOut)
{
    // DoModal blocks, so all that happens while the dialog is up is queued and started before it.
    // The first step waits for the dialog and acts on it, the second waits until it is gone. The
    // lambdas refer to locals of this call, which stay alive as DoModal returns first.
    CModalScript script;
    script.Then([&] { return IsShown(dlg); }, [&] {
        pagetest::Pump();
        act(dlg);
    });
    script.Then([&] { return !IsShown(dlg); }, [] {});
    script.Start();
    int result = (int)dlg.DoModal();
    *pTimedOut = script.TimedOut();
    return result;
}

class AddressDlgTest : public NavigationFixture
{
protected:
    void SetUp() override
    {
        NavigationFixture::SetUp();
        // Puts the soft input panel away, so that each test begins without it on the screen.
        SipShowIM(SIPF_OFF);
    }
};

}

TEST_F(AddressDlgTest, TheTypeDecidesWhichFieldsShowAndWhatOkStores)
{
    struct Case
    {
        const char* what;
        double latitude;
        bool use;
        const wchar_t* shown;       // as the dialog opens
        // Entry 0 of the type box is the postal address and entry 1 the coordinates. In the second
        // row the dialog opens as "TSNPC", choosing 1 turns it into "TOA", and OK then stores that
        // coordinates are used.
        int switchTo;               // the type entry chosen then, -1 none
        const wchar_t* shownAfter;
        const wchar_t* latitudeText; // typed into the latitude field, NULL none
        bool wantUse;
        double wantLatitude;
    } cases[] = {
        { "no coordinates", 0.0, false, L"SNPC", -1, L"SNPC", nullptr, false, 0.0 },
        { "coordinates not used", 59.9, false, L"TSNPC", 1, L"TOA", nullptr, true, 59.9 },
        { "coordinates used", 59.9, true, L"TOA", 0, L"TSNPC", nullptr, false, 59.9 },
        { "latitude not a number", 59.9, true, L"TOA", -1, L"TOA", L"abc", true, 0.0 },
        { "latitude with a tail", 59.9, true, L"TOA", -1, L"TOA", L"60.5 N", true, 60.5 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Released a(NewAddress(L"Kunde", L"Storgata", L"12", L"0150", L"Oslo"));
        a->SetLatitude(c.latitude);
        // Both values stay zero in the row without coordinates. The dialog then has no type to
        // offer and the type box is expected to be hidden.
        a->SetLongitude(c.latitude != 0.0 ? 10.75 : 0.0);
        a->SetUsesCoordinates(c.use);
        CGPSAddressDlg dlg(a.address, NULL, FALSE);
        dlg.SetTitle(L"Kunde");
        std::wstring shown, shownAfter, keys, latitude, street;
        bool timedOut = false;
        // The texts and visible fields are collected inside the callback, because the controls are
        // gone once DoModal has returned. The expectations follow afterwards on the copies.
        int result = RunDialog<CGPSAddressDlg>(dlg, [&](CGPSAddressDlg& d) {
            shown = ShownFields(d);
            keys = SoftKeys(d);
            latitude = TextOf(d.GetLatitudeField());
            street = TextOf(d.GetStreetBox());
            if (c.switchTo >= 0)
                SelectType(d, c.switchTo);
            shownAfter = ShownFields(d);
            if (c.latitudeText != nullptr)
                d.GetLatitudeField().SetWindowText(c.latitudeText);
            // Typed in every row, also where the type shows "TOA" and the number field is hidden.
            // The "12B" expected below means that OK stores the address fields whichever type is
            // chosen.
            d.GetHouseNumberField().SetWindowText(L"12B");
            pagetest::TapKey(d.GetSoftKeyBar()->GetHwnd(), 0);
        }, &timedOut);
        EXPECT_FALSE(timedOut);
        EXPECT_EQ(IDOK, result);
        EXPECT_EQ(c.shown, shown);
        EXPECT_EQ(c.shownAfter, shownAfter);
        EXPECT_EQ(L"Ok | Cancel", keys);
        // The field shows six decimals, and nothing at all for a latitude of zero. On OK the text
        // is read back as far as it is a number: "60.5 N" gives 60.5 and "abc" gives 0.0, while
        // the coordinates stay in use.
        EXPECT_EQ(c.latitude != 0.0 ? L"59.900000" : L"", latitude);
        // Without choices of its own the street box starts with the street.
        EXPECT_EQ(L"Storgata", street);
        EXPECT_EQ(c.wantUse, a->UsesCoordinates() == TRUE);
        EXPECT_DOUBLE_EQ(c.wantLatitude, a->GetLatitude());
        EXPECT_STREQ(L"12B", a->GetHouseNumber());
        EXPECT_STREQ(L"Storgata", a->GetStreet());
        EXPECT_STREQ(L"Kunde", a->GetName());
    }
}

TEST_F(AddressDlgTest, TheStreetBoxOffersTheAddressTexts)
{
    Released a(NewAddress(L"Kunde", L"Storgata", L"12", L"0150", L"Oslo"));
    a->GetTexts().Add(L"Kirkeveien 3");
    a->GetTexts().Add(L"Torget 1");
    CGPSAddressDlg dlg(a.address, NULL, FALSE);
    int count = 0;
    bool timedOut = false;
    int result = RunDialog<CGPSAddressDlg>(dlg, [&](CGPSAddressDlg& d) {
        count = d.GetStreetBox().GetCount();
        // Nothing is chosen or typed before OK, so the stored street shows that the first text was
        // preselected. It replaces "Storgata", which is not among the two entries, and it is
        // stored whole, with its number.
        d.PostMessage(WM_COMMAND, IDOK, 0);
    }, &timedOut);
    EXPECT_EQ(IDOK, result);
    EXPECT_EQ(2, count);
    EXPECT_STREQ(L"Kirkeveien 3", a->GetStreet());
}

TEST_F(AddressDlgTest, TheNavigationMenuOffersItsActions)
{
    struct Case
    {
        const char* what;
        BOOL hideMap;
        UINT button;        // pressed, 0 none (cancelled)
        int result;
        // After a cancel the action still reads actionShowOnMap, so a caller has to look at the
        // result before it trusts the action.
        int action;
        const wchar_t* buttons;
    } cases[] = {
        { "navigate", FALSE, CGPSAddressDlg::idNavigateTo, IDOK, CGPSAddressDlg::actionNavigateTo, L"NM" },
        { "map", FALSE, CGPSAddressDlg::idShowOnMap, IDOK, CGPSAddressDlg::actionShowOnMap, L"NM" },
        { "no map", TRUE, CGPSAddressDlg::idNavigateTo, IDOK, CGPSAddressDlg::actionNavigateTo, L"N" },
        { "cancel", FALSE, 0, IDCANCEL, CGPSAddressDlg::actionShowOnMap, L"NM" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Released a(NewAddress(L"Kunde", L"Storgata", L"12", L"0150", L"Oslo"));
        CGPSAddressDlg dlg(a.address, NULL, TRUE);
        dlg.SetHideShowOnMap(c.hideMap);
        std::wstring keys, buttons, caption;
        bool timedOut = false;
        int result = RunDialog<CGPSAddressDlg>(dlg, [&](CGPSAddressDlg& d) {
            keys = SoftKeys(d);
            buttons += Visible(d.GetNavigateToButton()) ? L"N" : L"";
            buttons += Visible(d.GetShowOnMapButton()) ? L"M" : L"";
            caption = TextOf(d.GetNavigateToButton());
            // BM_CLICK makes the button notify the dialog as a tap would. The menu has a single
            // soft key, so index 0 is "Cancel" here, while in the editing dialog it is "Ok".
            if (c.button == CGPSAddressDlg::idNavigateTo)
                d.GetNavigateToButton().SendMessage(BM_CLICK);
            else if (c.button == CGPSAddressDlg::idShowOnMap)
                d.GetShowOnMapButton().SendMessage(BM_CLICK);
            else
                pagetest::TapKey(d.GetSoftKeyBar()->GetHwnd(), 0);
        }, &timedOut);
        EXPECT_FALSE(timedOut);
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.action, dlg.GetAction());
        EXPECT_EQ(L"Cancel", keys);
        EXPECT_EQ(c.buttons, buttons);
        EXPECT_EQ(L"Navigate to", caption);
    }
}

TEST_F(AddressDlgTest, TheManagerHandsOverWhatTheDialogLeft)
{
    InstallTomTom();
    InstallBridge();
    struct Case
    {
        const char* what;
        int mode;           // 0 NavigateTo with the dialog, 1 ShowOnMap with it, 2 the menu
        UINT end;           // IDOK, IDCANCEL, or the menu's button
        // The manager's own result and not the dialog's: 1 when the address was handed over, -1
        // when the user cancelled. A cancelled row also expects an empty call log.
        int result;
        const wchar_t* title;
        std::vector<std::wstring> calls;
    } cases[] = {
        { "navigate", 0, IDOK, 1, L"Kunde", { L"NavigateToAddress(Kunde|Kirkeveien|3|0150|Oslo)" } },
        { "navigate cancelled", 0, IDCANCEL, -1, L"Kunde", {} },
        { "map", 1, IDOK, 1, L"Show on map", { L"ShowAddressOnMap(Kunde|Kirkeveien|3|0150|Oslo)" } },
        { "map cancelled", 1, IDCANCEL, -1, L"Show on map", {} },
        { "menu navigate", 2, CGPSAddressDlg::idNavigateTo, 1, L"Navigation", { L"NavigateToAddress(Kunde|Kirkeveien|3|0150|Oslo)" } },
        { "menu map", 2, CGPSAddressDlg::idShowOnMap, 1, L"Navigation", { L"ShowAddressOnMap(Kunde|Kirkeveien|3|0150|Oslo)" } },
        { "menu cancelled", 2, IDCANCEL, -1, L"Navigation", {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Released a(NewAddress(L"Kunde", L"Storgata", L"", L"0150", L"Oslo"));
        std::wstring title;
        CModalScript script;
        // The manager creates the dialog inside its call, so the script looks for whichever
        // address dialog is showing. It must be started before the call, which returns only when
        // the dialog has ended.
        script.Then([] { return ShownDialog<CGPSAddressDlg>() != NULL; }, [&] {
            pagetest::Pump();
            CGPSAddressDlg* d = ShownDialog<CGPSAddressDlg>();
            title = (LPCTSTR)d->GetTitle();
            // Typed as one text: the hand-off splits the number off.
            d->GetStreetBox().SetWindowText(L"Kirkeveien 3");
            // A bare id in wParam has a zero high word, which equals BN_CLICKED, so the same line
            // serves for OK, Cancel and the menu's buttons. Posting lets this step finish before
            // the dialog closes.
            d->PostMessage(WM_COMMAND, c.end, 0);
        });
        script.Start();
        int result = c.mode == 0   ? Manager()->NavigateTo(a.address, TRUE)
                     : c.mode == 1 ? Manager()->ShowOnMap(a.address, TRUE)
                                   : Manager()->RunNavigationMenu(a.address);
        EXPECT_FALSE(script.TimedOut());
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.title, title);
        // The log has to be taken in each row, or the calls of one row would show up in the next.
        EXPECT_EQ(c.calls, TakeCalls());
        // The dialog edits a copy.
        EXPECT_STREQ(L"Storgata", a->GetStreet());
    }
}

TEST_F(AddressDlgTest, TheSelectionListsTheMatchesAndGivesTheTappedOne)
{
    CGPSAddress* matches[] = { NewAddress(L"", L"Storgata 1", L"", L"0150", L"Oslo"),
                               NewAddress(L"", L"Storgata 1", L"", L"0151", L"Oslo"),
                               NewAddress(L"", L"Storgata 1", L"", L"2000", L"Lillestr\x00F8m") };
    for (int tap : { 1, -1 })
    {
        SCOPED_TRACE(tap);
        // Starts as a pointer that is neither NULL nor a match, so the NULL expected after a
        // cancel must come from GetChosen.
        CGPSAddress* chosen = (CGPSAddress*)1;
        {
            CAddressSelectDlg dlg;
            for (CGPSAddress* p : matches)
                dlg.SetAddresses(p);
            // One count is the test's own, the other was taken by SetAddresses. The inner block
            // destroys the dialog before the count is checked again. The chosen pointer stays
            // valid after that because the test still holds its count.
            EXPECT_EQ(2, matches[0]->GetRefCount());
            std::wstring keys, title;
            int rows = 0;
            bool timedOut = false;
            int result = RunDialog<CAddressSelectDlg>(dlg, [&](CAddressSelectDlg& d) {
                keys = SoftKeys(d);
                title = (LPCTSTR)d.GetTitle();
                rows = d.GetList().GetLastIndex() + 1;
                if (tap < 0)
                {
                    pagetest::TapKey(d.GetSoftKeyBar()->GetHwnd(), 0);
                    return;
                }
                int height = d.GetList().GetItemHeight();
                // Aims at the middle of the row: with a height of 40, row 1 covers 40 to 79 and
                // the tap lands at 60.
                d.GetList().OnTap(ScaleX(20), height * tap + height / 2);
            }, &timedOut);
            EXPECT_FALSE(timedOut);
            EXPECT_EQ(tap < 0 ? IDCANCEL : IDOK, result);
            EXPECT_EQ(L"Cancel", keys);
            EXPECT_EQ(L"Select address", title);
            EXPECT_EQ(3, rows);
            chosen = dlg.GetChosen();
        }
        EXPECT_EQ(tap < 0 ? nullptr : matches[tap], chosen);
        // The dialog gave its references back.
        EXPECT_EQ(1, matches[0]->GetRefCount());
    }
    // Released only after both rounds, since each round lists the same three objects.
    for (CGPSAddress* p : matches)
        p->Release();
}

TEST_F(AddressDlgTest, HowTheyLookOnTheDeviceScreen)
{
    if (!OnDeviceScreen())
        GTEST_SKIP() << "only on a device screen";
    struct Case
    {
        const wchar_t* shot;
        BOOL navigation;
        bool coordinates;
    } cases[] = { { L"address_dialog", FALSE, false },
                  { L"address_coordinates", FALSE, true },
                  { L"address_navigation", TRUE, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shot);
        Released a(NewAddress(L"Kunde", L"Storgata", L"12B", L"0150", L"Oslo"));
        if (c.coordinates)
        {
            a->SetLatitude(59.9);
            a->SetLongitude(10.75);
            a->SetUsesCoordinates(TRUE);
        }
        CGPSAddressDlg dlg(a.address, NULL, c.navigation);
        dlg.SetTitleId(c.navigation ? IDS_NAVIGATION : IDS_NAVIGATE_TO);
        CRect window, button;
        bool timedOut = false;
        RunDialog<CGPSAddressDlg>(dlg, [&](CGPSAddressDlg& d) {
            window = ScreenRect(d.m_hWnd);
            if (c.navigation)
            {
                // The bottom of a rectangle is exclusive, so the comparison with bottom - 1 lets
                // the second button touch the first but not overlap it.
                button = ScreenRect(d.GetShowOnMapButton().m_hWnd);
                // Both buttons lie inside the dialog, the second below the first.
                EXPECT_GT(button.top, ScreenRect(d.GetNavigateToButton().m_hWnd).bottom - 1);
                EXPECT_LE(button.bottom, window.bottom);
            }
            SaveShotOf(c.shot, d.m_hWnd);
            d.PostMessage(WM_COMMAND, IDCANCEL, 0);
        }, &timedOut);
        EXPECT_FALSE(timedOut);
        // The dialog must begin directly below the top bar, neither under it nor with a gap.
        EXPECT_EQ(CeGetTopBarHeight(), window.top);
    }

    CGPSAddress* matches[] = { NewAddress(L"", L"Storgata 1", L"", L"0150", L"Oslo"),
                               NewAddress(L"", L"Storgata 1", L"", L"0151", L"Oslo"),
                               NewAddress(L"", L"Kongens gate med et svaert langt navn 1", L"", L"2000", L"Lillestr\x00F8m") };
    {
        CAddressSelectDlg dlg;
        for (CGPSAddress* p : matches)
            dlg.SetAddresses(p);
        bool timedOut = false;
        RunDialog<CAddressSelectDlg>(dlg, [&](CAddressSelectDlg& d) {
            // Only the list is captured here, not the whole dialog. The third match has a long
            // street name, so the picture shows how a row deals with text that may not fit.
            SaveShotOf(L"address_select", d.GetList().m_hWnd);
            d.PostMessage(WM_COMMAND, IDCANCEL, 0);
        }, &timedOut);
        EXPECT_FALSE(timedOut);
    }
    for (CGPSAddress* p : matches)
        p->Release();
}
