// The updater as a process, each run with its request file, the HTTP test server, the test
// installer and a stand-in main program: what ran, which files remain, and that the main
// program was started again.
#include <gtest/gtest.h>
#include "UpdaterHarness.h"
#include <commctrl.h>
#include "devices/HttpTestSupport.h"
#include "devices/StartProcess.h"
#include "devices/UpdateManager.h"
#include "support/TempDir.h"

using namespace updatertest;

namespace
{

// The failure test looks for these texts at the start of a message box, so what the updater
// appends, such as a reason after the colon, does not disturb the match.
const wchar_t kDownloadFailed[] = L"Kunne ikke laste ned oppdatering: ";
const wchar_t kInstallFailed[] = L"Installasjonen kan ikke fullføres...";

// Keeps the low byte of each character, so ASCII passes through unchanged and Norwegian letters do
// not. That is enough for failure messages and for the folder name used to look up requests.
std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

// GoogleTest builds a new fixture object for each test, so m_device and m_served start fresh
// there. Within one test they are shared, so a table whose cases need an untouched device makes
// its own UpdaterDevice in the loop.
class UpdaterProcessTest : public testing::Test
{
protected:
    static void SetUpTestSuite() { httptest::TrustTestRoot(); }

    // A fatal failure here keeps the test body from running. The served package is also kept in
    // m_package, so that a test can compare the installed bytes with those the server gave out.
    void SetUp() override
    {
        ASSERT_NE(0u, httptest::Port()) << "runs beside the HTTP test server";
        ASSERT_TRUE(m_device.Ok());
        ASSERT_TRUE(m_served.Ok());
        ASSERT_TRUE(ReadFileBytes(PackageOf(L"maker"), m_package));
        ASSERT_TRUE(m_served.Put(L"update.cab", m_package));
    }

    // Writes to the fixture's own device, so a test with a local UpdaterDevice must fill in its
    // CUpdateInfo itself. The URL decides how the server behaves and nMode how the installer is
    // run.
    bool Request(const std::wstring& url, int nMode)
    {
        CUpdateInfo info;
        info.SetUrl(url.c_str());
        info.SetAppName(L"TarvelMobile");
        info.SetReturnPath(m_device.MainProgram().c_str());
        info.SetInstallMode(nMode);
        return m_device.WriteRequest(info);
    }

    // The exact line expected in the installer's log, with both paths quoted. With bSilent the
    // switches read /silent /delete 1, without it just /delete 1.
    std::wstring InstallerLine(bool bSilent) const
    {
        return L"\"" + m_device.Installer() + L"\" \"" + m_device.PackagePath() + L"\"" +
               (bSilent ? L" /silent" : L"") + L" /delete 1";
    }

    // Nothing of the update is left, and the main program ran once more, as installed.
    void ExpectCleanEndAndRestart()
    {
        // The exit code means something once the updater has ended, so call this after RunUntilEnd
        // has succeeded. It also expects a single start of the main program, so it does not suit a
        // test that started that program beforehand.
        EXPECT_EQ(0u, m_device.UpdaterExitCode());
        EXPECT_FALSE(FileExists(m_device.RequestPath()));
        EXPECT_FALSE(FileExists(m_device.PackagePath()));
        // The updater's own program is the one file allowed to stay at the root, so a temporary
        // file left by the download fails here.
        for (const std::wstring& name : httptest::FolderFiles(m_device.Root()))
            EXPECT_EQ(L"Swaprunner.exe", name);
        // The updater may end before the program it started has logged its run, so this asks for
        // at least one run and then checks that there is no second.
        std::vector<std::wstring> runs = m_device.MainRuns(1);
        ASSERT_EQ(1u, runs.size());
        EXPECT_EQ(L"\"" + m_device.MainProgram() + L"\"", runs[0]);
    }

