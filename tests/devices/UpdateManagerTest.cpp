// The pieces of the self-update hand-off: the server's update text, the request file byte for
// byte, the process start's command line and the browser fallback (a stand-in browser under
// the device root of this process records how it was started).
#include <gtest/gtest.h>
#include "HttpTestSupport.h"
#include "ScannerTestSupport.h"
#include "cepaths.h"
#include "devices/StartProcess.h"
#include "devices/UpdateManager.h"
#include "support/TempDir.h"
#include <functional>

using namespace httptest;

namespace
{

void SetDeviceRoot(const std::wstring& root)
{
    // Called for its effect before the value is stored; the result is not needed.
    scantest::DeviceKey();
    SetDeviceString(L"DeviceRoot", root);
}

}

TEST(UpdateInfoTest, ParsesTheServersText)
{
    struct
    {
        const wchar_t* text;
        const wchar_t* url;
        const wchar_t* description;
        int mode;
    } cases[] = {
        { L"http://h/u.cab[S];Version 2.1", L"http://h/u.cab", L"Version 2.1", 1 },
        { L"http://h/u.cab", L"http://h/u.cab", L"", 2 },
        { L";http://h/u.cab", L";http://h/u.cab", L"", 2 },
        { L"http://h/u.cab;a;b", L"http://h/u.cab", L"a;b", 2 },
        // The marker counts only at the end of the address.
        { L"http://h/[S]/u.cab;x", L"http://h/[S]/u.cab", L"x", 2 },
        { L"http://h/updates", L"http://h/updates", L"", 2 },
        { L"", L"", L"", 2 },
    };
    for (const auto& c : cases)
    {
        CUpdateInfo info;
        info.Parse(c.text);
        EXPECT_EQ(c.url, std::wstring((LPCTSTR)info.GetUrl())) << c.text;
        EXPECT_EQ(c.description, std::wstring((LPCTSTR)info.GetDescription())) << c.text;
        EXPECT_EQ(c.mode, info.GetInstallMode()) << c.text;
    }
}

TEST(UpdateInfoTest, QuestionCarriesTheDescription)
{
    // The flag picks the first or second text. A description is appended in parentheses, and an
    // empty one adds none.
    EXPECT_EQ(L"Optional?(v2)", std::wstring((LPCTSTR)CUpdateManager::MakeQuestion(L"Optional?", L"Must.", FALSE, L"v2")));
    EXPECT_EQ(L"Must.", std::wstring((LPCTSTR)CUpdateManager::MakeQuestion(L"Optional?", L"Must.", TRUE, L"")));
}

TEST(UpdateDataFileTest, TheRequestIsWrittenWholeAndReadsBackAsItWas)
{
    CUpdateInfo info;
    info.SetUrl(L"u");
    info.SetAppName(L"a");
    info.SetReturnPath(L"r");
    std::wstring path = (LPCTSTR)CUpdateDataFile::GetPath();
    // The old content is longer than the new, so a write that did not cut the file would leave x
    // bytes at its end.
    ASSERT_TRUE(WriteFileBytes(path, std::string(500, 'x')));   // an old, longer request
    ASSERT_TRUE(CUpdateDataFile::Write(info));
    std::string bytes;
    ASSERT_TRUE(ReadFileBytes(path, bytes));
    // The four lines have 6, 11, 14 and 15 characters, 46 together, and two bytes each make 92.
    // There is no room for a byte order mark.
    EXPECT_EQ(92u, bytes.size());
    EXPECT_EQ(L"url=u\napp-name=a\nreturn-path=r\ninstall-mode=2\n", Utf16(bytes));

    // A line break in a value is written as a backslash and n. Otherwise the third value would end
    // its line early and add an install-mode line of its own.
    struct
    {
        const wchar_t* value;
        const wchar_t* written;
    } cases[] = {
        { L"\\Program Files\\App\\app.exe", L"\\\\Program Files\\\\App\\\\app.exe" },
        { L"http://h/a#b", L"http://h/a\\#b" },
        { L"x\ninstall-mode=0", L"x\\ninstall-mode=0" },
        { L"tab\there\r", L"tab\\there\\r" },
        { L"a=b:c", L"a=b:c" },
    };
    for (const auto& c : cases)
    {
        info.SetReturnPath(c.value);
        info.SetInstallMode(1);
        ASSERT_TRUE(CUpdateDataFile::Write(info));
        ASSERT_TRUE(ReadFileBytes(path, bytes));
        EXPECT_EQ(std::wstring(L"url=u\napp-name=a\nreturn-path=") + c.written + L"\ninstall-mode=1\n", Utf16(bytes));
    }
    // Nothing else is left in the program folder.
    for (const std::wstring& name : FolderFiles((LPCTSTR)CUpdateDataFile::GetProgramFolder()))
        EXPECT_EQ(std::wstring::npos, name.find(L".tmp")) << std::string(name.begin(), name.end());
    DeleteFileW(path.c_str());
}

