// Downloads against a real HTTP server on loopback: what each answer of the server gives,
// which files remain, and the progress reported.
#include <gtest/gtest.h>
#include "HttpTestSupport.h"
#include "ScannerTestSupport.h"
#include "connmgr.h"
#include "devices/DownloadFile.h"
#include "devices/HttpDownload.h"
#include "regext.h"
#include "support/TempDir.h"
#include <functional>

using namespace httptest;

namespace
{

// File check for RefusedFileIsDeleted. It refuses whatever it is given, and its text has to come
// out of Download unchanged as the error.
BOOL RefuseEverything(LPCTSTR, CString& strError)
{
    strError = _T("refused by the test");
    return FALSE;
}

class DownloadTest : public testing::Test
{
protected:
    // A failed ASSERT here keeps the test body from running, so a test may rely on the server
    // being up and on both served files being in place.
    void SetUp() override
    {
        ASSERT_NE(0u, Port()) << "run beside tests/server/run-with-http.sh";
        ASSERT_TRUE(m_served.Ok());
        // Four full reads and 123 bytes more: with at most ReadSize bytes to a piece the body
        // takes five pieces or more, the last one short. The progress test counts on that number.
        m_body = RandomBytes(4 * CHttpDownload::ReadSize + 123);
        ASSERT_TRUE(m_served.Put(L"f.bin", m_body));
        ASSERT_TRUE(m_served.Put(L"small.bin", "tiny"));
        m_target = m_local / L"f.bin";
        scantest::DeviceKey();
    }

    // Nothing but the named files in the local folder.
    void ExpectLocalFiles(const std::vector<std::wstring>& expected)
    {
        // Compares the complete listing of the folder, so a partial or temporary file left beside
        // the target fails the test as well.
        EXPECT_EQ(expected, FolderFiles(m_local.Path()));
    }

    ServedFolder m_served;
    TempDir m_local;
    // Same file name as the served one, but in the separate local folder, so a download cannot
    // overwrite its own source.
    std::wstring m_target;
    std::string m_body;
};

// The address is a function and not a string because it contains the name of the fixture's served
// folder, which does not exist yet when the constant table is built.
struct FailureCase
{
    const wchar_t* name;
    std::function<std::wstring(const ServedFolder&)> url;
};

// Covers refusing statuses, bodies that break off, servers that fall silent before or during the
// body, a port without a server, and a scheme other than HTTP. A new kind of failure needs just a
// row here to be held to the checks of EveryFailureLeavesNoFileAndSaysWhy.
const FailureCase kFailures[] = {
    { L"404", [](const ServedFolder& s) { return Url(L"/status/404/" + s.Name() + L"/f.bin"); } },
    { L"500", [](const ServedFolder& s) { return Url(L"/status/500/" + s.Name() + L"/f.bin"); } },
    { L"missing file", [](const ServedFolder& s) { return s.UrlOf(L"absent.bin"); } },
    { L"redirect", [](const ServedFolder& s) { return s.UrlOf(L"f.bin", L"redirect"); } },
    { L"cut mid-body", [](const ServedFolder& s) { return s.UrlOf(L"f.bin", L"cut"); } },
    { L"stall before the answer", [](const ServedFolder& s) { return s.UrlOf(L"f.bin", L"stall"); } },
    { L"stall in the body", [](const ServedFolder& s) { return s.UrlOf(L"f.bin", L"stallbody"); } },
    { L"nobody listening", [](const ServedFolder&) { return std::wstring(L"http://127.0.0.1:1/f.bin"); } },
    { L"not a web address", [](const ServedFolder&) { return std::wstring(L"ftp://127.0.0.1/f.bin"); } },
};

}

TEST_F(DownloadTest, WholeBodyWithLengthReportsProgressFromZeroToHundred)
{
    CHttpDownload download;
    ProgressRecorder progress;
    CString error;
    ASSERT_TRUE(download.Download(m_served.UrlOf(L"f.bin").c_str(), m_target.c_str(), error, &progress))
        << (LPCTSTR)error;
    std::string got;
    ASSERT_TRUE(ReadFileBytes(m_target, got));
    EXPECT_EQ(m_body, got);
    ASSERT_FALSE(progress.percents.empty());
    EXPECT_EQ(0, progress.percents.front());
    EXPECT_EQ(100, progress.percents.back());
    // Equal neighbours pass, so two pieces may report the same percentage, but the number may not
    // go back.
    EXPECT_TRUE(std::is_sorted(progress.percents.begin(), progress.percents.end()));
    EXPECT_GE(progress.percents.size(), 5u);   // one report per piece
    ExpectLocalFiles({ L"f.bin" });
    // The updater download sends no user agent of its own.
    std::vector<std::string> requests = RequestsFor("/" + std::string(m_served.Name().begin(), m_served.Name().end()) + "/f.bin");
    // Exactly one request: the download neither probes for the size beforehand nor fetches the
    // file twice.
    ASSERT_EQ(1u, requests.size());
    EXPECT_EQ(std::string::npos, requests[0].find("vko_client"));
}

