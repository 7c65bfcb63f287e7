#pragma once
// The pictures that picture properties take, kept as attachments: each file lies in the
// folder "atts" of the program folder, and one CAttachmentRef per file records its attachment
// id (what the property stores), path, mime type, times and whether it was sent. The list is
// the index "attrefs.dat" in the same folder: read when the store starts, written whole after
// every change.
//
// One store per process (GetInstance), living until the process ends; a test makes its own on
// a folder of its own. User-interface thread only.
#include "afxcoll.h"
#include "foundation/VKOObject.h"
#include "messaging/XmlReader.h"

class CPicture;
class CXMLElement;
class CXMLFileWriter;

class CAttachmentRef : public CVKOObject
{
    DECLARE_DYNAMIC(CAttachmentRef)

public:
    CAttachmentRef();
    virtual ~CAttachmentRef();

    const CString& GetId() const { return m_strId; }
    void SetId(LPCTSTR pszId) { m_strId = pszId != NULL ? pszId : _T(""); }
    const CString& GetName() const { return m_strName; }
    void SetName(LPCTSTR pszName) { m_strName = pszName != NULL ? pszName : _T(""); }
    __int64 GetCreatedAt() const { return m_nCreatedAt; }
    void SetCreatedAt(__int64 nSeconds) { m_nCreatedAt = nSeconds; }
    __int64 GetDa() const { return m_nDa; }
    void SetDa(__int64 nSeconds) { m_nDa = nSeconds; }
    const CString& GetAttachmentId() const { return m_strAttachmentId; }
    void SetAttachmentId(LPCTSTR pszId) { m_strAttachmentId = pszId != NULL ? pszId : _T(""); }
    const CString& GetFilePath() const { return m_strFilePath; }
    void SetFilePath(LPCTSTR pszPath) { m_strFilePath = pszPath != NULL ? pszPath : _T(""); }
    const CString& GetMimeType() const { return m_strMimeType; }
    void SetMimeType(LPCTSTR pszType) { m_strMimeType = pszType != NULL ? pszType : _T(""); }
    BOOL IsSent() const { return m_bSent != 0; }
    void SetSent(BOOL bSent) { m_bSent = bSent ? 1 : 0; }
    __int64 GetCrti() const { return m_nCrti; }
    void SetCrti(__int64 nSeconds) { m_nCrti = nSeconds; }

private:
    CString m_strId;
    CString m_strName;
    __int64 m_nCreatedAt;
    __int64 m_nDa;
    CString m_strAttachmentId;
    CString m_strFilePath;
    CString m_strMimeType;
    BYTE m_bSent;
    __int64 m_nCrti;
};

// The reference's "attref" element: a new element for the caller.
CXMLElement* CreateAttachmentRefElement(const CAttachmentRef* pRef);
// Writes the reference's element as raw XML text.
BOOL WriteAttachmentRef(CXMLFileWriter& writer, const CAttachmentRef* pRef);

// Reads "attref" elements (also inside a "data" element) into new references appended to
// the CPtrArray it is handed as object. The attachment id comes from "att_id" when present,
// else "attId"; the mime type from "mt", else "mimeType".
class CAttachmentRefParseHandler : public CParseHandler
{
public:
    virtual BOOL OnElement(const CString& name, CXmlReader* reader, void* object);
};

class CAttachmentStore
{
public:
    enum { DefaultCapacity = 20 };

    // The process's store on the folder "atts" of the program folder, made on first use.
    static CAttachmentStore* GetInstance();

    // A store on the folder (its trailing "\" added when missing), which is created when it
    // is not there; the index found in it is read. An empty folder gives a store that keeps
    // nothing on disk.
    explicit CAttachmentStore(LPCTSTR pszFolder);
    // Releases the references; files and index stay.
    ~CAttachmentStore();

    // Appends the reference (the store takes a count of its own). One with the same
    // attachment id is replaced, and its file deleted unless the new one uses it; beyond the
    // capacity, the oldest sent references go with their files. TRUE when the index was
    // written.
    BOOL Add(CAttachmentRef* pRef);
    // Takes the reference of that attachment id out, deleting its file; FALSE when there is
    // none. The index is written again.
    BOOL Remove(LPCTSTR pszAttachmentId);
    // The first reference with exactly that attachment id, or NULL; the store keeps it.
    CAttachmentRef* Find(LPCTSTR pszAttachmentId) const;
    // A picture of the reference's file handed to the thread's release scope, or NULL when
    // there is no such reference, it has no file path, or its type is not a picture's.
    CPicture* LoadPicture(LPCTSTR pszAttachmentId);
    // Writes the index whole; FALSE when it could not be written (the old one then stays).
    BOOL Save();

    // With its trailing "\"; where new attachment files go.
    const CString& GetFolder() const { return m_strFolder; }
    CString GetIndexPath() const;
    int GetCount() const { return (int)m_refs.GetSize(); }
    CAttachmentRef* GetAt(int nIndex) const { return (CAttachmentRef*)m_refs.GetAt(nIndex); }
    int GetCapacity() const { return m_nCapacity; }
    void SetCapacity(int nCapacity) { m_nCapacity = nCapacity; }

private:
    CAttachmentStore(const CAttachmentStore&) = delete;
    CAttachmentStore& operator=(const CAttachmentStore&) = delete;

    void Load();
    void Evict();
    int IndexOf(LPCTSTR pszAttachmentId) const;

    CString m_strFolder;
    CPtrArray m_refs;   // CAttachmentRef*, oldest first, one count each
    int m_nCapacity;
};
