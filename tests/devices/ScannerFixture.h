#pragma once
// The fixture of the scanner tests: a device without OEM text or libraries at the start,
// and no scanner window, thread or library left behind at the end.
#include "ScannerTestSupport.h"
#include "devices/ScannerWindow.h"
#include "foundation/LibraryLoader.h"
#include <gtest/gtest.h>

#define WM_TEST_SCAN (WM_USER + 11)

class ScannerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CScannerWindow::DeleteInstance();
        scantest::SetOemInfo(NULL);
        ASSERT_TRUE(scantest::UseLibraries("none"));
        scantest::ResetChannel();
    }

    void TearDown() override
    {
        CScannerWindow::DeleteInstance();
        CLibraryLoader::SetFolder(NULL);
        scantest::SetOemInfo(NULL);
        EXPECT_TRUE(scantest::NoScannerLibraryLoaded());
        EXPECT_EQ(0, scantest::Channel()->openScanners);
        EXPECT_EQ(0, scantest::Channel()->liveBuffers);
    }

    // The scanner window of a device with this OEM text and these libraries, started.
    CScannerWindow* StartScanner(const char* pszScenario, LPCWSTR pszOem = NULL)
    {
        scantest::SetOemInfo(pszOem);
        EXPECT_TRUE(scantest::UseLibraries(pszScenario));
        CScannerWindow* pScanner = CScannerWindow::GetInstance();
        EXPECT_TRUE(pScanner->Start());
        return pScanner;
    }

    // Waits until the listener has n scans.
    static bool WaitForScans(const scantest::ListenerWindow& listener, size_t n, DWORD timeoutMs = 20000)
    {
        return scantest::PumpUntil([&] { return listener.Scans().size() >= n; }, timeoutMs);
    }

    static bool WaitForCall(const char* pszName, int nCount, DWORD timeoutMs = 20000)
    {
        return scantest::PumpUntil([&] { return scantest::CallCount(pszName) >= nCount; }, timeoutMs);
    }
};
