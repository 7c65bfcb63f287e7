#pragma once
// The updater's copy of the font cache: Tahoma by height, weight and underline, made once
// per distinct request and kept for the life of the process. Callers never delete a font
// they got here.
#include "afx.h"

class CFont;

// nHeight in 96-dpi units (scaled with ScaleY); nWeight 400 normal, 700 bold. A font that
// could not be created stays cached as an empty font object and is not tried again.
CFont* GetCachedFont(int nHeight, int nWeight, BOOL bUnderline);
