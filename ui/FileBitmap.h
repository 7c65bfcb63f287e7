#pragma once
// A bitmap file on disk (the signature bitmaps), loaded on demand, with its size.
#include "afx.h"

class CFileBitmap
{
public:
    explicit CFileBitmap(LPCTSTR pszPath);
    // Deletes a loaded bitmap; the file stays.
    virtual ~CFileBitmap();

    // TRUE at once when loaded; FALSE for an empty path or a file that does not load as a
    // bitmap; else the bitmap and its size are kept.
    BOOL Load();
    BOOL IsLoaded() const { return m_bLoaded; }
    // Removes the file; FALSE only for an empty path (a file that can't be removed is
    // passed over).
    BOOL DeleteFile();

    const CString& GetPath() const { return m_strPath; }
    HBITMAP GetBitmap() const { return m_hBitmap; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }

private:
    CFileBitmap(const CFileBitmap&) = delete;
    CFileBitmap& operator=(const CFileBitmap&) = delete;

    int m_nWidth;
    int m_nHeight;
    HBITMAP m_hBitmap;
    BOOL m_bLoaded;
    CString m_strPath;
};
