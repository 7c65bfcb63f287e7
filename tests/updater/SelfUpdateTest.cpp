// The self-update end to end, both programs real: TarvelMobile.exe logs on to the test
// server, which announces a newer version; the user accepts; the program fetches the signed
// updater from the HTTP test server, checks it, writes the request, starts the updater and
// ends; the updater downloads and checks the package, the test installer "installs" it once
// the program has ended, and the program is started again. And the refusal: an updater that
// is not the maker's is never started, and the program goes on.
#include "program/ProgramHarness.h"
#include "UpdaterHarness.h"
#include <gtest/gtest.h>
#include "devices/HttpTestSupport.h"
#include "support/Screenshot.h"
#include "support/TestServer.h"

namespace
{

const UINT kIdMenuExit = 32772;
const int kUserNameId = 1001;
const int kPasswordId = 1002;
const wchar_t kQuestion[] = L"A newer version of this software is available. Do you want to update?";
const wchar_t kMandatory[] =
    L"A newer version of this software must be installed before you can log on. Click OK to update now.";
const wchar_t kRefused[] = L"The update program is not signed by the maker. It was deleted and has not been started.";

std::string Narrow(const std::wstring& text)
{
    return std::string(text.begin(), text.end());
}

std::string FileBytes(const std::wstring& path)
{
    std::string bytes;
    ReadFileBytes(path, bytes);
    return bytes;
}

class SelfUpdateTest : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        httptest::TrustTestRoot();
    }
    static void TearDownTestSuite() { WSACleanup(); }

    void SetUp() override
    {
        ASSERT_TRUE(m_server.IsRunning()) << "runs beside the test server";
        ASSERT_NE(0u, httptest::Port()) << "runs beside the HTTP test server";
        ASSERT_TRUE(m_device.Ok());
        ASSERT_TRUE(m_served.Ok());
        ASSERT_TRUE(m_server.Do("credentials demo demo"));
        // The real program in the device's program folder, and nothing at the run location
        // that the program did not put there.
        ASSERT_TRUE(m_device.InstallMainProgram(WindowsPath(TARVEL_PROGRAM_EXE)));
        ASSERT_TRUE(DeleteFileW(m_device.RunPath().c_str()));
        ClearProgramKey();
        ASSERT_TRUE(SetProgramString(L"settings", L"server", L"127.0.0.1"));
        ASSERT_TRUE(SetProgramNumber(L"settings", L"port", m_server.Port()));
        ASSERT_TRUE(SetProgramString(L"properties", L"DistributionServer", httptest::Url(L"/" + m_served.Name())));
        ASSERT_TRUE(CreateDirectoryW(m_served.Path(L"dist").c_str(), NULL));
        ASSERT_TRUE(ReadFileBytes(updatertest::PackageOf(L"maker"), m_package));
        ASSERT_TRUE(m_served.Put(L"update.cab", m_package));
    }

    void TearDown() override { ClearProgramKey(); }

    size_t UpdaterRequests() const
    {
        return httptest::RequestsFor("/" + Narrow(m_served.Name()) + "/dist/updater.exe").size();
    }
    std::wstring Folder() const { return m_device.ProgramFolder() + L"\\"; }

    // The announcement goes with the next log-on's answer; an optional update lets the user
    // in, a mandatory one only by way of the update.
    void Announce(const std::string& text, bool bMandatory = false)
    {
        ASSERT_TRUE(m_server.Do((bMandatory ? "answer 601 " : "answer 602 ") + text));
        if (!bMandatory)
        {
            ASSERT_TRUE(m_server.Do("answer 220 OK"));
        }
    }

    // Types the demo user into the log-on page and logs on; the question of the update that
    // the server announces then is answered Yes (OK for a mandatory one).
    void LogOnAndAccept(CProgramProcess& program,
                        const std::wstring& question = std::wstring(kQuestion) + L"(Version 2.1)", UINT nAnswer = IDYES)
    {
        HWND main = program.WaitMainWindow();
        ASSERT_NE(nullptr, main);
        HWND user = NULL;
        ASSERT_TRUE(WaitFor([&] { return (user = FindControl(main, kUserNameId, L"Edit")) != NULL; }))
            << DescribeWindows(program.Pid());
        HWND page = GetParent(user);
        TypeText(user, L"demo");
        TypeText(FindControl(page, kPasswordId, L"Edit"), L"demo");
        PostCommand(page, IDOK);
        HWND box = program.WaitMessageBox(question, 30000);
        ASSERT_NE(nullptr, box) << DescribeWindows(program.Pid());
        PostMessageW(box, WM_COMMAND, MAKEWPARAM(nAnswer, BN_CLICKED), 0);
    }

    // The main menu page: its title counts the unsent items.
    static HWND FindMainMenu(HWND main)
    {
        return FindDescendant(main, [](HWND hwnd) {
            return IsWindowVisible(hwnd) && WindowText(hwnd).rfind(L"Unsent items: ", 0) == 0;
        });
    }

    // No process of the update's programs runs any more.
    void ExpectNothingRunning()
    {
        for (const std::wstring& program : { m_device.MainProgram(), m_device.RunPath(), m_device.Installer() })
        {
            HANDLE hProcess = updatertest::OpenProcessOf(program);
            EXPECT_TRUE(hProcess == NULL || WaitForSingleObject(hProcess, 10000) == WAIT_OBJECT_0)
                << Narrow(program) << " still runs";
            if (hProcess != NULL)
                CloseHandle(hProcess);
        }
    }

    void RunAcceptedUpdate(bool bMandatory);

    CTestServer m_server;
    updatertest::UpdaterDevice m_device;
    httptest::ServedFolder m_served;
    std::string m_package;
};

}

