#pragma once
// Lets the application wait for the outcome of a log-on that the connection's threads
// decide.
#include "afx.h"
#include "foundation/VKOObject.h"

class CLogOnResult : public CVKOObject
{
public:
    enum { StatusOk = 0, StatusFailed = 3 };

    CLogOnResult() : m_status(StatusFailed) {}

    BOOL IsOk() const { return m_status == StatusOk; }
    void SetStatus(int status) { m_status = status; }
    int GetStatus() const { return m_status; }
    void SetMessage(LPCTSTR text) { m_message = text; }
    const CString& GetMessageText() const { return m_message; }

private:
    volatile LONG m_status;
    CString m_message;
};

class CLogOnWaiter
{
public:
    CLogOnWaiter();
    ~CLogOnWaiter();

    // TRUE when signalled within seconds, FALSE when the time ran out. A signal that came
    // before the wait counts. Messages sent to the waiting thread's windows are handled
    // meanwhile, so that a callback that sends to them does not hold up the wait.
    BOOL Wait(int seconds);
    BOOL WaitMs(DWORD ms);
    void Signal();

    // Borrowed from the application, which fills it in before signalling.
    void SetResult(CLogOnResult* result) { m_result = result; }
    CLogOnResult* GetResult() const { return m_result; }

private:
    HANDLE m_event;
    CLogOnResult* m_result;

    CLogOnWaiter(const CLogOnWaiter&) = delete;
    CLogOnWaiter& operator=(const CLogOnWaiter&) = delete;
};
