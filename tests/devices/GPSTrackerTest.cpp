// The GPS sources, the recorder and the tracker through the real driver layer: the scripted
// receiver of platform/wince plays a track that each test writes, one record per step of
// the test's step event, while a clock of the test's stands in for the device clock. The
// TomTom cases put the test bridge library into the program folder, where the program
// looks for it, and the navigator's signs into a machine key of this process.
#include <gtest/gtest.h>
#include "HttpTestSupport.h"
#include "ScannerTestSupport.h"
#include "devices/GPSClock.h"
#include "devices/GPSPositionSource.h"
#include "devices/GPSTomTomNavigator.h"
#include "devices/GPSTracker.h"
#include "foundation/Utils.h"
#include "regext.h"
#include "support/TempDir.h"
#include "vendor/navigators/NavTestChannel.h"
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

using namespace httptest;

namespace
{

// Where the test clock starts, in seconds since 1970. The expected times below are offsets from
// it.
const __int64 kStart = 1700000000;

// Time stands still until a test moves it, so intervals and ages come out exact however slowly the
// test runs. The value is atomic because positions arrive on another thread while the test sets
// the time.
class ManualClock : public CGPSClock
{
public:
    ManualClock() : m_now(kStart) {}
    virtual __int64 Now() { return m_now.load(); }
    void Set(__int64 now) { m_now = now; }
    void Advance(__int64 seconds) { m_now += seconds; }

private:
    std::atomic<__int64> m_now;
};

// How many receivers the scripted driver counts as open, read from the registry. Tests use it to
// prove that Stop closed the device and that a second Start opened no other.
DWORD OpenDevices()
{
    DWORD count = 0;
    RegistryGetDWORD(HKEY_CURRENT_USER, scantest::DeviceKey().c_str(), L"GpsOpenCount", &count);
    return count;
}

// The tracker, counting what the recorder hands it.
class CountingTracker : public CGPSTracker
{
public:
    // The base class works first and the count goes up last. A test that has seen the new count
    // can then read the tracker's state and position without a further wait.
    virtual void OnPosition(CPositionFix* pFix)
    {
        CGPSTracker::OnPosition(pFix);
        positions++;
    }
    virtual void OnRecordedFix(CPositionFix* pFix)
    {
        CGPSTracker::OnRecordedFix(pFix);
        recorded++;
    }
    // The size is stored before the count goes up, so whoever waits for tracks finds the size of
    // that same track. The base class is not called: the track ends here.
    virtual void OnTrack(CArray<CPositionFix, const CPositionFix&>* pTrack)
    {
        lastTrackSize = (int)pTrack->GetSize();
        tracks++;
    }

    std::atomic<int> positions{0};
    std::atomic<int> recorded{0};
    std::atomic<int> tracks{0};
    // -1 until a track arrives, which sets "none yet" apart from an empty track.
    std::atomic<int> lastTrackSize{-1};
};

// What a source delivers to its listener.
class RecordingListener : public CPositionListener
{
public:
    // One delivery. The state means something only for kind 's', and the fix only for 'p' and 'f';
    // the other member is a filler.
    struct Call
    {
        char kind;  // 'p' position, 'f' fix, 's' device state
        CPositionFix fix;
        BYTE state;
    };
    virtual void OnPosition(CPositionFix fix) { Add({ 'p', fix, 0 }); }
    virtual void OnFix(CPositionFix fix) { Add({ 'f', fix, 0 }); }
    virtual void OnDeviceState(BYTE nState) { Add({ 's', CPositionFix(), nState }); }

    // Returns a copy made under the lock, so the caller can walk through it while deliveries go
    // on.
    std::vector<Call> Calls()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls;
    }
    size_t Count()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_calls.size();
    }

private:
    void Add(const Call& call)
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_calls.push_back(call);
    }
    std::mutex m_lock;
    std::vector<Call> m_calls;
};

