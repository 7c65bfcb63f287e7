/*
 * Turns a window's own drawing into a complete BMP file in memory and saves it in one call.
 * SaveWindow lets the window print into a 1-bit section, copies the section's bits behind headers
 * written field by field, and frees the GDI objects before it hands the bytes to WriteFileAtomic.
 */
#include "devices/WindowBitmapSaver.h"
#include "messaging/AtomicFile.h"
#include <vector>

namespace
{

// BITMAPINFO declares room for one colour only, but a 1-bit bitmap has a table of two, which must
// follow the header directly.
struct MonoBitmapInfo
{
    BITMAPINFOHEADER header;
    RGBQUAD colors[2];
};

// Low byte first, as BMP stores its numbers: 0x1234 is written as 34 12. PutDword puts the low
// word first for the same reason.
void PutWord(std::vector<BYTE>& bytes, WORD value)
{
    bytes.push_back((BYTE)(value & 0xFF));
    bytes.push_back((BYTE)(value >> 8));
}

void PutDword(std::vector<BYTE>& bytes, DWORD value)
{
    PutWord(bytes, (WORD)(value & 0xFFFF));
    PutWord(bytes, (WORD)(value >> 16));
}

}

BOOL CWindowBitmapSaver::SaveWindow(CWnd* pWnd, LPCTSTR pszPath)
{
    if (pWnd == NULL || !::IsWindow(pWnd->GetSafeHwnd()) || pszPath == NULL || pszPath[0] == 0)
        return FALSE;
    CRect client;
    pWnd->GetClientRect(&client);
    int width = client.right;
    int height = client.bottom;
    if (width <= 0 || height <= 0)
        return FALSE;

    MonoBitmapInfo info;
    ZeroMemory(&info, sizeof(info));
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    info.header.biWidth = width;
    info.header.biHeight = height;   // positive: bottom row first
    info.header.biPlanes = 1;
    info.header.biBitCount = 1;
    info.header.biCompression = BI_RGB;
    info.colors[1].rgbRed = info.colors[1].rgbGreen = info.colors[1].rgbBlue = 0xFF;

    void* pBits = NULL;
    HBITMAP hSection = ::CreateDIBSection(NULL, (BITMAPINFO*)&info, DIB_RGB_COLORS, &pBits, NULL, 0);
    if (hSection == NULL || pBits == NULL)
    {
        if (hSection != NULL)
            ::DeleteObject(hSection);
        return FALSE;
    }
    HDC hdc = ::CreateCompatibleDC(NULL);
    if (hdc == NULL)
    {
        ::DeleteObject(hSection);
        return FALSE;
    }
    HGDIOBJ hOld = ::SelectObject(hdc, hSection);
    // White where the window prints nothing.
    ::PatBlt(hdc, 0, 0, width, height, WHITENESS);
    // GDI may batch its drawing, so the flush after this call must come before the bits are read
    // through pBits.
    pWnd->SendMessage(WM_PRINTCLIENT, (WPARAM)hdc, PRF_CLIENT);
    ::GdiFlush();

    // A width of 100 gives (131 / 32) * 4 = 16 bytes per row. The section pads its rows to four
    // bytes too, so they are copied unchanged.
    DWORD imageBytes = (DWORD)GetRowBytes(width) * (DWORD)height;
    std::vector<BYTE> file;
    file.reserve(HeaderSize + imageBytes);
    file.push_back('B');
    file.push_back('M');
    PutDword(file, HeaderSize + imageBytes);
    PutWord(file, 0);
    PutWord(file, 0);
    PutDword(file, HeaderSize);
    // The 14 bytes before this header, its own 40 and the two 4-byte colours add up to HeaderSize,
    // 62.
    PutDword(file, sizeof(BITMAPINFOHEADER));
    PutDword(file, (DWORD)width);
    PutDword(file, (DWORD)height);
    PutWord(file, 1);
    PutWord(file, 1);
    PutDword(file, BI_RGB);
    PutDword(file, imageBytes);
    PutDword(file, 0);
    PutDword(file, 0);
    PutDword(file, 2);
    PutDword(file, 0);
    PutDword(file, 0x00000000);   // colour 0 black
    PutDword(file, 0x00FFFFFF);   // colour 1 white
    const BYTE* pRows = (const BYTE*)pBits;
    file.insert(file.end(), pRows, pRows + imageBytes);

    ::SelectObject(hdc, hOld);
    ::DeleteDC(hdc);
    ::DeleteObject(hSection);
    return WriteFileAtomic(pszPath, file.data(), (DWORD)file.size());
}
