/*
 * Loads a library from one folder and hands its entry points to the caller as a filled table. Load
 * picks the folder and passes on to LoadFrom, which checks the arguments, loads the module,
 * resolves the names into a temporary array and only then writes the table and keeps the handle.
 * The folder text is shared by all loaders and guarded by one lock.
 */
#include "foundation/LibraryLoader.h"
#include "foundation/Utils.h"
#include "afxmt.h"
#include <string.h>
#include <vector>

namespace
{

// A function-local static is built on first use, so code running during static initialisation can
// already call this.
CCriticalSection& FolderLock()
{
    static CCriticalSection s_lock;
    return s_lock;
}

CString& SetFolderText()
{
    static CString s_folder;
    return s_folder;
}

}

CLibraryLoader::CLibraryLoader()
    : m_hModule(NULL)
{
}

CLibraryLoader::~CLibraryLoader()
{
    Free();
}

void CLibraryLoader::Free()
{
    if (m_hModule != NULL)
        FreeLibrary(m_hModule);
    // Clearing the handle makes a second Free harmless. The caller's table is not touched, so its
    // pointers must not be called afterwards.
    m_hModule = NULL;
}

CString CLibraryLoader::GetFolder()
{
    {
        // The returned copy is made before the lock is released.
        CSingleLock lock(&FolderLock(), TRUE);
        if (!SetFolderText().IsEmpty())
            return SetFolderText();
    }
    return GetAppDirectory();
}

void CLibraryLoader::SetFolder(LPCTSTR pszFolder)
{
    CString folder(pszFolder != NULL ? pszFolder : _T(""));
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] != _T('\\'))
        folder += _T('\\');
    CSingleLock lock(&FolderLock(), TRUE);
    SetFolderText() = folder;
}

BOOL CLibraryLoader::Load(LPCTSTR pszFileName, const CLibraryEntry* pEntries, size_t nEntries, void* pTable,
                          size_t cbTable)
{
    if (m_hModule != NULL)
        return TRUE;
    return LoadFrom(GetFolder(), pszFileName, pEntries, nEntries, pTable, cbTable);
}

BOOL CLibraryLoader::LoadFrom(const CString& folder, LPCTSTR pszFileName, const CLibraryEntry* pEntries,
                              size_t nEntries, void* pTable, size_t cbTable)
{
    if (m_hModule != NULL)
        return TRUE;
    // A bare name would send the loader through the search path, a path out of the folder.
    if (pszFileName == NULL || *pszFileName == 0 || _tcspbrk(pszFileName, _T("\\/:")) != NULL)
        return FALSE;
    if (folder.IsEmpty())
        return FALSE;
    for (size_t i = 0; i < nEntries; ++i)
    {
        // Comparing the offset first keeps the unsigned subtraction from wrapping. With 4-byte
        // pointers and an 8-byte table, offset 4 passes and offset 6 fails.
        if (pEntries[i].nOffset > cbTable || cbTable - pEntries[i].nOffset < sizeof(FARPROC))
            return FALSE;
    }

    // A missing library is the normal case on most devices: no error box for it.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE hModule = LoadLibraryEx(folder + pszFileName, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    // Restored before the result is tested, so both outcomes leave the caller's error mode as it
    // was.
    SetErrorMode(oldMode);
    if (hModule == NULL)
        return FALSE;

    std::vector<FARPROC> procs(nEntries);
    for (size_t i = 0; i < nEntries; ++i)
    {
        procs[i] = GetProcAddress(hModule, pEntries[i].pszName);
        if (procs[i] == NULL)
        {
            FreeLibrary(hModule);
            return FALSE;
        }
    }
    for (size_t i = 0; i < nEntries; ++i)
        memcpy((BYTE*)pTable + pEntries[i].nOffset, &procs[i], sizeof(FARPROC));
    m_hModule = hModule;
    return TRUE;
}
