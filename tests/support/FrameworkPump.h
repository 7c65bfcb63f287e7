#pragma once
// The thread's messages through the window framework, for tests that wait on windows.
#include "afxwin.h"
#include <functional>

// Pumps the thread's messages through the framework (PreTranslateMessage walk included)
// until done() holds or timeoutMs passes. With stopAtQuit, WM_QUIT ends the pump with FALSE;
// without it, WM_QUIT goes the way of every other message.
inline BOOL PumpFrameworkUntil(const std::function<bool()>& done, DWORD timeoutMs, BOOL stopAtQuit)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        {
            if (stopAtQuit && msg.message == WM_QUIT)
                return FALSE;
            if (!AfxPreTranslateMessage(&msg))
            {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            if (done())
                return TRUE;
        }
        if (done())
            return TRUE;
        if (GetTickCount() - start > timeoutMs)
            return FALSE;
        MsgWaitForMultipleObjects(0, NULL, FALSE, 10, QS_ALLINPUT);
    }
}
