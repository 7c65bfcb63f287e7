#pragma once
// The worker that hands due queue entries to the server connection: at most one entry
// every 5 seconds, and only while the connection is up.
#include "afxwin.h"

class COutgoingQueue;
class COutgoingMessage;
class CQueueClock;

// What the sender needs of the connection; the connection manager implements it.
class CQueueConnection
{
public:
    virtual ~CQueueConnection() {}
    // Logged on and the network available.
    virtual BOOL IsOnline() = 0;
    // Sends the entry's "reliable" element; TRUE when it went out.
    virtual BOOL SendEntry(COutgoingMessage* entry) = 0;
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

    // The program never stops its sender; tests and an orderly shutdown do.
    void Stop();
    BOOL IsRunning() const { return m_hThread != NULL; }

private:
    CQueueConnection* m_connection;
    COutgoingQueue* m_queue;
    CQueueClock* m_clock;
    HANDLE m_stopEvent;

    CQueueSenderThread(const CQueueSenderThread&);
    CQueueSenderThread& operator=(const CQueueSenderThread&);
};
