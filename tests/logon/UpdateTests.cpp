// The self-update hand-off end to end: the test server announces a newer version at log-on,
// the question is answered, the updater comes from the HTTP test server (the build's test
// updaters, signed or not), the request is written, the updater copied to the device root
// of this process and started; and every way in which it must refuse.
#include "LogOnTestSupport.h"
#include "app/SelfUpdate.h"
#include "app/SelfUpdate.h"
#include "app/Settings.h"
#include "devices/UpdateManager.h"
#include "devices/HttpTestSupport.h"
#include "foundation/Utils.h"
#include "regext.h"
#include "resources/resource.h"
#include <atomic>
#include <mutex>
#include <set>
#include <thread>

using namespace httptest;

namespace
{

// Answers the message boxes of this process from another thread, as the user would, and
// keeps what they said.
class BoxAnswerer
{
public:
    // The thread runs from here on. Run reads m_stop and fills m_boxes and m_answered, so m_thread
    // has to stay the last member: members are constructed in declaration order, and by then the
    // others exist.
    explicit BoxAnswerer(int yesNoAnswer) : m_answer(yesNoAnswer), m_stop(false), m_thread([this] { Run(); }) {}
    ~BoxAnswerer()
    {
        // Stop first, then wait: a pass of Run still holds a pointer to this object, so the join
        // must end before the members go.
        m_stop = true;
        m_thread.join();
    }

    struct Box
    {
        std::wstring text;
        bool yesNo;
        // The thread that owns the box, so that a test can tell who asked.
        DWORD thread;
    };
    std::vector<Box> Boxes()
    {
        // Copied under the lock, since the answering thread may add a box at the same moment.
        std::lock_guard<std::mutex> lock(m_lock);
        return m_boxes;
    }

private:
    static BOOL CALLBACK Visit(HWND hWnd, LPARAM lParam)
    {
        BoxAnswerer* self = (BoxAnswerer*)lParam;
        DWORD pid = 0;
        DWORD thread = GetWindowThreadProcessId(hWnd, &pid);
        wchar_t cls[32];
        // Passes over windows of other processes, hidden ones, those that are not of the dialog
        // class #32770, and boxes answered before. TRUE keeps the enumeration going to the next
        // window.
        if (pid != GetCurrentProcessId() || !IsWindowVisible(hWnd) || GetClassNameW(hWnd, cls, 32) == 0
            || wcscmp(cls, L"#32770") != 0 || self->m_answered.count(hWnd) != 0)
            return TRUE;
        wchar_t text[1024] = { 0 };
        // 0xFFFF is the id of the static text in a message box.
        GetDlgItemTextW(hWnd, 0xFFFF, text, 1024);
        // A Yes button tells a question from a plain notice, which gets IDOK whatever m_answer is.
        bool yesNo = GetDlgItem(hWnd, IDYES) != NULL;
        {
            // Recorded before the answer is posted: once the box closes, the log-on goes on and
            // the test may call Boxes at once.
            std::lock_guard<std::mutex> lock(self->m_lock);
            self->m_boxes.push_back({ text, yesNo, thread });
        }
        // The posted click is handled later, so the box can still be visible on the next pass 20
        // ms on. Without this entry it would be recorded and answered twice.
        self->m_answered.insert(hWnd);
        PostMessageW(hWnd, WM_COMMAND, MAKEWPARAM(yesNo ? self->m_answer : IDOK, BN_CLICKED), 0);
        return TRUE;
    }

    void Run()
    {
        while (!m_stop)
        {
            EnumWindows(Visit, (LPARAM)this);
            Sleep(20);
        }
    }

