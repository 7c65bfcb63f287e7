/*
 * Checks that CString loads and formats string-table texts by id. StringTableModule copies the
 * running program into the test's directory, writes one block of known strings into the copy and
 * makes it the resource module until its destructor restores the previous one. It must be declared
 * after the TempDir, so that the copy is unloaded before the directory object is destroyed.
 */
#include <gtest/gtest.h>
#include "afx.h"
#include "support/TempDir.h"

#include <vector>

namespace {

// A copy of this program with one string-table block (ids 16 to 31) added, loaded as data
// and made the resource module for the test's duration.
class StringTableModule
{
public:
    // A failed step returns early and leaves m_hModule NULL, so a test must check IsLoaded before
    // it relies on the strings.
    explicit StringTableModule(const TempDir& dir, const std::vector<std::wstring>& strings)
        : m_hModule(NULL), m_hOld(AfxGetResourceHandle())
    {
        wchar_t self[MAX_PATH];
        GetModuleFileName(NULL, self, MAX_PATH);
        std::wstring path = dir / L"strings.dll";
        if (!CopyFile(self, path.c_str(), FALSE))
            return;
        // A block holds 16 entries, each a length in characters followed by the text without a
        // terminator. Strings not supplied become a zero length.
        std::vector<WORD> block;
        for (size_t i = 0; i < 16; i++)
        {
            const std::wstring text = i < strings.size() ? strings[i] : std::wstring();
            block.push_back((WORD)text.size());
            block.insert(block.end(), text.begin(), text.end());
        }
        HANDLE hUpdate = BeginUpdateResource(path.c_str(), FALSE);
        if (hUpdate == NULL)
            return;
        // Block n covers the ids from (n - 1) * 16, so block 2 holds 16 to 31.
        BOOL ok = UpdateResource(hUpdate, RT_STRING, MAKEINTRESOURCE(2), MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL),
                                 block.data(), (DWORD)(block.size() * sizeof(WORD)));
        // The second argument discards the changes, so a failed update is dropped, yet the update
        // handle is still closed.
        if (!EndUpdateResource(hUpdate, !ok) || !ok)
            return;
        m_hModule = LoadLibraryEx(path.c_str(), NULL, LOAD_LIBRARY_AS_DATAFILE);
        if (m_hModule != NULL)
            AfxSetResourceHandle(m_hModule);
    }
    ~StringTableModule()
    {
        // Restored before the library is freed, so the resource handle does not name an unloaded
        // module.
        AfxSetResourceHandle(m_hOld);
        if (m_hModule != NULL)
            FreeLibrary(m_hModule);
    }
    bool IsLoaded() const { return m_hModule != NULL; }

private:
    HMODULE m_hModule;
    HINSTANCE m_hOld;
};

} // namespace

TEST(CString, LoadStringFromTheResourceModule)
{
    EXPECT_EQ(GetModuleHandle(NULL), AfxGetInstanceHandle());
    EXPECT_EQ(GetModuleHandle(NULL), AfxGetResourceHandle());

    TempDir dir;
    std::wstring longText(5000, L'z');
    StringTableModule module(dir, { L"first", L"Value %d of %s", L"", L"caf\x00e9", L"", L"", L"", L"", L"", L"",
                                    L"", L"", L"", L"", L"", longText });
    ASSERT_TRUE(module.IsLoaded());

    CString s;
    EXPECT_TRUE(s.LoadString(16));
    EXPECT_STREQ(L"first", s);
    EXPECT_TRUE(s.LoadString(19));
    EXPECT_STREQ(L"caf\x00e9", s);
    EXPECT_TRUE(s.LoadString(31));
    EXPECT_EQ(5000, s.GetLength());

    // Empty and missing strings are not found; the string keeps its value.
    s = L"kept";
    // 18 is a zero-length entry in the added block; 40 belongs to block 40 / 16 + 1 = 3, which the
    // test does not add.
    EXPECT_FALSE(s.LoadString(18));
    EXPECT_FALSE(s.LoadString(40));
    EXPECT_FALSE(s.LoadString(0xFFFF));
    EXPECT_STREQ(L"kept", s);

    s.Format(17, 5, CString(L"x"));
    EXPECT_STREQ(L"Value 5 of x", s);
    // MAKEINTRESOURCE yields an id in pointer form, not text, so constructor and assignment must
    // recognise it and load the string.
    EXPECT_STREQ(L"first", CString(MAKEINTRESOURCE(16)));
    s = MAKEINTRESOURCE(19);
    EXPECT_STREQ(L"caf\x00e9", s);
}