// Gives each test a clock, a step event, a machine key and a bridge channel of its own, and points
// the driver and the program at them through device settings. A test writes its track or installs
// its navigator first and starts the source or tracker after that.
class GPSTest : public testing::Test
{
protected:
    void SetUp() override
    {
        scantest::DeviceKey();
        // From here on the code under test reads m_clock, until TearDown takes it away again.
        SetGPSClock(&m_clock);
        wchar_t name[64];
        // The process id in the names of the event and the key keeps test processes that run side
        // by side apart.
        wsprintfW(name, L"TarvelGpsStep-%lu", GetCurrentProcessId());
        m_stepName = name;
        // Auto-reset and not set at first: one SetEvent releases one record, and nothing plays
        // before the first step.
        m_hStep = CreateEventW(NULL, FALSE, FALSE, name);
        ASSERT_NE(nullptr, m_hStep);
        SetDeviceString(L"GpsStepEvent", m_stepName);
        wsprintfW(name, L"Software\\TarvelTest\\Machine-%lu", GetCurrentProcessId());
        m_machineKey = name;
        SetDeviceString(L"MachineKey", m_machineKey);
        m_bridge = std::wstring((LPCTSTR)GetAppDirectory()) + L"vkotomtom.dll";
        // A bridge left behind by an earlier run would change which source is chosen.
        DeleteFileW(m_bridge.c_str());
        m_channel = OpenNavTestChannel();
        ASSERT_NE(nullptr, m_channel);
        // Clears position, delay and call counter, so that an earlier test's hanging or positioned
        // bridge does not show up in this one.
        ZeroMemory(m_channel, sizeof(*m_channel));
    }

    void TearDown() override
    {
        // An empty track setting means that there is no receiver.
        SetDeviceString(L"GpsTrack", L"");
        RegDeleteTreeW(HKEY_CURRENT_USER, m_machineKey.c_str());
        DeleteFileW(m_bridge.c_str());
        CloseHandle(m_hStep);
        // m_clock is a member and dies with the fixture; the global pointer to it has to be gone
        // before that.
        SetGPSClock(NULL);
    }

    // Writes the file before pointing the driver at it. Tests call this before they open the
    // device, and may call it again between two starts to change the receiver.
    void UseTrack(const std::string& track)
    {
        std::wstring path = m_dir / L"track.txt";
        ASSERT_TRUE(WriteFileBytes(path, track));
        SetDeviceString(L"GpsTrack", path);
    }

    // The receiver's next record, once its player has taken the step: two steps set before it
    // waits again would be one (the event is auto-reset). Whoever finds the event still set
    // has taken it back, and sets it again.
    void Step()
    {
        SetEvent(m_hStep);
        ASSERT_TRUE(WaitFor([&] {
            if (WaitForSingleObject(m_hStep, 0) != WAIT_OBJECT_0)
                return true;
            SetEvent(m_hStep);
            return false;
        })) << "the receiver took no step";
    }

    // The navigator's signs: its key, and an install entry whose folder holds a version file.
    void InstallTomTom(const std::vector<std::string>& versions)
    {
        HKEY hKey;
        // The program's machine-wide keys are placed below a key of the current user, so the test
        // changes nothing for the machine.
        std::wstring apps = m_machineKey + L"\\Software\\Apps\\TomTom Navigator";
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, apps.c_str(), 0, NULL, 0, KEY_WRITE, NULL, &hKey, NULL));
        RegCloseKey(hKey);
        std::wstring files = m_machineKey + L"\\Security\\AppInstall\\TomTom Navigator\\ExecutableFiles";
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, files.c_str(), 0, NULL, 0, KEY_WRITE, NULL, &hKey, NULL));
        // The entries are made in the order given, which matters where two versions are installed
        // and the first one has to win.
        for (size_t i = 0; i < versions.size(); i++)
        {
            // The number goes on counting across calls, so a later case never meets the version
            // file of an earlier one.
            std::wstring folder = m_dir / (L"TomTom Navigator " + std::to_wstring(m_installs++));
            CreateDirectoryW(folder.c_str(), NULL);
            // A folder under the version file's name: it exists, but opening it as a file to read
            // fails.
            if (versions[i] == "unreadable")
                CreateDirectoryW((folder + L"\\ttnavigator.bif").c_str(), NULL);
            else
                ASSERT_TRUE(WriteFileBytes(folder + L"\\ttnavigator.bif",
                                           "[Version]\nApplicationVersion=" + versions[i] + "\nBuild=1\n"));
            // The path of the program is the name of the registry value, not its data. The version
            // file is looked for in the folder that this path names.
            std::wstring name = folder + L"\\TomTom Navigator.exe";
            RegSetValueExW(hKey, name.c_str(), 0, REG_SZ, (const BYTE*)L"", sizeof(wchar_t));
        }
        RegCloseKey(hKey);
    }

    // Each scenario has its own build of the library in a folder beside the program: "tomtom"
    // comes from nav-tomtom. The FALSE lets the copy replace a bridge that is already there.
    void InstallBridge(const wchar_t* pszScenario)
    {
        std::wstring source = std::wstring((LPCTSTR)GetAppDirectory()) + L"nav-" + pszScenario + L"\\vkotomtom.dll";
        ASSERT_TRUE(CopyFileW(source.c_str(), m_bridge.c_str(), FALSE));
    }

    ManualClock m_clock;
    TempDir m_dir;
    std::wstring m_stepName;
    std::wstring m_machineKey;
    std::wstring m_bridge;
    HANDLE m_hStep = NULL;
    int m_installs = 0;
    // Shared with the bridge library: the test writes the position and the delay that the bridge
    // answers with, and reads how often it was called.
    NavTestChannel* m_channel = nullptr;
};

