#pragma once
// Shared pieces of the signature pad and dialog tests: the pen as the stylus drives a window
// (the messages a tap and a stroke send), and a one-bit BMP file read back field by field and
// pixel by pixel.
#include <gtest/gtest.h>
#include "afxwin.h"
#include "devices/Signature.h"
#include "support/TempDir.h"

#include <cmath>
#include <string>

namespace sigtest
{

// The points as "(x,y,type)" in order.
inline std::wstring PointsText(const CPtrArray& points)
{
    std::wstring text;
    for (INT_PTR i = 0; i < points.GetSize(); i++)
    {
        const CSignaturePoint* p = (const CSignaturePoint*)points.GetAt(i);
        text += L"(" + std::to_wstring(p->x) + L"," + std::to_wstring(p->y) + L"," + std::to_wstring(p->type) + L")";
    }
    return text;
}

inline void PenDown(CWnd& wnd, int x, int y)
{
    wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
}

inline void PenMove(CWnd& wnd, int x, int y)
{
    wnd.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x, y));
}

inline void PenUp(CWnd& wnd, int x, int y)
{
    wnd.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
}

// A straight stroke from (x0, y0) to (x1, y1) in steps moves: steps + 2 samples.
inline void Stroke(CWnd& wnd, int x0, int y0, int x1, int y1, int steps)
{
    PenDown(wnd, x0, y0);
    for (int i = 1; i <= steps; i++)
        PenMove(wnd, x0 + (x1 - x0) * i / steps, y0 + (y1 - y0) * i / steps);
    PenUp(wnd, x1, y1);
}

// A signature-like wave across the pad's width at rows around middle.
inline void Wave(CWnd& wnd, int width, int middle, int amplitude)
{
    PenDown(wnd, width / 10, middle);
    for (int x = width / 10; x <= width * 9 / 10; x += 3)
        PenMove(wnd, x, middle + (int)(amplitude * std::sin(x * 6.2831853 / (width / 3.0))));
    PenUp(wnd, width * 9 / 10, middle);
}

// A one-bit BMP file as the pad writes it.
class CMonoBmpFile
{
public:
    bool Load(const std::wstring& path) { return ReadFileBytes(path, m_bytes) && m_bytes.size() >= 62; }

    size_t Size() const { return m_bytes.size(); }
    unsigned Byte(size_t offset) const { return offset < m_bytes.size() ? (unsigned char)m_bytes[offset] : 0xFFFFFFFFu; }
    unsigned Word(size_t offset) const { return Byte(offset) | Byte(offset + 1) << 8; }
    unsigned Dword(size_t offset) const { return Word(offset) | Word(offset + 2) << 16; }
    int Width() const { return (int)Dword(18); }
    int Height() const { return (int)Dword(22); }
    int RowBytes() const { return ((Width() + 31) / 32) * 4; }

    // The colour index of the pixel (x, y), y counted from the top as on the screen; -1
    // outside the file.
    int Pixel(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= Width() || y >= Height())
            return -1;
        size_t offset = Dword(10) + (size_t)(Height() - 1 - y) * RowBytes() + x / 8;
        if (offset >= m_bytes.size())
            return -1;
        return (Byte(offset) >> (7 - x % 8)) & 1;
    }
    // Ink (colour 0, black) pixels in a rectangle.
    int InkIn(int left, int top, int right, int bottom) const
    {
        int n = 0;
        for (int y = top; y < bottom; y++)
            for (int x = left; x < right; x++)
                n += Pixel(x, y) == 0 ? 1 : 0;
        return n;
    }

private:
    std::string m_bytes;
};

// The only file in a folder, or "" when there is not exactly one.
inline std::wstring OnlyFileIn(const std::wstring& folder)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return L"";
    std::wstring found;
    int count = 0;
    do
    {
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        found = fd.cFileName;
        count++;
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return count == 1 ? found : L"";
}

// 36 lower-case hexadecimal digits and hyphens in the GUID text's places, then the extension.
inline bool IsGuidFileName(const std::wstring& name, const std::wstring& extension)
{
    if (name.size() != 36 + extension.size() || name.substr(36) != extension)
        return false;
    for (size_t i = 0; i < 36; i++)
    {
        wchar_t c = name[i];
        bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        if (hyphen ? c != L'-' : !((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')))
            return false;
    }
    return true;
}

inline bool IsGuidBitmapName(const std::wstring& name)
{
    return IsGuidFileName(name, L".bmp");
}

} // namespace sigtest