TEST(StartProcessTest, ProgramAndArgumentAreQuoted)
{
    TempDir root;
    SetDeviceRoot(root.Path());
    std::wstring program = root / L"Swaprunner.exe";
    ASSERT_TRUE(CopyFileW(TestUpdater(L"none").c_str(), program.c_str(), FALSE));

    struct
    {
        // A trailing backslash is doubled so that it does not escape the closing quote. An
        // argument with a quote inside is refused, and an empty one adds nothing, not even a pair
        // of quotes.
        const wchar_t* argument;
        std::wstring arguments;
        BOOL started;
    } cases[] = {
        { L"C:\\Program Files\\App\\update.dat", L" \"C:\\Program Files\\App\\update.dat\"", TRUE },
        { L"", L"", TRUE },
        { L"C:\\dir\\", L" \"C:\\dir\\\\\"", TRUE },
        { L"a\" b", L"", FALSE },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.argument, c.argument + wcslen(c.argument)));
        std::wstring log = program + L".cmdline";
        // The log of the previous case must go first, or the wait below could be satisfied by it.
        DeleteFileW(log.c_str());
        EXPECT_EQ(c.started, StartProcess(L"\\Swaprunner.exe", c.argument));
        if (c.started)
        {
            std::string bytes;
            // The started process writes its log in its own time, so the test waits for the file
            // instead of reading it at once.
            ASSERT_TRUE(WaitForFile(log, bytes));
            EXPECT_EQ(L"\"" + program + L"\"" + c.arguments, Utf16(bytes));
        }
    }
    EXPECT_FALSE(StartProcess(L"", L"x"));
    EXPECT_FALSE(StartProcess(L"\\absent.exe", L"x"));
    // The root is a setting that outlives this test, and the temporary folder does not.
    SetDeviceRoot(L"");
}

TEST(StartProcessTest, DeviceRootIsTheSystemDrive)
{
    SetDeviceRoot(L"");
    // Just a path starting with a single backslash is placed on the drive; one with a drive letter
    // or a share name is returned as it is.
    EXPECT_EQ(L"C:\\update.cab", std::wstring((LPCTSTR)CeDevicePath(L"\\update.cab")));
    EXPECT_EQ(L"D:\\x", std::wstring((LPCTSTR)CeDevicePath(L"D:\\x")));
    EXPECT_EQ(L"\\\\host\\share", std::wstring((LPCTSTR)CeDevicePath(L"\\\\host\\share")));
}

TEST(UpdatePromptTest, BrowserGetsOnlyAWebAddress)
{
    TempDir root;
    SetDeviceRoot(root.Path());
    ASSERT_TRUE(CreateDirectoryW((root / L"windows").c_str(), NULL));
    std::wstring browser = root / L"windows\\iexplore.exe";
    ASSERT_TRUE(CopyFileW(TestUpdater(L"none").c_str(), browser.c_str(), FALSE));

    struct
    {
        // A null url means the prompt must refuse the text. Spaces and quotes are among the
        // reasons, since the address goes onto the command line unquoted and could otherwise add
        // arguments.
        const wchar_t* text;
        const wchar_t* url;
    } cases[] = {
        { L"http://h/update.cab[S];Version 2", L"http://h/update.cab" },
        { L"https://h/updates", L"https://h/updates" },   // a trailing "s" is part of the address
        { L"http://h/a b", nullptr },
        { L"http://h/\" -k", nullptr },
        { L"file:///c:/windows/system32/cmd.exe", nullptr },
        { L"", nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
        std::wstring log = browser + L".cmdline";
        DeleteFileW(log.c_str());
        CUpdatePrompt prompt;
        // The answer is set in advance, so Ask can be run without a user.
        prompt.SetAnswered(TRUE);
        EXPECT_EQ(c.url != nullptr, prompt.Ask(c.text, FALSE) != FALSE);
        if (c.url != nullptr)
        {
            std::string bytes;
            ASSERT_TRUE(WaitForFile(log, bytes));
            // The program path is quoted but the address is not, and the [S] marker and
            // description are gone by now.
            EXPECT_EQ(L"\"" + browser + L"\" " + c.url, Utf16(bytes));
        }
    }
    SetDeviceRoot(L"");
}