// Fills in the values whatever the field bits say, so a test can pass numbers that are present but
// not declared valid. Version and size are set because the driver refuses records without the
// right ones.
GPS_POSITION Position(DWORD fields, double lat, double lon, DWORD used, DWORD view)
{
    GPS_POSITION p;
    ZeroMemory(&p, sizeof(p));
    p.dwVersion = GPS_VERSION_1;
    p.dwSize = sizeof(p);
    p.dwValidFields = fields;
    p.dblLatitude = lat;
    p.dblLongitude = lon;
    p.dwSatelliteCount = used;
    p.dwSatellitesInView = view;
    return p;
}

const DWORD kLatLon = GPS_VALID_LATITUDE | GPS_VALID_LONGITUDE;

}

TEST_F(GPSTest, PositionsBecomeFixesByTheirValidFields)
{
    GPS_POSITION withAll = Position(kLatLon | GPS_VALID_SPEED | GPS_VALID_HEADING | GPS_VALID_SATELLITE_COUNT
                                        | GPS_VALID_UTC_TIME, -33.45, -70.66, 7, 9);
    // The driver gives knots and the fix holds kilometres per hour: 10 * 1.852 = 18.52.
    withAll.flSpeed = 10.0f;
    withAll.flHeading = 270.5f;
    withAll.stUTCTime = { 2100, 1, 5, 1, 0, 0, 0, 0 };   // 2100-01-01, from the future
    GPS_POSITION noBits = Position(0, 59.9, 10.7, 7, 9);
    GPS_POSITION noUtc = Position(kLatLon | GPS_VALID_SATELLITE_COUNT, 59.9, 10.7, 2, 4);

    CPositionFix all = CGPSApiPositionSource::ConvertPosition(withAll);
    EXPECT_DOUBLE_EQ(-33.45, all.latitude);
    EXPECT_DOUBLE_EQ(-70.66, all.longitude);
    EXPECT_NEAR(18.52, all.speed, 1e-6);
    EXPECT_DOUBLE_EQ(270.5, all.heading);
    EXPECT_EQ(7, all.satellites);
    EXPECT_EQ(4102444800LL, all.fixTime);
    // The receive time comes from the test clock even though the receiver claims the year 2100;
    // both times are kept side by side in the fix.
    EXPECT_EQ(kStart, all.receiveTime);
    EXPECT_EQ(-1, all.cellId);

    CPositionFix none = CGPSApiPositionSource::ConvertPosition(noBits);
    // The record holds 59.9, 10.7 and 7 satellites, but without their bits these numbers must not
    // reach the fix.
    EXPECT_EQ(0.0, none.latitude);
    EXPECT_EQ(0.0, none.longitude);
    EXPECT_EQ(0, none.satellites);
    EXPECT_EQ(kStart, none.receiveTime);

    // Without the receiver's time the fix is taken as received now.
    m_clock.Advance(5);
    CPositionFix withoutUtc = CGPSApiPositionSource::ConvertPosition(noUtc);
    // The five seconds tell the present time from one remembered at the first conversion.
    EXPECT_EQ(kStart + 5, withoutUtc.receiveTime);
    EXPECT_EQ(kStart + 5, withoutUtc.fixTime);
}

