#pragma once
// Screen scaling and the platform and device-model tests.
//
// Every pixel size in the program is written for a 96-dpi screen and turned into device
// pixels where it is used. A VGA screen is one of exactly 192 dpi horizontally. The screen's
// dpi and the platform kind are read once and kept: a change of resolution while the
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
int GetWorkHeight();         // the screen's height without the menu bar

// The platform's texts ("PocketPC", "SmartPhone") and the device's OEM text; empty when the
// platform does not answer. The OEM text is asked anew on every call.
CString GetPlatformType();
CString GetOemInfo();

// The platform kind, decided by whichever of the two is asked first and kept: the first
// test answers yes only when the platform text names it exactly, the other test is then its
// opposite.
BOOL IsSmartphone();
BOOL IsPocketPC();

// Device-model tests: the OEM text, cut to the length of the model's name, equals the name
// without regard to case ("OPTICON H2 rev B" is an Opticon H2; "OPTICON H-21" is not).
BOOL IsMotorolaMC75();
BOOL IsOpticonH2();
BOOL IsOpticonH21();
BOOL IsDeviceModel(LPCTSTR pszModel);

// The text in the C runtime's multibyte encoding, in a new zero-filled buffer of the
// converted length plus a terminating zero, for libraries that take narrow strings. A
// character the encoding lacks becomes '?'; NULL gives an empty text. The caller frees the
// buffer with delete[].
char* StringToMultiByte(LPCTSTR pszText);
