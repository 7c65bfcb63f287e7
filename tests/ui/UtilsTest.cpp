/*
 * Checks helpers for files, paths, text decoding, number formatting and string splitting, mostly
 * by running tables of inputs and expected results through a loop. File tests work on real files
 * in a temporary directory of their own. Results that depend on the machine's settings are checked
 * with an explicit separator, compared with the system's separator, or skipped when the code page
 * does not match.
 */
#include "foundation/Utils.h"
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "support/TempDir.h"

namespace
{
// Turns a CString into a type that gtest can compare and print. The copy stops at the first NUL,
// so anything behind an embedded one is not compared.
std::wstring Str(const CString& s)
{
    return std::wstring((LPCTSTR)s);
}
}

TEST(Utils, FileAndPathExistence)
{
    TempDir dir;
    std::wstring file = dir / L"file.txt";
    std::wstring folder = dir / L"folder";
    std::wstring locked = dir / L"locked.txt";
    ASSERT_TRUE(WriteFileBytes(file, "x"));
    ASSERT_TRUE(WriteFileBytes(locked, "x"));
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL));
    // Share mode 0 refuses every other open while this handle lives. That separates the two
    // functions: FileExists needs to open the file and must say FALSE, while PathExists still
    // finds it.
    HANDLE hLock = CreateFileW(locked.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hLock);

    struct Case { std::wstring path; BOOL file; BOOL path_; } cases[] = {
        { file, TRUE, TRUE },
        { folder, FALSE, TRUE },
        { locked, FALSE, TRUE },
        { dir / L"missing.txt", FALSE, FALSE },
        { dir / L"missing\\x.txt", FALSE, FALSE },
        { L"", FALSE, FALSE },
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.file, FileExists(c.path.c_str())) << c.path;
        EXPECT_EQ(c.path_, PathExists(c.path.c_str())) << c.path;
    }
    CloseHandle(hLock);
    // The same file is reported once the handle is closed, so the lock alone caused the FALSE
    // above.
    EXPECT_TRUE(FileExists(locked.c_str()));

    // FileExists closes what it opened: the file can be deleted right after.
    EXPECT_TRUE(DeleteFileW(file.c_str()));
}

TEST(Utils, FolderOfPathKeepsTheTrailingBackslash)
{
    // The result runs up to and including the last backslash. A path ending in one comes back
    // whole, and a bare name, an empty path or NULL gives an empty string.
    struct Case { LPCTSTR path; LPCTSTR folder; } cases[] = {
        { _T("\\Program Files\\App\\App.exe"), _T("\\Program Files\\App\\") },
        { _T("C:\\a\\b\\"), _T("C:\\a\\b\\") },
        { _T("\\App.exe"), _T("\\") },
        { _T("App.exe"), _T("") },
        { _T(""), _T("") },
        { NULL, _T("") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.folder), Str(GetFolderOfPath(c.path))) << (c.path ? c.path : L"NULL");
}

TEST(Utils, AppDirectoryIsTheProgramsFolder)
{
    wchar_t module[MAX_PATH];
    DWORD n = GetModuleFileNameW(NULL, module, MAX_PATH);
    ASSERT_GT(n, 0u);
    std::wstring path(module, n);
    EXPECT_EQ(path, Str(GetModulePath(NULL)));

    CString folder = GetAppDirectory();
    ASSERT_FALSE(folder.IsEmpty());
    EXPECT_EQ(path.substr(0, path.rfind(L'\\') + 1), Str(folder));
    EXPECT_EQ(_T('\\'), folder[folder.GetLength() - 1]);
    // Together with the line above this demands exactly one backslash at the end, so a file name
    // can be appended directly.
    EXPECT_NE(_T('\\'), folder[folder.GetLength() - 2]);
    // Ties the test to the name of its program: renaming the executable breaks this check.
    EXPECT_TRUE(PathExists(folder + _T("ui_tests.exe")));
}

TEST(Utils, ReadTextFile)
{
    TempDir dir;
    std::string big;
    std::wstring bigText;
    // 3000 lines of 6 bytes make 18000 bytes, more than four full reads, and must become 15000
    // characters.
    for (int i = 0; i < 3000; ++i)     // well over one 4096-byte read, CR LF across its edges
    {
        big += "line\r\n";
        bigText += L"line\n";
    }
    // CR LF becomes a single LF, while an LF that stands alone is kept and not doubled.
    struct Case { LPCWSTR name; std::string bytes; std::wstring text; } cases[] = {
        { L"empty.txt", "", L"" },
        { L"one.txt", "hello", L"hello" },
        { L"lines.txt", "a\r\nb\nc\r\n", L"a\nb\nc\n" },
        { L"big.txt", big, bigText },
    };
    for (const Case& c : cases)
    {
        std::wstring path = dir / c.name;
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        EXPECT_EQ(c.text, Str(ReadTextFile(path.c_str()))) << c.name;
    }

    // Missing files and folders are empty, not errors.
    EXPECT_NO_THROW(EXPECT_TRUE(ReadTextFile((dir / L"missing.txt").c_str()).IsEmpty()));
    // The folder does exist, so this covers a path that is found but cannot be read as a file.
    EXPECT_NO_THROW(EXPECT_TRUE(ReadTextFile(dir.Path().c_str()).IsEmpty()));
}

