#pragma once
// The worker that hands due queue entries to the server connection: at most one entry
// every 5 seconds, and only while the connection is up.
#include "afxwin.h"

class COutgoingQueue;
class COutgoingMessage;
class CQueueClock;
class CQueueService;

// What the sender needs of the connection; the connection manager implements it.
class CQueueConnection
{
public:
    enum EntrySendResult
    {
        EntryNotSent = 0,   // offline, or the send failed: the entry goes again when due
        EntrySent = 1,
        EntryRefused = 2    // the entry's document itself can never go out
    };

    virtual ~CQueueConnection() {}
    // Logged on and the network available.
    virtual BOOL IsOnline() = 0;
    // Sends the entry's "reliable" element.
    virtual EntrySendResult SendEntry(COutgoingMessage* entry) = 0;
};

class CQueueSenderThread : public CWinThread
{
    DECLARE_DYNAMIC(CQueueSenderThread)
public:
    enum { CycleMilliseconds = 5000 };

    // clock NULL: the system clock and a real 5-second pause.
    CQueueSenderThread(CQueueConnection* connection, COutgoingQueue* queue, CQueueClock* clock = NULL);
    // Stops and joins a thread that is still running.
    virtual ~CQueueSenderThread();

    // Creates the thread suspended, gives it the lowest normal priority and resumes it.
    BOOL Start();
    // The thread's body: runs Run; no message loop follows.
    virtual BOOL InitInstance();
    // One cycle after another with the pause between them, until Stop.
    virtual int Run();
    // One cycle without the pause: sends, drops or does nothing. TRUE when an entry was sent.
    BOOL RunCycle();

    // Where an entry that can never go out is counted as failed, as a "PERMANENT_ERROR"
    // answer is, the history included; NULL: in the queue alone.
    void SetService(CQueueService* service) { m_service = service; }

    // The program never stops its sender; tests and an orderly shutdown do.
    void Stop();
    BOOL IsRunning() const { return m_hThread != NULL; }

private:
    CQueueConnection* m_connection;
    COutgoingQueue* m_queue;
    CQueueClock* m_clock;
    CQueueService* m_service;
    HANDLE m_stopEvent;

    CQueueSenderThread(const CQueueSenderThread&);
    CQueueSenderThread& operator=(const CQueueSenderThread&);
};
