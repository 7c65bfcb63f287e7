// The CoPilot back end through the test SDK library, which logs what it is asked and answers
// each search level as the test scripts it: detection and its settings files, the three-level
// search with one, several and no matches (the selection and the unknown-address choice shown
// for real), the trip from an address or from coordinates, failures, a CoPilot that never
// connects, and texts from the SDK that fill their buffers.
#include "NavigationTestSupport.h"
#include "devices/GPSAddressDlg.h"
#include "devices/GPSCopilotNavigator.h"
#include "ui/DialogTestSupport.h"
#include "ui/MessageChoiceDlg.h"

using namespace dlgtest;
using namespace navtest;

namespace
{

// The opening of the log line for adding a stop. Trip() builds its expected text on it, and tests
// search for it alone to show that no stop was sent at all.
const wchar_t kTripAdd[] = L"Msg_TripAddStopWithHouseNum(5|0|";

// The SDK library and one user.cfg lie in the application directory, while the CoPilot
// installation with its own user.cfg lies under m_root. Detection writes both settings files, so
// the fixture keeps both paths.
class CopilotTest : public NavigationFixture
{
protected:
    void SetUp() override
    {
        NavigationFixture::SetUp();
        SipShowIM(SIPF_OFF);
        m_sdk = std::wstring((LPCTSTR)GetAppDirectory()) + L"alksdk.dll";
        m_programConfig = std::wstring((LPCTSTR)GetAppDirectory()) + L"user.cfg";
        m_folder = m_root / L"Program Files\\CoPilot\\";
        // A connection that never comes is checked 61 times, so the intervals are cut down to keep
        // that test short. They are static and outlive the fixture, which is why TearDown puts
        // 1000 and 200 back.
        CGPSCopilotNavigator::SetPollIntervals(1, 1);
        // A trip whose send failed leaves CoPilot unconnected, which the manager waits out.
        CNavigationManager::SetBusyWaitLimit(50);
    }
    void TearDown() override
    {
        // The manager is reset before the deletes below because Windows doesn't delete a DLL file
        // that is still loaded in the process.
        Manager()->Reset();
        CGPSCopilotNavigator::SetPollIntervals(1000, 200);
        CNavigationManager::SetBusyWaitLimit(60000);
        DeleteFileW(m_sdk.c_str());
        DeleteFileW(m_programConfig.c_str());
        NavigationFixture::TearDown();
    }

    // Puts a CoPilot in place for detection to find. CreateDirectoryW makes one level at a time,
    // so the parent goes first. The ASSERT macros leave only this helper: after a failed copy the
    // calling test still runs on, with the failure recorded.
    void InstallCoPilot(bool withSdk = true)
    {
        CreateDirectoryW((m_root / L"Program Files").c_str(), NULL);
        CreateDirectoryW(m_folder.c_str(), NULL);
        ASSERT_TRUE(WriteFileBytes(m_folder + L"CoPilot.exe", "MZ"));
        if (withSdk)
        {
            std::wstring source = std::wstring((LPCTSTR)GetAppDirectory()) + L"nav-copilot\\alksdk.dll";
            ASSERT_TRUE(CopyFileW(source.c_str(), m_sdk.c_str(), FALSE));
        }
    }
    // Scripts the answers of the search levels. A match reads id|name|city|postcode, matches are
    // separated by semicolons, and an empty text means no match. The id of a chosen match comes
    // back in the next level's call: 11 from "11|Oslo|Oslo|0150" is an argument of the street
    // search. lstrcpynW cuts a text at 1023 characters and always ends it.
    void Results(const wchar_t* city, const wchar_t* postcode, const wchar_t* street, const wchar_t* house)
    {
        lstrcpynW(m_channel->cityResults, city, 1024);
        lstrcpynW(m_channel->postcodeResults, postcode, 1024);
        lstrcpynW(m_channel->streetResults, street, 1024);
        lstrcpynW(m_channel->houseResults, house, 1024);
    }
    // The two log lines of a connection. The folder is converted to ANSI and then widened byte by
    // byte, which gives the path back unchanged as long as it is plain ASCII.
    std::wstring Connecting() const
    {
        std::string folder = CStringA(m_folder.c_str()).GetString();
        return L"Msg_StartUp(0|0|1|1|1|0)\nALK_StartCoPilot(" + std::wstring(folder.begin(), folder.end()) + L"|0|0|0)";
    }
    // The complete log of a trip that went through. The stop is what stands between the leading
    // 5|0| and the closing flags of the add call. The 5 recurs in the add, send and delete calls,
    // and the delete comes last, after the send.
    static std::wstring Trip(const std::wstring& stop)
    {
        return L"Msg_TripLoad(4354|0|4043309700)\n" + std::wstring(kTripAdd) + stop
               + L"|0|0|0|1)\nMsg_ShowGUI(10|0|0|-1|-1)\nMsg_SendWindowMode(1026|-1|1024)\n"
                 L"Msg_SendTrip(5|-1|-1|4043309700)\nMsg_ParserDelete(5)";
    }
    // Joins the logged calls with line feeds and no trailing one, so the result compares directly
    // with Connecting() and Trip(). Taking the calls starts the log afresh, which lets each case
    // of a loop compare the whole text.
    std::wstring Calls()
    {
        std::wstring text;
        for (const std::wstring& call : TakeCalls())
            text += (text.empty() ? L"" : L"\n") + call;
        return text;
    }

