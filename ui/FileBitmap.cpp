/*
 * Loads a bitmap file once and owns its handle until the object dies. Load sets m_bLoaded only
 * after success, so a failed load can be tried again.
 */
#include "ui/FileBitmap.h"
#include "ceimaging.h"

CFileBitmap::CFileBitmap(LPCTSTR pszPath)
    : m_nWidth(0), m_nHeight(0), m_hBitmap(NULL), m_bLoaded(FALSE),
      m_strPath(pszPath != NULL ? pszPath : _T(""))
{
}

CFileBitmap::~CFileBitmap()
{
    if (m_hBitmap != NULL)
        DeleteObject(m_hBitmap);
}

BOOL CFileBitmap::Load()
{
    if (m_bLoaded)
        return TRUE;
    if (m_strPath.IsEmpty())
        return FALSE;
    HBITMAP hBitmap = SHLoadDIBitmap(m_strPath);
    if (hBitmap == NULL)
        return FALSE;
    BITMAP bm;
    // Cleared first, so that the size is 0 if GetObject fills nothing in.
    ZeroMemory(&bm, sizeof(bm));
    GetObject(hBitmap, sizeof(bm), &bm);
    m_hBitmap = hBitmap;
    m_nWidth = bm.bmWidth;
    m_nHeight = bm.bmHeight;
    m_bLoaded = TRUE;
    return TRUE;
}

BOOL CFileBitmap::DeleteFile()
{
    if (m_strPath.IsEmpty())
        return FALSE;
    ::DeleteFile(m_strPath);
    return TRUE;
}
