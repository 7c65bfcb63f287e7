#pragma once
// The tap strip at the right edge of a list that pages it: a quarter of the list's width,
// kept between 30 and 60 pixels at 96 dpi so that a finger finds it on every screen.
#include "ui/Dpi.h"

inline int GetPageStripWidth(int nClientWidth)
{
    int nStrip = (int)((double)nClientWidth / 4.0);
    if (nStrip > ScaleX(60))
        nStrip = ScaleX(60);
    if (nStrip < ScaleX(30))
        nStrip = ScaleX(30);
    return nStrip;
}
