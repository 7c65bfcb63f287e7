#pragma once
// Writes a window's client area as a one-bit-per-pixel BMP file (the signature bitmaps).
//
// The window is asked to print itself (WM_PRINTCLIENT) into a monochrome bitmap in memory;
// nothing is read from the screen, so whatever lies on top of the window at that moment (the
// input panel, a message box) never ends up in the file. The file declares colour 0 black
// and colour 1 white, holds ((width + 31) / 32) * 4 bytes per row, bottom row first, and is
// written whole or not at all.
#include "afxwin.h"

class CWindowBitmapSaver
{
public:
    // The size of the file's two headers and its colour table: where the rows begin.
    enum { HeaderSize = 62 };

    // FALSE when the window is NULL or gone, its client area is empty, or the bitmap or the
    // file cannot be made (an earlier file at path is then left as it was).
    static BOOL SaveWindow(CWnd* pWnd, LPCTSTR pszPath);

    // The bytes of one row of a one-bit bitmap that wide.
    static int GetRowBytes(int nWidth) { return ((nWidth + 31) / 32) * 4; }
};
