/*
 * Makes a short history record from a registration header and carries it to XML and back. One
 * Write template lists the fields for both outputs, the element tree of ToXml and the file of
 * WriteXml, so a field added there reaches both; ReadAttributes needs the same name added by hand.
 */
#include "app/HistoryItem.h"
#include "app/PackageHeader.h"
#include "app/RecordSink.h"
#include "app/UserData.h"
#include "messaging/XMLElement.h"
#include "messaging/XMLNames.h"

IMPLEMENT_DYNAMIC(CHistoryItem, CVKOObject)

CHistoryItem::CHistoryItem()
    : m_timestamp(0), m_itemCount(0), m_acked(0), m_failed(0)
{
}

CHistoryItem::~CHistoryItem()
{
}

// The caller gets the creation reference. A NULL header gives an item with empty texts and zero
// numbers, not NULL.
CHistoryItem* CHistoryItem::CreateFromHeader(const CPackageHeader* header)
{
    CHistoryItem* item = new CHistoryItem();
    if (header != NULL)
    {
        item->m_messageGuid = header->GetGuid();
        item->m_eventName = header->GetEventName();
        item->m_locationName = header->GetLocationName();
        item->m_timestamp = header->GetTimestamp();
        item->m_itemCount = header->GetLineCount();
    }
    return item;
}

template <class Sink> void CHistoryItem::Write(Sink& sink) const
{
    sink.Start(_T("history_item"));
    sink.Text(_T("message_guid"), m_messageGuid);
    sink.Text(_T("event_name"), m_eventName);
    sink.Text(_T("location_name"), m_locationName);
    sink.Number(_T("timestamp"), m_timestamp);
    sink.Number(_T("item_count"), m_itemCount);
    sink.Number(_T("acked"), m_acked ? 1 : 0);
    sink.Number(_T("failed"), m_failed ? 1 : 0);
    sink.End();
}

CXMLElement* CHistoryItem::ToXml() const
{
    CElementSink sink(TRUE);
    Write(sink);
    return sink.Take();
}

BOOL CHistoryItem::WriteXml(CXMLFileWriter& writer) const
{
    CFileSink sink(writer);
    Write(sink);
    return sink.IsOk();
}

void CHistoryItem::ReadAttributes(LPCTSTR* attributes)
{
    // Unknown names are skipped and a missing attribute leaves its field as it was, so a fresh
    // item keeps its zeros.
    for (CAttributeList a(attributes); a.Next();)
    {
        LPCTSTR name = a.Name();
        LPCTSTR value = a.Value();
        if (NameIs(name, _T("message_guid")))
            m_messageGuid = value;
        else if (NameIs(name, _T("event_name")))
            m_eventName = value;
        else if (NameIs(name, _T("location_name")))
            m_locationName = value;
        else if (NameIs(name, _T("timestamp")))
            m_timestamp = ReadDecimalInt64(value);
        else if (NameIs(name, _T("item_count")))
            m_itemCount = ReadDecimalInt(value);
        else if (NameIs(name, _T("acked")))
            m_acked = ReadDecimalFlag(value) ? 1 : 0;
        else if (NameIs(name, _T("failed")))
            m_failed = ReadDecimalFlag(value) ? 1 : 0;
    }
}

// The array holds pointers, so each argument is a pointer to a pointer. The times are compared,
// not subtracted, because a 64-bit difference may not fit the int result; 200 against 100 gives
// -1, which puts the newer item first.
int __cdecl CHistoryItem::CompareNewestFirst(const void* first, const void* second)
{
    __int64 a = (*(CHistoryItem* const*)first)->m_timestamp;
    __int64 b = (*(CHistoryItem* const*)second)->m_timestamp;
    if (a > b)
        return -1;
    return a == b ? 0 : 1;
}

CXMLElement* HistoryToXml(const CPtrArray& items)
{
    CXMLElement* element = new CXMLElement(CHistoryItem::ListName());
    for (INT_PTR i = 0; i < items.GetSize(); i++)
        element->AddChild(((CHistoryItem*)items.GetAt(i))->ToXml());
    return element;
}
