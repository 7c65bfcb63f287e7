#pragma once
// Shared between the menu bar and the input panel; not for callers outside this folder.
#include <windows.h>

// 96-dpi lengths to device pixels with the screen's LOGPIXELSX / LOGPIXELSY.
int CeScaleX(int v);
int CeScaleY(int v);

BOOL CeIsSipUp();

// Repaints every menu bar of this process, after the input panel or a window's full-screen
// state changed.
void CeRefreshMenuBars();