// The whole road of an accepted update, from the log-on to the program started again.
void SelfUpdateTest::RunAcceptedUpdate(bool bMandatory)
{
    ASSERT_TRUE(m_served.PutFile(L"dist\\updater.exe", updatertest::SignedUpdaterProgram()));
    std::wstring packageUrl = m_served.UrlOf(L"update.cab");
    // Silently under the updater's display, or with the installer's own screens.
    bool bSilent = !bMandatory;
    ASSERT_NO_FATAL_FAILURE(Announce(Narrow(packageUrl) + (bSilent ? "[S]" : "") + ";Version 2.1", bMandatory));
    int logOns = bMandatory ? 0 : 1;
    // The installer waits until the test has looked at the device as it finds it.
    m_device.HoldInstaller();

    CProgramProcess first;
    ASSERT_TRUE(first.Start(m_device.MainProgram()));
    if (bMandatory)
    {
        ASSERT_NO_FATAL_FAILURE(LogOnAndAccept(first, std::wstring(kMandatory) + L"(Version 2.1)", IDOK));
    }
    else
    {
        ASSERT_NO_FATAL_FAILURE(LogOnAndAccept(first));
    }
    // The hand-off ends the program.
    DWORD code = 99;
    ASSERT_TRUE(first.WaitExit(60000, &code)) << DescribeWindows(first.Pid());
    EXPECT_EQ(0u, code);
    EXPECT_EQ(logOns, m_server.LogOns());
    EXPECT_EQ(1u, UpdaterRequests());
    // What the program fetched, checked and started: the maker's updater, once.
    std::string updater = FileBytes(updatertest::SignedUpdaterProgram());
    ASSERT_FALSE(updater.empty());
    EXPECT_TRUE(FileBytes(Folder() + L"updater.exe") == updater);
    EXPECT_TRUE(FileBytes(m_device.RunPath()) == updater);
    ASSERT_TRUE(m_device.AttachUpdater());

    // The installer runs once the program has ended, on the package as the server has it.
    ASSERT_TRUE(httptest::WaitFor([&] { return !m_device.InstallerRuns().empty(); }, 60000));
    std::vector<updatertest::InstallerRun> runs = m_device.InstallerRuns();
    ASSERT_EQ(1u, runs.size());
    EXPECT_EQ(L"\"" + m_device.Installer() + L"\" \"" + m_device.PackagePath() + L"\"" + (bSilent ? L" /silent" : L"")
                  + L" /delete 1",
              runs[0].commandLine);
    EXPECT_FALSE(runs[0].mainRunning);
    EXPECT_TRUE(FileBytes(m_device.PackagePath()) == m_package);
    EXPECT_EQ(httptest::Utf16(FileBytes(m_device.RequestPath())),
              L"url=" + packageUrl + L"\napp-name=TarvelMobile\nreturn-path=" + httptest::Doubled(m_device.MainProgram())
                  + (bSilent ? L"\ninstall-mode=1\n" : L"\ninstall-mode=2\n"));
    HWND status = m_device.StatusWindow();
    ASSERT_NE(nullptr, status);
    if (bSilent)
    {
        EXPECT_TRUE(httptest::WaitFor([&] { return updatertest::WindowText(status) == L"Installerer..."; }));
    }
    m_device.ReleaseInstaller();

    std::vector<std::wstring> boxes;
    ASSERT_TRUE(m_device.RunUntilEnd(boxes));
    EXPECT_TRUE(boxes.empty()) << Narrow(boxes.empty() ? L"" : boxes[0]);
    EXPECT_EQ(0u, m_device.UpdaterExitCode());
    ASSERT_FALSE(m_device.Titles().empty());
    EXPECT_EQ(L"Starter TarvelMobile...", m_device.Titles().back());
    EXPECT_TRUE(m_device.InstalledPackage() == m_package);
    EXPECT_FALSE(FileExists(m_device.RequestPath()));
    EXPECT_FALSE(FileExists(m_device.PackagePath()));
    for (const std::wstring& name : httptest::FolderFiles(m_device.Root()))
        EXPECT_EQ(L"Swaprunner.exe", name);

    // The program again, from its own folder, on its log-on page; it ends as it should.
    DWORD pid = 0;
    ASSERT_TRUE(WaitFor([&] {
        HANDLE hProcess = updatertest::OpenProcessOf(m_device.MainProgram(), first.Pid(), &pid);
        if (hProcess != NULL)
            CloseHandle(hProcess);
        return hProcess != NULL;
    }, 30000)) << "the program was not started again";
    CProgramProcess again;
    ASSERT_TRUE(again.Attach(pid));
    HWND main = again.WaitMainWindow();
    ASSERT_NE(nullptr, main) << DescribeWindows(pid);
    HWND user = NULL;
    ASSERT_TRUE(WaitFor([&] { return (user = FindControl(main, kUserNameId, L"Edit")) != NULL; }))
        << DescribeWindows(pid);
    EXPECT_EQ(L"demo", WindowText(user));
    EXPECT_TRUE(again.WaitPainted());
    EXPECT_TRUE(SaveScreenPng(
        GetTestOutputPath(bMandatory ? L"selfupdate-mandatory-restarted.png" : L"selfupdate-restarted.png").c_str()));
    EXPECT_EQ(logOns, m_server.LogOns());
    PostMessageW(main, WM_CLOSE, 0, 0);
    ASSERT_TRUE(again.WaitExit(30000, &code)) << "the restarted program did not end";
    EXPECT_EQ(0u, code);
    ExpectNothingRunning();
}

