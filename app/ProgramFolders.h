#pragma once
// The folders beside the program file: queue files in "msg", signature bitmaps in "img",
// and the user folders.
#include "afx.h"

// The folder of the running program file with its trailing "\"; empty when the module
// path has none.
CString GetAppFolder();
// GetAppFolder followed by "img", created when missing.
CString GetImageFolder();
// GetAppFolder followed by "msg", created when missing.
CString GetMessageFolder();

// pszAppFolder (ending with "\") followed by pszName, created when missing. A folder that
// cannot be created is not reported: the files written into it fail instead.
CString GetProgramSubfolder(LPCTSTR pszAppFolder, LPCTSTR pszName);