// The interval starts at one second. An accepted position or device state uses up the slot, and
// whatever follows in the same interval is dropped. Records are handed directly to the source
// here, so no thread or driver takes part.
TEST_F(GPSTest, ThrottlePassesOncePerIntervalOfTheDeviceClock)
{
    CGPSApiPositionSource source;
    RecordingListener listener;
    EXPECT_FALSE(source.Start(&listener));   // no receiver: only the listener is kept
    GPS_POSITION inView = Position(kLatLon, 59.9, 10.7, 3, 1);
    GPS_POSITION noneInView = Position(kLatLon, 59.9, 10.7, 3, 0);

    source.OnGpsPosition(inView);            // the first always passes
    source.OnGpsPosition(inView);            // half a second later: the same second
    m_clock.Advance(1);
    // A position goes to the listener twice, as 'p' and as 'f', but without satellites in view the
    // 'f' is left out.
    source.OnGpsPosition(noneInView);        // passes, but is no fix for recording
    source.OnGpsPosition(inView);
    GPS_DEVICE device = { GPS_VERSION_1, sizeof(GPS_DEVICE), 1, 3 };
    m_clock.Advance(1);
    source.OnGpsDeviceState(device);         // passes and restarts the clock
    // Dropped, since the device state has just taken this second.
    source.OnGpsPosition(inView);
    std::string kinds;
    for (const auto& call : listener.Calls())
        kinds += call.kind;
    // First record 'p' and 'f', second dropped, then 'p' alone, then one dropped, then 's', and
    // the last dropped: "pfps".
    EXPECT_EQ("pfps", kinds);

    // The sign is dropped, so -5 is an interval of five seconds. The last accepted event was at
    // kStart + 2: four seconds later nothing passes, and after five the position brings two calls,
    // from 4 to 6.
    source.SetInterval(-5);
    EXPECT_EQ(5, source.GetInterval());
    m_clock.Advance(4);
    source.OnGpsPosition(inView);
    EXPECT_EQ(4u, listener.Count());
    m_clock.Advance(1);
    source.OnGpsPosition(inView);
    EXPECT_EQ(6u, listener.Count());
}

// Tests the scripted driver itself, because the other tests are worth something only if it is as
// strict about version and size as the real one.
TEST_F(GPSTest, DriverChecksTheRecordsAsTheDeviceDoes)
{
    UseTrack("pos lat=1 lon=2 used=3 view=4\n");
    HANDLE hNew = CreateEventW(NULL, FALSE, FALSE, NULL);
    HANDLE hState = CreateEventW(NULL, FALSE, FALSE, NULL);
    HANDLE hDevice = GPSOpenDevice(hNew, hState, NULL, 0);
    ASSERT_NE(nullptr, hDevice);
    // Opening the device plays nothing yet; without the step the wait below would run out.
    Step();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(hNew, 10000));

    GPS_POSITION position;
    ZeroMemory(&position, sizeof(position));
    position.dwVersion = GPS_VERSION_1;
    position.dwSize = sizeof(position);
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GPSGetPosition(hDevice, &position, 3000, 0));
    EXPECT_EQ(1.0, position.dblLatitude);
    position.dwSize = sizeof(position) - 4;
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GPSGetPosition(hDevice, &position, 3000, 0));
    // The size is put right again so that the version is the only thing wrong in the next call.
    position.dwSize = sizeof(position);
    position.dwVersion = 2;
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GPSGetPosition(hDevice, &position, 3000, 0));

    GPS_DEVICE device;
    ZeroMemory(&device, sizeof(device));
    device.dwVersion = GPS_VERSION_1;
    device.dwSize = sizeof(device);
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GPSGetDeviceState(&device));
    device.dwSize = 100;
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GPSGetDeviceState(&device));

    EXPECT_EQ(1u, OpenDevices());
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GPSCloseDevice(hDevice));
    // A handle can be closed once. The second close is refused and must not lower the open count a
    // second time.
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GPSCloseDevice(hDevice));
    EXPECT_EQ(0u, OpenDevices());
    CloseHandle(hNew);
    CloseHandle(hState);
    // 344 and 216 bytes, as on the device.
    EXPECT_EQ(344u, sizeof(GPS_POSITION));
    EXPECT_EQ(216u, sizeof(GPS_DEVICE));
}

