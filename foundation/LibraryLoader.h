#pragma once
// Loads a library that the device or another program provides (scanner, navigation and
// viewer libraries) and looks up its entry points. It is loaded by full path from the
// program's own folder, never through the search path, and either every entry point that
// the caller needs resolves into the caller's table or the library is given back and the
// table is left untouched: a library that does not load, or lacks one entry point, means
// that the device or program is absent.
//
//     static const CLibraryEntry kEntries[] = {
//         LIBRARY_ENTRY(FooEntryPoints, Open, "FOO_Open"),
//         LIBRARY_ENTRY(FooEntryPoints, Close, "FOO_Close"),
//     };
//     if (m_library.Load(L"foo.dll", kEntries, &s_foo))
//         s_foo.Open(...);
#include "afx.h"
#include <stddef.h>

// One entry point: its exported name and where its function pointer lies in the caller's
// table (a struct of function pointers).
struct CLibraryEntry
{
    const char* pszName;
    size_t nOffset;
};
#define LIBRARY_ENTRY(table, member, name) { name, offsetof(table, member) }

class CLibraryLoader
{
public:
    CLibraryLoader();
    // Gives the library back: nothing may still run in its code.
    ~CLibraryLoader();

    // Loads pszFileName (a file name, no path) from the library folder and fills the
    // table's slots for the first nEntries entries. TRUE at once when the library is held
    // already; FALSE, with nothing held and the table untouched, when the library is not
    // there or lacks any of the entry points.
    BOOL Load(LPCTSTR pszFileName, const CLibraryEntry* pEntries, size_t nEntries, void* pTable, size_t cbTable);
    template<class TTable, size_t N>
    BOOL Load(LPCTSTR pszFileName, const CLibraryEntry (&entries)[N], TTable* pTable)
    {
        return Load(pszFileName, entries, N, pTable, sizeof(TTable));
    }
    // The same from a folder of the caller's (with its trailing "\"), for a library that the
    // caller has checked there first.
    BOOL LoadFrom(const CString& folder, LPCTSTR pszFileName, const CLibraryEntry* pEntries, size_t nEntries,
                  void* pTable, size_t cbTable);

    BOOL IsLoaded() const { return m_hModule != NULL; }
    HMODULE GetModule() const { return m_hModule; }
    void Free();

    // The folder that libraries are loaded from, with its trailing "\": the program's own
    // unless one was set (tests point it at a folder of test builds). NULL or an empty text
    // brings the program's folder back.
    static CString GetFolder();
    static void SetFolder(LPCTSTR pszFolder);

private:
    CLibraryLoader(const CLibraryLoader&) = delete;
    CLibraryLoader& operator=(const CLibraryLoader&) = delete;

    HMODULE m_hModule;
};
