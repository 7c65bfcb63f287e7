#include "app/QueueService.h"
#include "app/OutgoingMessage.h"
#include "app/OutgoingQueue.h"
#include "messaging/GuidText.h"
#include "messaging/XMLElement.h"

CQueueService::CQueueService(COutgoingQueue* queue, CQueueHistory* history)
    : m_queue(queue), m_history(history), m_historyChanged(FALSE)
{
}

CQueueService::~CQueueService()
{
    CommitResults();
}

CString CQueueService::Enqueue(const CXMLElement* document)
{
    CString guid;
    Enqueue(document, guid);
    return guid;
}

BOOL CQueueService::Enqueue(const CXMLElement* document, CString& guid)
{
    guid.Empty();
    CPtrArray documents;
    documents.Add((void*)document);
    CStringArray guids;
    if (!EnqueueAll(documents, guids))
        return FALSE;
    guid = guids[0];
    return TRUE;
}

BOOL CQueueService::EnqueueAll(const CPtrArray& documents, CStringArray& guids)
{
    // Nothing is written to the array when its documents stay the caller's.
    return EnqueueEach(const_cast<CPtrArray&>(documents), guids, FALSE);
}

BOOL CQueueService::EnqueueAndDeleteAll(CPtrArray& documents, CStringArray& guids)
{
    BOOL queued = EnqueueEach(documents, guids, TRUE);
    documents.RemoveAll();
    return queued;
}

BOOL CQueueService::EnqueueEach(CPtrArray& documents, CStringArray& guids, BOOL deleteDocuments)
{
    guids.RemoveAll();
    if (m_queue == NULL)
        return FALSE;
    CPtrArray entries;
    CStringArray newGuids;
    BOOL built = TRUE;
    for (INT_PTR i = 0; i < documents.GetSize(); i++)
    {
        const CXMLElement* document = (const CXMLElement*)documents.GetAt(i);
        // A document without a name would reach the server as "<>".
        if (document == NULL || document->GetName().IsEmpty())
        {
            built = FALSE;
            break;
        }
        CString guid;
        NewGuidText(guid);
        COutgoingMessage* entry = new COutgoingMessage();
        entry->SetGuid(guid);
        entry->SetContent(document->GetXml());
        entries.Add(entry);
        // The entry holds the text now: four pictures' texts are not held twice.
        if (deleteDocuments)
        {
            delete document;
            documents[i] = NULL;
        }
        newGuids.Add(guid);
    }
    if (deleteDocuments)
    {
        for (INT_PTR i = 0; i < documents.GetSize(); i++)
            delete (CXMLElement*)documents.GetAt(i);
    }
    // One step for the sender: a "ph" it sent before its "ia"s were refused would reach
    // the server while the registration stays open to be finished again.
    BOOL queued = built && m_queue->AddAll(entries);
    for (INT_PTR i = 0; i < entries.GetSize(); i++)
        ((COutgoingMessage*)entries.GetAt(i))->Release();
    if (queued)
        guids.Copy(newGuids);
    return queued;
}

void CQueueService::OnServerResult(const CReliableResponse* response)
{
    if (response == NULL || m_queue == NULL)
        return;
    CString guid = response->GetGuid();
    CSingleLock lock(&m_lock, TRUE);
    if (response->GetResultCode() == _T("SUCCESS"))
    {
        m_queue->RemoveKeepingFile(guid);
        // Only a GUID text ever names a queue file.
        if (IsGuidText(guid))
            m_removedFiles.Add(guid);
        if (response->GetType() == _T("PACKAGE_HEADER") && m_history != NULL)
        {
            m_history->NoteAcked(guid);
            m_historyChanged = TRUE;
        }
    }
    else if (response->GetResultCode() == _T("PERMANENT_ERROR"))
    {
        CountFailure(guid);
    }
}

void CQueueService::OnRefused(LPCTSTR guid)
{
    if (m_queue == NULL || guid == NULL)
        return;
    CSingleLock lock(&m_lock, TRUE);
    CountFailure(guid);
    lock.Unlock();
    CommitResults();
}

void CQueueService::CountFailure(const CString& guid)
{
    if (!m_queue->MarkFailed(guid, FALSE))
        return;
    if (m_queue->IsFailed(guid) && m_history != NULL)
    {
        // The last failure reaches the queue file only after the history has it: the
        // sender drops a failed entry without looking at the history again.
        m_history->NoteFailed(guid);
        m_historyChanged = TRUE;
        m_rewrittenFiles.Add(guid);
    }
    else
        m_queue->RewriteFile(guid);
}

BOOL CQueueService::CommitResults()
{
    CSingleLock lock(&m_lock, TRUE);
    if (m_historyChanged)
    {
        if (m_history != NULL && !m_history->SaveChanges())
            return FALSE;
        m_historyChanged = FALSE;
    }
    // A confirmed entry's file that someone holds open stays listed and goes at the next
    // commit; left behind, a restart would send the confirmed entry again.
    CStringArray stillThere;
    if (m_queue != NULL)
    {
        for (INT_PTR i = 0; i < m_removedFiles.GetSize(); i++)
        {
            if (!m_queue->DeleteEntryFile(m_removedFiles[i]))
                stillThere.Add(m_removedFiles[i]);
        }
        for (INT_PTR i = 0; i < m_rewrittenFiles.GetSize(); i++)
            m_queue->RewriteFile(m_rewrittenFiles[i]);
    }
    m_removedFiles.RemoveAll();
    for (INT_PTR i = 0; i < stillThere.GetSize(); i++)
        m_removedFiles.Add(stillThere[i]);
    m_rewrittenFiles.RemoveAll();
    return stillThere.GetSize() == 0;
}
