#pragma once
// The data that the server sends each user: event codes with their locations and icons, the
// event status with its values, the inspection articles and key/value settings. The same
// elements travel on the stream and are kept in the user's "data.dat".
#include "afx.h"
#include "afxcoll.h"
#include "foundation/VKOObject.h"

class CAlphaImage;
class CEventCodeIcon;
class CXMLElement;
class CXMLFileWriter;
class CDataStore;

// Decimal text as the server and the program's files write numbers: leading white space and
// a sign accepted, reading stops at the first other character, 0 when no digit is read.
// Values beyond the type's range saturate at its bounds instead of wrapping.
int ReadDecimalInt(LPCTSTR pszText);
__int64 ReadDecimalInt64(LPCTSTR pszText);
// A flag attribute: set for any decimal value other than 0.
BOOL ReadDecimalFlag(LPCTSTR pszText);

class CLocation : public CVKOObject
{
    DECLARE_DYNAMIC(CLocation)
public:
    CLocation();
    virtual ~CLocation();

    // The name that marks a location whose text the user types.
    static LPCTSTR CustomName() { return _T("_CUSTOM_"); }

    const CString& GetId() const { return m_strId; }
    void SetId(LPCTSTR pszId) { m_strId = pszId; }
    const CString& GetName() const { return m_strName; }
    void SetName(LPCTSTR pszName) { m_strName = pszName; }
    BOOL IsCustom() const { return m_strName == CustomName(); }

    // nm, or the id when nm is empty.
    virtual CString GetText() const;
    // A new "lo" element owned by the caller.
    CXMLElement* ToXml(BOOL bOwnedByParent = FALSE) const;
    // The same element into a sink (RecordSink.h).
    template <class Sink> void Write(Sink& sink) const;

private:
    CString m_strId;
    CString m_strSecond;    // carried, never set or written
    CString m_strName;
};

class CEventCode : public CVKOObject
{
    DECLARE_DYNAMIC(CEventCode)
public:
    CEventCode();
    // Releases the locations and deletes the icon.
    virtual ~CEventCode();

    const CString& GetId() const { return m_strId; }
    void SetId(LPCTSTR pszId) { m_strId = pszId; }
    const CString& GetName() const { return m_strName; }
    void SetName(LPCTSTR pszName) { m_strName = pszName; }
    const CString& GetIconPath() const { return m_strIconPath; }
    void SetIconPath(LPCTSTR pszPath) { m_strIconPath = pszPath; }

    BOOL GetUs() const { return m_bUs != 0; }
    void SetUs(BOOL bSet) { m_bUs = bSet ? 1 : 0; }
    BOOL GetRw() const { return m_bRw != 0; }
    void SetRw(BOOL bSet) { m_bRw = bSet ? 1 : 0; }
    BOOL GetEp() const { return m_bEp != 0; }
    void SetEp(BOOL bSet) { m_bEp = bSet ? 1 : 0; }
    BOOL GetSpe() const { return m_bSpe != 0; }
    void SetSpe(BOOL bSet) { m_bSpe = bSet ? 1 : 0; }

    // The icon belongs to the event code; a previous one is deleted.
    void SetIcon(CAlphaImage* pIcon);
    // The icon file, decoded when the icon is first asked for; takes a reference. An icon
    // set with SetIcon comes first.
    void SetIconSource(CEventCodeIcon* pSource);
    // The icon, or NULL when there is none or its file cannot be used.
    CAlphaImage* GetIcon() const;

    // Takes a reference and appends.
    void AddLocation(CLocation* pLocation);
    int GetLocationCount() const { return (int)m_locations.GetSize(); }
    CLocation* GetLocation(int nIndex) const;

    // nm, or the id when nm is empty.
    virtual CString GetText() const;
    // A new "ec" element with its "lo" children, owned by the caller.
    CXMLElement* ToXml(BOOL bOwnedByParent = FALSE) const;
    // The same element into a sink (RecordSink.h).
    template <class Sink> void Write(Sink& sink) const;

private:
    CString m_strId;
    CString m_strName;
    CString m_strThird;     // carried, never set or written
    CPtrArray m_locations;
    CString m_strIconPath;
    CAlphaImage* m_pIcon;
    CEventCodeIcon* m_pIconSource;
    BYTE m_bUs;
    BYTE m_bRw;
    BYTE m_bEp;
    BYTE m_bSpe;
};

class CEventFieldValue : public CVKOObject
{
    DECLARE_DYNAMIC(CEventFieldValue)
public:
    CEventFieldValue();
    virtual ~CEventFieldValue();

    const CString& GetId() const { return m_strId; }
    void SetId(LPCTSTR pszId) { m_strId = pszId; }
    const CString& GetEfvt() const { return m_strEfvt; }
    void SetEfvt(LPCTSTR pszText) { m_strEfvt = pszText; }

