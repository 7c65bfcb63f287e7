/*
 * Turns PNG bytes into a 32-bit bitmap that one object owns and alpha-blends onto device contexts.
 * The loaders for a name, an id or raw memory all meet in LoadPngBytes, which copies the decoded
 * pixels into a new DIB section and hands it to Attach, where the old bitmap is dropped and the
 * geometry read. Drawing and pixel reads rely on that geometry. The counted context from GetDC is
 * also used by Draw, and is closed before the bitmap is given up or deleted.
 */
#include "ui/AlphaImage.h"
#include "ui/Dpi.h"
#include "ceimaging.h"
#include "afxwin.h"
#include <stdlib.h>

namespace
{

const LPCTSTR gPngType = _T("PNG");

// Faint alpha that a QVGA screen shows as a grey fringe rather than as a soft edge.
const BYTE gMinVisibleAlpha = 80;

// A bottom-up 32-bit DIB section holding the decoded pixels, the image's top row in the
// DIB's top row. Alpha: with bUseKey only pixels equal to key become transparent; otherwise
// alpha below the visible minimum is cleared when the screen is not a VGA one.
HBITMAP MakeDibSection(const CeDecodedImage& decoded, BOOL bUseKey, DWORD key)
{
    HDC hMemDC = CreateCompatibleDC(NULL);
    if (hMemDC == NULL)
        return NULL;

    BITMAPINFO bmi;
    ZeroMemory(&bmi, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = (LONG)decoded.width;
    bmi.bmiHeader.biHeight = (LONG)decoded.height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    bmi.bmiHeader.biSizeImage = decoded.width * decoded.height * 4;
    void* pBits = NULL;
    HBITMAP hBitmap = CreateDIBSection(hMemDC, &bmi, DIB_RGB_COLORS, &pBits, NULL, 0);
    if (hBitmap != NULL && pBits != NULL)
    {
        BOOL bThreshold = !bUseKey && GetVgaFlag() != 0;
        for (UINT y = 0; y < decoded.height; ++y)
        {
            const DWORD* pSrc = decoded.pixels.data() + (size_t)y * decoded.width;
            // Decoded rows run top-down and the section bottom-up, so rows are flipped: with a
            // height of 3, source row 0 goes to row 2 and row 2 to row 0.
            DWORD* pDst = (DWORD*)pBits + (size_t)(decoded.height - 1 - y) * decoded.width;
            for (UINT x = 0; x < decoded.width; ++x)
            {
                DWORD pixel = pSrc[x];
                if (bUseKey)
                {
                    // All four bytes are compared, alpha included: key 0xFFFF00FF turns 0xFFFF00FF
                    // into 0x00FF00FF but leaves 0x80FF00FF alone.
                    if (pixel == key)
                        pixel &= 0x00FFFFFF;
                }
                else if (bThreshold && (pixel >> 24) < gMinVisibleAlpha)
                    pixel &= 0x00FFFFFF;
                pDst[x] = pixel;
            }
        }
        GdiFlush();
    }
    else if (hBitmap != NULL)
    {
        DeleteObject(hBitmap);
        hBitmap = NULL;
    }
    DeleteDC(hMemDC);
    return hBitmap;
}

}

CAlphaImage::CAlphaImage()
    : m_hBitmap(NULL), m_pBits(NULL), m_nWidth(0), m_nHeight(0), m_nPitch(0),
      m_nBitsPerPixel(0), m_bDibSection(FALSE), m_bAlpha(FALSE), m_hDC(NULL), m_nDCUse(0),
      m_hOldBitmap(NULL)
{
}

CAlphaImage::~CAlphaImage()
{
    DeleteBitmap();
}

BOOL CAlphaImage::LoadPng(LPCTSTR pszName)
{
    if (pszName == NULL || pszName[0] == 0)
        return FALSE;
    return LoadPngResourceData(FindResource(AfxGetResourceHandle(), pszName, gPngType), FALSE, 0);
}

BOOL CAlphaImage::LoadPngId(UINT nId)
{
    return LoadPngResourceData(FindResource(AfxGetResourceHandle(), MAKEINTRESOURCE(nId), gPngType),
                               FALSE, 0);
}

BOOL CAlphaImage::LoadPngData(const void* pData, DWORD cbData)
{
    return LoadPngBytes(pData, cbData, FALSE, 0);
}

BOOL CAlphaImage::LoadPngResourceData(HRSRC hResource, BOOL bUseKey, DWORD key)
{
    if (hResource == NULL)
        return FALSE;
    HINSTANCE hModule = AfxGetResourceHandle();
    DWORD cb = SizeofResource(hModule, hResource);
    HGLOBAL hData = LoadResource(hModule, hResource);
    const void* pData = hData != NULL ? LockResource(hData) : NULL;
    if (pData == NULL || cb == 0)
        return FALSE;
    return LoadPngBytes(pData, cb, bUseKey, key);
}

BOOL CAlphaImage::LoadPngBytes(const void* pData, DWORD cbData, BOOL bUseKey, DWORD key)
{
    CeDecodedImage decoded;
    if (!CeDecodeImage(pData, cbData, decoded))
        return FALSE;
    // The new bitmap is complete before Attach is called, so a failed decode or section leaves the
    // bitmap held before in place.
    HBITMAP hBitmap = MakeDibSection(decoded, bUseKey, key);
    if (hBitmap == NULL)
        return FALSE;
    return Attach(hBitmap);
}

BOOL CAlphaImage::Attach(HBITMAP hBitmap)
{
    if (hBitmap == NULL || GetObjectType(hBitmap) != OBJ_BITMAP)
        return FALSE;
    // Must run before the new handle is stored, since it clears the handle and geometry fields.
    DeleteBitmap();
    m_hBitmap = hBitmap;
    ReadGeometry();
    return TRUE;
}

void CAlphaImage::ReadGeometry()
{
    DIBSECTION ds;
    ZeroMemory(&ds, sizeof(ds));
    int cb = GetObject(m_hBitmap, sizeof(ds), &ds);
    m_nWidth = ds.dsBm.bmWidth;
    m_nHeight = abs(ds.dsBm.bmHeight);
    m_nBitsPerPixel = ds.dsBm.bmBitsPixel;
    // GetObject fills a whole DIBSECTION only for a DIB section; for a device-dependent bitmap it
    // returns the smaller BITMAP size.
    m_bDibSection = cb == (int)sizeof(DIBSECTION);
    // Rows are padded to whole 32-bit words: 10 pixels at 24 bits are 240 bits, (240 + 31) / 32
    // gives 8 words, so 32 bytes.
    m_nPitch = ((m_nBitsPerPixel * m_nWidth + 31) / 32) * 4;
    m_pBits = (BYTE*)ds.dsBm.bmBits;
    if (m_bDibSection && ds.dsBmih.biHeight > 0 && m_pBits != NULL)
    {
        // Bottom-up rows: address the top row and step backwards.
        m_pBits += (size_t)(m_nHeight - 1) * m_nPitch;
        // With 3 rows of 32 bytes m_pBits now stands at byte 64, and row 2 is found at 64 - 2 * 32
        // = 0. The formula m_pBits + y * m_nPitch thus fits both row orders.
        m_nPitch = -m_nPitch;
    }
}

HBITMAP CAlphaImage::Detach()
{
    // Closes the shared context whatever its count, because a bitmap still selected into a context
    // can't be deleted or selected elsewhere. A handle obtained earlier from GetDC is invalid
    // after this.
    while (m_nDCUse > 0)
        ReleaseDC();
    HBITMAP hBitmap = m_hBitmap;
    m_hBitmap = NULL;
    m_pBits = NULL;
    m_nWidth = m_nHeight = m_nPitch = m_nBitsPerPixel = 0;
    m_bDibSection = FALSE;
    return hBitmap;
}

void CAlphaImage::DeleteBitmap()
{
    HBITMAP hBitmap = Detach();
    if (hBitmap != NULL)
        DeleteObject(hBitmap);
}

BOOL CAlphaImage::Draw(HDC hdc, int x, int y, int width, int height, BYTE nAlpha) const
{
    if (m_hBitmap == NULL || hdc == NULL)
        return FALSE;
    BLENDFUNCTION blend = { AC_SRC_OVER, 0, nAlpha, AC_SRC_ALPHA };
    if (m_hDC != NULL)
    {
        // The bitmap is selected into the shared context and can't go into a second one.
        return AlphaBlend(hdc, x, y, width, height, m_hDC, 0, 0, m_nWidth, m_nHeight, blend);
    }
    HDC hMemDC = CreateCompatibleDC(hdc);
    if (hMemDC == NULL)
        return FALSE;
    HGDIOBJ hOld = SelectObject(hMemDC, m_hBitmap);
    BOOL bOk = AlphaBlend(hdc, x, y, width, height, hMemDC, 0, 0, m_nWidth, m_nHeight, blend);
    // Deselecting frees the bitmap for the next Draw or GetDC.
    SelectObject(hMemDC, hOld);
    DeleteDC(hMemDC);
    return bOk;
}

BOOL CAlphaImage::DrawAt(HDC hdc, int x, int y, BYTE nAlpha) const
{
    return Draw(hdc, x, y, m_nWidth, m_nHeight, nAlpha);
}

BOOL CAlphaImage::Draw(CDC* pDC, int x, int y, int width, int height, BYTE nAlpha) const
{
    return Draw(pDC != NULL ? pDC->GetSafeHdc() : (HDC)NULL, x, y, width, height, nAlpha);
}

BOOL CAlphaImage::DrawAt(CDC* pDC, int x, int y, BYTE nAlpha) const
{
    return Draw(pDC, x, y, m_nWidth, m_nHeight, nAlpha);
}

HDC CAlphaImage::GetDC()
{
    if (m_hBitmap == NULL)
        return NULL;
    if (m_nDCUse == 0)
    {
        m_hDC = CreateCompatibleDC(NULL);
        // The count is still 0 here, so a failed GetDC needs no ReleaseDC.
        if (m_hDC == NULL)
            return NULL;
        m_hOldBitmap = SelectObject(m_hDC, m_hBitmap);
    }
    ++m_nDCUse;
    return m_hDC;
}

void CAlphaImage::ReleaseDC()
{
    if (m_nDCUse == 0)
        return;
    // After two GetDC calls the first release takes the count from 2 to 1 and keeps the context;
    // the second reaches 0 and closes it. An extra call returns above, so the count never goes
    // negative.
    if (--m_nDCUse == 0)
    {
        SelectObject(m_hDC, m_hOldBitmap);
        DeleteDC(m_hDC);
        m_hDC = NULL;
        m_hOldBitmap = NULL;
    }
}

DWORD CAlphaImage::GetPixelValue(int x, int y) const
{
    if (!m_bDibSection || m_pBits == NULL || m_nBitsPerPixel != 32 || x < 0 || y < 0
        || x >= m_nWidth || y >= m_nHeight)
        return 0;
    // GDI may still hold batched drawing for this bitmap; it has to reach memory before the pixel
    // is read directly.
    GdiFlush();
    return ((const DWORD*)(m_pBits + (ptrdiff_t)y * m_nPitch))[x];
}

BOOL LoadPngResource(CAlphaImage* pImage, UINT nId, DWORD key)
{
    if (pImage == NULL)
        return FALSE;
    HRSRC hResource = FindResource(AfxGetResourceHandle(), MAKEINTRESOURCE(nId), gPngType);
    if (hResource == NULL)
        return FALSE;
    // A missing resource has returned by now with the old bitmap kept. From here on the old one is
    // gone, so a failed decode leaves the image empty, unlike LoadPngId.
    pImage->DeleteBitmap();
    return pImage->LoadPngResourceData(hResource, TRUE, key);
}