TEST_F(SelfUpdateTest, AcceptedUpdateIsInstalledAndTheProgramStartsAgain)
{
    RunAcceptedUpdate(false);
}

TEST_F(SelfUpdateTest, MandatoryUpdateIsInstalledWithTheInstallersScreensAndTheProgramStartsAgain)
{
    RunAcceptedUpdate(true);
}

TEST_F(SelfUpdateTest, UpdaterThatIsNotTheMakersIsNotRunAndTheProgramGoesOn)
{
    struct
    {
        const char* name;
        bool tampered;   // else unsigned
    } cases[] = {
        { "unsigned", false },
        { "tampered", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.tampered)
        {
            ASSERT_TRUE(
                httptest::WriteTampered(updatertest::SignedUpdaterProgram(), m_served.Path(L"dist\\updater.exe")));
        }
        else
        {
            ASSERT_TRUE(m_served.PutFile(L"dist\\updater.exe", updatertest::UpdaterProgram()));
        }
        size_t before = UpdaterRequests();
        int logOns = m_server.LogOns();
        ASSERT_NO_FATAL_FAILURE(Announce(Narrow(m_served.UrlOf(L"update.cab")) + "[S];Version 2.1"));

        CProgramProcess program;
        ASSERT_TRUE(program.Start(m_device.MainProgram()));
        ASSERT_NO_FATAL_FAILURE(LogOnAndAccept(program));
        HWND refused = program.WaitMessageBox(kRefused, 30000);
        ASSERT_NE(nullptr, refused) << DescribeWindows(program.Pid());
        PostMessageW(refused, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // The log-on goes on to the main menu, and the program runs on until Exit.
        HWND main = program.WaitMainWindow();
        HWND menu = NULL;
        ASSERT_TRUE(WaitFor([&] { return (menu = FindMainMenu(main)) != NULL || !program.IsRunning(); }, 30000));
        ASSERT_NE(nullptr, menu) << "the program did not go on after the refusal";
        EXPECT_EQ(logOns + 1, m_server.LogOns());
        EXPECT_EQ(before + 1, UpdaterRequests());
        // The refused file is gone, no request was written, nothing was put at the run
        // location or started there.
        EXPECT_FALSE(FileExists(Folder() + L"updater.exe"));
        EXPECT_FALSE(FileExists(m_device.RequestPath()));
        EXPECT_FALSE(FileExists(m_device.RunPath()));
        EXPECT_TRUE(m_device.InstallerRuns().empty());
        for (const std::wstring& name : httptest::FolderFiles(Folder()))
            EXPECT_EQ(std::wstring::npos, name.find(L".tmp")) << Narrow(name);
        PostCommand(menu, kIdMenuExit);
        DWORD code = 99;
        ASSERT_TRUE(program.WaitExit(30000, &code)) << "the program did not end after Exit";
        EXPECT_EQ(0u, code);
        ExpectNothingRunning();
    }
}
