/*
 * Draws one part of a style at a time straight into the caller's device context: the fill, the
 * frame or the text colour. The calls share no state of their own, but the fill covers its whole
 * rectangle, so it has to come before the frame and the text.
 */
#include "ui/StylePainter.h"
#include "ui/Colors.h"
#include "ui/Dpi.h"
#include "ui/ThemeStyle.h"

void CStylePainter::FillBackground(HDC hdc, const RECT& rect, const CThemeColorPair& background, int nKind, int nVariant)
{
    (void)nKind;
    (void)nVariant;
    // An opaque ExtTextOut without text fills the rectangle in the background colour and needs no
    // brush.
    if (!background.IsGradient())
    {
        ::SetBkColor(hdc, background.GetColor1());
        ::ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &rect, NULL, 0, NULL);
        return;
    }
    switch (background.GetMode())
    {
    case CThemeColorPair::modeVertical:
        FillVerticalGradient(hdc, rect, background.GetColor1(), background.GetColor2());
        break;
    case CThemeColorPair::modeBands:
        FillBandGradient(hdc, rect, background.GetColor1(), background.GetColor2());
        break;
    default:
        break;
    }
}

void CStylePainter::DrawBorder(HDC hdc, const RECT& rect, const CThemeBorder& border, int nKind, int nVariant)
{
    (void)nKind;
    (void)nVariant;
    int nSides = border.GetSides();
    // Leaves before a pen is made, so a border without sides costs nothing.
    if (nSides == 0)
        return;
    HPEN hPen = ::CreatePen(PS_SOLID, ScaleX(border.GetWidth()), border.GetColor());
    if (hPen == NULL)
        return;
    // The old pen is put back at the end because a pen still selected into a device context cannot
    // be deleted.
    HGDIOBJ hOldPen = ::SelectObject(hdc, hPen);
    if (nSides == CThemeBorder::sideAll)
    {
        // The hollow brush keeps Rectangle from painting over the background inside the frame.
        HGDIOBJ hOldBrush = ::SelectObject(hdc, ::GetStockObject(NULL_BRUSH));
        ::Rectangle(hdc, rect.left, rect.top, rect.right, rect.bottom);
        ::SelectObject(hdc, hOldBrush);
    }
    else
    {
        if (nSides & CThemeBorder::sideLeft)
        {
            ::MoveToEx(hdc, rect.left, rect.top, NULL);
            ::LineTo(hdc, rect.left, rect.bottom);
        }
        if (nSides & CThemeBorder::sideTop)
        {
            ::MoveToEx(hdc, rect.left, rect.top, NULL);
            ::LineTo(hdc, rect.right, rect.top);
        }
        if (nSides & CThemeBorder::sideRight)
        {
            ::MoveToEx(hdc, rect.right, rect.top, NULL);
            ::LineTo(hdc, rect.right, rect.bottom);
        }
        // With a bottom of 40 and a width of 1, the line runs at 39 while ScaleX(1) is 1. Once
        // ScaleX(1) is larger it runs at 40, where the thicker pen reaches back into the
        // rectangle.
        if (nSides & CThemeBorder::sideBottom)
        {
            // A thin pen centred on the bottom coordinate would fall outside the rectangle.
            int y = ScaleX(1) == 1 ? rect.bottom - border.GetWidth() : rect.bottom;
            ::MoveToEx(hdc, rect.left, y, NULL);
            ::LineTo(hdc, rect.right, y);
        }
    }
    ::SelectObject(hdc, hOldPen);
    ::DeleteObject(hPen);
}

// The previous colour is not returned, so a caller that wants it back must save it first.
void CStylePainter::ApplyTextColor(HDC hdc, const RECT& rect, const CThemeColor& color, int nKind, int nVariant)
{
    (void)rect;
    (void)nKind;
    (void)nVariant;
    ::SetTextColor(hdc, color.GetColor());
}
