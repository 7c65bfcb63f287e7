/*
 * Checks the program's folder paths against the real file system: the expected path is built by
 * hand, compared with the returned one, and the disk is then asked whether the folder exists.
 * Subfolder creation runs in temporary folders, except in the last test, which works beside the
 * running executable and so has to tidy up.
 */
#include "app/ProgramFolders.h"
#include <gtest/gtest.h>
#include <string>
#include "support/TempDir.h"

namespace
{
std::wstring Str(const CString& s)
{
    return std::wstring((LPCTSTR)s);
}

BOOL IsFolder(const std::wstring& path)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, so without the first check a missing path would
    // pass as a folder.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
}

TEST(ProgramFolders, AppFolderIsTheProgramFilesFolder)
{
    wchar_t module[MAX_PATH];
    DWORD n = GetModuleFileNameW(NULL, module, MAX_PATH);
    ASSERT_GT(n, 0u);
    std::wstring path(module, n);
    std::wstring folder = Str(GetAppFolder());
    // The + 1 keeps the separator: C:\bin\t.exe gives C:\bin\.
    EXPECT_EQ(path.substr(0, path.rfind(L'\\') + 1), folder);
    ASSERT_GE(folder.size(), 2u);
    EXPECT_EQ(L'\\', folder.back());
    EXPECT_NE(L'\\', folder[folder.size() - 2]);
}

TEST(ProgramFolders, SubfolderIsCreatedOnceAndKept)
{
    TempDir dir;
    // The base brings its own trailing backslash, as the expected path is plain concatenation.
    std::wstring base = dir.Path() + L"\\";
    for (LPCTSTR name : { _T("img"), _T("msg") })
    {
        std::wstring expected = base + name;
        ASSERT_FALSE(IsFolder(expected));
        EXPECT_EQ(expected, Str(GetProgramSubfolder(base.c_str(), name)));
        ASSERT_TRUE(IsFolder(expected));

        // A second call finds the folder as it was, contents and all.
        ASSERT_TRUE(WriteFileBytes(expected + L"\\entry", "queued"));
        EXPECT_EQ(expected, Str(GetProgramSubfolder(base.c_str(), name)));
        std::string bytes;
        EXPECT_TRUE(ReadFileBytes(expected + L"\\entry", bytes));
        EXPECT_EQ("queued", bytes);
    }
}

TEST(ProgramFolders, UncreatableFolderStillGivesItsPath)
{
    TempDir dir;
    // Nothing creates "missing", so a returned path is no proof that its folder exists.
    std::wstring base = dir.Path() + L"\\missing\\";
    EXPECT_EQ(base + L"msg", Str(GetProgramSubfolder(base.c_str(), _T("msg"))));
    EXPECT_FALSE(IsFolder(base + L"msg"));
}

TEST(ProgramFolders, ImageAndMessageFoldersLieInTheProgramFolder)
{
    std::wstring app = Str(GetAppFolder());
    struct Case { CString (*get)(); LPCWSTR name; } cases[] = {
        { GetImageFolder, L"img" },
        { GetMessageFolder, L"msg" },
    };
    for (const Case& c : cases)
    {
        std::wstring expected = app + c.name;
        // Read before the getter runs, since that call may create the folder.
        BOOL existed = IsFolder(expected);
        EXPECT_EQ(expected, Str(c.get()));
        EXPECT_TRUE(IsFolder(expected));
        EXPECT_EQ(expected, Str(c.get()));
        if (!existed)
            RemoveDirectoryW(expected.c_str());     // leave the build folder as it was
    }
}
