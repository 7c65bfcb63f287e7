#pragma once
// Colour arithmetic and the gradient fills that the owner-drawn controls share. Colours are
// derived from the system colours when asked, so they follow the device's scheme.
#include "afx.h"

class CDC;

// Each of red, green and blue times factor (single precision), at most 255, truncated
// toward zero. ScaleColor(c, 255.0f) turns every non-zero channel to 255.
COLORREF ScaleColor(COLORREF color, float factor);
// All three channels 255.
BOOL IsWhiteColor(COLORREF color);

// COLOR_BTNFACE.
COLORREF GetButtonFaceColor();
// COLOR_HIGHLIGHT with each channel halved: title and header texts.
COLORREF GetHalfHighlightColor();
// COLOR_HIGHLIGHT at lightness 0.92, hue and saturation kept: selected rows.
COLORREF GetSelectionColor();
// face = COLOR_BTNFACE, light = face scaled by 1.08; both black when the window colour is
// black (a dark scheme).
void GetButtonFaceShades(COLORREF& light, COLORREF& face);

// One vertical GradientFill: first along the bottom edge, second along the top edge.
void FillVerticalGradient(HDC hdc, const RECT& rect, COLORREF first, COLORREF second);
void FillVerticalGradient(CDC* pDC, const RECT& rect, COLORREF first, COLORREF second);
// Two horizontal bands: first solid from the left edge to a quarter of the width, then a
// gradient from first to second up to the right edge.
void FillBandGradient(HDC hdc, const RECT& rect, COLORREF first, COLORREF second);
void FillBandGradient(CDC* pDC, const RECT& rect, COLORREF first, COLORREF second);
// The gloss of title strips, dialog headers and list rows: a band fill from white.
void FillGlossGradient(HDC hdc, const RECT& rect, COLORREF color);
void FillGlossGradient(CDC* pDC, const RECT& rect, COLORREF color);
