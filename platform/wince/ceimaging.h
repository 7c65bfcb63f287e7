#pragma once
// The picture services of Windows CE: its imaging factory (decoding image files, their size,
// thumbnails and drawing), here done by the desktop's Windows Imaging Component, and the
// shell's loader of bitmap files.
#include <windows.h>
#include <objbase.h>
#include <vector>

// A decoded picture: width x height 32-bit pixels, blue, green, red and alpha from the low
// byte up, colours not premultiplied by alpha, rows of width pixels with the top row first.
struct CeDecodedImage
{
    UINT width = 0;
    UINT height = 0;
    std::vector<DWORD> pixels;
};

// Decodes an image file (PNG, JPEG, BMP, GIF, whatever the platform's codecs read) held in
// cbData bytes at pData; the first frame is taken. Initialises COM for the calling thread
// (multithreaded apartment, unless the thread already chose another) and leaves it so.
// FALSE, and an empty image, when COM or the codecs can't be had, the data is not an image
// the codecs read, or the picture is larger than CE_MAX_IMAGE_SIDE on a side.
BOOL CeDecodeImage(const void* pData, DWORD cbData, CeDecodedImage& image);

#define CE_MAX_IMAGE_SIDE 8192

// The width and height of the picture in the cbData bytes at pData without decoding its
// pixels; FALSE as CeDecodeImage fails on it.
BOOL CeReadImageSize(const void* pData, DWORD cbData, UINT* pWidth, UINT* pHeight);

// The picture resampled to width x height (both at least 1): each new pixel is the average of
// the pixels it covers, so that a thumbnail keeps the picture's detail smoothly. FALSE for an
// empty source or size, or when there is no memory for the result.
BOOL CeScaleImage(const CeDecodedImage& source, UINT width, UINT height, CeDecodedImage& scaled);

// ---- The imaging factory ---------------------------------------------------------------
//
// CE's imaging API, as far as the program uses it: the factory is made with CoCreateInstance
// of CLSID_ImagingFactory and makes images from files; an image tells its size, draws itself
// and makes thumbnails. The desktop has no such COM class: CeCoCreateInstance answers that one
// class with the factory of this layer, which decodes through WIC, and hands every other class
// to CoCreateInstance. An image made from a file keeps the file's bytes and decodes them when
// it draws or makes a thumbnail; a thumbnail holds its pixels.

struct ImageInfo
{
    UINT Width;
    UINT Height;
};

struct IImage : public IUnknown
{
    // S_OK with the size; E_POINTER for a NULL record.
    virtual HRESULT STDMETHODCALLTYPE GetImageInfo(ImageInfo* pInfo) = 0;
    // Draws the part pSrcRect of the picture (NULL: all of it) into pDstRect of hdc, scaled
    // to fit it; pixels with alpha are blended onto what is there. E_INVALIDARG for an empty
    // destination, E_FAIL when the picture can't be decoded.
    virtual HRESULT STDMETHODCALLTYPE Draw(HDC hdc, const RECT* pDstRect, const RECT* pSrcRect) = 0;
    // A new image of exactly thumbWidth x thumbHeight pixels for the caller; E_INVALIDARG for
    // a zero side, E_FAIL when the picture can't be decoded.
    virtual HRESULT STDMETHODCALLTYPE GetThumbnail(UINT thumbWidth, UINT thumbHeight, IImage** ppThumbImage) = 0;
};

struct IImagingFactory : public IUnknown
{
    // A new image of the file for the caller. The file is read at once; a file that is missing
    // gives the file system's error as an HRESULT, one that the codecs don't read E_FAIL.
    virtual HRESULT STDMETHODCALLTYPE CreateImageFromFile(const WCHAR* filename, IImage** ppImage) = 0;
};

extern const CLSID CLSID_ImagingFactory;
extern const IID IID_IImagingFactory;
extern const IID IID_IImage;

// As CoCreateInstance; CLSID_ImagingFactory with IID_IImagingFactory (or IID_IUnknown) gives
// the factory of this layer in any apartment, without COM being initialised.
HRESULT CeCoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv);

// The shell's bitmap file loader: a device-independent bitmap section of the .bmp file at
// pszFileName, or NULL when the file is missing or not a bitmap. The caller deletes it.
HBITMAP SHLoadDIBitmap(LPCTSTR pszFileName);
