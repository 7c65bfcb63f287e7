// The update request as the updater reads it: whatever the main program writes reads back
// as it was, and the reader's own rules for hand-made files.
#include <gtest/gtest.h>
#include "devices/HttpTestSupport.h"
#include "devices/UpdateManager.h"
#include "support/TempDir.h"
#include "updater/UpdateRequest.h"

namespace
{

// Gives the raw bytes of the text as a request file holds them: sizeof(wchar_t) bytes per unit,
// with no terminator and no byte-order mark added. "url" becomes 6 bytes with the two-byte wchar_t
// of Windows. A test that wants a mark puts it into the text itself.
std::string Utf16Bytes(const std::wstring& text)
{
    return std::string((const char*)text.data(), text.size() * sizeof(wchar_t));
}

// Takes the length from GetLength rather than from a terminator, so a null inside the value would
// show up in a comparison. The result compares by content with the wide literals of the tests.
std::wstring Text(const CString& text)
{
    return std::wstring((LPCTSTR)text, text.GetLength());
}

}

TEST(UpdateRequestTest, ReadsBackWhatTheMainProgramWrites)
{
    TempDir dir;
    std::wstring path = dir / L"update.dat";
    const wchar_t* values[] = {
        L"C:\\Program Files\\TarvelMobile\\TarvelMobile.exe",
        L"\\\\host\\share\\dir\\",
        L"http://h/a#b?x=1&y=#z",
        L"two\nlines\r\nand\ttab",
        L"key=value:more=",
        L"\\n is not a line feed, \\# is not a comment",
        L"Oppdatering på én linje",
        L"",
    };
    // A file without a mode line reads as mode 2 (see HandMadeFiles), so it is modes 0 and 1 that
    // prove the mode really travels through the file.
    for (int mode = 0; mode <= 2; mode++)
    {
        for (const wchar_t* value : values)
        {
            SCOPED_TRACE(std::string(value, value + wcslen(value)));
            CUpdateInfo info;
            // The same value goes into all three text fields, so the escaping of backslashes, line
            // breaks and "#" is checked for each of them.
            info.SetUrl(value);
            info.SetAppName(value);
            info.SetReturnPath(value);
            info.SetInstallMode(mode);
            CString text = CUpdateDataFile::Format(info);
            ASSERT_TRUE(WriteFileBytes(path, Utf16Bytes(Text(text))));
            // The reader hands the request out twice, as its result and through the holder. Both
            // are the same object, so the single delete of pHolder below frees it.
            CUpdateRequest* pHolder = NULL;
            CUpdateRequest* pRequest = ReadUpdateRequest(pHolder, path.c_str());
            ASSERT_NE(nullptr, pRequest);
            EXPECT_EQ(pHolder, pRequest);
            EXPECT_EQ(value, Text(pRequest->GetUrl()));
            EXPECT_EQ(value, Text(pRequest->GetAppName()));
            EXPECT_EQ(value, Text(pRequest->GetReturnPath()));
            EXPECT_EQ(mode, pRequest->GetInstallMode());
            delete pHolder;
        }
    }
}

