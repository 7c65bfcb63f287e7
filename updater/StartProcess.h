#pragma once
// The updater's copy of the process start: a program with one quoted argument.
#include "afx.h"

// FALSE for an empty path or when the program did not start. pszArgument NULL or empty
// gives an empty command line.
BOOL StartProcess(LPCTSTR pszPath, LPCTSTR pszArgument);
