#pragma once
// Painting through an off-screen bitmap, copied to the window in one step so that a control
// does not flicker while it redraws.
#include "afxwin.h"

// An off-screen copy of a rectangle of hdcTarget for one scope: everything is painted into
// it and copied to the target when it goes. The rectangle keeps its coordinates, so code
// paints as it would on the target. Without memory for it the painting goes straight to
// the target.
class CBufferedPaint
{
public:
    CBufferedPaint(HDC hdcTarget, const RECT& rect);
    ~CBufferedPaint();

    HDC GetDC() const { return m_hdc != NULL ? m_hdc : m_hdcTarget; }
    // The same context for painting code written against CDC.
    CDC* GetCDC();

private:
    CBufferedPaint(const CBufferedPaint&) = delete;
    CBufferedPaint& operator=(const CBufferedPaint&) = delete;

    HDC m_hdcTarget;
    RECT m_rect;
    HDC m_hdc;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOldBitmap;
    CDC m_dc;
};

// Calls draw(hdc, client) on a memory bitmap and copies the result to hdcTarget; when no
// bitmap can be had it draws straight into hdcTarget instead.
template <class DrawFunction>
void PaintBuffered(HDC hdcTarget, const CRect& client, DrawFunction draw)
{
    CBufferedPaint buffer(hdcTarget, client);
    draw(buffer.GetDC(), client);
}