// Follows one track from no fix to a recorded track. Eight records give seven positions, because
// the failed read is not delivered, so from the fourth record on the position count is one behind
// the record count.
TEST_F(GPSTest, TrackerFollowsAScriptedTrack)
{
    UseTrack("# no fix, no UTC, a failed read, south-west, from the future, on 0 degrees, two more\n"
             "pos fields=0 view=0\n"
             "pos lat=59.9 lon=10.7 used=2 view=4\n"
             "pos fail\n"
             "pos lat=-33.45 lon=-70.66 used=3 view=5 utc=1700000000\n"
             "pos lat=1.5 lon=2.5 used=4 view=6 utc=4102444800\n"
             "pos lat=0 lon=10 used=5 view=6 utc=1700000100\n"
             "pos lat=3.5 lon=4.5 used=6 view=7 utc=1700000200\n"
             "pos lat=5.5 lon=6.5 used=6 view=7 utc=1700000300\n");
    CountingTracker tracker;
    ASSERT_TRUE(tracker.Start());
    EXPECT_EQ(CGPSTracker::StateNoFix, tracker.GetState());

    // The positions from GetRecentPosition are not released by the tests; the scope stands before
    // the first call that returns one.
    CObjectScope scope;
    // Takes one record and waits until the tracker has handled it. The number is the total of
    // positions so far, not of steps.
    auto stepAndWait = [&](int positions) {
        Step();
        ASSERT_TRUE(WaitFor([&] { return tracker.positions == positions; })) << positions;
    };
    // A record without valid fields still counts as a delivered position, but there is nothing in
    // it to keep as the recent one.
    stepAndWait(1);
    EXPECT_EQ(CGPSTracker::StateNoFix, tracker.GetState());
    EXPECT_EQ(nullptr, tracker.GetRecentPosition());

    // The source lets one position through per second, so the clock has to move before each
    // further record or that record would be dropped.
    m_clock.Advance(1);
    stepAndWait(2);
    EXPECT_EQ(CGPSTracker::StateNoFix, tracker.GetState());   // 2 satellites
    CGPSPosition* pPosition = tracker.GetRecentPosition();
    ASSERT_NE(nullptr, pPosition);
    EXPECT_EQ(59.9, pPosition->GetLatitude());
    // The position can be used with two satellites, although the state still says no fix; the
    // state turns with the three satellites of the next one.
    EXPECT_EQ(kStart + 1, pPosition->GetFixTime());

    // A failed read delivers nothing; the record after it arrives as usual.
    Step();
    m_clock.Advance(1);
    stepAndWait(3);
    EXPECT_EQ(CGPSTracker::StateFix, tracker.GetState());
    pPosition = tracker.GetRecentPosition();
    ASSERT_NE(nullptr, pPosition);
    EXPECT_EQ(-33.45, pPosition->GetLatitude());
    EXPECT_EQ(-70.66, pPosition->GetLongitude());
    EXPECT_EQ(3, pPosition->GetSatellites());
    // The receiver said kStart, but the position is dated by the time it was received, two seconds
    // later.
    EXPECT_EQ(kStart + 2, pPosition->GetFixTime());

    // The receiver's clock from the future does not date the position.
    m_clock.Advance(1);
    stepAndWait(4);
    pPosition = tracker.GetRecentPosition();
    ASSERT_NE(nullptr, pPosition);
    EXPECT_EQ(1.5, pPosition->GetLatitude());
    EXPECT_EQ(kStart + 3, pPosition->GetFixTime());

    // Exactly 0 degrees is no position: kept is the one before.
    m_clock.Advance(1);
    stepAndWait(5);
    // Five satellites do not help a position on 0 degrees: the state falls back to no fix, while
    // the recent position stays.
    EXPECT_EQ(CGPSTracker::StateNoFix, tracker.GetState());
    pPosition = tracker.GetRecentPosition();
    ASSERT_NE(nullptr, pPosition);
    EXPECT_EQ(1.5, pPosition->GetLatitude());

    EXPECT_EQ(0, tracker.recorded.load());   // the first fix only started the clock
    m_clock.Advance(30);
    stepAndWait(6);
    // Waited for separately, since the position count does not tell whether the recorder has
    // handed over its fix yet.
    EXPECT_TRUE(WaitFor([&] { return tracker.recorded == 1; }));
    m_clock.Advance(30);
    stepAndWait(7);
    // Thirty seconds after the first recorded fix comes the second, and with it the track that
    // holds both.
    EXPECT_TRUE(WaitFor([&] { return tracker.recorded == 2 && tracker.tracks == 1; }));
    EXPECT_EQ(2, tracker.lastTrackSize.load());

    tracker.Stop();
    EXPECT_EQ(CGPSTracker::StateOff, tracker.GetState());
    // Stop drops the kept position too, although by its age it would still be recent.
    EXPECT_EQ(nullptr, tracker.GetRecentPosition());
    EXPECT_EQ(0u, OpenDevices());
}

