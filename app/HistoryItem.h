#pragma once
// One line of the registration history: which queue entry carries the registration and
// what the server or the queue made of it.
#include "afx.h"
#include "afxcoll.h"
#include "foundation/VKOObject.h"

class CXMLElement;
class CXMLFileWriter;
class CPackageHeader;

class CHistoryItem : public CVKOObject
{
    DECLARE_DYNAMIC(CHistoryItem)
public:
    CHistoryItem();
    virtual ~CHistoryItem();

    // A new item (count 1) with the header's pg, en, ln, ts and number of lines.
    static CHistoryItem* CreateFromHeader(const CPackageHeader* header);

    const CString& GetMessageGuid() const { return m_messageGuid; }
    void SetMessageGuid(LPCTSTR guid) { m_messageGuid = guid ? guid : _T(""); }
    const CString& GetEventName() const { return m_eventName; }
    void SetEventName(LPCTSTR name) { m_eventName = name ? name : _T(""); }
    const CString& GetLocationName() const { return m_locationName; }
    void SetLocationName(LPCTSTR name) { m_locationName = name ? name : _T(""); }
    __int64 GetTimestamp() const { return m_timestamp; }
    void SetTimestamp(__int64 timestamp) { m_timestamp = timestamp; }
    int GetItemCount() const { return m_itemCount; }
    void SetItemCount(int count) { m_itemCount = count; }
    BOOL IsAcked() const { return m_acked != 0; }
    void SetAcked(BOOL acked) { m_acked = acked ? 1 : 0; }
    BOOL IsFailed() const { return m_failed != 0; }
    void SetFailed(BOOL failed) { m_failed = failed ? 1 : 0; }

    // A new "history_item" element owned by its parent-to-be.
    CXMLElement* ToXml() const;
    // The same element written to an open file; FALSE when a write failed.
    BOOL WriteXml(CXMLFileWriter& writer) const;
    // The element into a sink (RecordSink.h).
    template <class Sink> void Write(Sink& sink) const;
    // The name of the list element, "history_items".
    static LPCTSTR ListName() { return _T("history_items"); }
    // Takes the known attributes of a "history_item" (names in any case; name, value, ...,
    // NULL); unknown ones are ignored and missing ones keep their values.
    void ReadAttributes(LPCTSTR* attributes);

    // qsort order over an array of CHistoryItem pointers: newer timestamps first.
    static int __cdecl CompareNewestFirst(const void* first, const void* second);

private:
    CString m_messageGuid;
    CString m_eventName;
    CString m_locationName;
    __int64 m_timestamp;
    int m_itemCount;
    BYTE m_acked;
    BYTE m_failed;
};

// A new "history_items" element with one "history_item" per item, in array order.
CXMLElement* HistoryToXml(const CPtrArray& items);
