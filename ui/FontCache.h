#pragma once
// The only source of fonts: Tahoma by height and style, made once per distinct request and
// kept for the life of the process. Callers select the font and select it out again; they
// never delete it.
#include "afx.h"

class CFont;

// nHeight is in 96-dpi units and scaled with ScaleY (negative asks for a character height,
// positive for a cell height, as CreateFontIndirect defines); nWeight 400 normal, 700 bold.
// Requests that agree in all four values share one font object. A font that could not be
// created stays in the cache as an empty font object and is not tried again.
CFont* GetCachedFont(int nHeight, int nWeight, BOOL bUnderline, BOOL bItalic);
