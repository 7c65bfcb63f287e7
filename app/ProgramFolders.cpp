/*
 * Builds folder paths under the program's folder, creating the last folder when it is missing.
 */
#include "app/ProgramFolders.h"
#include "foundation/Utils.h"

CString GetAppFolder()
{
    return GetAppDirectory();
}

CString GetImageFolder()
{
    return GetProgramSubfolder(GetAppFolder(), _T("img"));
}

CString GetMessageFolder()
{
    return GetProgramSubfolder(GetAppFolder(), _T("msg"));
}

CString GetProgramSubfolder(LPCTSTR pszAppFolder, LPCTSTR pszName)
{
    CString folder(pszAppFolder != NULL ? pszAppFolder : _T(""));
    // No separator is added: "C:\App\" and "img" give "C:\App\img".
    folder += pszName;
    if (!PathExists(folder))
        CreateDirectory(folder, NULL);
    return folder;
}
