#include "app/QueueService.h"
#include "app/OutgoingMessage.h"
#include "app/OutgoingQueue.h"
#include "messaging/GuidText.h"
#include "messaging/XMLElement.h"

CQueueService::CQueueService(COutgoingQueue* queue, CQueueHistory* history)
    : m_queue(queue), m_history(history)
{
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
    // A document without a name would reach the server as "<>".
    if (m_queue == NULL || document == NULL || document->GetName().IsEmpty())
        return FALSE;
    CString newGuid;
    NewGuidText(newGuid);
    COutgoingMessage* entry = new COutgoingMessage();
    entry->SetGuid(newGuid);
    entry->SetContent(document->GetXml());
    BOOL added = m_queue->Add(entry);
    entry->Release();
    if (added)
        guid = newGuid;
    return added;
}

BOOL CQueueService::EnqueueAll(const CPtrArray& documents, CStringArray& guids)
{
    guids.RemoveAll();
    for (INT_PTR i = 0; i < documents.GetSize(); i++)
    {
        CString guid;
        if (!Enqueue((const CXMLElement*)documents.GetAt(i), guid))
        {
            for (INT_PTR j = 0; j < guids.GetSize(); j++)
                m_queue->Remove(guids.GetAt(j));
            guids.RemoveAll();
            return FALSE;
        }
        guids.Add(guid);
    }
    return TRUE;
}

void CQueueService::OnServerResult(const CReliableResponse* response)
{
    if (response == NULL || m_queue == NULL)
        return;
    CString guid = response->GetGuid();
    if (response->GetResultCode() == _T("SUCCESS"))
    {
        m_queue->Remove(guid);
        if (response->GetType() == _T("PACKAGE_HEADER") && m_history != NULL)
        {
            m_history->MarkAcked(guid);
            m_history->SaveAll();
        }
    }
    else if (response->GetResultCode() == _T("PERMANENT_ERROR"))
    {
        CountFailure(guid);
    }
}

void CQueueService::OnRefused(LPCTSTR guid)
{
    if (m_queue != NULL && guid != NULL)
        CountFailure(guid);
}

void CQueueService::CountFailure(const CString& guid)
{
    m_queue->MarkFailed(guid);
    if (m_queue->IsFailed(guid) && m_history != NULL)
    {
        m_history->MarkFailed(guid);
        m_history->SaveAll();
    }
}
