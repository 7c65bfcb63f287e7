#pragma once
// Loads a library of the program's own folder by its full path, and only when it carries the
// maker's signature (downloaded code, such as the navigation bridge), with every entry point
// that the caller needs or none at all. A library that is missing, fails its signature
// check or lacks an entry point is not there: never an error.
#include "afx.h"

// Entry point names and the table they fill, in the same order.
struct CLibraryEntry
{
    const char* pszName;
    void** ppfn;
};

// The module, or NULL with every entry of the table NULL. A library that fails its
// signature check is deleted, so that it cannot be taken up again by anyone.
HMODULE LoadSignedLibrary(LPCTSTR pszFileName, const CLibraryEntry* pEntries, int nEntries);
void FreeSignedLibrary(HMODULE hModule, const CLibraryEntry* pEntries, int nEntries);
