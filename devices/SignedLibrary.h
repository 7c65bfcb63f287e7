#pragma once
// Loads a library of the program's own folder by its full path, and only when it carries the
// maker's signature (downloaded code, such as the navigation bridge), with every entry point
// that the caller needs or none at all. A library that is missing, fails its signature
// check or lacks an entry point is not there: never an error.
#include "afx.h"
#include "foundation/LibraryLoader.h"

// FALSE, with nothing held and the table untouched, unless the library is there, signed and
// complete. A library that fails its signature check is deleted, so that it cannot be taken
// up again by anyone.
BOOL LoadSignedLibrary(CLibraryLoader& loader, LPCTSTR pszFileName, const CLibraryEntry* pEntries,
                       size_t nEntries, void* pTable, size_t cbTable);
template<class TTable, size_t N>
BOOL LoadSignedLibrary(CLibraryLoader& loader, LPCTSTR pszFileName, const CLibraryEntry (&entries)[N],
                       TTable* pTable)
{
    return LoadSignedLibrary(loader, pszFileName, entries, N, pTable, sizeof(TTable));
}