    // The bar's position as the real control has it; -1 when the updater did not answer.
    static int BarPos(HWND hWnd)
    {
        DWORD_PTR pos = 0;
        // The bar belongs to another process, so the query has a limit of five seconds: a plain
        // SendMessage to a hung updater would block the test. PBM_GETPOS passes no pointers and so
        // works across processes.
        HWND hBar = ::GetDlgItem(hWnd, 1000);
        if (hBar == NULL || !SendMessageTimeoutW(hBar, PBM_GETPOS, 0, 0, SMTO_ABORTIFHUNG, 5000, &pos))
            return -1;
        return (int)pos;
    }

    UpdaterDevice m_device;
    httptest::ServedFolder m_served;
    std::string m_package;
};

}

TEST_F(UpdaterProcessTest, SilentInstallUnderTheProgressDisplay)
{
    // The slow download leaves time to sample the bar. The installer must be held before the
    // updater starts, or it could finish before its part of the progress has been read.
    ASSERT_TRUE(Request(m_served.UrlOf(L"update.cab", L"slow"), 1));
    m_device.HoldInstaller();
    ASSERT_TRUE(m_device.StartUpdater());

    // The bar follows the download, read from the control while the pieces arrive.
    std::vector<int> download;
    HWND hWnd = NULL;
    // Once set, this stays set, because the condition below skips the sampling from then on.
    // Samples 0, 20, 20, 70, 0 leave 0, 20, 70 in the list: the repeat is dropped, and the last 0
    // counts as the restart and not as a step back.
    bool bRestarted = false;
    ASSERT_TRUE(httptest::WaitFor([&] {
        hWnd = m_device.StatusWindow();
        if (hWnd == NULL)
            return false;
        std::wstring title = WindowText(hWnd);
        if (title == L"Laster ned..." && !bRestarted && ::IsWindowVisible(::GetDlgItem(hWnd, 1000)))
        {
            int pos = BarPos(hWnd);
            // The bar starts again for the installer a moment before the text changes.
            bRestarted = pos == 0 && !download.empty() && download.back() > 0;
            if (pos >= 0 && !bRestarted && (download.empty() || download.back() != pos))
                download.push_back(pos);
        }
        return title == L"Installerer...";
    }, 60000));
    ASSERT_FALSE(download.empty());
    // Counts the positions strictly between the ends. 0, 30, 60, 100 gives 2 and passes; a bar
    // that jumps from 0 to 100 gives 0 and fails.
    int nBetween = 0;
    for (size_t i = 0; i < download.size(); i++)
    {
        if (i > 0)
        {
            EXPECT_GE(download[i], download[i - 1]);
        }
        if (download[i] > 0 && download[i] < 100)
            nBetween++;
    }
    EXPECT_GE(nBetween, 2) << "positions seen: " << testing::PrintToString(download);

    // While the installer runs the bar starts again at 0 and grows by one step at a time.
    int first = -1, later = -1;
    ASSERT_TRUE(httptest::WaitFor([&] {
        first = BarPos(hWnd);
        return first >= 0 && ::IsWindowVisible(::GetDlgItem(hWnd, 1000));
    }));
    // Leaves room for steps taken before the first sample, yet rules out a bar still standing
    // where the download ended.
    EXPECT_LT(first, 40);
    // The lambda stores the position that ended the wait, so the next check judges that same
    // sample. A failed read gives -1, which cannot exceed first, as first is at least 0.
    ASSERT_TRUE(httptest::WaitFor([&] { return (later = BarPos(hWnd)) > first; }));
    // The installer is still held at this point, so the bar must not look finished.
    EXPECT_LT(later, 99);
    m_device.ReleaseInstaller();

    std::vector<std::wstring> boxes;
    // The installer has to be released before this: its hold can last a minute, which is also the
    // default time limit here.
    ASSERT_TRUE(m_device.RunUntilEnd(boxes));
    EXPECT_TRUE(boxes.empty()) << Narrow(boxes.empty() ? L"" : boxes[0]);
    ASSERT_FALSE(m_device.Titles().empty());
    EXPECT_EQ(L"Starter TarvelMobile...", m_device.Titles().back());
    std::vector<InstallerRun> runs = m_device.InstallerRuns();
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ(InstallerLine(true), runs[0].commandLine);
    EXPECT_FALSE(runs[0].mainRunning);
    // Compared inside EXPECT_TRUE, so a mismatch does not print the binary package into the test
    // log.
    EXPECT_TRUE(m_device.InstalledPackage() == m_package);
    ExpectCleanEndAndRestart();
}

