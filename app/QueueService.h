#pragma once
// The main controller's two steps on the outgoing queue: queueing a document and applying
// the server's answer to a queued one.
#include "afx.h"
#include "afxcoll.h"
#include "afxmt.h"

class COutgoingQueue;
class CReliableResponse;
class CXMLElement;

// What an answer changes in the registration history; the data store implements it.
class CQueueHistory
{
public:
    virtual ~CQueueHistory() {}
    // Set the entry's flag in memory; SaveChanges writes it.
    virtual void NoteAcked(LPCTSTR guid) = 0;
    virtual void NoteFailed(LPCTSTR guid) = 0;
    // Writes whatever changed since it was last written; FALSE when a file was not written.
    virtual BOOL SaveChanges() = 0;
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
    // Queues each document of the array (CXMLElement pointers) in order, all or none: the
    // sender sees none of them before all are written, and when one cannot be written the
    // files of the others go again. guids receives the new GUIDs, or nothing on failure.
    BOOL EnqueueAll(const CPtrArray& documents, CStringArray& guids);

    // "SUCCESS" removes the entry (and acknowledges a "PACKAGE_HEADER" in the history),
    // "PERMANENT_ERROR" counts a failure (and marks the history item failed at the last
    // one); any other code changes nothing. Runs on the connection's receive thread.
    //
    // The answers change memory at once; what they change on disk waits for CommitResults,
    // so that a burst of answers costs one history save. Until then a confirmed entry keeps
    // its queue file: a program that dies in between sends it again after its restart and
    // the server confirms it again, so neither the registration nor its acknowledgement
    // is lost.
    void OnServerResult(const CReliableResponse* response);
    // Writes what the answers since the last call changed: the history first, then the
    // queue files (deleted, or rewritten for a last failure). The receive thread calls it
    // once it has handled all that arrived; whoever saves the store at a log-off or at the
    // end calls it before. FALSE when the history could not be written (the queue files
    // then wait for the next call) or a file to delete is held open by someone (it goes at
    // the next call).
    BOOL CommitResults();
    // A queued document that can never be sent counts a failure as "PERMANENT_ERROR" does,
    // written at once: the sender's thread has no later moment that commits it.
    void OnRefused(LPCTSTR guid);

    void SetHistory(CQueueHistory* history) { m_history = history; }

    // Commits what is left; the queue and the history must still exist.
    ~CQueueService();

private:
    void CountFailure(const CString& guid);

    COutgoingQueue* m_queue;
    CQueueHistory* m_history;
    CCriticalSection m_lock;
    CStringArray m_removedFiles;
    CStringArray m_rewrittenFiles;
    BOOL m_historyChanged;

    CQueueService(const CQueueService&) = delete;
    CQueueService& operator=(const CQueueService&) = delete;
};
