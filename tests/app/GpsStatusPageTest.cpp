// The GPS status page in a real window over a real tracker, whose position comes from the
// scripted receiver of the GPS driver layer one record at a time: the rows follow the track
// at each 10-second tick, the button switches tracking off and on at once, and southern and
// western positions show with their hemisphere letter. Photographed at both device screens.
#include "ui/KeypadTestSupport.h"
#include "devices/GPSClock.h"
#include "devices/GPSPosition.h"
#include "devices/GPSStatusWnd.h"
#include "devices/GPSTracker.h"
#include "foundation/ObjectScope.h"
#include "support/TempDir.h"
#include "ui/ImageProvider.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOHeader.h"
#include "ui/VKOProcess.h"
#include "ceplatform.h"

#include <atomic>
#include <memory>

using namespace keypadtest;

namespace
{

const __int64 kStart = 1700000000;

class ManualClock : public CGPSClock
{
public:
    virtual __int64 Now() { return m_now.load(); }
    void Advance(__int64 seconds) { m_now += seconds; }

private:
    std::atomic<__int64> m_now{ kStart };
};

// The device key of this test program alone: the scripted receiver reads its track file and
// its step event there.
const std::wstring& GpsDeviceKey()
{
    static std::wstring key;
    if (key.empty())
    {
        wchar_t text[128];
        wsprintfW(text, L"Software\\TarvelTest\\GpsPageDevice-%lu", GetCurrentProcessId());
        key = text;
        SetEnvironmentVariableW(CE_DEVICE_KEY_ENV, key.c_str());
    }
    return key;
}

void SetDeviceString(LPCWSTR pszName, const std::wstring& value)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, GpsDeviceKey().c_str(), pszName, REG_SZ, value.c_str(),
                    (DWORD)((value.size() + 1) * sizeof(wchar_t)));
}

struct Rows
{
    const wchar_t* signal;
    const wchar_t* latitude;
    const wchar_t* longitude;
    const wchar_t* age;
};

class GpsStatusPageTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        s_pOwner = new CScreenBelow;
        ASSERT_TRUE(s_pOwner->CreateOwner());
    }
    static void TearDownTestSuite()
    {
        s_pOwner->DestroyWindow();
        delete s_pOwner;
        s_pOwner = NULL;
    }
    void SetUp() override
    {
        GpsDeviceKey();
        SetGPSClock(&clock);
        wchar_t name[64];
        wsprintfW(name, L"TarvelGpsPageStep-%lu", GetCurrentProcessId());
        hStep = CreateEventW(NULL, FALSE, FALSE, name);
        ASSERT_NE(nullptr, hStep);
        SetDeviceString(L"GpsStepEvent", name);
        images.reset(NewImageProviderChain(TRUE));

        process = new CVKOStackProcess;
        ASSERT_TRUE(process->Create(s_pOwner->GetClientArea(), s_pOwner, FALSE, WS_VISIBLE));
        ASSERT_TRUE(pagetest::PumpUntil([&] { return process->IsStarted() != FALSE; }));
        process->PushAndShowPage(new dlgtest::CLogPage(NULL, "main menu"));
    }
    void TearDown() override
    {
        process->RemoveAllPages();
        process->DestroyWindow();
        delete process;
        tracker.Stop();
        SetDeviceString(L"GpsTrack", L"");
        RegDeleteTreeW(HKEY_CURRENT_USER, GpsDeviceKey().c_str());
        CloseHandle(hStep);
        SetGPSClock(NULL);
    }

    void UseTrack(const std::string& track)
    {
        std::wstring path = dir / L"track.txt";
        ASSERT_TRUE(WriteFileBytes(path, track));
        SetDeviceString(L"GpsTrack", path);
    }
    // The receiver's next record, once its player has taken the step (the event is
    // auto-reset: one found still set is taken back and set again).
    void Step()
    {
        SetEvent(hStep);
        ASSERT_TRUE(pagetest::PumpUntil([&] {
            if (WaitForSingleObject(hStep, 0) != WAIT_OBJECT_0)
                return true;
            SetEvent(hStep);
            return false;
        })) << "the receiver took no step";
    }
    // The next record has reached the tracker when its latitude is the recent one.
    void StepTo(double latitude)
    {
        Step();
        ASSERT_TRUE(pagetest::PumpUntil([&] {
            CObjectScope scope;
            CGPSPosition* pPosition = tracker.GetRecentPosition();
            return pPosition != NULL && pPosition->GetLatitude() == latitude;
        })) << latitude;
    }

    void Open()
    {
        page = new CGPSStatusWnd(&tracker, images.get());
        page->SetBackText(L"Close");
        process->PushAndShowPage(page);
        ASSERT_TRUE(pagetest::PumpUntil([&] { return page->IsWindowVisible() != FALSE; }));
    }
    // What the 10-second tick does, without waiting 10 seconds.
    void Tick()
    {
        page->SendMessage(WM_TIMER, CGPSStatusWnd::TimerId, 0);
    }
    void ExpectRows(const Rows& rows)
    {
        EXPECT_EQ(std::wstring(rows.signal), (LPCTSTR)page->GetRowValue(0));
        EXPECT_EQ(std::wstring(rows.latitude), (LPCTSTR)page->GetRowValue(1));
        EXPECT_EQ(std::wstring(rows.longitude), (LPCTSTR)page->GetRowValue(2));
        EXPECT_EQ(std::wstring(rows.age), (LPCTSTR)page->GetRowValue(3));
    }
    std::wstring Toggle() { return TextOf(page->GetToggleButton()); }
    void TapToggle()
    {
        Tap(page->GetToggleButton().m_hWnd);
        s_pOwner->Settle();
    }

    static CScreenBelow* s_pOwner;
    ManualClock clock;
    TempDir dir;
    HANDLE hStep = NULL;
    CGPSTracker tracker;
    std::unique_ptr<CImageProvider> images;
    CVKOStackProcess* process = NULL;
    CGPSStatusWnd* page = NULL;
};