TEST_F(GPSTest, RecentPositionIsUnder31MinutesOldAndNotFromTheFuture)
{
    UseTrack("pos lat=59.9 lon=10.7 used=5 view=6\n");
    CountingTracker tracker;
    ASSERT_TRUE(tracker.Start());
    CObjectScope scope;
    // Both edges of the age. 1859 seconds are 30 whole minutes and pass; 1860 are 31 and do not.
    // One second into the future also gives 0 whole minutes, so that row fails if only the minutes
    // are compared.
    struct
    {
        __int64 offset;
        bool recent;
    } cases[] = {
        { 0, true }, { 30 * 60 + 59, true }, { 31 * 60, false }, { -1, false }, { -30 * 60, false },
    };
    // One record serves all rows; after it only the clock moves, forwards and backwards.
    Step();
    ASSERT_TRUE(WaitFor([&] { return tracker.positions == 1; }));
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.offset);
        m_clock.Set(kStart + c.offset);
        EXPECT_EQ(c.recent, tracker.GetRecentPosition() != nullptr);
    }
    // The handed-out position outlives its replacement.
    m_clock.Set(kStart);
    // It comes back once the clock is back, so an outdated position is held back when asked for
    // and not thrown away.
    CGPSPosition* pHeld = tracker.GetRecentPosition();
    ASSERT_NE(nullptr, pHeld);
    // Counted while the tracker still holds its own reference. Stop gives up exactly that one, and
    // the object lives on for whoever else holds it.
    LONG refs = pHeld->GetRefCount();
    tracker.Stop();
    EXPECT_EQ(refs - 1, pHeld->GetRefCount());
    EXPECT_EQ(59.9, pHeld->GetLatitude());
}

// A failed Start must leave the tracker able to start later, so one object goes through a missing
// receiver, a good one and a track that cannot be read.
TEST_F(GPSTest, StartWithoutReceiverLeavesTheTrackerOff)
{
    SetDeviceString(L"GpsTrack", L"");
    CGPSTracker tracker;
    EXPECT_FALSE(tracker.Start());
    EXPECT_EQ(CGPSTracker::StateOff, tracker.GetState());
    EXPECT_FALSE(tracker.IsRunning());

    UseTrack("pos lat=1 lon=2 used=3 view=4\n");
    EXPECT_TRUE(tracker.Start());
    EXPECT_EQ(CGPSTracker::StateNoFix, tracker.GetState());
    // Starting twice succeeds but does nothing more: the open count stays at one, so a single Stop
    // is enough.
    EXPECT_TRUE(tracker.Start());   // already running
    EXPECT_EQ(1u, OpenDevices());
    tracker.Stop();
    EXPECT_EQ(0u, OpenDevices());

    // The failure now follows a successful run, and the state must not be left over from it.
    UseTrack("this is not a track\n");
    EXPECT_FALSE(tracker.Start());
    EXPECT_EQ(CGPSTracker::StateOff, tracker.GetState());
}

