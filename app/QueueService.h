#pragma once
// The main controller's two steps on the outgoing queue: queueing a document and applying
// the server's answer to a queued one.
#include "afx.h"
#include "afxcoll.h"

class COutgoingQueue;
class CReliableResponse;
class CXMLElement;

// What an answer changes in the registration history; the data store implements it.
class CQueueHistory
{
public:
    virtual ~CQueueHistory() {}
    virtual void MarkAcked(LPCTSTR guid) = 0;
    virtual void MarkFailed(LPCTSTR guid) = 0;
    virtual BOOL SaveAll() = 0;
};

class CQueueService
{
public:
    // history may be NULL: answers then change only the queue.
    CQueueService(COutgoingQueue* queue, CQueueHistory* history);

    // Queues the document's compact text under a new GUID and returns that GUID; the empty
    // text when the document is missing or unnamed or its queue file could not be written.
    // On failure nothing is queued and the caller still owns everything it built from.
    CString Enqueue(const CXMLElement* document);
    BOOL Enqueue(const CXMLElement* document, CString& guid);
    // Queues each document of the array (CXMLElement pointers) in order, all or none: when
    // one cannot be queued, those queued before it are taken out again. guids receives the
    // new GUIDs, or nothing on failure.
    BOOL EnqueueAll(const CPtrArray& documents, CStringArray& guids);

    // "SUCCESS" removes the entry (and acknowledges a "PACKAGE_HEADER" in the history),
    // "PERMANENT_ERROR" counts a failure (and marks the history item failed at the last
    // one); any other code changes nothing. Runs on the connection's receive thread.
    void OnServerResult(const CReliableResponse* response);
    // A queued document that can never be sent counts a failure as "PERMANENT_ERROR" does.
    void OnRefused(LPCTSTR guid);

    void SetHistory(CQueueHistory* history) { m_history = history; }

private:
    void CountFailure(const CString& guid);

    COutgoingQueue* m_queue;
    CQueueHistory* m_history;
};