TEST(UpdateRequestTest, HandMadeFiles)
{
    struct
    {
        const wchar_t* text;
        const wchar_t* url;
        int mode;
    } cases[] = {
        { L"url=x\n", L"x", 2 },                               // no mode: the installer's screens
        { L"url=x\ninstall-mode=\n", L"x", 0 },                // an empty mode line reads as 0
        { L"url=x\ninstall-mode=", L"x", 2 },                  // at the very end it counts for nothing
        { L"URL=x\nInstall-Mode=1\n", L"x", 1 },               // keys without case
        { L"# url=no\nurl=y\n", L"y", 2 },
        { L"url=a#b\n", L"ab", 2 },
        { L"url=a\\qb\n", L"aqb", 2 },
        { L"url=C:\\\\dir\\\\app.exe\r\n", L"C:\\dir\\app.exe", 2 },
        { L"url=\\#x\\r\\\\\n", L"#x\r\\", 2 },
        { L"old:url=z\n", L"z", 2 },                           // ":" in a key starts it anew
        { L"url=a=b:c\n", L"a=b:c", 2 },
        { L"\xFEFFurl=x\ninstall-mode=1\n", L"", 1 },          // a byte-order mark spoils the first key
        { L"install-mode=7\nurl=a\nurl=b\n", L"b", 7 },
        { L"", L"", 2 },
    };
    TempDir dir;
    std::wstring path = dir / L"update.dat";
    // One holder serves all cases, which also shows that nothing carries over from one read to the
    // next: after the case with mode 7 and url "b", the empty file must give an empty url and mode
    // 2 again.
    CUpdateRequest* pHolder = NULL;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.text, c.text + wcslen(c.text)));
        ASSERT_TRUE(WriteFileBytes(path, Utf16Bytes(c.text)));
        CUpdateRequest* pRequest = ReadUpdateRequest(pHolder, path.c_str());
        ASSERT_NE(nullptr, pRequest);
        EXPECT_EQ(c.url, Text(pRequest->GetUrl()));
        EXPECT_EQ(c.mode, pRequest->GetInstallMode());
    }
    delete pHolder;
}

TEST(UpdateRequestTest, WhatIsNoRequest)
{
    TempDir dir;
    std::wstring path = dir / L"update.dat";
    // Starts with a real object in the holder, so that the first failing read shows the holder
    // being set to NULL. The calls after it begin with an empty holder.
    CUpdateRequest* pHolder = new CUpdateRequest;
    EXPECT_EQ(nullptr, ReadUpdateRequest(pHolder, (dir / L"missing.dat").c_str()));
    EXPECT_EQ(nullptr, pHolder);
    EXPECT_EQ(nullptr, ReadUpdateRequest(pHolder, L""));
    EXPECT_EQ(nullptr, ReadUpdateRequest(pHolder, NULL));

    // A value longer than any address or path is not a request.
    ASSERT_TRUE(WriteFileBytes(path, Utf16Bytes(L"url=" + std::wstring(100000, L'a') + L"\n")));
    EXPECT_EQ(nullptr, ReadUpdateRequest(pHolder, path.c_str()));
    EXPECT_EQ(nullptr, pHolder);

    // A stray last byte is no unit of text.
    ASSERT_TRUE(WriteFileBytes(path, Utf16Bytes(L"url=x\ninstall-mode=1\n") + "\x41"));
    // The text has 21 units, or 42 bytes, and the extra byte makes 43. Mode 1 instead of the
    // default 2 shows that the line just before the stray byte still counts.
    CUpdateRequest* pRequest = ReadUpdateRequest(pHolder, path.c_str());
    ASSERT_NE(nullptr, pRequest);
    EXPECT_EQ(L"x", Text(pRequest->GetUrl()));
    EXPECT_EQ(1, pRequest->GetInstallMode());
    delete pHolder;
}

// The path is worked out from the text of the request's path alone: everything up to the last
// backslash is kept and the program's name follows. Without a backslash there is no folder to
// start from, and the result is empty.
TEST(UpdateRequestTest, TheProgramStartedAgainIsTheInstalledOne)
{
    EXPECT_EQ(L"C:\\Program Files\\TarvelMobile\\TarvelMobile.exe",
              Text(GetInstalledProgramPath(L"C:\\Program Files\\TarvelMobile\\update.dat")));
    EXPECT_EQ(L"\\Program Files\\T\\TarvelMobile.exe", Text(GetInstalledProgramPath(L"\\Program Files\\T\\update.dat")));
    EXPECT_EQ(L"", Text(GetInstalledProgramPath(L"update.dat")));
    EXPECT_EQ(L"", Text(GetInstalledProgramPath(L"")));
}