    int m_answer;
    std::atomic<bool> m_stop;
    std::mutex m_lock;
    std::vector<Box> m_boxes;
    // Touched by the answering thread alone, hence outside the lock.
    std::set<HWND> m_answered;
    std::thread m_thread;
};

// Atomic because the hook may run on a thread other than the one that reads them; the first test
// checks which one it was.
std::atomic<int> gRuns{0};
std::atomic<DWORD> gRunThread{0};
std::atomic<BOOL> gRunResult{FALSE};

BOOL RecordingHook(LPCTSTR pszText, BOOL bMandatory)
{
    // Runs the real update and passes its result on, so the log-on goes the same way as with
    // RunSelfUpdate itself.
    gRuns++;
    gRunThread = GetCurrentThreadId();
    gRunResult = RunSelfUpdate(pszText, bMandatory);
    return gRunResult;
}

std::wstring Text(UINT id)
{
    CString text;
    text.LoadString(id);
    return (LPCTSTR)text;
}

class UpdateTest : public LogOnTest
{
protected:
    void SetUp() override
    {
        LogOnTest::SetUp();
        ASSERT_NE(0u, Port()) << "run beside tests/server/run-with-http.sh";
        ASSERT_TRUE(m_served.Ok());
        ASSERT_TRUE(TrustTestRoot());
        // A device key and a device root of this process: "\Swaprunner.exe" lands in m_root.
        wchar_t key[64];
        // The process id in the key keeps test processes that run at the same time off each
        // other's device settings.
        wsprintfW(key, L"Software\\TarvelTest\\UpdateDevice-%lu", GetCurrentProcessId());
        SetEnvironmentVariableW(L"TARVEL_DEVICE_KEY", key);
        SetDeviceString(L"DeviceRoot", m_root.Path());
        m_folder = (LPCTSTR)GetAppDirectory();
        // Left over from a run that broke off, an updater here would count as present and not be
        // fetched.
        DeleteFileW((m_folder + L"updater.exe").c_str());
        DeleteFileW((m_folder + L"update.dat").c_str());
        // The updater is then asked for below this folder as dist/updater.exe, which is where
        // Serve puts it and DistRequests counts it.
        GetPropertyStore()->Set(_T("DistributionServer"), Url(L"/" + m_served.Name()).c_str());
        CreateDirectoryW(m_served.Path(L"dist").c_str(), NULL);
        SetSelfUpdateHook(RecordingHook);
        gRuns = 0;
        gRunThread = 0;
        gRunResult = FALSE;
        m_manager->SetLogOnTimeout(30000);
    }

    void TearDown() override
    {
        DeleteFileW((m_folder + L"updater.exe").c_str());
        DeleteFileW((m_folder + L"update.dat").c_str());
        SetDeviceString(L"DeviceRoot", L"");
        LogOnTest::TearDown();
    }

    void Serve(const wchar_t* pszSigner)
    {
        ASSERT_TRUE(m_served.PutFile(L"dist\\updater.exe", TestUpdater(pszSigner)));
    }

    // A log-on that the server answers with the update line, then "220 OK".
    void LogOnWithAnnouncement(const std::string& line, bool thenOk = true)
    {
        // The server is given its answers before the log-on starts, in the order in which they are
        // to come.
        ASSERT_TRUE(m_server->Do("answer " + line));
        if (thenOk)
        {
            ASSERT_TRUE(m_server->Do("answer 220 OK"));
        }
        ResultHolder result(LogOnAs(_T("driver"), _T("secret")));
        ASSERT_NE(nullptr, result.p);
        m_ok = result->IsOk() != FALSE;
    }

    std::wstring Run() const { return m_root / L"Swaprunner.exe"; }
    // A started test updater writes its command line beside itself under this name, so the file
    // shows that the copy ran and with which arguments.
    std::wstring Started() const { return Run() + L".cmdline"; }
    bool UpdaterPresent() const { return FileExists(m_folder + L"updater.exe"); }
    bool RequestPresent() const { return FileExists(m_folder + L"update.dat"); }
    size_t DistRequests() const
    {
        // Narrowing character by character holds for ASCII names.
        return RequestsFor("/" + std::string(m_served.Name().begin(), m_served.Name().end()) + "/dist/updater.exe").size();
    }
    std::string UpdateUrl() const
    {
        std::wstring url = Url(L"/pkg/update.cab");
        return std::string(url.begin(), url.end());
    }

    ServedFolder m_served;
    TempDir m_root;
    std::wstring m_folder;
    bool m_ok = false;
};

}

