#include "devices/SignedLibrary.h"
#include "devices/CodeSignature.h"
#include "foundation/Utils.h"

namespace
{

void ClearEntries(const CLibraryEntry* pEntries, int nEntries)
{
    for (int i = 0; i < nEntries; i++)
        *pEntries[i].ppfn = NULL;
}

}

HMODULE LoadSignedLibrary(LPCTSTR pszFileName, const CLibraryEntry* pEntries, int nEntries)
{
    ClearEntries(pEntries, nEntries);
    CString folder = GetAppDirectory();
    if (folder.IsEmpty() || pszFileName == NULL || *pszFileName == 0)
        return NULL;
    CString path = folder + pszFileName;
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return NULL;

    CSignedFile signedFile;
    if (!signedFile.Open(path))
    {
        if (signedFile.GetResult() != CodeSignatureNoFile)
        {
            signedFile.Close();
            DeleteFile(path);
        }
        return NULL;
    }
    // Loaded while still held, so what loads is what was checked.
    UINT oldMode = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HMODULE hModule = LoadLibraryEx(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    SetErrorMode(oldMode);
    signedFile.Close();
    if (hModule == NULL)
        return NULL;
    for (int i = 0; i < nEntries; i++)
    {
        *pEntries[i].ppfn = reinterpret_cast<void*>(GetProcAddress(hModule, pEntries[i].pszName));
        if (*pEntries[i].ppfn == NULL)
        {
            FreeSignedLibrary(hModule, pEntries, nEntries);
            return NULL;
        }
    }
    return hModule;
}

void FreeSignedLibrary(HMODULE hModule, const CLibraryEntry* pEntries, int nEntries)
{
    ClearEntries(pEntries, nEntries);
    if (hModule != NULL)
        FreeLibrary(hModule);
}
