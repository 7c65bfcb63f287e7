#include "app/QueueSenderThread.h"
#include "app/OutgoingMessage.h"
#include "app/OutgoingQueue.h"
#include "app/QueueService.h"

IMPLEMENT_DYNAMIC(CQueueSenderThread, CWinThread)

CQueueSenderThread::CQueueSenderThread(CQueueConnection* connection, COutgoingQueue* queue, CQueueClock* clock)
    : m_connection(connection), m_queue(queue),
      m_clock(clock != NULL ? clock : CQueueClock::GetSystemClock()), m_service(NULL)
{
    // The owner keeps the object; the thread's end must not delete it.
    m_bAutoDelete = FALSE;
    m_stopEvent = CreateEvent(NULL, TRUE, FALSE, NULL);
}

CQueueSenderThread::~CQueueSenderThread()
{
    Stop();
    if (m_stopEvent != NULL)
        CloseHandle(m_stopEvent);
}

BOOL CQueueSenderThread::Start()
{
    if (m_hThread != NULL || m_stopEvent == NULL)
        return FALSE;
    ResetEvent(m_stopEvent);
    if (!CreateThread(CREATE_SUSPENDED))
        return FALSE;
    SetThreadPriority(THREAD_PRIORITY_LOWEST);
    ResumeThread();
    return TRUE;
}

BOOL CQueueSenderThread::InitInstance()
{
    Run();
    return FALSE;
}

int CQueueSenderThread::Run()
{
    do
    {
        RunCycle();
    } while (!m_clock->Wait(CycleMilliseconds, m_stopEvent));
    return 0;
}

BOOL CQueueSenderThread::RunCycle()
{
    if (m_connection == NULL || m_queue == NULL || !m_connection->IsOnline())
        return FALSE;
    COutgoingMessage* entry = m_queue->GetNextDue(m_clock->GetNow());
    if (entry == NULL)
        return FALSE;
    BOOL sent = FALSE;
    if (entry->IsFailed())
    {
        m_queue->Remove(entry->GetGuid());
    }
    else
    {
        // A send that fails waits for the entry's next due time like one that went out.
        entry->MarkAttempt(m_clock->GetNow());
        if (m_connection->SendEntry(entry) == CQueueConnection::EntryRefused)
        {
            // Resent as it is, it would fail the same way for ever: it backs off and is given
            // up in the end like a document the server refuses.
            if (m_service != NULL)
                m_service->OnRefused(entry->GetGuid());
            else
                m_queue->MarkFailed(entry->GetGuid());
        }
        sent = TRUE;
    }
    entry->Release();
    return sent;
}

void CQueueSenderThread::Stop()
{
    if (m_hThread == NULL)
        return;
    SetEvent(m_stopEvent);
    WaitForSingleObject(m_hThread, INFINITE);
    CloseHandle(m_hThread);
    m_hThread = NULL;
    m_nThreadID = 0;
}