TEST(Utils, ReadTextFileDecodesTheAnsiCodePage)
{
    // The expected characters hold for this code page only; under another one the same bytes may
    // mean something else.
    if (GetACP() != 1252)
        GTEST_SKIP() << "needs code page 1252";
    TempDir dir;
    std::wstring path = dir / L"ansi.txt";
    // Byte 0x80 is the telling one: code page 1252 maps it to the euro sign U+20AC, so merely
    // widening each byte to a character would fail here.
    ASSERT_TRUE(WriteFileBytes(path, "bl\xe5 \x80"));
    EXPECT_EQ(std::wstring(L"bl\x00e5 \x20ac"), Str(ReadTextFile(path.c_str())));
}

TEST(Utils, FormatAmountGroupsDigits)
{
    // The rows cover the edges of grouping: no space right after a minus sign (-123), a sign kept
    // when the whole part is 0 (-0.5), and 999.994 rounding down instead of carrying into a fourth
    // digit.
    struct Case { double value; LPCTSTR expected; } cases[] = {
        { 1234567.5, _T("1 234 567,50") },
        { -123, _T("-123,00") },
        { -1234, _T("-1 234,00") },
        { 0, _T("0,00") },
        { 0.5, _T("0,50") },
        { -0.5, _T("-0,50") },
        { 999.994, _T("999,99") },
        { 1000, _T("1 000,00") },
        { 123456, _T("123 456,00") },
        { -123456, _T("-123 456,00") },
        { 1234567890.12, _T("1 234 567 890,12") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.expected), Str(FormatAmount(c.value, _T(",")))) << c.value;
    // The argument changes only the decimal sign; groups are still parted by a space, and 12345.6
    // is filled up to two decimals.
    EXPECT_EQ(L"12 345.60", Str(FormatAmount(12345.6, _T("."))));
    // Compares the default with the system's separator instead of a fixed text, so it holds under
    // any regional setting.
    EXPECT_EQ(Str(FormatAmount(-9876.5, GetDecimalSeparator())), Str(FormatAmount(-9876.5)));
}

TEST(Utils, FormatDecimalDropsTrailingZeros)
{
    // At most six decimals remain after rounding, so 0.0000001 becomes 0. Zeros are dropped only
    // behind the separator: 100 must not shrink to 1, and a separator with nothing after it goes
    // too.
    struct Case { double value; LPCTSTR expected; } cases[] = {
        { 2.5, _T("2,5") },
        { 100, _T("100") },
        { 10, _T("10") },
        { 0, _T("0") },
        { 1.25, _T("1,25") },
        { -3.1, _T("-3,1") },
        { 0.000001, _T("0,000001") },
        { 0.0000001, _T("0") },
        { 1000000, _T("1000000") },
        { 12.3456789, _T("12,345679") },
    };
    for (const Case& c : cases)
        EXPECT_EQ(std::wstring(c.expected), Str(FormatDecimal(c.value, _T(",")))) << c.value;
    CString sep = GetDecimalSeparator();
    EXPECT_FALSE(sep.IsEmpty());
    EXPECT_EQ(Str(_T("2") + sep + _T("5")), Str(FormatDecimal(2.5)));
}

TEST(Utils, Utf8ToString)
{
    // A fixed-size field with leftover bytes behind its terminator. Although the count is 10,
    // conversion must stop at the NUL and give "ab".
    const char fixed[10] = { 'a', 'b', 0, 'x', 'y', 'z', 0, 0, 0, 0 };
    // The count is in bytes, not characters: the euro sign takes 3 bytes and gives one character.
    // A count of -1 reads up to the terminator, and 0 or a NULL pointer gives an empty string.
    struct Case { const char* bytes; int count; std::wstring expected; } cases[] = {
        { "abc", -1, L"abc" },
        { "\xc3\xa6\xc3\xb8x", -1, L"\x00e6\x00f8x" },
        { "\xe2\x82\xac", 3, L"\x20ac" },
        { "abcdef", 3, L"abc" },
        { fixed, 10, L"ab" },
        { "abc", 0, L"" },
        { "", -1, L"" },
        { NULL, -1, L"" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, Str(Utf8ToString(c.bytes, c.count))) << (c.bytes ? c.bytes : "NULL");
}

TEST(Utils, SplitStringSkipsEmptyTokens)
{
    // The separators are a set of single characters, not one string, so CR LF and a blank line
    // split alike. With an empty set the whole text is one token.
    struct Case { LPCTSTR text; LPCTSTR separators; std::vector<std::wstring> tokens; } cases[] = {
        { _T("a;;b"), _T(";"), { L"a", L"b" } },
        { _T(";a;"), _T(";"), { L"a" } },
        { _T(";;;"), _T(";"), {} },
        { _T(""), _T(";"), {} },
        { _T("x\r\ny\r\n\r\nz"), _T("\r\n"), { L"x", L"y", L"z" } },
        { _T("a b,c"), _T(" ,"), { L"a", L"b", L"c" } },
        { _T("abc"), _T(";"), { L"abc" } },
        { _T("abc"), _T(""), { L"abc" } },
    };
    for (const Case& c : cases)
    {
        CStringArray array;
        array.Add(_T("before"));    // appended to, never cleared
        int size = SplitString(c.text, c.separators, array);
        // The return value is the size of the whole array, not the number of new tokens: "a;;b"
        // gives 3 with the entry already there. It must hold before the elements are indexed.
        ASSERT_EQ((int)c.tokens.size() + 1, size) << c.text;
        ASSERT_EQ(size, (int)array.GetSize());
        EXPECT_EQ(L"before", Str(array[0]));
        // Tokens start at index 1, behind the entry added beforehand, and must keep their order in
        // the text.
        for (size_t i = 0; i < c.tokens.size(); ++i)
            EXPECT_EQ(c.tokens[i], Str(array[(INT_PTR)i + 1])) << c.text;
    }
}