TEST_F(GPSTest, StartAndStopAHundredTimesLeavesNothingBehind)
{
    // The receiver plays by itself every 2 ms, so stops land while positions arrive.
    UseTrack("interval 2\nloop\n"
             "pos lat=59.9 lon=10.7 used=5 view=6\n"
             "pos lat=59.91 lon=10.71 used=5 view=6\n"
             "state service=1 device=1\n");
    // The first run is not measured. What it loads once for the process would otherwise look like
    // a leak of the hundred rounds.
    CountingTracker tracker;
    ASSERT_TRUE(tracker.Start());   // first use: libraries and caches of the process
    ASSERT_TRUE(WaitFor([&] { return tracker.positions > 0; }));
    tracker.Stop();
    int threads = CountProcessThreads();
    DWORD handles = CountProcessHandles();

    for (int i = 0; i < 100; i++)
    {
        ASSERT_TRUE(tracker.Start()) << i;
        // Rounds 0, 10, 20 and so on wait for a position, while the others stop at once. In this
        // way Stop is tried both during start-up and with data flowing.
        if (i % 10 == 0)
        {
            int seen = tracker.positions;
            ASSERT_TRUE(WaitFor([&] { return tracker.positions > seen; })) << i;
        }
        m_clock.Advance(1);
        tracker.Stop();
        EXPECT_EQ(CGPSTracker::StateOff, tracker.GetState());
    }
    EXPECT_EQ(0u, OpenDevices());
    // No wait here: once Stop has returned, the threads of that run must be gone. Handles may take
    // a moment longer, hence the wait below.
    EXPECT_EQ(threads, CountProcessThreads());
    EXPECT_TRUE(WaitFor([&] { return CountProcessHandles() <= handles; }))
        << CountProcessHandles() << " handles, " << handles << " before";
}

