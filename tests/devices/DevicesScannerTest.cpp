// The scanner drivers against the test builds of the vendor libraries and the "BCR0:"
// peer: which driver a device gets, and how each one starts, reads, bounds what it reads,
// and stops.
#include "BcrStreamPeer.h"
#include "cestream.h"
#include "ScannerFixture.h"
#include "devices/IntermecScanner.h"
#include "devices/OpticonScanner.h"
#include "devices/OpticonStreamScanner.h"
#include "devices/SymbolScanner.h"
#include <typeinfo>

using namespace scantest;

namespace
{

// Runs once after the last test of the program. The device key is shared by the tests that
// register a stream device, so it is removed here and not by each of them. Results are ignored:
// without such a test there may be no key.
class ScannerEnvironment : public testing::Environment
{
public:
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, DeviceKey().c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, DeviceKey().c_str());
    }
};
// Registered while globals are initialized, before the tests run. The test framework owns the
// object and deletes it.
testing::Environment* const gScannerEnvironment = testing::AddGlobalTestEnvironment(new ScannerEnvironment);

// Each value is the bit of a factory's place in PresentDrivers(): the first gives 1 << 0, the
// fifth 1 << 4, which is 16. A change to the order there must be made here too.
enum
{
    kH2 = 1,
    kH21 = 2,
    kStream = 4,
    kIntermec = 8,
    kSymbol = 16
};

// Which of the five factories find their hardware; every driver is deleted again.
int PresentDrivers()
{
    CBarcodeScanner* (*const factories[])() = {
        &CScannerWindow::CreateOpticonH2Driver, &CScannerWindow::CreateOpticonH21Driver,
        &CScannerWindow::CreateOpticonStreamDriver, &CScannerWindow::CreateIntermecDriver,
        &CScannerWindow::CreateSymbolDriver,
    };
    int mask = 0;
    for (int i = 0; i < 5; ++i)
    {
        CBarcodeScanner* pDriver = factories[i]();
        if (pDriver != NULL)
            mask |= 1 << i;
        // Deleting NULL does nothing, so factories that found no hardware need no check. A driver
        // left alive would keep its library loaded and fail the NoScannerLibraryLoaded() checks.
        delete pDriver;   // through the base: the driver frees its library
    }
    return mask;
}

// Compares exact classes with typeid, since a dynamic_cast would also accept a class derived from
// the one asked for. No driver gives 0, the value the detection table uses for none, and an
// unknown class gives -1, which matches no expectation.
int DriverKind(CBarcodeScanner* pDriver)
{
    if (pDriver == NULL)
        return 0;
    if (typeid(*pDriver) == typeid(COpticonBcrScanner))
        return kH2;
    if (typeid(*pDriver) == typeid(COpticonBcrKeyScanner))
        return kH21;
    if (typeid(*pDriver) == typeid(COpticonStreamScanner))
        return kStream;
    if (typeid(*pDriver) == typeid(CIntermecScanner))
        return kIntermec;
    if (typeid(*pDriver) == typeid(CSymbolScanner))
        return kSymbol;
    return -1;
}

std::string Repeat(char ch, size_t n)
{
    return std::string(n, ch);
}

// The first call only measures, the second converts. The length is passed in, so no terminator is
// counted or written. CP_ACP makes the expected text follow the code page of the machine the test
// runs on.
std::wstring AnsiToWide(const std::string& bytes)
{
    int n = MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), NULL, 0);
    std::wstring text(n, 0);
    MultiByteToWideChar(CP_ACP, 0, bytes.data(), (int)bytes.size(), &text[0], n);
    return text;
}

}

// ---------------------------------------------------------------------------------------
// Detection

