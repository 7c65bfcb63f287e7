// The navigation manager with the TomTom and Que back ends through their test libraries:
// which program it finds, what each back end is handed (the calls the libraries logged, with
// their arguments), how failures come back, the address as it is prepared for the hand-off,
// and the bridge library fetched from the distribution server, kept only when it is signed.
#include "NavigationTestSupport.h"
#include "devices/GPSQueNavigator.h"
#include "devices/GPSTomTomNavigator.h"
#include "devices/NavigationWait.h"
#include "foundation/ObjectScope.h"
#include "vendor/navigators/NavTestChannel.h"

using namespace navtest;

namespace
{

// Each test plants signs of a navigator, a registry key for TomTom or a DLL for Que, then lets the
// manager detect it and hand an address over. The test libraries write their calls into a shared
// channel, which also carries the names of the calls that are to fail. TakeCalls reads that log
// and empties it, so a comparison covers just what happened since the previous one. The manager is
// a single instance that remembers what it detected, so a test that changes what is installed
// calls Reset before it asks again.
class NavigationTest : public NavigationFixture
{
};

}

// SplitHouseNumber changes the record in place. The table holds it to two separate jobs: cutting a
// number off the street when none was given, and building a name when there is none.
TEST_F(NavigationTest, SplitHouseNumberFillsTheNameAndSplitsTheStreet)
{
    // "Storgata 12B" without a number becomes "Storgata" and "12B", and the empty name stays
    // empty. With a separate "  7 " the name becomes "Storgata 7", trimmed, while the number field
    // keeps its blanks. "Kongens gate 3 A " must split before the 3, not at the last blank. A
    // number without a street builds no name.
    struct Case
    {
        const wchar_t* name;
        const wchar_t* street;
        const wchar_t* number;
        const wchar_t* wantName;
        const wchar_t* wantStreet;
        const wchar_t* wantNumber;
    } cases[] = {
        { L"", L"Storgata 12B", L"", L"", L"Storgata", L"12B" },
        { L"", L"Storgata", L"  7 ", L"Storgata 7", L"Storgata", L"  7 " },
        { L"Kunde", L"  Storgata  ", L"", L"Kunde", L"Storgata", L"" },
        { L"Kunde", L"Kongens gate 3 A ", L"", L"Kunde", L"Kongens gate", L"3 A" },
        { L"", L"", L"5", L"", L"", L"5" },
        { L"", L"", L"", L"", L"", L"" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.street);
        // The guard releases the address at the end of each round, also when an expectation has
        // failed.
        Released a(NewAddress(c.name, c.street, c.number, L"0150", L"Oslo"));
        CNavigationManager::SplitHouseNumber(a.address);
        EXPECT_STREQ(c.wantName, a->GetName());
        EXPECT_STREQ(c.wantStreet, a->GetStreet());
        EXPECT_STREQ(c.wantNumber, a->GetHouseNumber());
    }
}