TEST_F(UpdaterProcessTest, InstallsWithTheInstallersScreensOrWithoutAnyWindow)
{
    // Mode 2 expects the status window and no /silent, mode 0 the reverse. Mode 1, which has both,
    // is covered by the test above.
    struct
    {
        int mode;
        const wchar_t* kind;   // how the server serves the package
        bool silent;
        bool window;
    } cases[] = {
        { 2, L"", false, true },
        { 0, L"", true, false },
        { 2, L"redirect", false, true },   // the updater follows a redirect
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("install mode " + std::to_string(c.mode) + " " + Narrow(c.kind));
        // A new device per case keeps the run logs separate, so the counts below are exact.
        UpdaterDevice device;
        ASSERT_TRUE(device.Ok());
        CUpdateInfo info;
        info.SetUrl(m_served.UrlOf(L"update.cab", c.kind).c_str());
        info.SetAppName(L"TarvelMobile");
        // No return path is set in this request; the main program is expected to start all the
        // same.
        info.SetInstallMode(c.mode);
        ASSERT_TRUE(device.WriteRequest(info));
        // Started as the main program's hand-off starts it.
        ASSERT_TRUE(StartProcess(L"\\Swaprunner.exe", device.RequestPath().c_str()));
        // StartProcess bypasses the harness, so the harness must first find the running updater
        // before RunUntilEnd can follow it.
        ASSERT_TRUE(device.AttachUpdater());
        std::vector<std::wstring> boxes;
        ASSERT_TRUE(device.RunUntilEnd(boxes));
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(c.window, device.SawStatusWindow());
        if (c.window)
        {
            ASSERT_FALSE(device.Titles().empty());
            EXPECT_EQ(L"Starter TarvelMobile...", device.Titles().back());
        }
        std::vector<InstallerRun> runs = device.InstallerRuns();
        ASSERT_EQ(1u, runs.size());
        EXPECT_EQ(L"\"" + device.Installer() + L"\" \"" + device.PackagePath() + L"\"" + (c.silent ? L" /silent" : L"") +
                      L" /delete 1",
                  runs[0].commandLine);
        EXPECT_TRUE(device.InstalledPackage() == m_package);
        EXPECT_FALSE(FileExists(device.RequestPath()));
        EXPECT_FALSE(FileExists(device.PackagePath()));
        EXPECT_EQ(1u, device.MainRuns(1).size());
    }
}

