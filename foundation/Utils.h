#pragma once
// File, text and number helpers shared by the subsystems. They hold no state.
#include "afx.h"
#include "afxcoll.h"

// The file can be opened for reading with sharing allowed; folders and files locked
// against reading give FALSE.
BOOL FileExists(LPCTSTR pszPath);
// A file or a folder of that name exists.
BOOL PathExists(LPCTSTR pszPath);

// The folder of the running program with its trailing "\"; empty when the module path
// holds no "\".
CString GetAppDirectory();
// The full path of a module (NULL: the program), however long it is.
CString GetModulePath(HMODULE hModule);
// The path up to and including its last "\"; empty when it has none.
CString GetFolderOfPath(LPCTSTR pszPath);

// The string table's text of that id; empty when it has none.
CString LoadText(UINT nId);

// The whole file as text from the ANSI code page, line ends turned into "\n". A missing
// file gives an empty string. Throws CMemoryException* when no buffer can be had and
// CFileException* when the file cannot be opened or read.
CString ReadTextFile(LPCTSTR pszPath);

// Two decimals, the given (or the user locale's) decimal separator, and a space before
// every third integer digit counted from the right: 1 234 567,50.
CString FormatAmount(double value);
CString FormatAmount(double value, LPCTSTR pszSeparator);
// Six decimals at most, trailing zeros and a trailing separator removed: 2,5 and 100.
CString FormatDecimal(double value);
CString FormatDecimal(double value, LPCTSTR pszSeparator);
// The user locale's decimal separator.
CString GetDecimalSeparator();

// UTF-8 bytes to a string; nCount -1 reads up to the terminating zero. The result ends
// at the first zero character.
CString Utf8ToString(const char* pBytes, int nCount);

// Appends every non-empty run of characters not in pszSeparators; returns the array's
// new size.
int SplitString(const CString& text, LPCTSTR pszSeparators, CStringArray& array);

// The text in the C runtime's multibyte encoding, in a new zero-filled buffer of the
// converted length plus a terminating zero, for libraries that take narrow strings. A
// character the encoding lacks becomes '?'; NULL gives an empty text. The caller frees the
// buffer with delete[].
char* StringToMultiByte(LPCTSTR pszText);
