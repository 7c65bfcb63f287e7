#pragma once
// The updater's copy of the screen scaling: every pixel size is written for a 96-dpi screen
// and turned into device pixels where it is used; the screen's dpi is read once.
#include "afx.h"

// sign(v) * ((|v| * dpi + 48) / 96).
int ScaleX(int v);
int ScaleY(int v);