TEST_F(UpdaterProcessTest, FailuresAreToldAndTheMainProgramStillStarts)
{
    // Three packages that can be downloaded whole but must be refused: one altered, one with
    // another signer, one with no signature. They share one message, and the installer must not
    // run for them.
    ASSERT_TRUE(httptest::WriteTampered(PackageOf(L"maker"), m_served.Path(L"tampered.cab")));
    ASSERT_TRUE(m_served.PutFile(L"other.cab", PackageOf(L"other")));
    ASSERT_TRUE(m_served.PutFile(L"unsigned.cab", PackageOf(L"none")));
    struct
    {
        const char* name;
        std::wstring url;
        int installerExitCode;   // -1: no installer on the device
        std::wstring box;        // what the one message box begins with
        bool installerRuns;
    } cases[] = {
        { "404", m_served.UrlOf(L"missing.cab"), 0, kDownloadFailed, false },
        { "cut", m_served.UrlOf(L"update.cab", L"cut"), 0, kDownloadFailed, false },
        { "tampered", m_served.UrlOf(L"tampered.cab"), 0,
          std::wstring(kDownloadFailed) + L"Pakken er ikke signert av produsenten.", false },
        { "other signer", m_served.UrlOf(L"other.cab"), 0,
          std::wstring(kDownloadFailed) + L"Pakken er ikke signert av produsenten.", false },
        { "unsigned", m_served.UrlOf(L"unsigned.cab"), 0,
          std::wstring(kDownloadFailed) + L"Pakken er ikke signert av produsenten.", false },
        { "installer fails", m_served.UrlOf(L"update.cab"), 3, kInstallFailed, true },
        { "no installer", m_served.UrlOf(L"update.cab"), -1, kInstallFailed, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UpdaterDevice device;
        ASSERT_TRUE(device.Ok());
        // The value -1 removes the installer and is not passed on as an exit code. The case with 3
        // stands for an installer that runs and reports failure.
        if (c.installerExitCode < 0)
            ASSERT_TRUE(device.RemoveInstaller());
        else
            device.SetInstallerExitCode(c.installerExitCode);
        CUpdateInfo info;
        info.SetUrl(c.url.c_str());
        info.SetAppName(L"TarvelMobile");
        info.SetReturnPath(device.MainProgram().c_str());
        info.SetInstallMode(1);
        ASSERT_TRUE(device.WriteRequest(info));
        ASSERT_TRUE(device.StartUpdater());
        std::vector<std::wstring> boxes;
        ASSERT_TRUE(device.RunUntilEnd(boxes));
        // Exactly one box is required before boxes[0] is read. A failed ASSERT leaves the whole
        // test, so the cases after it do not run.
        ASSERT_EQ(1u, boxes.size());
        // A result of 0 means that the text begins with the expected words; a match further in, or
        // none, gives another value.
        EXPECT_EQ(0u, boxes[0].find(c.box)) << Narrow(boxes[0]);
        if (std::string(c.name) == "404")
        {
            EXPECT_NE(std::wstring::npos, boxes[0].find(L"404")) << Narrow(boxes[0]);
        }
        // After a failed download the main program is started without a word; after a
        // failed installation as after a good one.
        ASSERT_FALSE(device.Titles().empty());
        // The condition groups as (installerRuns or exit code below 0). For "no installer" that is
        // false or true, so the starting text is expected; for "cut" both are false, so the last
        // text is still that of the download.
        EXPECT_EQ(c.installerRuns || c.installerExitCode < 0 ? L"Starter TarvelMobile..." : L"Laster ned...",
                  device.Titles().back());
        EXPECT_EQ(c.installerRuns ? 1u : 0u, device.InstallerRuns().size());
        // Holds for the case where the installer ran and returned 3 as well.
        EXPECT_TRUE(device.InstalledPackage().empty());
        EXPECT_FALSE(FileExists(device.RequestPath()));
        EXPECT_FALSE(FileExists(device.PackagePath()));
        for (const std::wstring& name : httptest::FolderFiles(device.Root()))
            EXPECT_EQ(L"Swaprunner.exe", name);
        std::vector<std::wstring> runs = device.MainRuns(1);
        EXPECT_EQ(1u, runs.size());
    }
}

TEST_F(UpdaterProcessTest, WithoutARequestTheMainProgramStillStarts)
{
    // The lengths are given explicitly because the literals hold zero bytes, at which a plain C
    // string would end. The 8 bytes spell url= in UTF-16, and the 12 bytes spell url=x with a line
    // feed.
    struct
    {
        const char* name;
        std::string bytes;   // empty: no file
        bool locked;         // held open by another program that lets nobody read it
    } cases[] = {
        { "no file", "", false },
        { "not a request", std::string("u\0r\0l\0=\0", 8) + std::string(40000, 'a'), false },
        { "locked", std::string("u\0r\0l\0=\0x\0\n\0", 12), true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        UpdaterDevice device;
        ASSERT_TRUE(device.Ok());
        if (!c.bytes.empty())
        {
            ASSERT_TRUE(device.WriteRequestBytes(c.bytes));
        }
        HANDLE hLock = INVALID_HANDLE_VALUE;
        if (c.locked)
        {
            // Share mode 0 makes other attempts to open the file fail while this handle is open.
            // It must be taken after the request is written and before the updater starts.
            hLock = CreateFileW(device.RequestPath().c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
            ASSERT_NE(INVALID_HANDLE_VALUE, hLock);
        }
        ASSERT_TRUE(device.StartUpdater());
        std::vector<std::wstring> boxes;
        ASSERT_TRUE(device.RunUntilEnd(boxes));
        ASSERT_EQ(1u, boxes.size());
        // The whole text is compared, path included, and all three cases must give the same
        // message.
        EXPECT_EQ(L"Kan ikke åpne " + device.RequestPath(), boxes[0]);
        EXPECT_FALSE(device.SawStatusWindow());
        EXPECT_TRUE(device.InstallerRuns().empty());
        EXPECT_EQ(1u, device.MainRuns(1).size());
        if (hLock != INVALID_HANDLE_VALUE)
        {
            CloseHandle(hLock);
            // A request that could not be read is left for the next run.
            EXPECT_TRUE(FileExists(device.RequestPath()));
        }
    }
}

// The package arrives while the main program is still held, which shows that the download does not
// wait for it. The installer's record then shows that the installation did.
TEST_F(UpdaterProcessTest, InstallsOnlyOnceTheMainProgramHasEnded)
{
    ASSERT_TRUE(Request(m_served.UrlOf(L"update.cab"), 1));
    ASSERT_TRUE(m_device.StartHeldMain());
    ASSERT_TRUE(m_device.StartUpdater());
    // The package is in; the main program goes only now.
    ASSERT_TRUE(httptest::WaitFor([&] { return FileExists(m_device.PackagePath()); }, 30000));
    m_device.ReleaseMain();
    std::vector<std::wstring> boxes;
    ASSERT_TRUE(m_device.RunUntilEnd(boxes));
    EXPECT_TRUE(boxes.empty());
    std::vector<InstallerRun> runs = m_device.InstallerRuns();
    ASSERT_EQ(1u, runs.size());
    EXPECT_FALSE(runs[0].mainRunning);
    // The held start, then the start after the update.
    EXPECT_EQ(2u, m_device.MainRuns(2).size());
}

TEST_F(UpdaterProcessTest, StartsTheInstalledProgramNeverTheOneTheRequestNames)
{
    std::wstring other = m_device.Root() + L"\\other.exe";
    ASSERT_TRUE(CopyFileW(m_device.MainProgram().c_str(), other.c_str(), FALSE));
    struct
    {
        int mode;
        bool downloads;
    } cases[] = {
        { 7, false },   // an unknown mode installs nothing
        { 2, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE("install mode " + std::to_string(c.mode));
        // Counted before the run so that its own requests can be told apart: mode 7 must add none,
        // mode 2 exactly one.
        size_t before = httptest::RequestsFor(Narrow(m_served.Name()) + "/update.cab").size();
        CUpdateInfo info;
        info.SetUrl(m_served.UrlOf(L"update.cab").c_str());
        info.SetReturnPath(other.c_str());
        info.SetInstallMode(c.mode);
        // Both cases use the fixture's device, so the second request is written where the first
        // was removed, and the starts of the main program add up.
        ASSERT_TRUE(m_device.WriteRequest(info));
        ASSERT_TRUE(m_device.StartUpdater());
        std::vector<std::wstring> boxes;
        ASSERT_TRUE(m_device.RunUntilEnd(boxes));
        EXPECT_TRUE(boxes.empty());
        EXPECT_EQ(c.downloads ? before + 1 : before,
                  httptest::RequestsFor(Narrow(m_served.Name()) + "/update.cab").size());
        EXPECT_FALSE(FileExists(m_device.RequestPath()));
        EXPECT_FALSE(FileExists(other + L".log"));
        if (c.downloads)
        {
            // A request without an application name.
            ASSERT_FALSE(m_device.Titles().empty());
            EXPECT_EQ(L"Starter program...", m_device.Titles().back());
        }
        else
            EXPECT_FALSE(m_device.SawStatusWindow());
    }
    // One start per case, counted over the whole loop: the unknown mode must also end by starting
    // the installed program.
    EXPECT_EQ(2u, m_device.MainRuns(2).size());
}
