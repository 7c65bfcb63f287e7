#pragma once
// The picture services of Windows CE: its imaging factory's decoding of image files held in
// memory, here done by the desktop's Windows Imaging Component, and the shell's loader of
// bitmap files.
#include <windows.h>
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

// The shell's bitmap file loader: a device-independent bitmap section of the .bmp file at
// pszFileName, or NULL when the file is missing or not a bitmap. The caller deletes it.
HBITMAP SHLoadDIBitmap(LPCTSTR pszFileName);