// Without a length there is no total to divide by, so no percentage can be given on the way. The
// single 100 is reported once the body is complete.
TEST_F(DownloadTest, BodyWithoutLengthIsWholeAndReportsOnlyTheEnd)
{
    CHttpDownload download;
    ProgressRecorder progress;
    CString error;
    ASSERT_TRUE(download.Download(m_served.UrlOf(L"f.bin", L"nolength").c_str(), m_target.c_str(), error, &progress))
        << (LPCTSTR)error;
    std::string got;
    ASSERT_TRUE(ReadFileBytes(m_target, got));
    EXPECT_EQ(m_body, got);
    EXPECT_EQ(std::vector<int>({ 100 }), progress.percents);
}

TEST_F(DownloadTest, EveryFailureLeavesNoFileAndSaysWhy)
{
    for (const FailureCase& c : kFailures)
    {
        SCOPED_TRACE(testing::Message() << std::string(c.name, c.name + wcslen(c.name)));
        // A new object for each row, so that no state of one failure reaches the next.
        CHttpDownload download;
        // Shortened for the two stall rows, which end only by this time-out.
        download.SetDataTimeout(1500);
        ProgressRecorder progress;
        CString error;
        EXPECT_FALSE(download.Download(c.url(m_served).c_str(), m_target.c_str(), error, &progress));
        EXPECT_FALSE(error.IsEmpty());
        ExpectLocalFiles({});
        // Progress may have started, as with a body that is cut, but 100 is kept for a download
        // that succeeded.
        EXPECT_TRUE(progress.percents.empty() || progress.percents.back() < 100);
    }
}

// The exact texts, since they are what the caller gets to show. The redirect row reports 302
// itself, which proves that the redirect is not followed. Progress is left out here: the argument
// is optional.
TEST_F(DownloadTest, ErrorTextsNameTheFault)
{
    struct
    {
        std::wstring url;
        const wchar_t* text;
    } cases[] = {
        { Url(L"/status/404/x"), L"The server answered with HTTP status 404." },
        { m_served.UrlOf(L"f.bin", L"redirect"), L"The server answered with HTTP status 302." },
        { m_served.UrlOf(L"f.bin", L"cut"), L"The connection with the server has been terminated." },
    };
    for (const auto& c : cases)
    {
        CHttpDownload download;
        CString error;
        EXPECT_FALSE(download.Download(c.url.c_str(), m_target.c_str(), error));
        EXPECT_EQ(c.text, std::wstring((LPCTSTR)error));
    }
}

// An existing target may be replaced only by a complete body. The cut download has to leave the
// old content and no second file beside it; writing straight into the target would break this.
TEST_F(DownloadTest, FailureKeepsTheFileThatWasThere)
{
    ASSERT_TRUE(WriteFileBytes(m_target, "the old updater"));
    CHttpDownload download;
    CString error;
    EXPECT_FALSE(download.Download(m_served.UrlOf(L"f.bin", L"cut").c_str(), m_target.c_str(), error));
    std::string got;
    ASSERT_TRUE(ReadFileBytes(m_target, got));
    EXPECT_EQ("the old updater", got);
    ExpectLocalFiles({ L"f.bin" });

    // The same object is used again on purpose: a failure must not spoil the next download, and
    // the old file must not stand in its way.
    ASSERT_TRUE(download.Download(m_served.UrlOf(L"f.bin").c_str(), m_target.c_str(), error)) << (LPCTSTR)error;
    ASSERT_TRUE(ReadFileBytes(m_target, got));
    EXPECT_EQ(m_body, got);
}

// The server delivers the whole body here, so the refusal of the check alone makes the download
// fail. A refused file may not stay under the target name or any other.
TEST_F(DownloadTest, RefusedFileIsDeleted)
{
    CHttpDownload download;
    download.SetFileCheck(RefuseEverything);
    CString error;
    EXPECT_FALSE(download.Download(m_served.UrlOf(L"f.bin").c_str(), m_target.c_str(), error));
    EXPECT_EQ(L"refused by the test", std::wstring((LPCTSTR)error));
    ExpectLocalFiles({});
}