    std::wstring m_sdk;
    std::wstring m_programConfig;
    std::wstring m_folder;
};

// Serves both as the condition a script waits for and as the access to the dialog.
// FromHandlePermanent finds only a window that already has its MFC object, and the cast turns a
// dialog of another class into NULL, so the script goes on waiting.
template<class TDialog>
TDialog* ShownDialog()
{
    HWND hwnd = ActiveDialog();
    return hwnd != NULL ? dynamic_cast<TDialog*>(CWnd::FromHandlePermanent(hwnd)) : NULL;
}

// Where no dialog should come: one that does is counted and cancelled, so that the test
// fails instead of waiting for a user.
struct NoDialogs
{
    // The member shown is declared after script but is still initialized before this body runs, so
    // the action counts from 0. The cancel is posted, not sent, so the action returns before the
    // dialog starts to close.
    NoDialogs()
    {
        script.Then([] { return ActiveDialog() != NULL; }, [this] {
            shown++;
            ::PostMessage(ActiveDialog(), WM_COMMAND, IDCANCEL, 0);
        });
        script.Start();
    }
    // The check runs when the object goes out of scope, so it must be declared before the
    // NavigateTo it watches.
    ~NoDialogs() { EXPECT_EQ(0, shown); }
    CModalScript script;
    int shown = 0;
};

}

TEST_F(CopilotTest, DetectionWinsOverTomTomAndWritesTheSettings)
{
    InstallTomTom();
    InstallBridge();
    InstallCoPilot();
    // This file has the section but no listener. The two missing keys are expected directly below
    // the section's header, in front of "Enabled"=0, which keeps its value, and a blank line now
    // parts the sections.
    ASSERT_TRUE(WriteFileBytes(m_folder + L"user.cfg", "[General]\r\nLanguage=no\r\n[ConnectionInfo1]\r\n\"Enabled\"=0\r\n"));
    EXPECT_TRUE(Manager()->LoadInterface());
    EXPECT_EQ(CNavigationManager::kindCoPilot, Manager()->GetKind());
    EXPECT_NE(nullptr, dynamic_cast<CGPSCopilotNavigator*>(Manager()->GetNavigator()));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(m_programConfig, bytes));
    // The application's own file is written with "ListenForSockets"=0, whereas CoPilot's gets 1:
    // CoPilot listens and the application connects to it.
    EXPECT_EQ("[ConnectionInfo1]\r\n\"Enabled\"=1\r\n\"ListenForSockets\"=0\r\n\"ListenerIP\"=\"localhost\"", bytes);
    ASSERT_TRUE(ReadFileBytes(m_folder + L"user.cfg", bytes));
    EXPECT_EQ("[General]\r\nLanguage=no\r\n\r\n[ConnectionInfo1]\r\n\"ListenerIP\"=\"localhost\"\r\n"
              "\"ListenForSockets\"=1\r\n\"Enabled\"=0\r\n",
              bytes);

    // A file that has its listener already is left as it is.
    std::string configured = "[ConnectionInfo1]\r\n\"ListenerIP\"=\"10.0.0.1\"\r\n";
    ASSERT_TRUE(WriteFileBytes(m_folder + L"user.cfg", configured));
    // Without the reset the navigator found above would still be in place; after it, LoadInterface
    // detects again and meets the configured file.
    Manager()->Reset();
    EXPECT_TRUE(Manager()->LoadInterface());
    ASSERT_TRUE(ReadFileBytes(m_folder + L"user.cfg", bytes));
    EXPECT_EQ(configured, bytes);
    // Two detections have run by now and the SDK was asked nothing: the connection waits for the
    // first navigation.
    EXPECT_TRUE(TakeCalls().empty());
}