TEST_F(ScannerTest, DetectionByOemTextAndLibrary)
{
    struct Case
    {
        LPCWSTR oem;
        const char* scenario;
        int present;   // the factories that find their hardware
        int chosen;    // the driver the scanner window keeps
    };
    // The OEM text is matched without regard to case and may go on after the model, but "OPTICON"
    // alone is not enough. A library that lacks a function the driver needs counts as absent. With
    // all libraries on an H2, present is 1 | 8 | 16 = 25, while chosen is 1, the first in the
    // order of the factories.
    const Case cases[] = {
        { L"Desktop", "none", 0, 0 },
        { L"OPTICON H2", "opticon", kH2, kH2 },
        { L"opticon h2 rev B", "opticon", kH2, kH2 },
        { L"OPTICON H2", "none", 0, 0 },
        { L"OPTICON H2", "opticon-nolastread", 0, 0 },
        { L"OPTICON H-21", "opticon", kH21, kH21 },
        { L"OPTICON H-21", "opticon-nolastread", kH21, kH21 },   // the key driver never uses it
        { L"OPTICON H-21", "opticon-nosuffix", 0, 0 },
        { L"OPTICON H-21", "none", 0, 0 },
        { L"OPTICON", "opticon", 0, 0 },
        { L"Desktop", "opticon", 0, 0 },
        { L"Desktop", "intermec", kIntermec, kIntermec },
        { L"Desktop", "intermec-nocancel", 0, 0 },
        { L"Desktop", "symbol", kSymbol, kSymbol },
        { L"MOTOROLA MC70", "symbol", kSymbol, kSymbol },
        { L"Desktop", "symbol-nodealloc", 0, 0 },
        { L"Desktop", "all", kIntermec | kSymbol, kIntermec },
        { L"OPTICON H2", "all", kH2 | kIntermec | kSymbol, kH2 },
        { L"OPTICON H-21", "all", kH21 | kIntermec | kSymbol, kH21 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "OEM " << (const char*)CStringA(c.oem) << ", libraries " << c.scenario);
        SetOemInfo(c.oem);
        ASSERT_TRUE(UseLibraries(c.scenario));
        // The log starts empty for each case; otherwise the check for 0 calls would see those of
        // the case before.
        ResetChannel();
        EXPECT_EQ(c.present, PresentDrivers());
        EXPECT_TRUE(NoScannerLibraryLoaded());
        // Detection loads and looks up; it calls nothing.
        EXPECT_EQ(0, CallIndex());

        CScannerWindow* pScanner = CScannerWindow::GetInstance();
        // The second round shows that a stopped scanner window starts again with the same driver.
        // The driver and the window are looked at before Stop.
        for (int attempt = 0; attempt < 2; ++attempt)
        {
            EXPECT_EQ(c.chosen != 0, pScanner->Start() != FALSE);
            EXPECT_EQ(c.chosen, DriverKind(pScanner->GetDriver()));
            // Without a scanner no window is made.
            EXPECT_EQ(c.chosen != 0, pScanner->GetSafeHwnd() != NULL);
            EXPECT_EQ(c.chosen != 0, CScannerWindow::IsActive() != FALSE);
            pScanner->Stop();
        }
        // The window keeps its driver between Stop and Start, so only deleting it frees the
        // library and lets the next case detect anew.
        CScannerWindow::DeleteInstance();
        EXPECT_TRUE(NoScannerLibraryLoaded());
    }
}

TEST_F(ScannerTest, StreamDeviceIsFoundThroughItsEventName)
{
    {
        // No stream device registered.
        EXPECT_EQ(0, PresentDrivers());
    }
    {
        BcrStreamPeer peer;
        ASSERT_TRUE(peer.Start(DeviceKey(), L""));   // answers no event name
        EXPECT_EQ(0, PresentDrivers());
    }
    {
        BcrStreamPeer peer;
        ASSERT_TRUE(peer.Start(DeviceKey()));
        EXPECT_EQ(kStream, PresentDrivers());
        ASSERT_TRUE(UseLibraries("all"));
        // The mask is 4 | 8 | 16 = 28. The Opticon libraries are there as well, but no OEM text
        // names their devices.
        EXPECT_EQ(kStream | kIntermec | kSymbol, PresentDrivers());
        // The stream device comes before the Intermec and Symbol libraries.
        CScannerWindow* pScanner = CScannerWindow::GetInstance();
        EXPECT_TRUE(pScanner->Start());
        EXPECT_EQ(kStream, DriverKind(pScanner->GetDriver()));
        // The scanner goes before the peer, so the driver closes its connection while the other
        // end still answers.
        CScannerWindow::DeleteInstance();
        peer.Stop();
    }
}

// ---------------------------------------------------------------------------------------
// Opticon H2 and H-21

