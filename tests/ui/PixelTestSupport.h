#pragma once
// Pixels of real windows for the owner-drawn control tests, and counts of what a thread holds
// (windows, GDI objects) for leak checks.
//
// A window's client area is read as the window paints it into a DIB of ours (WM_PRINTCLIENT),
// not from the screen: other test programs' desktops may cover ours on the X server.
#include "afxwin.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace uitest
{

// A rectangle as text, for comparisons whose failure should show it (GoogleTest would print a
// CRect as the pointer that it converts to).
inline std::string RectText(const RECT& rect)
{
    return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " + std::to_string(rect.right) +
           ", " + std::to_string(rect.bottom) + ")";
}

// cx x cy pixels as draw(HDC) paints them into a 32-bit DIB of ours; FALSE when the DIB could
// not be made or draw says it failed (pixels then stay black).
template <class Draw>
inline BOOL ReadPixels(int cx, int cy, std::vector<COLORREF>& pixels, Draw draw)
{
    pixels.assign((size_t)(cx > 0 ? cx : 0) * (cy > 0 ? cy : 0), 0);
    if (cx <= 0 || cy <= 0)
        return FALSE;
    BITMAPINFO bmi;
    ZeroMemory(&bmi, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = cx;
    bmi.bmiHeader.biHeight = -cy;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* pBits = NULL;
    HDC hdcScreen = ::GetDC(NULL);
    HDC hdc = ::CreateCompatibleDC(hdcScreen);
    HBITMAP hDib = ::CreateDIBSection(hdcScreen, &bmi, DIB_RGB_COLORS, &pBits, NULL, 0);
    ::ReleaseDC(NULL, hdcScreen);
    BOOL ok = FALSE;
    if (hdc != NULL && hDib != NULL)
    {
        HGDIOBJ hOld = ::SelectObject(hdc, hDib);
        ok = draw(hdc);
        ::GdiFlush();
        const DWORD* p = (const DWORD*)pBits;
        for (size_t i = 0; ok && i < pixels.size(); i++)
            pixels[i] = RGB((p[i] >> 16) & 0xFF, (p[i] >> 8) & 0xFF, p[i] & 0xFF);
        ::SelectObject(hdc, hOld);
    }
    if (hDib != NULL)
        ::DeleteObject(hDib);
    if (hdc != NULL)
        ::DeleteDC(hdc);
    return ok;
}

class CClientPixels
{
public:
    CClientPixels() : m_cx(0), m_cy(0) {}

    // The client area of hWnd as its WM_PRINTCLIENT paints it, on a ground of the colour
    // ground (so that unpainted pixels show).
    BOOL Print(HWND hWnd, COLORREF ground = RGB(255, 0, 255))
    {
        RECT rc;
        if (!::GetClientRect(hWnd, &rc) || rc.right <= 0 || rc.bottom <= 0)
            return FALSE;
        m_cx = rc.right;
        m_cy = rc.bottom;
        return ReadPixels(m_cx, m_cy, m_pixels, [&](HDC hdc) {
            HBRUSH hGround = ::CreateSolidBrush(ground);
            ::FillRect(hdc, &rc, hGround);
            ::DeleteObject(hGround);
            ::SendMessage(hWnd, WM_PRINTCLIENT, (WPARAM)hdc, PRF_CLIENT);
            return TRUE;
        });
    }

    int Width() const { return m_cx; }
    int Height() const { return m_cy; }
    // A COLORREF; black outside the area.
    COLORREF At(int x, int y) const
    {
        if (x < 0 || y < 0 || x >= m_cx || y >= m_cy)
            return 0;
        return m_pixels[(size_t)y * m_cx + x];
    }

    // The bounding box of the pixels within tolerance of color inside area; empty when none.
    CRect FindColor(COLORREF color, int nTolerance, const RECT& area) const
    {
        CRect box(0, 0, 0, 0);
        BOOL bFound = FALSE;
        for (int y = (std::max)(0, (int)area.top); y < (std::min)(m_cy, (int)area.bottom); y++)
        {
            for (int x = (std::max)(0, (int)area.left); x < (std::min)(m_cx, (int)area.right); x++)
            {
                if (!IsNear(At(x, y), color, nTolerance))
                    continue;
                if (!bFound)
                    box.SetRect(x, y, x + 1, y + 1);
                else
                {
                    box.left = (std::min)(box.left, (LONG)x);
                    box.top = (std::min)(box.top, (LONG)y);
                    box.right = (std::max)(box.right, (LONG)x + 1);
                    box.bottom = (std::max)(box.bottom, (LONG)y + 1);
                }
                bFound = TRUE;
            }
        }
        return box;
    }

    static BOOL IsNear(COLORREF a, COLORREF b, int nTolerance)
    {
        return std::abs((int)GetRValue(a) - (int)GetRValue(b)) <= nTolerance &&
               std::abs((int)GetGValue(a) - (int)GetGValue(b)) <= nTolerance &&
               std::abs((int)GetBValue(a) - (int)GetBValue(b)) <= nTolerance;
    }

private:
    int m_cx;
    int m_cy;
    std::vector<COLORREF> m_pixels;
};

// Windows of this thread, children included.
inline int CountThreadWindows()
{
    int count = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), [](HWND hwnd, LPARAM lp) -> BOOL {
        (*(int*)lp)++;
        ::EnumChildWindows(hwnd, [](HWND, LPARAM lp2) -> BOOL { (*(int*)lp2)++; return TRUE; }, lp);
        return TRUE;
    }, (LPARAM)&count);
    return count;
}

