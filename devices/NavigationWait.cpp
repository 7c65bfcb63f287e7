#include "devices/NavigationWait.h"

namespace
{

// The user-interface thread's only.
BOOL g_bCancelled = FALSE;

// Takes the back key out of the queue; other keys stay for the windows they are meant for.
void TakeBackKey()
{
    MSG msg;
    while (PeekMessage(&msg, NULL, WM_KEYDOWN, WM_KEYDOWN, PM_NOREMOVE))
    {
        if (msg.wParam != VK_ESCAPE)
            break;
        PeekMessage(&msg, NULL, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE);
        g_bCancelled = TRUE;
    }
}

}

void ResetNavigationCancel()
{
    g_bCancelled = FALSE;
}

BOOL IsNavigationCancelled()
{
    return g_bCancelled;
}

BOOL NavigationPause(DWORD nMilliseconds)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        TakeBackKey();
        if (g_bCancelled)
            return FALSE;
        MSG msg;
        while (PeekMessage(&msg, NULL, WM_PAINT, WM_PAINT, PM_REMOVE))
            DispatchMessage(&msg);
        DWORD elapsed = GetTickCount() - start;
        if (elapsed >= nMilliseconds)
            return TRUE;
        MsgWaitForMultipleObjects(0, NULL, FALSE, nMilliseconds - elapsed, QS_KEY | QS_PAINT);
    }
}