// A known version decides first: below 7000 the navigator is polled through the bridge, from 7000
// on the receiver is used. A version file that cannot be read also leads to the receiver. With no
// installation found, a bridge library decides, provided that its signature is the maker's and it
// has GetCurrentPos.
TEST_F(GPSTest, TomTomVersionChoosesTheSource)
{
    struct
    {
        const char* name;
        std::vector<std::string> versions;
        const wchar_t* bridge;
        const char* version;
        bool polling;
    } cases[] = {
        { "older than 7", { "6500" }, nullptr, "6500", true },
        { "7 or later", { "7000" }, nullptr, "7000", false },
        { "two entries: the first one's", { "6500", "7010" }, nullptr, "6500", true },
        { "unreadable version file", { "unreadable" }, nullptr, "", false },
        { "no version, the bridge", {}, L"tomtom", "", true },
        { "no version, no bridge", {}, nullptr, "", false },
        { "no version, an unsigned bridge", {}, L"unsigned", "", false },
        { "no version, a bridge of another signer", {}, L"other", "", false },
        { "no version, a bridge without GetCurrentPos", {}, L"nopos", "", false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Removes the signs of the row before, so that each row shows its own installation only.
        RegDeleteTreeW(HKEY_CURRENT_USER, m_machineKey.c_str());
        if (!c.versions.empty())
            InstallTomTom(c.versions);
        if (c.bridge != nullptr)
            InstallBridge(c.bridge);
        EXPECT_EQ(std::wstring(c.version, c.version + strlen(c.version)), std::wstring((LPCTSTR)GetTomTomVersion()));
        CGPSPositionSource* pSource = CreatePositionSource();
        // The type of the object tells which source was chosen; nothing is started here.
        EXPECT_EQ(c.polling, dynamic_cast<CGPSPollingPositionSource*>(pSource) != nullptr);
        delete pSource;
        // A bridge that is not the maker's is not left for anyone to load.
        if (c.bridge != nullptr && wcscmp(c.bridge, L"tomtom") != 0 && wcscmp(c.bridge, L"nopos") != 0)
        {
            // Reached for the unsigned bridge and the one of another signer. The one without
            // GetCurrentPos has the right signer, so it is no source but may stay.
            EXPECT_FALSE(FileExists(m_bridge));
        }
        DeleteFileW(m_bridge.c_str());
        // Looking at the bridge must not leave it loaded. A loaded library could not be deleted
        // either, and the next row would find it.
        EXPECT_EQ(nullptr, GetModuleHandleW(L"vkotomtom.dll"));
    }
}

TEST_F(GPSTest, PollingSourceFeedsThePositionAndTheRecording)
{
    InstallTomTom({ "6500" });
    InstallBridge(L"tomtom");
    // Filled in before the tracker starts, so that the first poll already has an answer.
    m_channel->latitude = 63.43;
    m_channel->longitude = 10.39;
    m_channel->heading = 90.0;
    m_channel->speed = 42.0;
    m_channel->hasPosition = 1;

    // The period is static: what is set through this object holds for the class, and it is read
    // without an object.
    CGPSPollingPositionSource probe;
    probe.SetInterval(1);
    EXPECT_EQ(1000u, CGPSPollingPositionSource::GetPeriod());   // never a poll without pause
    probe.SetInterval(-5);
    // The pause is a second shorter than the interval: 5 gives 4000 ms. An interval of 1 would
    // give no pause at all and is held at 1000, as is 0.
    EXPECT_EQ(4000u, CGPSPollingPositionSource::GetPeriod());
    probe.SetInterval(0);
    EXPECT_EQ(1000u, CGPSPollingPositionSource::GetPeriod());

    CountingTracker tracker;
    ASSERT_TRUE(tracker.Start());
    ASSERT_TRUE(WaitFor([&] { return tracker.positions >= 1; }));
    CObjectScope scope;
    CGPSPosition* pPosition = tracker.GetRecentPosition();
    ASSERT_NE(nullptr, pPosition);
    EXPECT_EQ(63.43, pPosition->GetLatitude());
    EXPECT_EQ(10.39, pPosition->GetLongitude());
    EXPECT_EQ(CGPSTracker::StateNoFix, tracker.GetState());   // the navigator gives no satellites
    // The recorder takes the fix although the state is no fix, so missing satellites do not keep
    // the navigator's positions from being recorded.
    EXPECT_EQ(63.43, tracker.GetRecorder().GetLastFix().latitude);
    EXPECT_EQ(42.0, tracker.GetRecorder().GetLastFix().speed);

    // Counted while the polling thread runs, so one thread fewer after Stop means that this thread
    // has ended.
    int threads = CountProcessThreads();
    tracker.Stop();
    EXPECT_TRUE(WaitFor([&] { return CountProcessThreads() <= threads - 1; }));
    EXPECT_EQ(nullptr, GetModuleHandleW(L"vkotomtom.dll"));
}

// The bridge is foreign code that may not return. Stop has to give up waiting, and the thread
// still inside the bridge has to clean up by itself later.
TEST_F(GPSTest, PollingStopDoesNotWaitForABridgeThatHangs)
{
    InstallTomTom({ "6500" });
    InstallBridge(L"tomtom");
    m_channel->hasPosition = 1;
    m_channel->latitude = 1.0;
    m_channel->longitude = 2.0;
    // Counted before the tracker exists, since all its threads must be gone in the end, the stuck
    // one too.
    int threads = CountProcessThreads();
    {
        CountingTracker tracker;
        ASSERT_TRUE(tracker.Start());
        ASSERT_TRUE(WaitFor([&] { return tracker.positions >= 1; }));
        m_channel->delayMs = 8000;
        // Read after the delay is set. A call counted beyond this number began with the delay in
        // force, so Stop really meets a hanging bridge.
        LONG calls = m_channel->getCurrentPosCalls;
        ASSERT_TRUE(WaitFor([&] { return m_channel->getCurrentPosCalls > calls; }));
        DWORD start = GetTickCount();
        tracker.Stop();
        // Under the bridge's delay of 8000 ms: had Stop waited for the answer, it would take about
        // that long.
        EXPECT_LT(GetTickCount() - start, 7500u);
        // The tracker goes now; the bridge's late answer must reach nobody.
    }
    // Longer than the delay, because the stuck thread can end only after the bridge has returned.
    EXPECT_TRUE(WaitFor([&] { return CountProcessThreads() <= threads; }, 20000));
    // The library has to stay loaded while a thread is still running in it, and to be let go after
    // that; unloading it already in Stop would take the code away from under the thread.
    EXPECT_TRUE(WaitFor([&] { return GetModuleHandleW(L"vkotomtom.dll") == nullptr; }, 5000));
}