TEST_F(CopilotTest, OneMatchIsNavigatedToWithoutAChoice)
{
    InstallCoPilot();
    // One match at each level, so the search goes through by itself: id 11 leads to the street
    // search and id 21 to the house number search. The house number 12B is searched as 12, and
    // postcode 0150 reaches the trip as 00150, filled up to five digits.
    Results(L"11|Oslo|Oslo|0150", L"", L"21|Storgata|Oslo|0150", L"31|Storgata 12|Oslo|0150");
    Released a(NewAddress(L"Kunde", L"Storgata", L"12B", L"0150", L"Oslo"));
    NoDialogs none;
    EXPECT_EQ(CNavigationManager::resultHandedOver, Manager()->NavigateTo(a.address, FALSE));
    // The city result is searched for the street, the street for the number (as a number).
    EXPECT_EQ(Connecting() + L"\nMsg_SearchCity(Oslo|no|25|-1|-1)\n"
                  L"Msg_SearchStreet(Storgata|Oslo|0150|no|0|0|0|0|0|0|11|25|-1|-1)\n"
                  L"Msg_SearchExtendedStreet(12|Storgata|21|25|-1|-1)\n"
                  L"Msg_ClearSearchResults(-1|-1|-1)\n"
                  + Connecting() + L"\n" + Trip(L"-|Storgata 12|Oslo|no|00150|0|0|0|4043309700"),
              Calls());
}

TEST_F(CopilotTest, SeveralMatchesAreOfferedInCoPilotsOrder)
{
    InstallCoPilot();
    // The ids 39, 32 and 35 are out of order on purpose: a list sorted by id would show the
    // postcodes as 0151, 0152, 0150 and fail the check below.
    Results(L"11|Oslo|Oslo|0150", L"", L"21|Storgata|Oslo|0150",
            L"39|Storgata 1|Oslo|0150;32|Storgata 1|Oslo|0151;35|Storgata 1|Oslo|0152");
    // 1 taps the second row, and -1 presses the first soft key, which cancels.
    for (int tap : { 1, -1 })
    {
        SCOPED_TRACE(tap);
        Released a(NewAddress(L"Kunde", L"Storgata", L"1", L"0150", L"Oslo"));
        std::vector<std::wstring> codes;
        CModalScript script;
        script.Then([] { return ShownDialog<CAddressSelectDlg>() != NULL; }, [&] {
            pagetest::Pump();
            CAddressSelectDlg* d = ShownDialog<CAddressSelectDlg>();
            // The postcodes are copied while the dialog is up, because the dialog and its model
            // are out of reach once NavigateTo returns.
            for (int i = 0; i < d->GetModel()->GetCount(); i++)
                codes.push_back((LPCTSTR)((CGPSAddress*)d->GetModel()->GetAt(i))->GetPostalCode());
            if (tap < 0)
            {
                pagetest::TapKey(d->GetSoftKeyBar()->GetHwnd(), 0);
                return;
            }
            // Aims at the middle of the row: for tap 1 that is one and a half row heights down,
            // inside the second row, whose match has postcode 0151 and is sent as 00151.
            int height = d->GetList().GetItemHeight();
            d->GetList().OnTap(ScaleX(20), height * tap + height / 2);
        });
        script.Start();
        int result = Manager()->NavigateTo(a.address, FALSE);
        EXPECT_FALSE(script.TimedOut());
        EXPECT_EQ((std::vector<std::wstring>{ L"0150", L"0151", L"0152" }), codes);
        std::wstring calls = Calls();
        if (tap < 0)
        {
            // Cancelling the choice hands nothing over.
            EXPECT_EQ(CNavigationManager::resultFailed, result);
            EXPECT_EQ(std::wstring::npos, calls.find(kTripAdd));
        }
        else
        {
            EXPECT_EQ(CNavigationManager::resultHandedOver, result);
            EXPECT_NE(std::wstring::npos, calls.find(Trip(L"-|Storgata 1|Oslo|no|00151|0|0|0|4043309700"))) << calls;
        }
    }
}

