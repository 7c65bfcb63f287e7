#pragma once
// Painting through an off-screen bitmap, copied to the window in one step so that a control
// does not flicker while it redraws.
#include "afxwin.h"

// Calls draw(hdc, client) on a memory bitmap and copies the result to hdcTarget; when no
// bitmap can be had it draws straight into hdcTarget instead.
template <class DrawFunction>
void PaintBuffered(HDC hdcTarget, const CRect& client, DrawFunction draw)
{
    HDC hdcMem = ::CreateCompatibleDC(hdcTarget);
    HBITMAP hBitmap = ::CreateCompatibleBitmap(hdcTarget, client.Width(), client.Height());
    if (hdcMem == NULL || hBitmap == NULL)
    {
        if (hBitmap != NULL)
            ::DeleteObject(hBitmap);
        if (hdcMem != NULL)
            ::DeleteDC(hdcMem);
        draw(hdcTarget, client);
        return;
    }
    HGDIOBJ hOldBitmap = ::SelectObject(hdcMem, hBitmap);
    draw(hdcMem, client);
    ::BitBlt(hdcTarget, 0, 0, client.Width(), client.Height(), hdcMem, 0, 0, SRCCOPY);
    ::SelectObject(hdcMem, hOldBitmap);
    ::DeleteObject(hBitmap);
    ::DeleteDC(hdcMem);
}
