// The scanner window's dispatch: the newest live listener gets each scan with its own
// message, dead listeners are dropped at the next scan, and a scan that nobody takes is
// freed.
#include "ScannerFixture.h"

using namespace scantest;

namespace
{

const UINT WM_TEST_DIALOG_SCAN = WM_USER + 300;

}

TEST_F(ScannerTest, NewestLiveListenerGetsEachScan)
{
    CScannerWindow* pScanner = StartScanner("symbol");
    ListenerWindow first(WM_TEST_SCAN);
    ListenerWindow second(WM_TEST_DIALOG_SCAN);
    pScanner->AddListener(first.Hwnd(), WM_TEST_SCAN, 0);
    pScanner->AddListener(second.Hwnd(), WM_TEST_DIALOG_SCAN, 7);
    ASSERT_EQ(2, pScanner->GetListenerCount());

    InjectScn(L"ONE");
    ASSERT_TRUE(WaitForScans(second, 1));
    EXPECT_EQ((UINT)WM_TEST_DIALOG_SCAN, second.Scans()[0].message);
    EXPECT_EQ(7u, second.Scans()[0].cookie);
    EXPECT_EQ(L"ONE", second.Scans()[0].text);
    EXPECT_EQ(L"", second.Scans()[0].extra);
    PumpFor(100);
    EXPECT_TRUE(first.Scans().empty());

    // Gone without unregistering: removed at the next scan, which the older one gets.
    second.Destroy();
    InjectScn(L"TWO");
    ASSERT_TRUE(WaitForScans(first, 1));
    EXPECT_EQ(L"TWO", first.Scans()[0].text);
    EXPECT_EQ(0u, first.Scans()[0].cookie);
    EXPECT_EQ(1, pScanner->GetListenerCount());

    // Nobody left: the scan is dropped, the record removed, the scanner armed again.
    first.Destroy();
    int reads = CallCount("SCAN_ReadLabelMsg_W");
    InjectScn(L"THREE");
    ASSERT_TRUE(WaitForCall("SCAN_ReadLabelMsg_W", reads + 1));
    EXPECT_EQ(0, pScanner->GetListenerCount());
}

TEST_F(ScannerTest, RegistrationsAndRemovals)
{
    CScannerWindow* pScanner = StartScanner("symbol");
    ListenerWindow older(WM_TEST_SCAN);
    ListenerWindow newer(WM_TEST_SCAN);

    // A second registration of the same window keeps the first message and cookie.
    pScanner->AddListener(older.Hwnd(), WM_TEST_SCAN, 1);
    pScanner->AddListener(older.Hwnd(), WM_TEST_DIALOG_SCAN, 2);
    EXPECT_EQ(1, pScanner->GetListenerCount());
    InjectScn(L"FIRST");
    ASSERT_TRUE(WaitForScans(older, 1));
    EXPECT_EQ(1u, older.Scans()[0].cookie);
    EXPECT_EQ(0, older.OtherMessages());

    // Through the window objects: NULL and dead windows register nothing.
    pScanner->AddListenerWnd(NULL, WM_TEST_SCAN, 0);
    CWnd dead;
    pScanner->AddListenerWnd(&dead, WM_TEST_SCAN, 0);
    EXPECT_EQ(1, pScanner->GetListenerCount());
    pScanner->AddListenerWnd(CWnd::FromHandle(newer.Hwnd()), WM_TEST_SCAN, 0);
    EXPECT_EQ(2, pScanner->GetListenerCount());

    // Removing the newer one: the older gets the scans again.
    pScanner->RemoveListenerWnd(CWnd::FromHandle(newer.Hwnd()));
    pScanner->RemoveListenerWnd(NULL);
    pScanner->RemoveListener(newer.Hwnd());   // no longer there: nothing happens
    ASSERT_EQ(1, pScanner->GetListenerCount());
    EXPECT_EQ(older.Hwnd(), pScanner->GetListener(0)->hWnd);
    InjectScn(L"SECOND");
    ASSERT_TRUE(WaitForScans(older, 2));
    EXPECT_EQ(L"SECOND", older.Scans()[1].text);
    EXPECT_TRUE(newer.Scans().empty());

    // Registrations survive Stop and Start.
    pScanner->Stop();
    ASSERT_TRUE(pScanner->Start());
    EXPECT_EQ(1, pScanner->GetListenerCount());
    InjectScn(L"THIRD");
    ASSERT_TRUE(WaitForScans(older, 3));
}

