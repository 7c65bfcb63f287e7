#pragma once
// Images with per-pixel alpha: PNG resources decoded into 32-bit DIB sections and drawn with
// AlphaBlend, and the process-wide cache of PNG resources.
//
// Pixels are 32-bit words in the DIB order (blue, green, red, alpha from the low byte up);
// colours are kept as decoded, not premultiplied.
#include "afx.h"

class CDC;

class CAlphaImage
{
public:
    CAlphaImage();
    // Releases the cached device context and deletes the bitmap.
    virtual ~CAlphaImage();

    // Decodes the resource of type "PNG" with this name or numeric id from the framework's
    // resource module; TRUE when the image now holds the decoded bitmap. Alpha below 80
    // becomes 0 unless the screen is a VGA one.
    BOOL LoadPng(LPCTSTR pszName);
    BOOL LoadPngId(UINT nId);
    // The same decoding for PNG bytes that are already in memory.
    BOOL LoadPngData(const void* pData, DWORD cbData);

    // Takes ownership of a bitmap (a DIB section or a device-dependent bitmap) and reads its
    // geometry; a bitmap held before is deleted. FALSE, and nothing taken, for a handle that
    // is not a bitmap.
    BOOL Attach(HBITMAP hBitmap);
    // Gives the bitmap up to the caller; the image is then empty.
    HBITMAP Detach();
    void DeleteBitmap();

    // AlphaBlend of the whole image into (x, y, width, height) of hdc, stretched when the
    // sizes differ, with per-pixel alpha and the constant alpha nAlpha (0-255).
    BOOL Draw(HDC hdc, int x, int y, int width, int height, BYTE nAlpha) const;
    BOOL DrawAt(HDC hdc, int x, int y, BYTE nAlpha) const;
    BOOL Draw(CDC* pDC, int x, int y, int width, int height, BYTE nAlpha) const;
    BOOL DrawAt(CDC* pDC, int x, int y, BYTE nAlpha) const;

    // A memory device context with the bitmap selected, shared by nested users: every
    // GetDC is matched by a ReleaseDC, the last of which deletes the context.
    HDC GetDC();
    void ReleaseDC();

    HBITMAP GetBitmap() const { return m_hBitmap; }
    // The top row's pixels; with a negative pitch (bottom-up DIB) the next row lies below
    // in memory. NULL for a device-dependent bitmap.
    BYTE* GetBits() const { return m_pBits; }
    int GetPitch() const { return m_nPitch; }
    int GetWidth() const { return m_nWidth; }
    int GetHeight() const { return m_nHeight; }
    int GetBitsPerPixel() const { return m_nBitsPerPixel; }
    BOOL IsDibSection() const { return m_bDibSection; }
    // The 32-bit pixel at (x, y) from the top-left corner (alpha in the top byte, then red,
    // green, blue); 0 outside the image or for an image that is not a 32-bit DIB section.
    DWORD GetPixelValue(int x, int y) const;

private:
    friend BOOL LoadPngResource(CAlphaImage* pImage, UINT nId, DWORD key);

    CAlphaImage(const CAlphaImage&) = delete;
    CAlphaImage& operator=(const CAlphaImage&) = delete;

    BOOL LoadPngResourceData(HRSRC hResource, BOOL bUseKey, DWORD key);
    BOOL LoadPngBytes(const void* pData, DWORD cbData, BOOL bUseKey, DWORD key);
    void ReadGeometry();

    HBITMAP m_hBitmap;
    BYTE* m_pBits;
    int m_nWidth;
    int m_nHeight;
    int m_nPitch;
    int m_nBitsPerPixel;
    BOOL m_bDibSection;
    BOOL m_bAlpha;               // left FALSE
    HDC m_hDC;
    int m_nDCUse;
    HGDIOBJ m_hOldBitmap;
};

// Decodes the "PNG" resource with numeric id nId into pImage, replacing any bitmap it held,
// and makes transparent every pixel whose 32-bit value (alpha, red, green, blue from the
// top byte down) equals key; other alpha is kept as decoded at every dpi. TRUE on success.
BOOL LoadPngResource(CAlphaImage* pImage, UINT nId, DWORD key);

// The process-wide PNG cache. The images belong to the cache and live until the process
// ends; callers only draw them. A failed load is not remembered, so it is tried again.
//
// By resource name; with bVga TRUE on a 192-dpi screen the resource name + "_VGA" is used.
CAlphaImage* GetCachedImage(LPCTSTR pszName, BOOL bVga);
// By numeric resource id.
CAlphaImage* GetCachedImageById(UINT nId);
