/*
 * Loads a library from the program's folder only after its signature has been checked, and keeps
 * the checked file held until loading is over.
 */
#include "devices/SignedLibrary.h"
#include "devices/CodeSignature.h"
#include "foundation/Utils.h"

BOOL LoadSignedLibrary(CLibraryLoader& loader, LPCTSTR pszFileName, const CLibraryEntry* pEntries,
                       size_t nEntries, void* pTable, size_t cbTable)
{
    if (loader.IsLoaded())
        return TRUE;
    CString folder = GetAppDirectory();
    // A bare file name is required, so that a name such as "..\x.dll" cannot lead out of the
    // folder.
    if (folder.IsEmpty() || pszFileName == NULL || *pszFileName == 0 || _tcspbrk(pszFileName, _T("\\/:")) != NULL)
        return FALSE;
    CString path = folder + pszFileName;
    if (GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return FALSE;

    CSignedFile signedFile;
    if (!signedFile.Open(path))
    {
        if (signedFile.GetResult() != CodeSignatureNoFile)
        {
            // Let go before DeleteFile, as a file still held open may refuse deletion.
            signedFile.Close();
            DeleteFile(path);
        }
        return FALSE;
    }
    // Loaded while still held, so what loads is what was checked.
    BOOL bLoaded = loader.LoadFrom(folder, pszFileName, pEntries, nEntries, pTable, cbTable);
    signedFile.Close();
    return bLoaded;
}
