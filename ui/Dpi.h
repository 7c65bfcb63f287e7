#pragma once
// Screen scaling and screen metrics.
//
// Every pixel size in the program is written for a 96-dpi screen and turned into device
// pixels where it is used. A VGA screen is one of exactly 192 dpi horizontally. The screen's
// dpi is read once and kept: a change of resolution while the
// program runs is not seen.
#include "afx.h"

// A 96-dpi length in device pixels: sign(v) * ((|v| * dpi + 48) / 96), so the rounding is
// symmetric about zero. ScaleX uses the screen's horizontal dpi, ScaleY its vertical dpi.
int ScaleX(int v);
int ScaleY(int v);
// The same rule for a given dpi.
int ScaleByDpi(int v, int dpi);

// LOGPIXELSX and LOGPIXELSY of the screen, read on first use (96 when the screen's device
// context can't be had).
int GetScreenDpiX();
int GetScreenDpiY();

// 0 when the screen was exactly 192 dpi horizontally at start-up, else 1 (also when the
// screen could not be asked). Decoded images keep faint alpha only on VGA screens.
BYTE GetVgaFlag();
BYTE VgaFlagForDpi(int dpiX);
// The screen's horizontal dpi, asked anew, is exactly 192: the images' choice of "_VGA"
// resources and doubled sizes.
BOOL IsVgaScreenNow();

// Screen metrics for the keypad and the form layout.
BOOL IsPortraitScreen();     // taller than wide; a square screen is not portrait
int GetScreenWidth();
int GetWorkHeight();         // the screen's height without the shell's menu bar