TEST_F(ScannerTest, StartAndStopOnlyChangeWhatTheyMust)
{
    EXPECT_FALSE(CScannerWindow::IsActive());   // asks without making the scanner window
    ASSERT_TRUE(UseLibraries("symbol"));
    CScannerWindow* pScanner = CScannerWindow::GetInstance();
    EXPECT_EQ(NULL, pScanner->GetSafeHwnd());
    EXPECT_EQ(NULL, pScanner->GetDriver());
    EXPECT_FALSE(CScannerWindow::IsActive());

    // Stop while inactive does nothing.
    pScanner->Stop();
    EXPECT_EQ(0, CallIndex());

    ASSERT_TRUE(pScanner->Start());
    EXPECT_TRUE(CScannerWindow::IsActive());
    HWND hWnd = pScanner->GetSafeHwnd();
    EXPECT_EQ(hWnd, FindWindowW(NULL, L"VKOScannerWindow"));
    EXPECT_FALSE(IsWindowVisible(hWnd));
    CBarcodeScanner* pDriver = pScanner->GetDriver();

    // Start while active does nothing to the driver.
    int calls = CallIndex();
    EXPECT_FALSE(pScanner->Start());
    EXPECT_EQ(calls, CallIndex());

    pScanner->Stop();
    EXPECT_FALSE(CScannerWindow::IsActive());
    EXPECT_FALSE(IsWindow(hWnd));
    EXPECT_EQ(pDriver, pScanner->GetDriver()) << "the driver is kept";
    calls = CallIndex();
    pScanner->Stop();
    EXPECT_EQ(calls, CallIndex());

    ASSERT_TRUE(pScanner->Start());
    EXPECT_EQ(pDriver, pScanner->GetDriver()) << "and reused";
    EXPECT_EQ(1, CallCount("SCAN_Close"));
    EXPECT_EQ(2, CallCount("SCAN_Open"));
}

TEST_F(ScannerTest, TheRunningScannerIsTheDialogsScanSource)
{
    EXPECT_EQ(NULL, CScanSource::GetActive());
    ASSERT_TRUE(UseLibraries("none"));
    EXPECT_FALSE(CScannerWindow::GetInstance()->Start());
    EXPECT_EQ(NULL, CScanSource::GetActive()) << "no scanner, no source";

    CScannerWindow* pScanner = StartScanner("symbol");
    ASSERT_EQ(static_cast<CScanSource*>(pScanner), CScanSource::GetActive());
    ListenerWindow dialog(WM_TEST_DIALOG_SCAN);
    CScanSource::GetActive()->AddListener(dialog.Hwnd(), WM_TEST_DIALOG_SCAN, 0);
    EXPECT_EQ(1, pScanner->GetListenerCount());
    InjectScn(L"THROUGH");
    ASSERT_TRUE(WaitForScans(dialog, 1));
    EXPECT_EQ(L"THROUGH", dialog.Scans()[0].text);
    CScanSource::GetActive()->RemoveListener(dialog.Hwnd());
    EXPECT_EQ(0, pScanner->GetListenerCount());

    pScanner->Stop();
    EXPECT_EQ(NULL, CScanSource::GetActive());
    ASSERT_TRUE(pScanner->Start());
    EXPECT_EQ(static_cast<CScanSource*>(pScanner), CScanSource::GetActive());
    CScannerWindow::DeleteInstance();
    EXPECT_EQ(NULL, CScanSource::GetActive()) << "a deleted scanner window is no source";
}

TEST_F(ScannerTest, ScansWithoutListenerAreFreed)
{
    CScannerWindow* pScanner = StartScanner("intermec");
    HWND hWnd = pScanner->GetSafeHwnd();
    const int kScans = 1500;
    const int kChars = 2000;   // about 6 MB if the codes stayed
    PumpFor(50);

    // Dispatched to nobody.
    size_t before = HeapBytesInUse();
    for (int i = 0; i < kScans; ++i)
    {
        ASSERT_TRUE(PostMessageW(hWnd, WM_SCANNER_SCAN, 0, (LPARAM)new CString(L'S', kChars)));
        if (i % 100 == 99)
            PumpFor(0);
    }
    PumpFor(100);
    size_t after = HeapBytesInUse();
    EXPECT_LT(after, before + 1024 * 1024) << before << " bytes before, " << after << " after";

    // Still queued when the scanner stops.
    before = HeapBytesInUse();
    for (int i = 0; i < kScans; ++i)
        ASSERT_TRUE(PostMessageW(hWnd, WM_SCANNER_SCAN, 0, (LPARAM)new CString(L'Q', kChars)));
    pScanner->Stop();
    after = HeapBytesInUse();
    EXPECT_LT(after, before + 1024 * 1024) << before << " bytes before, " << after << " after";

    // A code from the device with nobody listening goes the same way.
    ASSERT_TRUE(pScanner->Start());
    ASSERT_TRUE(WaitForCall("ITCSCAN_SyncRead", 2));
    InjectItc("NOBODY");
    ASSERT_TRUE(WaitForCall("ITCSCAN_SyncRead", 3));
    PumpFor(100);
    EXPECT_EQ(0, pScanner->GetListenerCount());
}
