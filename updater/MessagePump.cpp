/*
 * Keeps the calling thread's windows answering while it waits: WaitPumping sleeps until the object
 * is set, a message arrives or the time is up, and empties the queue before it sleeps again.
 */
#include "updater/MessagePump.h"

void DispatchPendingMessages()
{
    MSG msg;
    while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
    {
        // The run ends when InitInstance returns, never from a message.
        if (msg.message == WM_QUIT)
            continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

BOOL WaitPumping(HANDLE hObject, DWORD dwTimeoutMs)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        // Unsigned subtraction stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // gives 32 ms.
        DWORD elapsed = GetTickCount() - start;
        DWORD left = elapsed >= dwTimeoutMs ? 0 : dwTimeoutMs - elapsed;
        DWORD rc = MsgWaitForMultipleObjects(hObject != NULL ? 1 : 0, hObject != NULL ? &hObject : NULL, FALSE, left,
                                             QS_ALLINPUT);
        if (hObject != NULL && rc == WAIT_OBJECT_0)
            return TRUE;
        // Messages are reported one past the last handle, so as WAIT_OBJECT_0 itself without an
        // object.
        if (rc == WAIT_OBJECT_0 + (hObject != NULL ? 1 : 0))
        {
            DispatchPendingMessages();
            if (left == 0)
                return hObject != NULL && WaitForSingleObject(hObject, 0) == WAIT_OBJECT_0;
            continue;
        }
        return FALSE;
    }
}

void PausePumping(DWORD dwMilliseconds)
{
    WaitPumping(NULL, dwMilliseconds);
}
