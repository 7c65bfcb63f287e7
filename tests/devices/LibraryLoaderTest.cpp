// The library loader with the test builds of the scanner libraries: only the loader's
// folder is looked in, never the search path; every entry point resolves or none does.
#include "ScannerFixture.h"
#include "devices/SymbolScanner.h"
#include "foundation/LibraryLoader.h"

using namespace scantest;

namespace
{

// Asks for two slots only and leaves Enable out, so a test can check that slots not asked for are
// not touched.
const CLibraryEntry kScnEntries[] = {
    LIBRARY_ENTRY(ScnEntryPoints, Open, "SCAN_Open"),
    LIBRARY_ENTRY(ScnEntryPoints, Close, "SCAN_Close"),
};
// The entry that exists comes first, so a loader that filled the table while still resolving would
// be caught with a changed Open slot.
const CLibraryEntry kScnWithMissing[] = {
    LIBRARY_ENTRY(ScnEntryPoints, Open, "SCAN_Open"),
    LIBRARY_ENTRY(ScnEntryPoints, Enable, "SCAN_NoSuchEntry"),
};

// Windows file names ignore case, so paths are lowered before they are compared.
std::wstring Lower(std::wstring text)
{
    for (wchar_t& c : text)
        c = (wchar_t)towlower(c);
    return text;
}

}

// NULL and an empty string both bring back the program's folder. A folder given without a closing
// backslash gets one.
TEST_F(ScannerTest, TheLoaderFolderIsTheProgramsUnlessSet)
{
    CLibraryLoader::SetFolder(NULL);
    EXPECT_EQ(ProgramFolder(), std::wstring((LPCTSTR)CLibraryLoader::GetFolder()));
    std::wstring scenario = ProgramFolder() + L"scan-symbol";
    CLibraryLoader::SetFolder(scenario.c_str());
    EXPECT_EQ(scenario + L"\\", std::wstring((LPCTSTR)CLibraryLoader::GetFolder()));
    CLibraryLoader::SetFolder(L"");
    EXPECT_EQ(ProgramFolder(), std::wstring((LPCTSTR)CLibraryLoader::GetFolder()));
}

TEST_F(ScannerTest, LibrariesComeOnlyFromTheLoaderFolder)
{
    // The search path holds every library; the loader's folder none.
    std::wstring all = ProgramFolder() + L"scan-all";
    // This puts the folder on the process's library search path, where a load by bare name would
    // find the scanner libraries.
    ASSERT_TRUE(SetDllDirectoryW(all.c_str()));
    ASSERT_TRUE(UseLibraries("none"));
    EXPECT_FALSE(CScannerWindow::GetInstance()->Start());
    EXPECT_EQ(NULL, CScannerWindow::GetInstance()->GetDriver());
    EXPECT_TRUE(NoScannerLibraryLoaded());

    // Nor does a name with a path leave the folder.
    CLibraryLoader::SetFolder(ProgramFolder().c_str());
    ScnEntryPoints table;
    memset(&table, 0, sizeof(table));
    // The loader's folder is now the program's own, so the first two names lead to a real library
    // below it and must be refused for their separators. The others try the parent folder, a drive
    // prefix and an empty name.
    const wchar_t* names[] = { L"scan-all\\ScnAPI32.dll", L"scan-all/ScnAPI32.dll", L"..\\ScnAPI32.dll",
                               L"C:ScnAPI32.dll", L"" };
    for (const wchar_t* name : names)
    {
        SCOPED_TRACE(name);
        CLibraryLoader loader;
        EXPECT_FALSE(loader.Load(name, kScnEntries, &table));
        EXPECT_FALSE(loader.IsLoaded());
    }
    EXPECT_TRUE(NoScannerLibraryLoaded());
    // The setting holds for the whole process, so it is undone for the tests that follow.
    SetDllDirectoryW(NULL);
}

TEST_F(ScannerTest, EveryEntryPointResolvesOrNone)
{
    ASSERT_TRUE(UseLibraries("symbol"));
    ScnEntryPoints table;
    // A fill other than zero shows up a loader that clears the table when it fails, which a zeroed
    // table would hide.
    memset(&table, 0xA5, sizeof(table));
    ScnEntryPoints before = table;
    {
        CLibraryLoader loader;
        EXPECT_FALSE(loader.Load(SCN_LIBRARY_NAME, kScnWithMissing, &table));
        EXPECT_FALSE(loader.IsLoaded());
        EXPECT_EQ(0, memcmp(&before, &table, sizeof(table))) << "the table is left as it was";
        EXPECT_TRUE(NoScannerLibraryLoaded()) << "the library is given back";
    }
    {
        CLibraryLoader loader;
        ASSERT_TRUE(loader.Load(SCN_LIBRARY_NAME, kScnEntries, &table));
        // A second Load on the same loader succeeds too, and the one loader going out of scope
        // must still be enough to unload the library.
        EXPECT_TRUE(loader.Load(SCN_LIBRARY_NAME, kScnEntries, &table)) << "held already";
        HMODULE hModule = GetModuleHandleW(SCN_LIBRARY_NAME);
        ASSERT_TRUE(hModule != NULL);
        EXPECT_EQ(hModule, loader.GetModule());
        EXPECT_TRUE(table.Open == (PFN_SCAN_Open)(void*)GetProcAddress(hModule, "SCAN_Open"));
        EXPECT_TRUE(table.Close == (PFN_SCAN_Close)(void*)GetProcAddress(hModule, "SCAN_Close"));
        EXPECT_EQ(0, memcmp(&before.Enable, &table.Enable, sizeof(table.Enable))) << "slots not asked for stay";
        wchar_t path[MAX_PATH];
        DWORD n = GetModuleFileNameW(hModule, path, MAX_PATH);
        // The full path proves which copy was loaded, since a module handle found by name does not
        // tell its folder.
        EXPECT_EQ(Lower(ProgramFolder() + L"scan-symbol\\ScnAPI32.dll"), Lower(std::wstring(path, n)));
    }
    EXPECT_TRUE(NoScannerLibraryLoaded()) << "the loader gives the library back when it goes";
}