// With both programs present the expected kind is Que, so a TomTom found as well does not win.
TEST_F(NavigationTest, TheLastProgramFoundIsTheOneUsed)
{
    struct Case
    {
        const char* what;
        bool tomtom;
        const wchar_t* tomtomKey;
        bool que;
        int kind;
    } cases[] = {
        { "none", false, L"", false, CNavigationManager::kindNone },
        { "tomtom", true, L"TomTom Navigator", false, CNavigationManager::kindTomTom },
        { "tomtom 6", true, L"TomTom Navigator 6 by kelvaro", false, CNavigationManager::kindTomTom },
        { "que", false, L"", true, CNavigationManager::kindQue },
        { "both", true, L"TomTom Navigator", true, CNavigationManager::kindQue },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Reset comes before the files are touched, because Windows neither deletes nor overwrites
        // a DLL that is still loaded. The key and the Que library then go, so that no case
        // inherits the program of the one before.
        Manager()->Reset();
        RegDeleteTreeW(HKEY_CURRENT_USER, m_machineKey.c_str());
        DeleteFileW((m_root / L"Windows\\QueAPI.dll").c_str());
        if (c.tomtom)
        {
            InstallTomTom(c.tomtomKey);
            InstallBridge();
        }
        if (c.que)
            InstallQue();
        // Asking whether navigation can be offered finds the program.
        EXPECT_EQ(c.kind != CNavigationManager::kindNone, Manager()->LoadInterface() == TRUE);
        // Detected means that the search was made, not that it found something: this holds for the
        // "none" case too.
        EXPECT_TRUE(Manager()->IsDetected());
        EXPECT_EQ(c.kind, Manager()->GetKind());
        if (c.kind == CNavigationManager::kindNone)
        {
            EXPECT_EQ(nullptr, Manager()->GetNavigator());
            Released a(NewAddress(L"", L"Storgata 1", L"", L"", L"Oslo"));
            EXPECT_EQ(CNavigationManager::resultNoNavigator, Manager()->NavigateTo(a.address, FALSE));
            EXPECT_EQ(CNavigationManager::resultNoNavigator, Manager()->ShowOnMap(a.address, FALSE));
        }
        else if (c.kind == CNavigationManager::kindTomTom)
        {
            // The cast checks the concrete class behind the kind; it also yields null, and so
            // fails the test, if there is no navigator at all.
            EXPECT_NE(nullptr, dynamic_cast<CGPSTomTomNavigator*>(Manager()->GetNavigator()));
        }
        else
        {
            EXPECT_NE(nullptr, dynamic_cast<CGPSQueNavigator*>(Manager()->GetNavigator()));
        }
        TakeCalls();
    }
}

