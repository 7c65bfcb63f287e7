/*
 * Derives shades from the system colours and paints gradients through GradientFill. The system
 * colours are read on each call and not kept. Gradient calls narrow down: a gloss becomes a band
 * fill, and the CDC overloads unwrap their handle and go to the HDC ones, where SetVertex builds
 * the corners.
 */
#include "ui/Colors.h"
#include "ui/ColorHSL.h"
#include "afxwin.h"

namespace
{

BYTE ScaleChannel(BYTE channel, float factor)
{
    // In single precision on purpose: 100 * 1.4f must give 140, not 139.
    float v = (float)channel * factor;
    if (v > 255.0f)
        return 255;
    if (!(v > 0.0f))
        return 0;
    return (BYTE)v;
}

void SetVertex(TRIVERTEX& vertex, LONG x, LONG y, COLORREF color)
{
    vertex.x = x;
    vertex.y = y;
    // TRIVERTEX channels are 16 bits wide with the intensity in the high byte, so 255 becomes
    // 0xFF00.
    vertex.Red = (COLOR16)(GetRValue(color) << 8);
    vertex.Green = (COLOR16)(GetGValue(color) << 8);
    vertex.Blue = (COLOR16)(GetBValue(color) << 8);
    vertex.Alpha = 0;
}

HDC HdcOf(CDC* pDC)
{
    return pDC != NULL ? pDC->GetSafeHdc() : NULL;
}

}

COLORREF ScaleColor(COLORREF color, float factor)
{
    return RGB(ScaleChannel(GetRValue(color), factor), ScaleChannel(GetGValue(color), factor),
               ScaleChannel(GetBValue(color), factor));
}

BOOL IsWhiteColor(COLORREF color)
{
    return (color & 0x00FFFFFF) == 0x00FFFFFF;
}

COLORREF GetButtonFaceColor()
{
    return ::GetSysColor(COLOR_BTNFACE);
}

COLORREF GetHalfHighlightColor()
{
    COLORREF hl = ::GetSysColor(COLOR_HIGHLIGHT);
    return RGB(GetRValue(hl) / 2, GetGValue(hl) / 2, GetBValue(hl) / 2);
}

COLORREF GetSelectionColor()
{
    CColorHSL color(::GetSysColor(COLOR_HIGHLIGHT));
    // The colour is converted to HSL first, so a grey highlight, with saturation 0, comes out as
    // grey 234 (0.92 * 255 = 234.6, truncated).
    color.SetLightness(0.92f);
    return color.GetRGB();
}

void GetButtonFaceShades(COLORREF& light, COLORREF& face)
{
    if (::GetSysColor(COLOR_WINDOW) == 0)
    {
        light = 0;
        face = 0;
        return;
    }
    face = ::GetSysColor(COLOR_BTNFACE);
    // A face channel of 192 gives 207; from 237 up the product passes 255 and is capped.
    light = ScaleColor(face, 1.08f);
}

void FillVerticalGradient(HDC hdc, const RECT& rect, COLORREF first, COLORREF second)
{
    TRIVERTEX vertices[2];
    SetVertex(vertices[0], rect.left, rect.bottom, first);
    SetVertex(vertices[1], rect.right, rect.top, second);
    // The pair holds indexes into vertices: two opposite corners of the rectangle.
    GRADIENT_RECT mesh = { 0, 1 };
    ::GradientFill(hdc, vertices, 2, &mesh, 1, GRADIENT_FILL_RECT_V);
}

void FillVerticalGradient(CDC* pDC, const RECT& rect, COLORREF first, COLORREF second)
{
    FillVerticalGradient(HdcOf(pDC), rect, first, second);
}

void FillBandGradient(HDC hdc, const RECT& rect, COLORREF first, COLORREF second)
{
    // For left 0 and right 100 the split is 25. Vertices 1 and 2 both lie on it in the first
    // colour, so the solid band meets the gradient without a step.
    LONG split = rect.left + (rect.right - rect.left) / 4;
    TRIVERTEX vertices[4];
    SetVertex(vertices[0], rect.left, rect.top, first);
    SetVertex(vertices[1], split, rect.bottom, first);
    SetVertex(vertices[2], split, rect.top, first);
    SetVertex(vertices[3], rect.right, rect.bottom, second);
    GRADIENT_RECT mesh[2] = { { 0, 1 }, { 2, 3 } };
    ::GradientFill(hdc, vertices, 4, mesh, 2, GRADIENT_FILL_RECT_H);
}

void FillBandGradient(CDC* pDC, const RECT& rect, COLORREF first, COLORREF second)
{
    FillBandGradient(HdcOf(pDC), rect, first, second);
}

void FillGlossGradient(HDC hdc, const RECT& rect, COLORREF color)
{
    FillBandGradient(hdc, rect, RGB(255, 255, 255), color);
}

void FillGlossGradient(CDC* pDC, const RECT& rect, COLORREF color)
{
    FillGlossGradient(HdcOf(pDC), rect, color);
}
