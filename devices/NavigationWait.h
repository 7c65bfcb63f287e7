#pragma once
// The pauses of the navigation hand-off, which waits on the user-interface thread for the
// navigation program: each pause keeps the windows painted and is cut short when the user
// presses the back key (Escape), so that no wait outlasts the user's patience.
#include <windows.h>

// FALSE, at once, when the user pressed the back key (during this pause or since the
// hand-off began); TRUE once nMilliseconds have passed.
BOOL NavigationPause(DWORD nMilliseconds);
// Forgets a back key pressed before: called when a hand-off begins.
void ResetNavigationCancel();
BOOL IsNavigationCancelled();