// GDI objects in use by the process. Wine answers GetGuiResources with 0: there the free room
// in the process's GDI handle table is measured instead, by filling it (a negative count:
// fewer free handles means more in use).
inline long GdiObjectsInUse()
{
    DWORD n = ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
    if (n != 0)
        return (long)n;
    std::vector<HBRUSH> brushes;
    for (;;)
    {
        HBRUSH b = ::CreateSolidBrush(RGB(1, 2, 3));
        if (b == NULL || brushes.size() >= 200000)
        {
            if (b != NULL)
                ::DeleteObject(b);
            break;
        }
        brushes.push_back(b);
    }
    for (HBRUSH b : brushes)
        ::DeleteObject(b);
    return -(long)brushes.size();
}

// One mouse event through the input queue at a screen point (moving there first, in the same
// event: a separate SetCursorPos may not have reached the input queue yet). dwButton is
// MOUSEEVENTF_LEFTDOWN, MOUSEEVENTF_LEFTUP or 0. TRUE when the event was queued.
inline BOOL SendMouseAt(POINT pt, DWORD dwButton)
{
    INPUT input;
    ZeroMemory(&input, sizeof(input));
    input.type = INPUT_MOUSE;
    int cx = (std::max)(2, ::GetSystemMetrics(SM_CXSCREEN)), cy = (std::max)(2, ::GetSystemMetrics(SM_CYSCREEN));
    input.mi.dx = (LONG)(((LONGLONG)pt.x * 65535 + (cx - 1) / 2) / (cx - 1));
    input.mi.dy = (LONG)(((LONGLONG)pt.y * 65535 + (cy - 1) / 2) / (cy - 1));
    input.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE | dwButton;
    return ::SendInput(1, &input, sizeof(INPUT)) == 1;
}

// Dispatches what waits in this thread's queue through the framework, for up to nMs.
inline void PumpFor(DWORD nMs)
{
    DWORD start = ::GetTickCount();
    do
    {
        MSG msg;
        while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        {
            if (!AfxPreTranslateMessage(&msg))
            {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
        }
        ::MsgWaitForMultipleObjects(0, NULL, FALSE, 5, QS_ALLINPUT);
    } while (::GetTickCount() - start < nMs);
}

// Pumps until done() holds or nMs have passed; whether it held. Input from SendInput takes a
// detour through the desktop process before it is queued.
template <class F> BOOL PumpUntil(F done, DWORD nMs = 20000)
{
    DWORD start = ::GetTickCount();
    while (!done())
    {
        if (::GetTickCount() - start >= nMs)
            return FALSE;
        PumpFor(5);
    }
    return TRUE;
}

} // namespace uitest
