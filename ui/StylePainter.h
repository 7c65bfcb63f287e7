#pragma once
// Turns the parts of a style into GDI calls. The control kind and variant are handed to
// every slot so that a painter may draw kinds differently; this one ignores them.
#include "afx.h"

class CThemeColorPair;
class CThemeBorder;
class CThemeColor;

class CStylePainter
{
public:
    CStylePainter() {}
    virtual ~CStylePainter() {}

    // Solid pair: FillSolidRect in colour 1 (the DC's background colour is left at it).
    // Gradient: vertical (colour 1 at the bottom) or the two-band horizontal fill; any
    // other mode draws nothing.
    virtual void FillBackground(HDC hdc, const RECT& rect, const CThemeColorPair& background, int nKind, int nVariant);
    // A solid pen of ScaleX(width): the whole rectangle for all four sides, else each side
    // as a line. The bottom line lies width pixels above the bottom below 144 dpi.
    virtual void DrawBorder(HDC hdc, const RECT& rect, const CThemeBorder& border, int nKind, int nVariant);
    // Sets the DC's text colour; draws nothing.
    virtual void ApplyTextColor(HDC hdc, const RECT& rect, const CThemeColor& color, int nKind, int nVariant);

private:
    CStylePainter(const CStylePainter&) = delete;
    CStylePainter& operator=(const CStylePainter&) = delete;
};
