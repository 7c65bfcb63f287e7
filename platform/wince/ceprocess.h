#pragma once
// CreateProcess as Windows CE has it: the program is named apart and the command line holds
// only its arguments. A desktop program reads its own name as the first word of its command
// line, so there the program's path is put in front, quoted, and a device-root path of the
// program (cepaths.h) is taken below the device's root folder.
#include "afx.h"

// pszArguments may be NULL or empty. TRUE when the process started; its handles are closed
// unless pInfo is given (the caller then closes them).
BOOL CeCreateProcess(LPCTSTR pszProgram, LPCTSTR pszArguments, PROCESS_INFORMATION* pInfo = NULL);
