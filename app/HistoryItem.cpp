#include "app/HistoryItem.h"
#include "app/PackageHeader.h"
#include "app/UserData.h"
#include "messaging/XMLElement.h"
#include "messaging/XMLFileWriter.h"

IMPLEMENT_DYNAMIC(CHistoryItem, CVKOObject)

namespace
{

WCHAR FoldAscii(WCHAR c)
{
    return c >= L'a' && c <= L'z' ? (WCHAR)(c - L'a' + L'A') : c;
}

// Compared without regard to case, ordinally. The names expected are ASCII, so while the
// name read is ASCII too a folded comparison gives the same answer without a system call
// for each of the thousands of attributes in a file.
BOOL NameIs(LPCTSTR pszName, LPCTSTR pszExpected)
{
    for (int i = 0;; i++)
    {
        WCHAR c = pszName[i];
        if (c >= 0x80)
            return CompareStringOrdinal(pszName, -1, pszExpected, -1, TRUE) == CSTR_EQUAL;
        if (FoldAscii(c) != FoldAscii(pszExpected[i]))
            return FALSE;
        if (c == 0)
            return TRUE;
    }
}

} // namespace

CHistoryItem::CHistoryItem()
    : m_timestamp(0), m_itemCount(0), m_acked(0), m_failed(0)
{
}

CHistoryItem::~CHistoryItem()
{
}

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

CXMLElement* CHistoryItem::ToXml() const
{
    CXMLElement* element = new CXMLElement(_T("history_item"), TRUE);
    element->AddAttribute(_T("message_guid"), m_messageGuid);
    element->AddAttribute(_T("event_name"), m_eventName);
    element->AddAttribute(_T("location_name"), m_locationName);
    element->AddAttributeInt64(_T("timestamp"), m_timestamp);
    element->AddAttributeInt(_T("item_count"), m_itemCount);
    element->AddAttributeInt(_T("acked"), m_acked ? 1 : 0);
    element->AddAttributeInt(_T("failed"), m_failed ? 1 : 0);
    return element;
}

BOOL CHistoryItem::WriteXml(CXMLFileWriter& writer) const
{
    TCHAR timestamp[24], count[16], acked[2] = { m_acked ? _T('1') : _T('0'), 0 },
                                    failed[2] = { m_failed ? _T('1') : _T('0'), 0 };
    _i64tow(m_timestamp, timestamp, 10);
    _itow(m_itemCount, count, 10);
    return writer.StartElement(_T("history_item")) && writer.WriteAttribute(_T("message_guid"), m_messageGuid)
           && writer.WriteAttribute(_T("event_name"), m_eventName)
           && writer.WriteAttribute(_T("location_name"), m_locationName)
           && writer.WriteAttribute(_T("timestamp"), timestamp) && writer.WriteAttribute(_T("item_count"), count)
           && writer.WriteAttribute(_T("acked"), acked) && writer.WriteAttribute(_T("failed"), failed)
           && writer.EndElement();
}

void CHistoryItem::ReadAttributes(LPCTSTR* attributes)
{
    for (int i = 0; attributes != NULL && attributes[i] != NULL && attributes[i + 1] != NULL; i += 2)
    {
        LPCTSTR name = attributes[i];
        LPCTSTR value = attributes[i + 1];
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