TEST_F(ScannerTest, OpticonStartSteps)
{
    struct Case
    {
        LPCWSTR oem;
        const char* failCall;
        LONG power;
        LONG trigger;
        bool started;
        std::vector<std::string> calls;
    };
    // The full sequence for a device whose power and trigger key are both off. A status of 1 drops
    // the matching switch-on call: BCRPowerOn for the power, BCREnableTriggerKey for the trigger.
    const std::vector<std::string> h2Full = { "BCRGetSettings", "BCRGetPowerStatus", "BCRPowerOn", "BCRSetDefault",
                                              "BCRSetOutputMode", "BCRGetTriggerKeyStatus", "BCREnableTriggerKey",
                                              "BCRSetTriggerKey", "BCRClearBuffer" };
    // The two models part ways on failing status calls: the H2 carries on without the step that
    // depended on them, while the H-21 gives up its start at that call. The H-21 also sets a
    // suffix after the output mode.
    const Case cases[] = {
        { L"OPTICON H2", "", 0, 0, true, h2Full },
        { L"OPTICON H2", "", 1, 1, true,
          { "BCRGetSettings", "BCRGetPowerStatus", "BCRSetDefault", "BCRSetOutputMode", "BCRGetTriggerKeyStatus",
            "BCRSetTriggerKey", "BCRClearBuffer" } },
        // A failing status call is passed over; a failing trigger status skips the trigger step.
        { L"OPTICON H2", "BCRGetPowerStatus", 0, 0, true,
          { "BCRGetSettings", "BCRGetPowerStatus", "BCRSetDefault", "BCRSetOutputMode", "BCRGetTriggerKeyStatus",
            "BCREnableTriggerKey", "BCRSetTriggerKey", "BCRClearBuffer" } },
        { L"OPTICON H2", "BCRGetTriggerKeyStatus", 0, 0, true,
          { "BCRGetSettings", "BCRGetPowerStatus", "BCRPowerOn", "BCRSetDefault", "BCRSetOutputMode",
            "BCRGetTriggerKeyStatus", "BCRClearBuffer" } },
        { L"OPTICON H2", "BCRSetOutputMode", 0, 0, false,
          { "BCRGetSettings", "BCRGetPowerStatus", "BCRPowerOn", "BCRSetDefault", "BCRSetOutputMode" } },
        { L"OPTICON H2", "BCRGetSettings", 0, 0, false, { "BCRGetSettings" } },
        { L"OPTICON H-21", "", 0, 0, true,
          { "BCRGetSettings", "BCRGetPowerStatus", "BCRPowerOn", "BCRSetDefault", "BCRSetOutputMode", "BCRSetSuffix",
            "BCRGetTriggerKeyStatus", "BCREnableTriggerKey", "BCRSetTriggerKey", "BCRClearBuffer" } },
        { L"OPTICON H-21", "BCRGetPowerStatus", 0, 0, false, { "BCRGetSettings", "BCRGetPowerStatus" } },
        { L"OPTICON H-21", "BCRGetTriggerKeyStatus", 1, 0, false,
          { "BCRGetSettings", "BCRGetPowerStatus", "BCRSetDefault", "BCRSetOutputMode", "BCRSetSuffix",
            "BCRGetTriggerKeyStatus" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (const char*)CStringA(c.oem) << " failing " << c.failCall);
        SetOemInfo(c.oem);
        ASSERT_TRUE(UseLibraries("opticon"));
        ResetChannel();
        // The failing call and the two states are set after the reset, so that it can't wipe them,
        // and before Start, which reads them.
        strcpy(Channel()->failCall, c.failCall);
        Channel()->powerStatus = c.power;
        Channel()->triggerStatus = c.trigger;
        int threads = CountProcessThreads();

        CScannerWindow* pScanner = CScannerWindow::GetInstance();
        EXPECT_EQ(c.started, pScanner->Start() != FALSE);
        EXPECT_EQ(c.calls, CallNames());
        const ScanTestCall* pMode = FindCall("BCRSetOutputMode");
        if (pMode != NULL)
        {
            // The character at index 9 tells the models apart: in "OPTICON H-21" it is the hyphen,
            // in "OPTICON H2" the 2. The H-21 types its codes as keys, and the H2 announces them
            // by message.
            EXPECT_EQ(c.oem[9] == L'-' ? BCR_OUTPUT_MODE_KEYBOARD : BCR_OUTPUT_MODE_MESSAGE, pMode->arg);
        }
        const ScanTestCall* pTrigger = FindCall("BCRSetTriggerKey");
        if (pTrigger != NULL)
        {
            // The key code must arrive with its lowest bit set, whether the trigger was already
            // enabled or had to be switched on first.
            EXPECT_EQ((LONG_PTR)(SCANTEST_BCR_TRIGGER | 1), pTrigger->arg);
        }
        const ScanTestCall* pSuffix = FindCall("BCRSetSuffix");
        if (pSuffix != NULL)
        {
            EXPECT_EQ(BCR_KEYBOARD_SUFFIX, pSuffix->arg);
        }
        // Only a running H2 has a read thread.
        EXPECT_EQ(threads + (c.started && c.oem[9] != L'-' ? 1 : 0), CountProcessThreads());

        // Marks the place in the log where the calls of Stop begin, so the start steps don't mix
        // with them.
        int before = CallIndex();
        pScanner->Stop();
        if (c.started)
        {
            EXPECT_EQ(std::vector<std::string>({ "BCRSetSettings", "BCRPowerOff" }), CallNames(before));
            ASSERT_TRUE(FindCall("BCRSetSettings") != NULL);
            EXPECT_EQ(1, FindCall("BCRSetSettings")->arg) << "the settings read at start are given back";
        }
        // A thread can still be counted for a moment after it was told to end, so the count is
        // awaited, not compared at once. The next case takes its own baseline and needs this one
        // settled.
        EXPECT_TRUE(PumpUntil([&] { return CountProcessThreads() == threads; }, 2000));
        CScannerWindow::DeleteInstance();
    }
}

// Codes are delivered by a read thread, so each step first waits for the scan or for a library
// call and only then compares. The log is compared from a mark on, because the start has filled it
// already.
TEST_F(ScannerTest, OpticonH2ReadsTheCodeOfEachReadEvent)
{
    CScannerWindow* pScanner = StartScanner("opticon", L"OPTICON H2");
    ListenerWindow listener(WM_TEST_SCAN);
    pScanner->AddListener(listener.Hwnd(), WM_TEST_SCAN, 0);

    // Start has already cleared the buffer once, so the wait below is for one call more than the
    // count taken here, not for a first one.
    int before = CallIndex();
    // The code reaches the window before the read thread clears the buffer.
    int cleared = CallCount("BCRClearBuffer");
    InjectBcr("ABC-123");
    ASSERT_TRUE(WaitForScans(listener, 1));
    ASSERT_TRUE(WaitForCall("BCRClearBuffer", cleared + 1));
    EXPECT_EQ(L"ABC-123", listener.Scans()[0].text);
    EXPECT_EQ(std::vector<std::string>({ "BCRGetLastReadEventStatus", "BCRGetBarcode", "BCRClearBuffer" }),
              CallNames(before));
    EXPECT_EQ(BCR_BARCODE_BUFFER_SIZE, FindCall("BCRGetBarcode")->arg);

    // The device's ANSI code page.
    std::string ansi = "Gr\xf6\xdf" "e 5";
    // The literal above is split because the e after \xdf would otherwise be read as another hex
    // digit. The expected text comes from the same code page conversion as the driver's.
    InjectBcr(ansi);
    ASSERT_TRUE(WaitForScans(listener, 2));
    ASSERT_TRUE(WaitForCall("BCRClearBuffer", cleared + 2));
    EXPECT_EQ(AnsiToWide(ansi), listener.Scans()[1].text);

    // A read event of another kind reads nothing and clears nothing.
    before = CallIndex();
    int statusReads = CallCount("BCRGetLastReadEventStatus");
    // The second argument is the kind of the read event. The status is still asked for, since only
    // its answer tells the driver that there is no code to fetch.
    InjectBcr("IGNORED", 1);
    ASSERT_TRUE(WaitForCall("BCRGetLastReadEventStatus", statusReads + 1));
    // Something that must not happen can't be waited for, so the messages are pumped for a while
    // to give a wrong read the time to show up.
    PumpFor(300);
    EXPECT_EQ(std::vector<std::string>({ "BCRGetLastReadEventStatus" }), CallNames(before));
    EXPECT_EQ(2u, listener.Scans().size());

    // A read that fails, or returns nothing, is aborted and the buffer cleared.
    // Counted from here: the start steps clear the buffer too.
    before = CallIndex();
    int clears = CallCount("BCRClearBuffer");
    strcpy(Channel()->failCall, "BCRGetBarcode");
    InjectBcr("FAILS");
    ASSERT_TRUE(WaitForCall("BCRClearBuffer", clears + 1));
    EXPECT_EQ(std::vector<std::string>({ "BCRGetLastReadEventStatus", "BCRGetBarcode", "BCRAbortScan",
                                         "BCRClearBuffer" }), CallNames(before));
    // The failure is switched off before the length is set to 0, so the next abort comes from the
    // empty read and not from a failing call. Aborts are counted afresh, as the failed read made
    // one already.
    Channel()->failCall[0] = 0;
    Channel()->reportedLength = 0;
    int aborts = CallCount("BCRAbortScan");
    InjectBcr("EMPTY");
    ASSERT_TRUE(WaitForCall("BCRAbortScan", aborts + 1));
    PumpFor(200);
    EXPECT_EQ(2u, listener.Scans().size());

    // The reported length counts, but never beyond the buffer.
    Channel()->reportedLength = 3;
    // Seven characters are in the buffer but three are reported, so ABC arrives. Next comes the
    // opposite case: 100000 are reported, and the text must stop at the size of the buffer.
    InjectBcr("ABCDEFG");
    ASSERT_TRUE(WaitForScans(listener, 3));
    EXPECT_EQ(L"ABC", listener.Scans()[2].text);
    Channel()->reportedLength = 100000;
    InjectBcr(Repeat('A', BCR_BARCODE_BUFFER_SIZE + 500));
    ASSERT_TRUE(WaitForScans(listener, 4));
    EXPECT_EQ(std::wstring(BCR_BARCODE_BUFFER_SIZE, L'A'), listener.Scans()[3].text);
}

// The H-21 puts its codes into the keyboard input by itself. The driver has no read thread, so a
// scan must cause neither a message to the listener nor a library call.
TEST_F(ScannerTest, OpticonH21TypesItsCodesAndPostsNothing)
{
    CScannerWindow* pScanner = StartScanner("opticon", L"OPTICON H-21");
    EXPECT_TRUE(CScannerWindow::IsActive());
    ListenerWindow listener(WM_TEST_SCAN);
    pScanner->AddListener(listener.Hwnd(), WM_TEST_SCAN, 0);
    int before = CallIndex();
    InjectBcr("TYPED");
    PumpFor(400);
    EXPECT_TRUE(listener.Scans().empty());
    EXPECT_EQ(before, CallIndex()) << "nothing reads from the library";
}

// ---------------------------------------------------------------------------------------
// "BCR0:"

class StreamScannerTest : public ScannerTest
{
protected:
    // The peer is running before a test starts the scanner, because the driver is chosen only if
    // the device answers while it is being detected.
    void SetUp() override
    {
        ScannerTest::SetUp();
        ASSERT_TRUE(m_peer.Start(DeviceKey()));
    }
    // In reverse order of SetUp: the base goes first, so the scanner is taken down while its
    // device still exists.
    void TearDown() override
    {
        ScannerTest::TearDown();
        m_peer.Stop();
    }
    // Waits until the driver's connection of its Start is there.
    bool WaitForDevice(int nConnections)
    {
        // The peer counts connections over its lifetime. Detection makes one and closes it, Start
        // makes the next, so a test waits for at least 2 before it injects.
        return PumpUntil([&] { return m_peer.Connections() >= nConnections; });
    }

    BcrStreamPeer m_peer;
};

TEST_F(StreamScannerTest, ReadsCodesFromTheDevice)
{
    CScannerWindow* pScanner = StartScanner("none");
    ASSERT_EQ(kStream, DriverKind(pScanner->GetDriver()));
    ASSERT_TRUE(WaitForDevice(2));   // the presence test's and the Start's
    ListenerWindow listener(WM_TEST_SCAN);
    pScanner->AddListener(listener.Hwnd(), WM_TEST_SCAN, 0);

    // Both carriage returns at the end must go, not just the last one.
    ASSERT_TRUE(m_peer.Inject("4711-A\r\r"));
    ASSERT_TRUE(WaitForScans(listener, 1));
    EXPECT_EQ(L"4711-A", listener.Scans()[0].text);

    // The device's bytes are UTF-8, unlike those of the H2: c3 98 is the single letter U+00D8.
    ASSERT_TRUE(m_peer.Inject("\xc3\x98re 12\r"));
    ASSERT_TRUE(WaitForScans(listener, 2));
    EXPECT_EQ(L"\x00d8re 12", listener.Scans()[1].text);

    // One read takes at most 200 bytes; the rest waits for the device's next signal.
    ASSERT_TRUE(m_peer.Inject(Repeat('B', BCR_STREAM_READ_SIZE) + "CCC"));
    ASSERT_TRUE(WaitForScans(listener, 3));
    EXPECT_EQ(std::wstring(BCR_STREAM_READ_SIZE, L'B'), listener.Scans()[2].text);
    // The three bytes left over from the 203 sent before are still waiting. The signal for D makes
    // the driver read again, and it gets them together as CCCD.
    ASSERT_TRUE(m_peer.Inject("D"));
    ASSERT_TRUE(WaitForScans(listener, 4));
    EXPECT_EQ(L"CCCD", listener.Scans()[3].text);
}

TEST_F(StreamScannerTest, TriggerKeyReachesTheDevice)
{
    CScannerWindow* pScanner = StartScanner("none");
    COpticonStreamScanner* pDriver = dynamic_cast<COpticonStreamScanner*>(pScanner->GetDriver());
    ASSERT_TRUE(pDriver != NULL);
    HWND hHidden = pDriver->GetHiddenHwnd();
    ASSERT_TRUE(IsWindow(hHidden));
    EXPECT_EQ(hHidden, FindWindowW(NULL, L"VKOOpticonWnd"));
    // The hidden window is owned by the scanner window, and Windows destroys owned windows along
    // with their owner.
    EXPECT_EQ(pScanner->GetSafeHwnd(), GetWindow(hHidden, GW_OWNER));

    // The trigger is up: the device is told it was released.
    PostMessageW(hHidden, WM_HOTKEY, BCR_TRIGGER_HOTKEY, MAKELPARAM(MOD_KEYUP, BCR_TRIGGER_HOTKEY));
    // Counts only the trigger requests, since the driver sends the device other requests as well.
    // A comparison adds 1 or 0.
    auto triggers = [&] {
        int n = 0;
        for (const BcrStreamPeer::Request& r : m_peer.Requests())
            n += r.code == IOCTL_BCR_TRIGGER;
        return n;
    };
    ASSERT_TRUE(PumpUntil([&] { return triggers() == 1; }));
    // Taken as a copy, so it stays valid after this statement even if the request list was a
    // temporary or grows meanwhile.
    const BcrStreamPeer::Request last = m_peer.Requests().back();
    ASSERT_EQ(sizeof(DWORD), last.input.size());
    DWORD value = 0;
    // The input is a plain run of bytes, so the value is copied out and not read through a cast
    // pointer, which would rely on its alignment.
    memcpy(&value, last.input.data(), sizeof(value));
    EXPECT_EQ((DWORD)BCR_TRIGGER_RELEASED, value);

    // Pressing the key: the system sends the hot key, and the key is down.
    keybd_event(BCR_TRIGGER_HOTKEY, 0, 0, 0);
    bool bPressed = PumpUntil([&] { return triggers() == 2; });
    // The key is released before the result is asserted: a failing ASSERT leaves the test at once,
    // and the key would stay down for the whole session.
    keybd_event(BCR_TRIGGER_HOTKEY, 0, KEYEVENTF_KEYUP, 0);
    ASSERT_TRUE(bPressed);
    memcpy(&value, m_peer.Requests().back().input.data(), sizeof(value));
    EXPECT_EQ((DWORD)BCR_TRIGGER_PRESSED, value);
    // The high bit says that the key is down. Waiting for it to clear keeps the release from
    // running into the next step.
    PumpUntil([] { return (GetAsyncKeyState(BCR_TRIGGER_HOTKEY) & 0x8000) == 0; }, 1000);

    // Another hot key is not the trigger's.
    int before = triggers();
    PostMessageW(hHidden, WM_HOTKEY, 245, 0);
    PumpFor(200);
    EXPECT_EQ(before, triggers());

    pScanner->Stop();
    // Stop must destroy the window at once. A window left over would keep the hot key registered
    // and be found by its title in a later test.
    EXPECT_FALSE(IsWindow(hHidden));
    EXPECT_EQ(NULL, FindWindowW(NULL, L"VKOOpticonWnd"));
}

// ---------------------------------------------------------------------------------------
// Intermec

TEST_F(ScannerTest, IntermecReadsAndStops)
{
    CScannerWindow* pScanner = StartScanner("intermec");
    ASSERT_TRUE(FindCall("ITCSCAN_Open") != NULL);
    EXPECT_STREQ(ITC_DEFAULT_DEVICE, FindCall("ITCSCAN_Open")->text);
    ListenerWindow listener(WM_TEST_SCAN);
    pScanner->AddListener(listener.Hwnd(), WM_TEST_SCAN, 0);
    // The read is made on the driver's thread, so it may come after StartScanner has returned.
    // Waiting here also makes sure that the mark taken next lies behind the first read.
    ASSERT_TRUE(WaitForCall("ITCSCAN_SyncRead", 1));
    EXPECT_EQ(ITC_READ_BUFFER_SIZE, FindCall("ITCSCAN_SyncRead")->arg);

    int before = CallIndex();
    InjectItc("0815");
    ASSERT_TRUE(WaitForScans(listener, 1));
    EXPECT_EQ(L"0815", listener.Scans()[0].text);
    ASSERT_TRUE(WaitForCall("ITCSCAN_SyncRead", 2));
    // Disabled while the code is handed over, enabled again before the next read.
    EXPECT_EQ(std::vector<std::string>({ "ITCSCAN_SetScannerEnable", "ITCSCAN_SetScannerEnable", "ITCSCAN_SyncRead" }),
              CallNames(before));

    // Only the returned length counts, whatever else the buffer holds.
    InjectItc("1234567XYZ", 7);
    // Ten characters are in the buffer and 7 are reported, so XYZ must not appear.
    ASSERT_TRUE(WaitForScans(listener, 2));
    EXPECT_EQ(L"1234567", listener.Scans()[1].text);
    // Six bytes of UTF-8 make three letters, so the length counts bytes, not characters.
    InjectItc("\xc3\xa6\xc3\xb8\xc3\xa5");
    ASSERT_TRUE(WaitForScans(listener, 3));
    EXPECT_EQ(L"\x00e6\x00f8\x00e5", listener.Scans()[2].text);
    // A length beyond the buffer is held to it.
    InjectItc(Repeat('7', 300), 300);
    ASSERT_TRUE(WaitForScans(listener, 4));
    EXPECT_EQ(std::wstring(ITC_READ_BUFFER_SIZE, L'7'), listener.Scans()[3].text);

    // Stop cancels the blocked read and waits for the thread before closing the scanner.
    ASSERT_TRUE(WaitForCall("ITCSCAN_SyncRead", 5));
    // Four codes have been read and the fifth read is blocking, so Stop meets a thread that is
    // really waiting in the library.
    before = CallIndex();
    pScanner->Stop();
    std::vector<std::string> calls = CallNames(before);
    // Guards front() and the step back by three below. Only the first call and the last three are
    // fixed; further calls may lie between them, as the thread needs time to leave its read.
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ("ITCSCAN_CancelRead", calls.front());
    EXPECT_EQ(std::vector<std::string>({ "ITCSCAN_SyncRead cancelled", "ITCSCAN_SetScannerEnable", "ITCSCAN_Close" }),
              std::vector<std::string>(calls.end() - 3, calls.end()));
    EXPECT_EQ(0, CallCount("ITCSCAN_Close under a read"));
    EXPECT_EQ(0, Channel()->openScanners);
}

TEST_F(ScannerTest, IntermecFailingReadEndsItsThread)
{
    SetOemInfo(NULL);
    ASSERT_TRUE(UseLibraries("intermec"));
    int threads = CountProcessThreads();
    CScannerWindow* pScanner = CScannerWindow::GetInstance();
    // The name must be set before Start, which opens the scanner with it in place of the default
    // device.
    pScanner->SetDeviceName(L"ITC2");
    ASSERT_TRUE(pScanner->Start());
    EXPECT_STREQ(L"ITC2", FindCall("ITCSCAN_Open")->text);
    EXPECT_EQ(threads + 1, CountProcessThreads());
    ASSERT_TRUE(WaitForCall("ITCSCAN_SyncRead", 1));

    // The failure is set while the first read is already blocking. The injected code wakes that
    // read, it returns the error, and the thread ends by itself.
    strcpy(Channel()->failCall, "ITCSCAN_SyncRead");
    InjectItc("LOST");
    EXPECT_TRUE(PumpUntil([&] { return CountProcessThreads() == threads; }));
    pScanner->Stop();
    EXPECT_EQ(0, CallCount("ITCSCAN_CancelRead")) << "nothing to cancel: the thread had ended";
    // The ended thread doesn't relieve Stop of closing the scanner, and it must close it just
    // once.
    EXPECT_EQ(1, CallCount("ITCSCAN_Close"));
}

TEST_F(ScannerTest, IntermecFailingStartClosesWhatItOpened)
{
    ASSERT_TRUE(UseLibraries("intermec"));
    struct Case
    {
        const char* failCall;
        int closes;
    };
    // If the open fails there is nothing to close. If enabling fails the scanner is already open
    // and must be closed once, and in neither case may a read thread be started.
    const Case cases[] = { { "ITCSCAN_Open", 0 }, { "ITCSCAN_SetScannerEnable", 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.failCall);
        ResetChannel();
        strcpy(Channel()->failCall, c.failCall);
        int threads = CountProcessThreads();
        EXPECT_FALSE(CScannerWindow::GetInstance()->Start());
        EXPECT_EQ(c.closes, CallCount("ITCSCAN_Close"));
        EXPECT_EQ(0, Channel()->openScanners);
        EXPECT_EQ(threads, CountProcessThreads());
        CScannerWindow::DeleteInstance();
    }
}

// ---------------------------------------------------------------------------------------
// Symbol

TEST_F(ScannerTest, SymbolReadsThroughItsWindow)
{
    // Unlike the Intermec driver this one has no thread of its own. The library tells the hidden
    // window when a read is complete, and a single read is armed at a time, so each scan has to
    // arm the next.
    CScannerWindow* pScanner = StartScanner("symbol");
    EXPECT_STREQ(SCN_DEFAULT_DEVICE, FindCall("SCAN_Open")->text);
    ASSERT_TRUE(FindCall("SCAN_AllocateBuffer_W") != NULL);
    EXPECT_EQ(50, FindCall("SCAN_AllocateBuffer_W")->arg);
    EXPECT_EQ(1, CallCount("SCAN_ReadLabelMsg_W")) << "armed once by Start";
    EXPECT_EQ(0, FindCall("SCAN_ReadLabelMsg_W")->arg) << "no read time-out";
    CSymbolScanner* pDriver = dynamic_cast<CSymbolScanner*>(pScanner->GetDriver());
    ASSERT_TRUE(pDriver != NULL);
    EXPECT_EQ(pDriver->GetHiddenHwnd(), FindWindowW(NULL, L"VKOSymbolScannerWnd"));
    ListenerWindow listener(WM_TEST_SCAN);
    pScanner->AddListener(listener.Hwnd(), WM_TEST_SCAN, 0);

    InjectScn(L"LABEL-1");
    ASSERT_TRUE(WaitForScans(listener, 1));
    EXPECT_EQ(L"LABEL-1", listener.Scans()[0].text);
    EXPECT_EQ(2, CallCount("SCAN_ReadLabelMsg_W")) << "armed again after the scan";

    // A header too short to name the text's place: the text lies at the default offset.
    InjectScn(L"SHORT", 0, 12);
    // The 0 is the status of a good read and 12 the size given for the header, which ends before
    // the field that holds the text's offset.
    ASSERT_TRUE(WaitForScans(listener, 2));
    EXPECT_EQ(L"SHORT", listener.Scans()[1].text);

    // Never more than the 50 characters the buffer was made for.
    InjectScn(std::wstring(80, L'5'));
    ASSERT_TRUE(WaitForScans(listener, 3));
    EXPECT_EQ(std::wstring(50, L'5'), listener.Scans()[2].text);

    // A failed read posts nothing and leaves the scanner unarmed: the next code is dropped.
    int reads = CallCount("SCAN_ReadLabelMsg_W");
    InjectScn(L"TIMEOUT", 1);
    // Three scans have completed, so the failed read is the fourth. The wait makes sure that it
    // has ended before the test looks for what must not follow.
    ASSERT_TRUE(WaitForCall("read completed", 4));
    PumpFor(200);
    EXPECT_EQ(3u, listener.Scans().size());
    EXPECT_EQ(reads, CallCount("SCAN_ReadLabelMsg_W"));
    InjectScn(L"DROPPED");
    // With no read armed the library counts the code as dropped, which proves that the driver did
    // not arm again.
    EXPECT_TRUE(PumpUntil([] { return Channel()->droppedCodes == 1; }));

    // Stop closes the scanner, which ends its read, before the buffer goes.
    int before = CallIndex();
    // The buffer goes last because the library may write to it as long as a read is pending, and
    // closing the scanner ends that read.
    pScanner->Stop();
    EXPECT_EQ(std::vector<std::string>({ "SCAN_Disable", "SCAN_Close", "SCAN_DeallocateBuffer_W" }), CallNames(before));
    EXPECT_EQ(NULL, FindWindowW(NULL, L"VKOSymbolScannerWnd"));
    // The next Start arms again.
    ASSERT_TRUE(pScanner->Start());
    InjectScn(L"AGAIN");
    ASSERT_TRUE(WaitForScans(listener, 4));
    EXPECT_EQ(L"AGAIN", listener.Scans()[3].text);
}

TEST_F(ScannerTest, SymbolDeviceNameAndFailingStart)
{
    ASSERT_TRUE(UseLibraries("symbol"));
    CScannerWindow* pScanner = CScannerWindow::GetInstance();
    pScanner->SetDeviceName(L"SCN2:");
    ASSERT_TRUE(pScanner->Start());
    EXPECT_STREQ(L"SCN2:", FindCall("SCAN_Open")->text);
    // Drops the device name and the running driver together, so that the failing cases begin with
    // a new scanner window.
    CScannerWindow::DeleteInstance();

    struct Case
    {
        const char* failCall;
        std::vector<std::string> calls;
    };
    // Each list is the start up to the failing call, followed by the way back. A failed open
    // leaves nothing to undo, a failed enable is still disabled and closed, and the buffer is
    // freed only where it had been allocated.
    const Case cases[] = {
        { "SCAN_Open", { "SCAN_Open" } },
        { "SCAN_Enable", { "SCAN_Open", "SCAN_Enable", "SCAN_Disable", "SCAN_Close" } },
        { "SCAN_AllocateBuffer_W", { "SCAN_Open", "SCAN_Enable", "SCAN_AllocateBuffer_W", "SCAN_Disable", "SCAN_Close" } },
        { "SCAN_ReadLabelMsg_W", { "SCAN_Open", "SCAN_Enable", "SCAN_AllocateBuffer_W", "SCAN_ReadLabelMsg_W",
                                   "SCAN_Disable", "SCAN_Close", "SCAN_DeallocateBuffer_W" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.failCall);
        ResetChannel();
        strcpy(Channel()->failCall, c.failCall);
        EXPECT_FALSE(CScannerWindow::GetInstance()->Start());
        EXPECT_FALSE(CScannerWindow::IsActive());
        EXPECT_EQ(c.calls, CallNames());
        // The library's own counts confirm what the order of calls suggests: no scanner handle and
        // no buffer is left after a failed start.
        EXPECT_EQ(0, Channel()->openScanners);
        EXPECT_EQ(0, Channel()->liveBuffers);
        CScannerWindow::DeleteInstance();
    }
}

// ---------------------------------------------------------------------------------------
// Stop and Start

TEST_F(ScannerTest, StopAndStartLeaveNoThreadBehind)
{
    struct Case
    {
        const char* scenario;
        LPCWSTR oem;
        bool stream;
        // The H-21 has none, because its codes come in as keys. For Symbol the one thread belongs
        // to the library, not to the driver.
        int threadsWhileRunning;   // the driver's read thread, or the library's own worker
    };
    const Case cases[] = {
        { "opticon", L"OPTICON H2", false, 1 },
        { "opticon", L"OPTICON H-21", false, 0 },
        { "intermec", NULL, false, 1 },
        { "symbol", NULL, false, 1 },
        { "none", NULL, true, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.scenario << (c.stream ? " with BCR0:" : ""));
        ResetChannel();
        // Declared before the scanner is started and stopped after it is deleted. In the cases
        // without a stream it stays idle.
        BcrStreamPeer peer;
        if (c.stream)
        {
            ASSERT_TRUE(peer.Start(DeviceKey()));
        }
        CScannerWindow* pScanner = StartScanner(c.scenario, c.oem);
        pScanner->Stop();
        // The baseline is taken after a first full start and stop, with the peer already running,
        // so its thread and whatever the first start leaves in the process for good don't count as
        // leaks.
        int threads = CountProcessThreads();
        for (int cycle = 0; cycle < 5; ++cycle)
        {
            ASSERT_TRUE(pScanner->Start());
            // Compared directly after Start, without waiting, so the thread must exist by the time
            // Start returns.
            EXPECT_EQ(threads + c.threadsWhileRunning, CountProcessThreads());
            pScanner->Stop();
            EXPECT_TRUE(PumpUntil([&] { return CountProcessThreads() == threads; }, 2000))
                << CountProcessThreads() << " threads after stop " << cycle << ", " << threads << " before";
        }
        // The driver's destructor stops a running driver too.
        ASSERT_TRUE(pScanner->Start());
        // Deleted without a Stop, so here the end of the thread and the release of the library
        // rest on the destructor alone.
        CScannerWindow::DeleteInstance();
        EXPECT_TRUE(PumpUntil([&] { return CountProcessThreads() == threads; }, 2000));
        EXPECT_TRUE(NoScannerLibraryLoaded());
        peer.Stop();
    }
}