TEST_F(UpdateTest, AcceptedUpdateFetchesVerifiesWritesCopiesAndStartsTheUpdater)
{
    Serve(L"maker");
    BoxAnswerer user(IDYES);
    // The [S] does not belong to the address and is gone from the request below; the text after
    // the semicolon appears in brackets behind the question.
    LogOnWithAnnouncement("602 " + UpdateUrl() + "[S];Version 2.1");
    EXPECT_TRUE(m_ok);
    EXPECT_EQ(1, gRuns.load());
    EXPECT_TRUE(gRunResult.load());
    // Asked on the thread that ran the log-on, not on the connection's.
    EXPECT_EQ(GetCurrentThreadId(), gRunThread.load());
    std::vector<BoxAnswerer::Box> boxes = user.Boxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(Text(IDS_UPDATE_OPTIONAL) + L"(Version 2.1)", boxes[0].text);
    EXPECT_TRUE(boxes[0].yesNo);
    EXPECT_EQ(GetCurrentThreadId(), boxes[0].thread);

    ASSERT_TRUE(UpdaterPresent());
    std::string request;
    ASSERT_TRUE(ReadFileBytes(m_folder + L"update.dat", request));
    std::wstring url = Url(L"/pkg/update.cab");
    // The mode is 1 for this optional update and 2 for a mandatory one. The return path is this
    // program's own, in the form that Doubled gives it.
    EXPECT_EQ(L"url=" + url + L"\napp-name=TarvelMobile\nreturn-path=" + Doubled((LPCTSTR)GetModulePath(NULL))
                  + L"\ninstall-mode=1\n",
              Utf16(request));

    std::string commandLine;
    // The updater is a process of its own and writes the file in its own time, hence the wait.
    ASSERT_TRUE(WaitForFile(Started(), commandLine));
    EXPECT_EQ(L"\"" + Run() + L"\" \"" + m_folder + L"update.dat\"", Utf16(commandLine));
    std::string updater, copy;
    ASSERT_TRUE(ReadFileBytes(TestUpdater(L"maker"), updater));
    ASSERT_TRUE(ReadFileBytes(Run(), copy));
    EXPECT_EQ(updater, copy);
    EXPECT_EQ(1u, DistRequests());
}

TEST_F(UpdateTest, MandatoryUpdateCannotBeDeclined)
{
    Serve(L"maker");
    // The box for a mandatory update has no Yes button, so the answerer presses OK and IDNO is not
    // used.
    BoxAnswerer user(IDNO);
    // No 220 follows the 601, yet the log-on must count as successful.
    LogOnWithAnnouncement("601 " + UpdateUrl(), false);
    EXPECT_TRUE(m_ok);   // let in by way of the update
    std::vector<BoxAnswerer::Box> boxes = user.Boxes();
    ASSERT_EQ(1u, boxes.size());
    EXPECT_EQ(Text(IDS_UPDATE_MANDATORY), boxes[0].text);
    EXPECT_FALSE(boxes[0].yesNo);
    std::string commandLine;
    EXPECT_TRUE(WaitForFile(Started(), commandLine));
    std::string request;
    ASSERT_TRUE(ReadFileBytes(m_folder + L"update.dat", request));
    // The line breaks on both sides make this match a whole line of the request.
    EXPECT_NE(std::wstring::npos, Utf16(request).find(L"\ninstall-mode=2\n"));
}

TEST_F(UpdateTest, DeclinedOptionalUpdateFetchesNothing)
{
    Serve(L"maker");
    BoxAnswerer user(IDNO);
    LogOnWithAnnouncement("602 " + UpdateUrl());
    EXPECT_TRUE(m_ok);
    EXPECT_EQ(1u, user.Boxes().size());
    EXPECT_FALSE(gRunResult.load());
    EXPECT_FALSE(UpdaterPresent());
    EXPECT_FALSE(RequestPresent());
    EXPECT_FALSE(FileExists(Run()));
    // No request reached the server, so the question comes before the download and not after it.
    EXPECT_EQ(0u, DistRequests());
}

TEST_F(UpdateTest, PresentUpdaterIsNotFetchedAgain)
{
    // Nothing is served in this test: a fetch would get a 404, and it would show in the count
    // below.
    ASSERT_TRUE(CopyFileW(TestUpdater(L"maker").c_str(), (m_folder + L"updater.exe").c_str(), FALSE));
    BoxAnswerer user(IDYES);
    LogOnWithAnnouncement("602 " + UpdateUrl());
    EXPECT_TRUE(gRunResult.load());
    std::string commandLine;
    EXPECT_TRUE(WaitForFile(Started(), commandLine));
    EXPECT_EQ(0u, DistRequests());
}

