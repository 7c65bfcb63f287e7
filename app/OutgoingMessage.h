#pragma once
// One document waiting for the server's confirmation, and the server's answer to one.
#include "afx.h"
#include "foundation/VKOObject.h"
#include <utility>

class CXMLElement;

// A GUID text as the program makes them: 36 characters, lower-case hexadecimal digits in
// groups of 8-4-4-4-12 joined by "-". Only such texts ever name a queue file.
BOOL IsGuidText(LPCTSTR text);

// The time and the pause of the sender, replaceable so that tests can run its minutes in
// moments. The system clock is the default everywhere.
class CQueueClock
{
public:
    virtual ~CQueueClock() {}
    // Seconds since 1970-01-01 UTC.
    virtual __int64 GetNow() = 0;
    // Waits the given time or until stopEvent (may be NULL) is signalled; TRUE when it was.
    virtual BOOL Wait(DWORD milliseconds, HANDLE stopEvent) = 0;

    static CQueueClock* GetSystemClock();
};

class COutgoingMessage : public CVKOObject
{
    DECLARE_DYNAMIC(COutgoingMessage)
public:
    // Failures after which the entry is given up.
    enum { MaxFailedAttempts = 20, RetrySeconds = 60 };

    COutgoingMessage();
    virtual ~COutgoingMessage();

    const CString& GetGuid() const { return m_guid; }
    void SetGuid(LPCTSTR guid) { m_guid = guid ? guid : _T(""); }
    const CString& GetContent() const { return m_content; }
    void SetContent(LPCTSTR content) { m_content = content ? content : _T(""); }
    // A document's text made for the entry alone is moved in, not copied.
    void SetContent(CString&& content) { m_content = std::move(content); }
    __int64 GetLastAttempt() const { return m_lastAttempt; }
    int GetFailedAttempts() const { return m_failedAttempts; }
    void SetFailedAttempts(int count) { m_failedAttempts = count; }

    // (failed_attempts + 1) minutes have passed since the last attempt.
    BOOL IsDue() const;
    BOOL IsDue(__int64 now) const;
    BOOL IsFailed() const { return m_failedAttempts >= MaxFailedAttempts; }
    void MarkAttempt();
    void MarkAttempt(__int64 now) { m_lastAttempt = now; }
    void IncrementFailedAttempts() { m_failedAttempts++; }

    // A new "reliable" element owned by the caller: what the queue file holds and what the
    // server is sent.
    CXMLElement* ToXml() const;

private:
    CString m_guid;
    CString m_content;
    __int64 m_lastAttempt;
    int m_failedAttempts;
};

class CReliableResponse : public CVKOObject
{
    DECLARE_DYNAMIC(CReliableResponse)
public:
    CReliableResponse();
    virtual ~CReliableResponse();

    const CString& GetGuid() const { return m_guid; }
    void SetGuid(LPCTSTR guid) { m_guid = guid ? guid : _T(""); }
    // The kind of the answered document, such as "PACKAGE_HEADER".
    const CString& GetType() const { return m_type; }
    void SetType(LPCTSTR type) { m_type = type ? type : _T(""); }
    // "SUCCESS", "PERMANENT_ERROR" or another word.
    const CString& GetResultCode() const { return m_resultCode; }
    void SetResultCode(LPCTSTR code) { m_resultCode = code ? code : _T(""); }

private:
    CString m_guid;
    CString m_type;
    CString m_resultCode;
};
