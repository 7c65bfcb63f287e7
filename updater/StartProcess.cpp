#include "updater/StartProcess.h"
#include "ceprocess.h"

BOOL StartProcess(LPCTSTR pszPath, LPCTSTR pszArgument)
{
    if (pszPath == NULL || *pszPath == 0)
        return FALSE;
    CString arguments;
    if (pszArgument != NULL && *pszArgument != 0)
    {
        // A quote would end the argument early and let the rest pass as more arguments.
        if (_tcschr(pszArgument, _T('"')) != NULL)
            return FALSE;
        // Backslashes before the closing quote would escape it: they are doubled.
        CString argument(pszArgument);
        int nTrailing = 0;
        while (nTrailing < argument.GetLength() && argument[argument.GetLength() - 1 - nTrailing] == _T('\\'))
            nTrailing++;
        for (int i = 0; i < nTrailing; i++)
            argument += _T('\\');
        arguments.Format(_T("\"%s\""), (LPCTSTR)argument);
    }
    return CeCreateProcess(pszPath, arguments);
}