// Two flags choose among four library calls: coordinates or address, and navigate or show on the
// map.
TEST_F(NavigationTest, TomTomIsHandedTheAddressOrItsCoordinates)
{
    InstallTomTom();
    InstallBridge();
    struct Case
    {
        const char* what;
        bool coordinates;
        bool map;
        // Names of library calls that are to fail, each ended by a semicolon; an empty string lets
        // them all succeed.
        const wchar_t* failing;
        int result;
        const wchar_t* call;
    } cases[] = {
        { "address", false, false, L"", 1, L"NavigateToAddress(Kunde|Storgata|12B|0150|Oslo)" },
        { "address on map", false, true, L"", 1, L"ShowAddressOnMap(Kunde|Storgata|12B|0150|Oslo)" },
        // The coordinates win over the street that is filled in too.
        { "coordinates", true, false, L"", 1, L"NavigateToCoordinate(Kunde|59.900000|10.750000)" },
        { "coordinates on map", true, true, L"", 1, L"ShowCoordinateOnMap(Kunde|59.900000|10.750000)" },
        { "refused", false, false, L"NavigateToAddress;", -2, L"NavigateToAddress(Kunde|Storgata|12B|0150|Oslo)" },
        { "refused on map", true, true, L"ShowCoordinateOnMap;", -2, L"ShowCoordinateOnMap(Kunde|59.900000|10.750000)" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fail(c.failing);
        // The number is left inside the street on purpose. The logged call has "Storgata|12B" as
        // separate fields, which shows that the split takes place on the way to the library.
        Released a(NewAddress(L"Kunde", L"Storgata 12B", L"", L"0150", L"Oslo"));
        a->SetLatitude(59.9);
        a->SetLongitude(10.75);
        a->SetUsesCoordinates(c.coordinates);
        int result = c.map ? Manager()->ShowOnMap(a.address, FALSE) : Manager()->NavigateTo(a.address, FALSE);
        EXPECT_EQ(c.result, result);
        // Comparing the whole list also proves that there was one call and no second try after a
        // refusal. It empties the log for the next case.
        EXPECT_EQ(std::vector<std::wstring>{ c.call }, TakeCalls());
        // The caller's record is never changed by the hand-off.
        EXPECT_STREQ(L"Kunde", a->GetName());
        EXPECT_STREQ(L"Storgata 12B", a->GetStreet());
    }
    // The last case left ShowCoordinateOnMap failing, so the list is cleared before the cancel is
    // tried.
    Fail(L"");
    EXPECT_TRUE(Manager()->GetNavigator()->CancelNavigation());
    EXPECT_EQ(std::vector<std::wstring>{ L"CancelNavigation()" }, TakeCalls());
}

TEST_F(NavigationTest, TomTomWithoutItsBridgeFailsWithoutACall)
{
    InstallTomTom();
    InstallBridge(L"unsigned");
    Released a(NewAddress(L"", L"Storgata 1", L"", L"0150", L"Oslo"));
    // The result is resultFailed and not resultNoNavigator: the registry key alone makes TomTom
    // the navigator, and the missing bridge shows only when it is used.
    EXPECT_EQ(CNavigationManager::resultFailed, Manager()->NavigateTo(a.address, FALSE));
    EXPECT_TRUE(TakeCalls().empty());
    // The unsigned library was deleted, not loaded.
    EXPECT_EQ(nullptr, GetModuleHandleW(L"vkotomtom.dll"));
    EXPECT_FALSE(::FileExists(m_bridge));
}

TEST_F(NavigationTest, QueIsHandedAPointOrAnAddressRecord)
{
    InstallQue();
    // Sixty characters, more than the 49 of the street that are expected to reach Que. The string
    // must outlive the table, which keeps a pointer into it.
    std::wstring longStreet(60, L'x');
    struct Case
    {
        const char* what;
        bool coordinates;
        bool map;
        const wchar_t* street;
        const wchar_t* number;
        const wchar_t* city;
        const wchar_t* create;
        const wchar_t* final;
    } cases[] = {
        { "point", true, false, L"Storgata", L"1", L"Oslo", L"QueCreatePoint(0|714634836|128252495)", L"QueRouteToPoint(7)" },
        { "point on map", true, true, L"Storgata", L"1", L"Oslo", L"QueCreatePoint(8257|714634836|128252495)", L"QueViewPointOnMap(7)" },
        { "address", false, false, L"B\x00E6rumsveien", L"12B", L"\x00C6rlig", L"QueCreatePointFromAddress(Baerumsveien 12B|AErlig|-|-|1\x00E6" L"50)", L"QueRouteToPoint(7)" },
        { "no number, no city", false, true, L"Storgata", L"", L"", L"QueCreatePointFromAddress(Storgata|-|-|-|1\x00E6" L"50)", L"QueViewPointOnMap(7)" },
        { "long street", false, false, longStreet.c_str(), L"", L"Oslo", nullptr, L"QueRouteToPoint(7)" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The postal code literal is written in two pieces because a hex escape takes every hex
        // digit after it, so the 50 would otherwise become part of the character.
        Released a(NewAddress(L"Kunde", c.street, c.number, L"1\x00E6" L"50", c.city));
        a->SetLatitude(59.9);
        a->SetLongitude(10.75);
        a->SetUsesCoordinates(c.coordinates);
        int result = c.map ? Manager()->ShowOnMap(a.address, FALSE) : Manager()->NavigateTo(a.address, FALSE);
        EXPECT_EQ(CNavigationManager::resultHandedOver, result);
        // Only the long street has no literal in the table; its expected call is built here from
        // the first 49 characters.
        std::wstring create = c.create != nullptr ? c.create
                                                  : L"QueCreatePointFromAddress(" + longStreet.substr(0, 49) + L"|Oslo|-|-|1\x00E6" L"50)";
        // The order is part of the check: the point is closed after its use and before the
        // connection it belongs to.
        std::vector<std::wstring> want = { L"QueLaunchApp(9)", L"QueAPIOpen(callback)", create, c.final,
                                           L"QueClosePoint(7)", L"QueAPIClose(callback)" };
        EXPECT_EQ(want, TakeCalls());
    }
    // The library is never held between calls.
    EXPECT_EQ(nullptr, GetModuleHandleW(L"QueAPI.dll"));
}

// Each step that fails must still undo what was done before it. A failed create leaves no point to
// close, a failed route closes both point and connection, and even a failed open is followed by
// QueAPIClose.
TEST_F(NavigationTest, QueFailuresAreReportedAndTheConnectionClosed)
{
    InstallQue();
    struct Case
    {
        const char* what;
        const wchar_t* failing;
        LONG success;
        int result;
        std::vector<std::wstring> calls;
    } cases[] = {
        // Only the low 16 bits tell a failure.
        { "high bits", L"", 0x00050000, 1,
          { L"QueLaunchApp(9)", L"QueAPIOpen(callback)", L"QueCreatePointFromAddress(Storgata 1|Oslo|-|-|0150)",
            L"QueRouteToPoint(7)", L"QueClosePoint(7)", L"QueAPIClose(callback)" } },
        // The launch's answer is not looked at.
        { "launch", L"QueLaunchApp;", 0, 1,
          { L"QueLaunchApp(9)", L"QueAPIOpen(callback)", L"QueCreatePointFromAddress(Storgata 1|Oslo|-|-|0150)",
            L"QueRouteToPoint(7)", L"QueClosePoint(7)", L"QueAPIClose(callback)" } },
        { "open", L"QueAPIOpen;", 0, -2, { L"QueLaunchApp(9)", L"QueAPIOpen(callback)", L"QueAPIClose(callback)" } },
        { "create", L"QueCreatePointFromAddress;", 0, -2,
          { L"QueLaunchApp(9)", L"QueAPIOpen(callback)", L"QueCreatePointFromAddress(Storgata 1|Oslo|-|-|0150)",
            L"QueAPIClose(callback)" } },
        { "route", L"QueRouteToPoint;", 0, -2,
          { L"QueLaunchApp(9)", L"QueAPIOpen(callback)", L"QueCreatePointFromAddress(Storgata 1|Oslo|-|-|0150)",
            L"QueRouteToPoint(7)", L"QueClosePoint(7)", L"QueAPIClose(callback)" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Fail(c.failing);
        // The value the library answers with on success. 0x00050000 has zeros in its low 16 bits
        // and so must count as success.
        m_channel->queSuccess = c.success;
        Released a(NewAddress(L"Kunde", L"Storgata", L"1", L"0150", L"Oslo"));
        EXPECT_EQ(c.result, Manager()->NavigateTo(a.address, FALSE));
        EXPECT_EQ(c.calls, TakeCalls());
    }

    m_channel->queSuccess = 0;
    Fail(L"");
    CGPSNavigator* pQue = Manager()->GetNavigator();
    // Cancelling opens and closes a connection of its own, and unlike a hand-off it does not
    // launch the program first.
    EXPECT_TRUE(pQue->CancelNavigation());
    EXPECT_EQ((std::vector<std::wstring>{ L"QueAPIOpen(callback)", L"QueRouteStop()", L"QueAPIClose(callback)" }),
              TakeCalls());
    Fail(L"QueRouteStop;");
    EXPECT_FALSE(pQue->CancelNavigation());
    Fail(L"QueAPIOpen;");
    EXPECT_FALSE(pQue->CancelNavigation());
    // The log was not taken between the two failed cancels, so both are here: three calls where
    // the stop failed, then two where the open failed and no stop was tried.
    EXPECT_EQ((std::vector<std::wstring>{ L"QueAPIOpen(callback)", L"QueRouteStop()", L"QueAPIClose(callback)",
                                          L"QueAPIOpen(callback)", L"QueAPIClose(callback)" }),
              TakeCalls());

    // Without its library Que is not there, and nothing else is either.
    DeleteFileW((m_root / L"Windows\\QueAPI.dll").c_str());
    // The manager is not reset, so this same navigator object has to notice that its library has
    // gone.
    EXPECT_FALSE(pQue->IsInstalled());
    Released a(NewAddress(L"Kunde", L"Storgata", L"1", L"0150", L"Oslo"));
    EXPECT_FALSE(pQue->NavigateTo(a.address));
}

TEST_F(NavigationTest, AMissingBridgeIsFetchedAndKeptOnlyWhenSigned)
{
    httptest::ServedFolder served;
    ASSERT_TRUE(served.Ok());
    // CreateDirectoryW makes one level at a time, so the parent has to come first.
    CreateDirectoryW(served.Path(L"dist").c_str(), NULL);
    CreateDirectoryW(served.Path(L"dist\\dll").c_str(), NULL);
    CNavigationManager::SetDistributionServer(httptest::Url(L"/" + served.Name()).c_str());
    InstallTomTom();
    struct Case
    {
        const wchar_t* scenario;
        bool kept;
    } cases[] = { { L"other", false }, { L"unsigned", false }, { L"tomtom", true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scenario);
        ASSERT_TRUE(served.PutFile(L"dist\\dll\\vkotomtom.dll", BridgeSource(c.scenario)));
        Manager()->Reset();
        // Detection finds TomTom at once; its library comes in the background.
        EXPECT_FALSE(Manager()->LoadInterface());
        EXPECT_EQ(CNavigationManager::kindTomTom, Manager()->GetKind());
        // The download runs in the background; until the count is back to zero the file may not
        // yet be written or judged.
        ASSERT_TRUE(httptest::WaitFor([] { return CNavigationManager::GetRunningDownloads() == 0; }));
        EXPECT_EQ(c.kept, ::FileExists(m_bridge));
        // Taken up by the next attempt to load it.
        EXPECT_EQ(c.kept, Manager()->LoadInterface() == TRUE);
        // Reset must precede the delete, since the accepted library is loaded by now. Without the
        // delete a following round would find a bridge and fetch nothing.
        Manager()->Reset();
        DeleteFileW(m_bridge.c_str());
    }
    std::vector<std::string> requests =
        httptest::RequestsFor("/" + std::string(served.Name().begin(), served.Name().end()) + "/dist/dll/vkotomtom.dll");
    // One request for each round: asking again after a refused library must not start another
    // download, which would show up here as a fourth.
    ASSERT_EQ(3u, requests.size());
    EXPECT_NE(std::string::npos, requests[0].find("vko_client"));
}

TEST_F(NavigationTest, CoPilotsSettingsFileIsWrittenWhole)
{
    std::wstring path = std::wstring((LPCTSTR)GetAppDirectory()) + L"user.cfg";
    // A longer file before: nothing of it may be left at the end.
    ASSERT_TRUE(WriteFileBytes(path, std::string(400, 'x')));
    ASSERT_TRUE(CNavigationManager::WriteCoPilotConfig());
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    // The exact comparison covers the length too: these 78 bytes replace 400, and no line end
    // follows the last value.
    EXPECT_EQ("[ConnectionInfo1]\r\n\"Enabled\"=1\r\n\"ListenForSockets\"=0\r\n\"ListenerIP\"=\"localhost\"", bytes);
    DeleteFileW(path.c_str());
}

TEST_F(NavigationTest, APauseEndsAtOnceWhenTheUserPressesBack)
{
    // The cancel state outlives a single pause, so it is cleared first here and again at the end,
    // to keep it from reaching later tests.
    ResetNavigationCancel();
    EXPECT_TRUE(NavigationPause(10));
    // The key is posted to this thread's own queue before the pause starts, so the pause has to
    // read messages while it waits.
    PostThreadMessage(GetCurrentThreadId(), WM_KEYDOWN, VK_ESCAPE, 0);
    DWORD start = GetTickCount();
    EXPECT_FALSE(NavigationPause(120000));
    // Half the requested time is a generous limit that a slow machine still meets, yet a pause
    // that ran its full length would break it. The unsigned difference stays right when the tick
    // count wraps.
    EXPECT_LT(GetTickCount() - start, 60000u);
    // The cancel holds for the rest of the hand-off.
    EXPECT_FALSE(NavigationPause(120000));
    ResetNavigationCancel();
    EXPECT_FALSE(IsNavigationCancelled());
}