// Each refusal: nothing is started, what failed the check is gone, and the user is told.
TEST_F(UpdateTest, RefusedUpdaters)
{
    struct
    {
        const char* name;
        const wchar_t* served;      // what the server has, nullptr: nothing (404)
        const wchar_t* present;     // what lies in the program folder already
        bool tamperServed;
        bool runIsFolder;           // the run location cannot be written
        UINT told;                  // 0: no message
    } cases[] = {
        { "unsigned", L"none", nullptr, false, false, IDS_UPDATER_REFUSED },
        { "tampered", L"maker", nullptr, true, false, IDS_UPDATER_REFUSED },
        { "wrong signer", L"other", nullptr, false, false, IDS_UPDATER_REFUSED },
        { "missing on the server", nullptr, nullptr, false, false, 0 },
        { "present but unsigned, none on the server", nullptr, L"none", false, false, IDS_UPDATER_REFUSED },
        { "copy failed", L"maker", nullptr, false, true, IDS_UPDATE_FAILED },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Takes away what the case before had served, so that a case with nullptr really meets a
        // 404.
        DeleteFileW(m_served.Path(L"dist\\updater.exe").c_str());
        if (c.served != nullptr && c.tamperServed)
        {
            ASSERT_TRUE(WriteTampered(TestUpdater(c.served), m_served.Path(L"dist\\updater.exe")));
        }
        else if (c.served != nullptr)
            Serve(c.served);
        if (c.present != nullptr)
        {
            ASSERT_TRUE(CopyFileW(TestUpdater(c.present).c_str(), (m_folder + L"updater.exe").c_str(), FALSE));
        }
        if (c.runIsFolder)
        {
            // A folder of the same name stops the copy to the run location, although the updater
            // itself passes its check.
            ASSERT_TRUE(CreateDirectoryW(Run().c_str(), NULL));
        }
        // gRunResult needs no reset: a count of 1 below shows that the hook has set it in this
        // case.
        gRuns = 0;
        {
            // A new answerer starts with no boxes, so boxes[0] is the question and boxes[1] the
            // message, if one is due. The scope ends its thread before the files are looked at.
            BoxAnswerer user(IDYES);
            LogOnWithAnnouncement("602 " + UpdateUrl() + ";v3");
            EXPECT_EQ(1, gRuns.load());
            EXPECT_FALSE(gRunResult.load());   // no updater, and no browser on this device
            std::vector<BoxAnswerer::Box> boxes = user.Boxes();
            ASSERT_EQ(c.told != 0 ? 2u : 1u, boxes.size());
            if (c.told != 0)
            {
                EXPECT_EQ(Text(c.told), boxes[1].text);
            }
        }
        // The updater stays in the one case where the copy failed, since it had passed the check;
        // in the others it was removed or did not arrive.
        EXPECT_EQ(c.runIsFolder, UpdaterPresent());
        EXPECT_FALSE(RequestPresent());
        EXPECT_FALSE(FileExists(Started()));
        EXPECT_TRUE(FolderFiles(m_root.Path()).empty());
        for (const std::wstring& name : FolderFiles(m_folder))
            EXPECT_EQ(std::wstring::npos, name.find(L".tmp"));
        if (c.runIsFolder)
            RemoveDirectoryW(Run().c_str());
        // An updater kept after a failed copy would otherwise be present for a case added behind
        // it.
        DeleteFileW((m_folder + L"updater.exe").c_str());
    }
}

TEST_F(UpdateTest, StaleCopyAtTheRunLocationIsReplacedBeforeTheStart)
{
    Serve(L"maker");
    // An updater from another signer: if the copy were skipped because a file is there already,
    // this one would be started.
    ASSERT_TRUE(CopyFileW(TestUpdater(L"other").c_str(), Run().c_str(), FALSE));
    BoxAnswerer user(IDYES);
    LogOnWithAnnouncement("602 " + UpdateUrl());
    EXPECT_TRUE(gRunResult.load());
    std::string commandLine;
    ASSERT_TRUE(WaitForFile(Started(), commandLine));
    std::string updater, copy;
    ASSERT_TRUE(ReadFileBytes(TestUpdater(L"maker"), updater));
    ASSERT_TRUE(ReadFileBytes(Run(), copy));
    EXPECT_EQ(updater, copy);
}

TEST_F(UpdateTest, WithoutUpdaterTheBrowserOpensTheUpdate)
{
    ASSERT_TRUE(CreateDirectoryW((m_root / L"windows").c_str(), NULL));
    std::wstring browser = m_root / L"windows\\iexplore.exe";
    // The unsigned test updater plays the browser because it records its command line. With this
    // file in place the result is TRUE; in the refused case with nothing on the server and no
    // browser it is FALSE.
    ASSERT_TRUE(CopyFileW(TestUpdater(L"none").c_str(), browser.c_str(), FALSE));
    BoxAnswerer user(IDYES);
    LogOnWithAnnouncement("602 " + UpdateUrl() + "[S]");
    EXPECT_TRUE(gRunResult.load());
    EXPECT_EQ(1u, user.Boxes().size());   // the question is asked once
    std::string commandLine;
    ASSERT_TRUE(WaitForFile(browser + L".cmdline", commandLine));
    // The browser gets the address unquoted and without the [S].
    EXPECT_EQ(L"\"" + browser + L"\" " + Url(L"/pkg/update.cab"), Utf16(commandLine));
}