// An empty address, an empty target path and a target in a folder that does not exist all have to
// come back as a failed download.
TEST_F(DownloadTest, BadArgumentsGiveAnError)
{
    CHttpDownload download;
    CString error;
    EXPECT_FALSE(download.Download(_T(""), m_target.c_str(), error));
    EXPECT_FALSE(error.IsEmpty());
    EXPECT_FALSE(download.Download(m_served.UrlOf(L"f.bin").c_str(), _T(""), error));
    EXPECT_FALSE(download.Download(m_served.UrlOf(L"f.bin").c_str(), (m_local / L"no\\such\\folder.bin").c_str(), error));
    EXPECT_FALSE(error.IsEmpty());
}

// Maps the server's answers to the result codes of DownloadFile. A stall inside the body counts as
// DownloadFileFailed, while a server that never begins to answer gives DownloadFileTimedOut in the
// next test.
TEST_F(DownloadTest, DownloadFileResults)
{
    struct
    {
        const char* name;
        std::wstring url;
        int result;
        bool file;
    } cases[] = {
        { "200 with length", m_served.UrlOf(L"f.bin"), DownloadFileDone, true },
        { "200 without length", m_served.UrlOf(L"f.bin", L"nolength"), DownloadFileDone, true },
        { "404", Url(L"/status/404/x"), DownloadFileFailed, false },
        { "redirect", m_served.UrlOf(L"f.bin", L"redirect"), DownloadFileFailed, false },
        { "cut", m_served.UrlOf(L"f.bin", L"cut"), DownloadFileFailed, false },
        { "stall in the body", m_served.UrlOf(L"f.bin", L"stallbody"), DownloadFileFailed, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        CConnMgrConnection connection;
        EXPECT_EQ(c.result, DownloadFile(&connection, c.url.c_str(), m_target.c_str(), 2));
        EXPECT_EQ(c.file, FileExists(m_target));
        if (c.file)
        {
            std::string got;
            ASSERT_TRUE(ReadFileBytes(m_target, got));
            EXPECT_EQ(m_body, got);
            // Removed by the test itself, so that the empty-folder check below holds for good and
            // bad rows alike and the next row starts without a target.
            DeleteFileW(m_target.c_str());
        }
        ExpectLocalFiles({});
    }
    // The bridge download names itself to the server.
    std::vector<std::string> requests = RequestsFor("/" + std::string(m_served.Name().begin(), m_served.Name().end()) + "/f.bin");
    ASSERT_FALSE(requests.empty());
    // The first request belongs to the first row. The plain CHttpDownload test checks the
    // opposite, that this name is absent.
    EXPECT_NE(std::string::npos, requests[0].find("vko_client"));
}

TEST_F(DownloadTest, DownloadFileGivesUpOnAServerThatNeverAnswers)
{
    // Taken before the call, as the measure for the thread count at the end.
    int threads = CountProcessThreads();
    CConnMgrConnection connection;
    DWORD start = GetTickCount();
    EXPECT_EQ(DownloadFileTimedOut, DownloadFile(&connection, m_served.UrlOf(L"f.bin", L"stall").c_str(),
                                                 m_target.c_str(), 1));
    // The unsigned difference stays right even if the tick counter wraps to zero during the call.
    EXPECT_LT(GetTickCount() - start, 10000u);
    ExpectLocalFiles({});
    // The opening thread ends by itself once its own time-out has passed.
    EXPECT_TRUE(WaitFor([&] { return CountProcessThreads() <= threads; }, 30000));
}

// The connection status is played through a registry value. A suspended connection is good enough
// for a download, just as a connected one is; a failed one gives DownloadFileFailed and leaves no
// file.
TEST_F(DownloadTest, DownloadFileNeedsAConnection)
{
    std::wstring key = scantest::DeviceKey();
    struct
    {
        DWORD status;
        int result;
    } cases[] = {
        { CONNMGR_STATUS_CONNECTIONFAILED, DownloadFileFailed },
        { CONNMGR_STATUS_SUSPENDED, DownloadFileDone },
        { CONNMGR_STATUS_CONNECTED, DownloadFileDone },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        // Written before the connection object is made, so that the object meets this row's status
        // from its beginning.
        ASSERT_EQ(S_OK, RegistrySetDWORD(HKEY_CURRENT_USER, key.c_str(), L"ConnMgrStatus", c.status));
        CConnMgrConnection connection;
        EXPECT_EQ(c.result, DownloadFile(&connection, m_served.UrlOf(L"small.bin").c_str(), m_target.c_str(), 5));
        EXPECT_EQ(c.result == DownloadFileDone, FileExists(m_target));
        // On the failed row there is nothing to delete, and the result is ignored for that reason.
        DeleteFileW(m_target.c_str());
    }
    HKEY hKey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, KEY_SET_VALUE, &hKey) == ERROR_SUCCESS)
    {
        // Takes the value away again, so that later tests of this process do not inherit the last
        // row's status.
        RegDeleteValueW(hKey, L"ConnMgrStatus");
        RegCloseKey(hKey);
    }
}
