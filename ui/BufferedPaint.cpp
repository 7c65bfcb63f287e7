/*
 * Backs a rectangle of a target context with a memory bitmap, hands out that context for painting,
 * and blits the result back on destruction. hdcTarget is used again in the destructor, so it must
 * still be valid then.
 */
#include "ui/BufferedPaint.h"

CBufferedPaint::CBufferedPaint(HDC hdcTarget, const RECT& rect)
    : m_hdcTarget(hdcTarget), m_rect(rect), m_hdc(NULL), m_hBitmap(NULL), m_hOldBitmap(NULL)
{
    int cx = rect.right - rect.left, cy = rect.bottom - rect.top;
    m_hdc = ::CreateCompatibleDC(hdcTarget);
    if (m_hdc != NULL)
        m_hBitmap = ::CreateCompatibleBitmap(hdcTarget, cx, cy);
    if (m_hBitmap != NULL)
    {
        m_hOldBitmap = ::SelectObject(m_hdc, m_hBitmap);
        ::SetWindowOrgEx(m_hdc, rect.left, rect.top, NULL);
    }
    else if (m_hdc != NULL)
    {
        ::DeleteDC(m_hdc);
        m_hdc = NULL;
    }
}

CBufferedPaint::~CBufferedPaint()
{
    // The handle is released by DeleteDC below; if it were still attached, m_dc's own destructor
    // would delete it a second time.
    m_dc.Detach();
    if (m_hdc == NULL)
        return;
    ::SetWindowOrgEx(m_hdc, 0, 0, NULL);
    ::BitBlt(m_hdcTarget, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top,
             m_hdc, 0, 0, SRCCOPY);
    ::SelectObject(m_hdc, m_hOldBitmap);
    ::DeleteObject(m_hBitmap);
    ::DeleteDC(m_hdc);
}

CDC* CBufferedPaint::GetCDC()
{
    if (m_hdc == NULL)
        return CDC::FromHandle(m_hdcTarget);
    if (m_dc.GetSafeHdc() == NULL)
        m_dc.Attach(m_hdc);
    return &m_dc;
}