CScreenBelow* GpsStatusPageTest::s_pOwner = NULL;

const Rows kNothing = { L"No signal", L"Not available", L"Not available", L"Not available" };

TEST_F(GpsStatusPageTest, RowsFollowAScriptedTrackAndTheButtonSwitchesTracking)
{
    UseTrack("pos lat=59.9 lon=10.7 used=2 view=4\n"
             "pos lat=-33.45 lon=-70.66 used=3 view=5\n"
             "pos lat=-0.5 lon=179.25 used=1 view=3\n"
             "pos lat=59.91 lon=10.75 used=7 view=9\n");
    Open();
    for (int i = 0; i < CGPSStatusWnd::RowCount; i++)
        EXPECT_EQ(std::wstring(page->GetLayout()->GetRow(i)->GetLabelText()), (LPCTSTR)(page->GetRowCaption(i) + L":"));
    EXPECT_STREQ(L"age", CGPSStatusWnd::GetRowId(3));
    ExpectRows(kNothing);
    EXPECT_EQ(L"Enable GPS", Toggle());
    EXPECT_EQ(L"Close", std::wstring(page->GetHeader()->GetBackText()));
    if (dlgtest::OnDeviceScreen())
        dlgtest::SaveShotOf(L"gps_status_off", page->m_hWnd);

    // The caption changes at once; the rows wait for the tick.
    TapToggle();
    EXPECT_EQ(L"Disable GPS", Toggle());
    EXPECT_EQ(CGPSTracker::StateNoFix, tracker.GetState());
    StepTo(59.9);
    ExpectRows(kNothing);
    Tick();
    ExpectRows({ L"Poor (2)", L"N59.900000", L"E10.700000", L"0 min" });

    clock.Advance(60);
    StepTo(-33.45);
    clock.Advance(5 * 60 + 59);
    Tick();
    ExpectRows({ L"Good (3)", L"S33.450000", L"W70.660000", L"5 min" });
    if (dlgtest::OnDeviceScreen())
        dlgtest::SaveShotOf(L"gps_status_south_west", page->m_hWnd);

    StepTo(-0.5);
    Tick();
    ExpectRows({ L"Poor (1)", L"S0.500000", L"E179.250000", L"0 min" });

    clock.Advance(60);
    StepTo(59.91);
    Tick();
    ExpectRows({ L"Good (7)", L"N59.910000", L"E10.750000", L"0 min" });
    EXPECT_EQ(CGPSTracker::StateFix, tracker.GetState());
    if (dlgtest::OnDeviceScreen())
        dlgtest::SaveShotOf(L"gps_status_fix", page->m_hWnd);

    // A position 31 minutes old is no position.
    clock.Advance(30 * 60 + 59);
    Tick();
    EXPECT_EQ(L"30 min", std::wstring(page->GetRowValue(3)));
    clock.Advance(1);
    Tick();
    ExpectRows(kNothing);

    // Switched off: the position goes with the tracker.
    TapToggle();
    EXPECT_EQ(L"Enable GPS", Toggle());
    EXPECT_EQ(CGPSTracker::StateOff, tracker.GetState());
    ExpectRows(kNothing);

    // On again: the receiver plays its track from the start.
    TapToggle();
    EXPECT_EQ(L"Disable GPS", Toggle());
    EXPECT_EQ(CGPSTracker::StateNoFix, tracker.GetState());
    StepTo(59.9);
    Tick();
    ExpectRows({ L"Poor (2)", L"N59.900000", L"E10.700000", L"0 min" });
}

TEST_F(GpsStatusPageTest, ShowingThePageAgainReadsTheTracker)
{
    UseTrack("pos lat=48.125 lon=-1.5 used=4 view=6\n");
    ASSERT_TRUE(tracker.Start());
    Open();
    ExpectRows(kNothing);
    EXPECT_EQ(L"Disable GPS", Toggle());
    StepTo(48.125);
    // A page pushed above it and closed again: the page is shown anew and refreshed.
    dlgtest::CLogPage* above = new dlgtest::CLogPage(NULL, "above");
    process->PushAndShowPage(above);
    above->OnClose();
    ASSERT_TRUE(pagetest::PumpUntil([&] { return process->GetTopPage() == page; }));
    s_pOwner->Settle();
    ExpectRows({ L"Good (4)", L"N48.125000", L"W1.500000", L"0 min" });
}

TEST_F(GpsStatusPageTest, TheBackButtonClosesThePage)
{
    Open();
    CRect back = page->GetHeader()->GetBackButtonRect();
    ASSERT_FALSE(back.IsRectEmpty());
    LPARAM pt = MAKELPARAM(back.CenterPoint().x, back.CenterPoint().y);
    ::PostMessage(page->GetHeader()->m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, pt);
    ::PostMessage(page->GetHeader()->m_hWnd, WM_LBUTTONUP, 0, pt);
    ASSERT_TRUE(pagetest::PumpUntil([&] { return process->GetPageCount() == 1; }));
    page = NULL;
    EXPECT_EQ(CGPSTracker::StateOff, tracker.GetState());
}

} // namespace