TEST_F(CopilotTest, AnUnknownAddressCanBeSentAsTyped)
{
    InstallCoPilot();
    struct Case
    {
        const char* what;
        const wchar_t* city;
        const wchar_t* postcode;
        UINT option;        // in the unknown-address choice, 0 when it must not come
        int result;
        const wchar_t* searches;
        const wchar_t* stop;    // the trip's stop, NULL none
    } cases[] = {
        // Nothing for the city, found by the postal code.
        { "postcode", L"", L"11|Oslo|Oslo|0150", 0, 1,
          L"Msg_SearchCity(-|no|25|-1|-1)\nMsg_SearchPostcode(0150|no|25|-1|-1)", L"-|Storgata 1|Oslo|no|00150" },
        { "edit", L"", L"", CMessageChoiceWnd::idOption1, 1,
          L"Msg_SearchCity(-|no|25|-1|-1)\nMsg_SearchPostcode(0150|no|25|-1|-1)", L"7|Storgata|-|no|00150" },
        { "cancel", L"", L"", CMessageChoiceWnd::idOption2, -2,
          L"Msg_SearchCity(-|no|25|-1|-1)\nMsg_SearchPostcode(0150|no|25|-1|-1)", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The street and house answers are the same in each case. They come into play only when
        // the city or the postcode gives a match, as in the first case; in the other two the
        // search ends before them.
        Results(c.city, c.postcode, L"21|Storgata|Oslo|0150", L"31|Storgata 1|Oslo|0150");
        Released a(NewAddress(L"Kunde", L"Storgata", L"7", L"0150", L""));
        std::wstring text;
        CModalScript script;
        // With option 0 the script gets no step and the text stays empty, which the check below
        // asks for. The address has no city, which the log shows as a dash.
        if (c.option != 0)
            script.Then([] { return ShownDialog<CMessageChoiceDlg>() != NULL; }, [&] {
                pagetest::Pump();
                CMessageChoiceDlg* d = ShownDialog<CMessageChoiceDlg>();
                text = (LPCTSTR)d->GetMessageWnd()->GetText();
                d->GetMessageWnd()->GetButton(c.option)->SendMessage(BM_CLICK);
            });
        script.Start();
        int result = Manager()->NavigateTo(a.address, FALSE);
        EXPECT_FALSE(script.TimedOut());
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.option != 0 ? L"Unknown address." : L"", text);
        std::wstring calls = Calls();
        EXPECT_NE(std::wstring::npos, calls.find(c.searches)) << calls;
        // A matched address travels as one text, "Storgata 1", with a dash for the number, while a
        // typed one keeps its number and street apart: 7|Storgata.
        if (c.stop != nullptr)
            EXPECT_NE(std::wstring::npos, calls.find(Trip(c.stop + std::wstring(L"|0|0|0|4043309700")))) << calls;
        else
            EXPECT_EQ(std::wstring::npos, calls.find(kTripAdd)) << calls;
    }
}

TEST_F(CopilotTest, TripsFromCoordinatesAndTheirFailures)
{
    InstallCoPilot();
    struct Case
    {
        const char* what;
        const wchar_t* failing;
        int result;
        const wchar_t* after;   // what follows the connection
    } cases[] = {
        { "sent", L"", 1, L"" },
        { "load refused", L"Msg_TripLoad;", -2, L"Msg_TripLoad(4354|0|4043309700)\nALK_ExitCoPilot(0)\nMsg_ShutDown()" },
        { "stop refused", L"Msg_TripAddStopWithHouseNum;", -2,
          L"Msg_TripLoad(4354|0|4043309700)\nMsg_TripAddStopWithHouseNum(5|0|-|-|-|no|-|0|59900000|-10750000|4043309700|0|0|0|1)\n"
          L"Msg_ParserDelete(5)\nALK_ExitCoPilot(0)\nMsg_ShutDown()" },
        // The trip counts as handed over whatever the send answers; the connection goes.
        { "send refused", L"Msg_SendTrip;", 1, nullptr },
    };
    for (const Case& c : cases)
    {
        // Coordinates need no search, so the log goes straight from the connection to the trip.
        // They are sent as whole millionths of a degree: 59.9 becomes 59900000 and -10.75 becomes
        // -10750000. A refused load leaves no trip to delete, while a refused stop does.
        SCOPED_TRACE(c.what);
        Fail(c.failing);
        Released a(NewAddress(L"Kunde", L"Storgata", L"7", L"0150", L"Oslo"));
        a->SetLatitude(59.9);
        a->SetLongitude(-10.75);
        a->SetUsesCoordinates(TRUE);
        NoDialogs none;
        EXPECT_EQ(c.result, Manager()->NavigateTo(a.address, FALSE));
        std::wstring trip = Trip(L"-|-|-|no|-|0|59900000|-10750000|4043309700");
        // NULL stands for a whole trip followed by the disconnection, an empty text for the trip
        // alone, and otherwise the text is taken as it is.
        std::wstring want = c.after == nullptr ? trip + L"\nALK_ExitCoPilot(0)\nMsg_ShutDown()"
                            : *c.after == 0     ? trip
                                                : std::wstring(c.after);
        EXPECT_EQ(Connecting() + L"\n" + want, Calls());
    }
    Fail(L"");
    // Cancelling loads a trip of another kind, 258 instead of 4354, and sends it without adding a
    // stop.
    EXPECT_TRUE(Manager()->GetNavigator()->CancelNavigation());
    EXPECT_EQ(L"Msg_TripLoad(258|0|4043309700)\nMsg_SendTrip(5|-1|-1|4043309700)\nMsg_ParserDelete(5)\n"
              L"Msg_SendWindowMode(513|-1|512)",
              Calls());
    Released a(NewAddress(L"Kunde", L"Storgata", L"7", L"0150", L"Oslo"));
    EXPECT_EQ(CNavigationManager::resultFailed, Manager()->ShowOnMap(a.address, FALSE));
}

