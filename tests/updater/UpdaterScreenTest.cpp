// The updater's window and its message boxes photographed on the device screen that the
// test runs at (tests/support/run-at-dpi.sh): downloading, installing, and a failed download.
#include <gtest/gtest.h>
#include "UpdaterHarness.h"
#include <commctrl.h>
#include "devices/HttpTestSupport.h"
#include "devices/UpdateManager.h"
#include "support/Screenshot.h"
#include "support/TempDir.h"

using namespace updatertest;

namespace
{

// An unset variable gives n = 0, and one too long for the buffer gives the size needed, 16 or
// more; both fall back to qvga. The value 192 gives n = 3 and vga.
std::wstring ScreenName()
{
    wchar_t dpi[16];
    DWORD n = GetEnvironmentVariableW(L"TARVEL_EXPECT_DPI", dpi, 16);
    return n > 0 && n < 16 && std::wstring(dpi) == L"192" ? L"vga" : L"qvga";
}

// The file name joins screen and subject, as in updater-vga-downloading.png, so runs at the two
// screen sizes do not overwrite each other's pictures.
bool Photograph(HWND hWnd, const wchar_t* pszWhat)
{
    PumpPendingMessages();
    std::wstring path = GetTestOutputPath((L"updater-" + ScreenName() + L"-" + pszWhat + L".png").c_str());
    // A message box stands over the window: the whole screen then.
    return (hWnd != NULL ? SaveWindowPng(hWnd, path.c_str()) : SaveScreenPng(path.c_str())) != FALSE;
}

// Mode 1 is needed here: it shows the status window and runs the installer silently, so the
// progress display is what gets photographed.
bool WriteRequest(UpdaterDevice& device, const std::wstring& url)
{
    CUpdateInfo info;
    info.SetUrl(url.c_str());
    info.SetAppName(L"TarvelMobile");
    info.SetInstallMode(1);
    return device.WriteRequest(info);
}

}

TEST(UpdaterScreenTest, WindowAndMessagesOnTheDeviceScreen)
{
    ASSERT_NE(0u, httptest::Port());
    httptest::TrustTestRoot();
    httptest::ServedFolder served;
    ASSERT_TRUE(served.PutFile(L"update.cab", PackageOf(L"maker")));
    std::string package;
    // Read for its size, which the wait below uses to tell when half has arrived.
    ASSERT_TRUE(ReadFileBytes(PackageOf(L"maker"), package));
    {
        UpdaterDevice device;
        ASSERT_TRUE(device.Ok());
        // With this kind of URL the download stops halfway until the test puts update.cab.open
        // into the served folder, so the window holds still for the picture.
        ASSERT_TRUE(WriteRequest(device, served.UrlOf(L"update.cab", L"gate")));
        device.HoldInstaller();
        ASSERT_TRUE(device.StartUpdater());

        // Half the package is in and the server holds the rest back.
        HWND hWnd = NULL;
        ASSERT_TRUE(httptest::WaitFor([&] {
            for (const std::wstring& name : httptest::FolderFiles(device.Root()))
            {
                // The download's own file, which only it may open; it reads in pieces of 256 KB.
                WIN32_FILE_ATTRIBUTE_DATA data;
                // The size on disk may lag by one piece, so that much is added before comparing.
                // For a package of 1000000 bytes the test passes from 237856 bytes on. Adding on
                // the left avoids an unsigned wrap when half the package is smaller than a piece.
                if (name.find(L".tmp") != std::wstring::npos
                    && GetFileAttributesExW((device.Root() + L"\\" + name).c_str(), GetFileExInfoStandard, &data)
                    && data.nFileSizeLow + 262144 >= package.size() / 2)
                    return (hWnd = device.StatusWindow()) != NULL;
            }
            return false;
        }, 30000));
        EXPECT_EQ(L"Laster ned...", WindowText(hWnd));
        RECT rc;
        GetWindowRect(hWnd, &rc);
        // The window must span the full width and reach the bottom edge. Its top is not checked.
        EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), rc.right - rc.left);
        EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), rc.bottom);
        EXPECT_TRUE(Photograph(hWnd, L"downloading"));

        // Lets the server send the rest, so it must come after the first photograph.
        ASSERT_TRUE(served.Put(L"update.cab.open", ""));
        ASSERT_TRUE(httptest::WaitFor([&] { return WindowText(hWnd) == L"Installerer..."; }, 30000));
        // Waits for a few steps so that the picture shows a bar under way. The installer is still
        // held, so this state lasts until the release below.
        ASSERT_TRUE(httptest::WaitFor([&] {
            DWORD_PTR pos = 0;
            return SendMessageTimeoutW(GetDlgItem(hWnd, 1000), PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &pos) != 0
                && pos >= 3;
        }));
        EXPECT_TRUE(Photograph(hWnd, L"installing"));
        device.ReleaseInstaller();
        // Shown for half a second while the bar runs through once more.
        ASSERT_TRUE(httptest::WaitFor([&] { return WindowText(hWnd) == L"Starter TarvelMobile..."; }, 30000));
        EXPECT_TRUE(Photograph(hWnd, L"starting"));
        std::vector<std::wstring> boxes;
        ASSERT_TRUE(device.RunUntilEnd(boxes));
        EXPECT_TRUE(boxes.empty());
    }
    {
        UpdaterDevice device;
        ASSERT_TRUE(device.Ok());
        ASSERT_TRUE(WriteRequest(device, served.UrlOf(L"missing.cab")));
        ASSERT_TRUE(device.StartUpdater());
        HWND hBox = NULL;
        // The dialog can exist before it is visible or has its text, so all three are awaited. The
        // class #32770 is that of system dialogs, and 0xFFFF is the id of a message box's text.
        ASSERT_TRUE(httptest::WaitFor([&] {
            hBox = device.FindUpdaterWindow(L"#32770");
            return hBox != NULL && IsWindowVisible(hBox) && !WindowText(GetDlgItem(hBox, 0xFFFF)).empty();
        }, 30000));
        EXPECT_EQ(0u, WindowText(GetDlgItem(hBox, 0xFFFF)).find(L"Kunne ikke laste ned oppdatering: "));
        // Must come before RunUntilEnd, which answers the box and so closes it. NULL selects the
        // whole screen.
        EXPECT_TRUE(Photograph(NULL, L"download-failed"));
        std::vector<std::wstring> boxes;
        ASSERT_TRUE(device.RunUntilEnd(boxes));
        EXPECT_EQ(1u, device.MainRuns(1).size());
    }
}