    virtual CString GetText() const;
    // A new "efv" element owned by the caller.
    CXMLElement* ToXml(BOOL bOwnedByParent = FALSE) const;
    // The same element into a sink (RecordSink.h).
    template <class Sink> void Write(Sink& sink) const;

private:
    CString m_strId;
    CString m_strEfvt;
};

class CEventStatus : public CVKOObject
{
    DECLARE_DYNAMIC(CEventStatus)
public:
    CEventStatus();
    // Releases the values.
    virtual ~CEventStatus();

    BOOL GetEsiu() const { return m_bEsiu != 0; }
    void SetEsiu(BOOL bSet) { m_bEsiu = bSet ? 1 : 0; }
    const CString& GetEslc() const { return m_strEslc; }
    void SetEslc(LPCTSTR pszCaption) { m_strEslc = pszCaption; }

    // Takes a reference and appends.
    void AddValue(CEventFieldValue* pValue);
    int GetValueCount() const { return (int)m_values.GetSize(); }
    CEventFieldValue* GetValue(int nIndex) const;

    // A new "es" element with its "efv" children, owned by the caller.
    CXMLElement* ToXml(BOOL bOwnedByParent = FALSE) const;
    // The same element into a sink (RecordSink.h).
    template <class Sink> void Write(Sink& sink) const;

private:
    BYTE m_bEsiu;
    CString m_strEslc;
    CPtrArray m_values;
};

class CArticle : public CVKOObject
{
    DECLARE_DYNAMIC(CArticle)
public:
    CArticle();
    virtual ~CArticle();

    // A new article (count 1) with the same id, name and count.
    CArticle* Clone() const;
    // The name, which the article's rows show (and answer with when read as a list box's).
    virtual CString GetText() const { return m_strName; }

    const CString& GetId() const { return m_strId; }
    void SetId(LPCTSTR pszId) { m_strId = pszId; }
    const CString& GetName() const { return m_strName; }
    void SetName(LPCTSTR pszName) { m_strName = pszName; }
    int GetCount() const { return m_nCount; }
    void SetCount(int nCount) { m_nCount = nCount; }
    BOOL HasCount() const { return m_nCount > 0; }

    // A new "article" element owned by the caller; "count" is always written.
    CXMLElement* ToXml(BOOL bOwnedByParent = FALSE) const;
    // The same element into a sink (RecordSink.h).
    template <class Sink> void Write(Sink& sink) const;

private:
    CString m_strId;
    CString m_strName;
    int m_nCount;
};

class CSetting : public CVKOObject
{
    DECLARE_DYNAMIC(CSetting)
public:
    CSetting();
    virtual ~CSetting();

    const CString& GetKey() const { return m_strKey; }
    void SetKey(LPCTSTR pszKey) { m_strKey = pszKey; }
    const CString& GetValue() const { return m_strValue; }
    void SetValue(LPCTSTR pszValue) { m_strValue = pszValue; }

    // The value read as a decimal integer (ReadDecimalInt).
    int GetInt() const;
    // GetInt is exactly 1: "2" and "true" are FALSE.
    BOOL GetBool() const;

    // A new "setting" element owned by the caller.
    CXMLElement* ToXml(BOOL bOwnedByParent = FALSE) const;
    // The same element into a sink (RecordSink.h).
    template <class Sink> void Write(Sink& sink) const;

private:
    CString m_strKey;
    CString m_strValue;
};

// Each ToXml makes a new element; with bOwnedByParent it is meant to be handed to a parent
// element, which then deletes it, otherwise the caller deletes it.

// List documents over arrays of record pointers, each a new element owned by the caller.
CXMLElement* EventCodesToXml(const CPtrArray& eventCodes);   // "ecs"
CXMLElement* ArticlesToXml(const CPtrArray& articles);       // "articles"
CXMLElement* SettingsToXml(const CPtrArray& settings);       // "settings"
// The same lists written through an open file; FALSE when a write failed.
BOOL WriteEventCodesXml(CXMLFileWriter& writer, const CPtrArray& eventCodes);
BOOL WriteArticlesXml(CXMLFileWriter& writer, const CPtrArray& articles);
BOOL WriteSettingsXml(CXMLFileWriter& writer, const CPtrArray& settings);
BOOL WriteEventStatusXml(CXMLFileWriter& writer, const CEventStatus& status);

// The store whose settings the application reads; installed when the controller is made.
// With none installed every setting reads as missing.
void SetSettingsStore(CDataStore* pStore);
CDataStore* GetSettingsStore();

// "gps_mode": 2 tracks after log-on, any value other than 0 shows the GPS status and puts
// the recent position into registrations; 0 when missing.
int GetGpsMode();
// "inspection_enabled" and "driver_route_enabled": value 1; FALSE when missing.
BOOL IsInspectionEnabled();
BOOL IsDriverRouteEnabled();