TEST_F(CopilotTest, ACoPilotThatNeverConnectsFailsAfterItsChecks)
{
    InstallCoPilot();
    m_channel->connectAfter = -1;
    Released a(NewAddress(L"Kunde", L"Storgata", L"7", L"0150", L"Oslo"));
    // The failed search makes the address unknown; sent as typed, it fails to connect again.
    CModalScript script;
    script.Then([] { return ShownDialog<CMessageChoiceDlg>() != NULL; }, [&] {
        pagetest::Pump();
        ShownDialog<CMessageChoiceDlg>()->GetMessageWnd()->GetButton(CMessageChoiceWnd::idOption1)->SendMessage(BM_CLICK);
    });
    script.Start();
    EXPECT_EQ(CNavigationManager::resultFailed, Manager()->NavigateTo(a.address, FALSE));
    EXPECT_FALSE(script.TimedOut());
    script.Stop();
    // Each of the two attempts gives up after 61 checks, 122 together, and since neither
    // connected, no search call may be in the log.
    EXPECT_EQ(61 * 2, m_channel->isConnectedCalls) << "the search and the typed address each check 61 times";
    EXPECT_EQ(std::wstring::npos, Calls().find(L"Msg_Search"));

    // Connected at the third check.
    m_channel->connectAfter = 2;
    // Counting starts over for this trip. With connectAfter at 2 the first two checks say no and
    // the third yes. Coordinates skip the search, so there is one connection to wait for and the
    // count is 3, not 6.
    m_channel->isConnectedCalls = 0;
    a->SetLatitude(59.9);
    a->SetLongitude(10.75);
    a->SetUsesCoordinates(TRUE);
    EXPECT_EQ(CNavigationManager::resultHandedOver, Manager()->NavigateTo(a.address, FALSE));
    EXPECT_EQ(3, m_channel->isConnectedCalls);
}

TEST_F(CopilotTest, TextsThatFillTheirBuffersAreReadNoFurther)
{
    InstallCoPilot();
    // 140 characters are more than the 128 bytes of the street field. An x takes one byte in
    // UTF-8, so exactly 128 of them must arrive, and the city behind them must be unharmed.
    std::wstring street(140, L'x');
    std::wstring house = L"31|" + street + L"|\x00C5l|0150";
    Results(L"11|Oslo|Oslo|0150", L"", L"21|Storgata|Oslo|0150", house.c_str());
    Released a(NewAddress(L"Kunde", L"Storgata", L"7", L"0150", L"Oslo"));
    NoDialogs none;
    EXPECT_EQ(CNavigationManager::resultHandedOver, Manager()->NavigateTo(a.address, FALSE));
    std::wstring calls = Calls();
    // The street filled its 128 bytes without an end; the city came as UTF-8.
    std::wstring stop = L"-|" + street.substr(0, 128) + L"|\x00C5l|no|00150";
    EXPECT_NE(std::wstring::npos, calls.find(Trip(stop + L"|0|0|0|4043309700"))) << calls;
}
