/*
 * Holds the state of one queued document and decides when it may be sent again. A sender asks
 * IsDue, records the try with MarkAttempt and counts failures, which lengthen the next pause.
 * ToXml gives the form that is stored and sent, and the clock behind it all can be replaced.
 */
#include "app/OutgoingMessage.h"
#include "messaging/XMLElement.h"
#include <time.h>

BOOL IsGuidText(LPCTSTR text)
{
    if (text == NULL)
        return FALSE;
    // A text that ends early fails at its terminator, so nothing past it is read.
    for (int i = 0; i < 36; i++)
    {
        TCHAR c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23)
        {
            if (c != _T('-'))
                return FALSE;
        }
        else if (!((c >= _T('0') && c <= _T('9')) || (c >= _T('a') && c <= _T('f'))))
            return FALSE;
    }
    return text[36] == 0;
}

namespace
{

class CSystemQueueClock : public CQueueClock
{
public:
    // Seconds since 1970 UTC, as _time64 counts them. The C library's call is many times
    // slower, and loading the history asks the clock once for every entry.
    virtual __int64 GetNow()
    {
        FILETIME now;
        GetSystemTimeAsFileTime(&now);
        ULARGE_INTEGER ticks;
        ticks.LowPart = now.dwLowDateTime;
        ticks.HighPart = now.dwHighDateTime;
        // FILETIME counts 100-nanosecond ticks from 1601; the subtraction moves the start to 1970
        // before the division gives seconds.
        return (__int64)((ticks.QuadPart - 116444736000000000ULL) / 10000000ULL);
    }
    virtual BOOL Wait(DWORD milliseconds, HANDLE stopEvent)
    {
        if (stopEvent == NULL)
        {
            ::Sleep(milliseconds);
            return FALSE;
        }
        // A timeout and a failed wait both give FALSE.
        return WaitForSingleObject(stopEvent, milliseconds) == WAIT_OBJECT_0;
    }
};

} // namespace

CQueueClock* CQueueClock::GetSystemClock()
{
    static CSystemQueueClock clock;
    return &clock;
}

IMPLEMENT_DYNAMIC(COutgoingMessage, CVKOObject)

COutgoingMessage::COutgoingMessage()
    : m_lastAttempt(0), m_failedAttempts(0)
{
}

COutgoingMessage::~COutgoingMessage()
{
}

BOOL COutgoingMessage::IsDue() const
{
    return IsDue(CQueueClock::GetSystemClock()->GetNow());
}

// With 0 failures the pause is 60 seconds, with 3 it is 240. An entry never tried has last attempt
// 0, so at a small count it is due at once.
BOOL COutgoingMessage::IsDue(__int64 now) const
{
    // 64-bit arithmetic: a failure count read from a file can be anything.
    return now - m_lastAttempt >= ((__int64)m_failedAttempts + 1) * RetrySeconds;
}

void COutgoingMessage::MarkAttempt()
{
    MarkAttempt(CQueueClock::GetSystemClock()->GetNow());
}

// The last attempt is not written, so a reloaded entry keeps its failure count but not its pause.
CXMLElement* COutgoingMessage::ToXml() const
{
    CXMLElement* element = new CXMLElement(_T("reliable"));
    element->AddAttribute(_T("guid"), m_guid);
    element->AddAttribute(_T("content"), m_content);
    element->AddAttributeInt(_T("failed_attempts"), m_failedAttempts);
    return element;
}

IMPLEMENT_DYNAMIC(CReliableResponse, CVKOObject)

CReliableResponse::CReliableResponse()
{
}

CReliableResponse::~CReliableResponse()
{
}
