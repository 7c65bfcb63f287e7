/*
 * Waits on an auto-reset event, so one Signal ends one wait and is then used up.
 */
#include "messaging/LogOnWaiter.h"

CLogOnWaiter::CLogOnWaiter() : m_event(CreateEventW(NULL, FALSE, FALSE, NULL)), m_result(NULL)
{
}

CLogOnWaiter::~CLogOnWaiter()
{
    if (m_event != NULL)
        CloseHandle(m_event);
}

BOOL CLogOnWaiter::Wait(int seconds)
{
    // Zero or negative seconds only poll the event.
    return WaitMs(seconds > 0 ? (DWORD)seconds * 1000 : 0);
}

BOOL CLogOnWaiter::WaitMs(DWORD ms)
{
    if (m_event == NULL)
        return FALSE;
    // A fixed deadline keeps handled messages from extending the wait.
    ULONGLONG deadline = GetTickCount64() + ms;
    for (;;)
    {
        ULONGLONG now = GetTickCount64();
        DWORD left = now >= deadline ? 0 : (DWORD)(deadline - now);
        DWORD result = MsgWaitForMultipleObjectsEx(1, &m_event, left, QS_SENDMESSAGE, 0);
        if (result == WAIT_OBJECT_0)
            return TRUE;
        if (result != WAIT_OBJECT_0 + 1)
            return FALSE;
        MSG msg;
        // PeekMessageW delivers the pending sent messages, without which their senders would stay
        // blocked; PM_NOREMOVE takes nothing from the queue.
        PeekMessageW(&msg, NULL, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
    }
}

void CLogOnWaiter::Signal()
{
    if (m_event != NULL)
        SetEvent(m_event);
}
