#pragma once
// Starts a program with one argument, quoted. Self-contained, so that the updater carries a
// copy.
#include "afx.h"

// FALSE for an empty path or when the program did not start. pszArgument NULL or empty
// gives an empty command line.
BOOL StartProcess(LPCTSTR pszPath, LPCTSTR pszArgument);
