#pragma once
// The updater's copy of the colour functions that its window paints with; colours are read
// from the system each time, so they follow the device's scheme.
#include "afx.h"

// COLOR_BTNFACE.
COLORREF GetButtonFaceColor();
