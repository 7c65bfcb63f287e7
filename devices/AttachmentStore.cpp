/*
 * Keeps a list of attachment references in memory and mirrors it to an XML index beside the
 * attachment files. Loading runs the index through one handler that makes a reference per "attref"
 * element and a second that fills in its attributes. Adding and removing change the list first,
 * delete files that lose their reference, and then rewrite the whole index from the list. The list
 * holds one count on each reference, so code that takes an entry out must also release it.
 */
#include "devices/AttachmentStore.h"
#include "devices/Picture.h"
#include "foundation/Utils.h"
#include "messaging/XMLElement.h"
#include "messaging/XMLFileWriter.h"
#include <vector>

namespace
{

const TCHAR kFolderName[] = _T("atts");
const TCHAR kIndexName[] = _T("attrefs.dat");
// A damaged index is kept here before a new one replaces it, for whoever looks into it.
const TCHAR kDamagedIndexSuffix[] = _T(".bad");
// Far beyond any index of a few dozen references: a larger file is not ours.
const DWORD kMaxIndexBytes = 16 * 1024 * 1024;

// The last entry is the generic binary type, so LoadPicture also accepts a file whose exact kind
// was not recorded.
const LPCTSTR kPictureTypes[] = { _T("image/png"), _T("image/jpeg"), _T("application/octet-stream") };

// The file's bytes as the single-byte text the index writer makes (ISO-8859-1).
BOOL ReadIndexText(LPCTSTR path, CString& text)
{
    HANDLE hFile = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL bOk = FALSE;
    LARGE_INTEGER size;
    // Checking the size before allocating also keeps the casts to DWORD and int below from cutting
    // it off.
    if (GetFileSizeEx(hFile, &size) && size.QuadPart <= kMaxIndexBytes)
    {
        std::vector<BYTE> bytes((size_t)size.QuadPart);
        DWORD read = 0;
        // An empty file succeeds with empty text and skips ReadFile; a read shorter than the size
        // counts as failure.
        if (bytes.empty() || (ReadFile(hFile, bytes.data(), (DWORD)bytes.size(), &read, NULL) && read == bytes.size()))
        {
            LPTSTR p = text.GetBuffer((int)bytes.size());
            for (size_t i = 0; i < bytes.size(); i++)
                p[i] = (TCHAR)bytes[i];
            // The length is passed explicitly, so a zero byte in the file does not end the text
            // early.
            text.ReleaseBuffer((int)bytes.size());
            bOk = TRUE;
        }
    }
    CloseHandle(hFile);
    return bOk;
}

// Reads the attributes of one "attref" element into a reference.
class CAttachmentRefFieldsHandler : public CParseHandler
{
public:
    virtual void OnAttributes(CXmlAttributes& attributes, void* object)
    {
        CAttachmentRef* pRef = (CAttachmentRef*)object;
        pRef->SetId(attributes.GetValue(_T("id")));
        pRef->SetName(attributes.GetValue(_T("n")));
        pRef->SetCreatedAt(attributes.GetInt64(_T("ca")));
        pRef->SetDa(attributes.GetInt64(_T("da")));
        pRef->SetCrti(attributes.GetInt64(_T("crti")));
        pRef->SetFilePath(attributes.GetValue(_T("fp")));
        pRef->SetSent(attributes.GetInt(_T("s")) != 0);
        // CreateAttachmentRefElement writes only "attId" and "mimeType", so an element read with
        // "att_id" or "mt" changes spelling at the next save.
        pRef->SetAttachmentId(attributes.GetValue(attributes.Has(_T("att_id")) ? _T("att_id") : _T("attId")));
        pRef->SetMimeType(attributes.GetValue(attributes.Has(_T("mt")) ? _T("mt") : _T("mimeType")));
    }
};

}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CAttachmentRef, CVKOObject)

CAttachmentRef::CAttachmentRef()
    : m_nCreatedAt(0), m_nDa(0), m_bSent(0), m_nCrti(0)
{
}

CAttachmentRef::~CAttachmentRef()
{
}

CXMLElement* CreateAttachmentRefElement(const CAttachmentRef* pRef)
{
    if (pRef == NULL)
        return NULL;
    CXMLElement* pElement = new CXMLElement(_T("attref"));
    pElement->AddAttribute(_T("id"), pRef->GetId());
    pElement->AddAttribute(_T("n"), pRef->GetName());
    pElement->AddAttribute(_T("attId"), pRef->GetAttachmentId());
    pElement->AddAttribute(_T("mimeType"), pRef->GetMimeType());
    pElement->AddAttribute(_T("fp"), pRef->GetFilePath());
    pElement->AddAttributeInt(_T("s"), pRef->IsSent() ? 1 : 0);
    // A time still at the constructor's 0 is left out of the element: with times 0, 0 and 5, only
    // "crti" appears.
    if (pRef->GetCreatedAt() != 0)
        pElement->AddAttributeInt64(_T("ca"), pRef->GetCreatedAt());
    if (pRef->GetDa() != 0)
        pElement->AddAttributeInt64(_T("da"), pRef->GetDa());
    if (pRef->GetCrti() != 0)
        pElement->AddAttributeInt64(_T("crti"), pRef->GetCrti());
    return pElement;
}

BOOL WriteAttachmentRef(CXMLFileWriter& writer, const CAttachmentRef* pRef)
{
    CXMLElement* pElement = CreateAttachmentRefElement(pRef);
    // A NULL reference ends here, since no element is made for it.
    if (pElement == NULL)
        return FALSE;
    BOOL bOk = writer.WriteRaw(pElement->GetXml());
    delete pElement;
    return bOk;
}

BOOL CAttachmentRefParseHandler::OnElement(const CString& name, CXmlReader* reader, void* object)
{
    // The same handler and array go down into "data", so the nested references land in the same
    // list as top-level ones.
    if (name.CompareNoCase(_T("data")) == 0)
    {
        reader->ReadElement(this, object);
        return TRUE;
    }
    if (name.CompareNoCase(_T("attref")) != 0)
        return FALSE;
    CAttachmentRef* pRef = new CAttachmentRef();
    // The new reference joins the array only after its attributes are read. If that throws,
    // nothing else holds it, so it is released here before the exception goes on to Load.
    try
    {
        CAttachmentRefFieldsHandler fields;
        reader->ReadElement(&fields, pRef);
    }
    catch (CVKOException*)
    {
        pRef->Release();
        throw;
    }
    ((CPtrArray*)object)->Add(pRef);
    return TRUE;
}

// ---------------------------------------------------------------------------------------

CAttachmentStore* CAttachmentStore::GetInstance()
{
    static CAttachmentStore* s_pInstance = NULL;
    if (s_pInstance == NULL)
    {
        // An empty program folder stays empty; appending the name would turn it into a path
        // relative to the current directory.
        CString folder = GetAppDirectory();
        if (!folder.IsEmpty())
            folder += kFolderName;
        s_pInstance = new CAttachmentStore(folder);
    }
    return s_pInstance;
}

CAttachmentStore::CAttachmentStore(LPCTSTR pszFolder)
    : m_strFolder(pszFolder != NULL ? pszFolder : _T("")), m_nCapacity(DefaultCapacity)
{
    if (m_strFolder.IsEmpty())
        return;
    // GetIndexPath appends the file name directly, so "C:\app\atts" has to become "C:\app\atts\"
    // first.
    if (m_strFolder[m_strFolder.GetLength() - 1] != _T('\\'))
        m_strFolder += _T('\\');
    // A folder that can't be made shows later, when its files can't be written.
    CreateDirectory(m_strFolder, NULL);
    Load();
}

CAttachmentStore::~CAttachmentStore()
{
    for (int i = 0; i < GetCount(); i++)
        GetAt(i)->Release();
    m_refs.RemoveAll();
}

CString CAttachmentStore::GetIndexPath() const
{
    return m_strFolder.IsEmpty() ? CString() : m_strFolder + kIndexName;
}

// A missing index simply leaves the list empty. An oversized, unreadable or malformed one is
// copied aside, overwriting an earlier copy. The capacity is not applied here but at the next Add.
void CAttachmentStore::Load()
{
    CString path = GetIndexPath();
    if (!PathExists(path))
        return;
    CString text;
    BOOL bRead = ReadIndexText(path, text);
    if (bRead)
    {
        CXmlReader reader;
        reader.Open(text);
        CAttachmentRefParseHandler handler;
        try
        {
            reader.ReadElement(&handler, &m_refs);
        }
        catch (CVKOException* e)
        {
            e->Delete();
            bRead = FALSE;
        }
    }
    // What was read before the damage is kept; the damaged file is put aside, so that the
    // next index written does not take the rest of it away.
    if (!bRead)
        CopyFile(path, path + kDamagedIndexSuffix, FALSE);
}

int CAttachmentStore::IndexOf(LPCTSTR pszAttachmentId) const
{
    if (pszAttachmentId == NULL)
        return -1;
    // The scan runs from the oldest, so the first of several equal ids wins.
    for (int i = 0; i < GetCount(); i++)
    {
        if (GetAt(i)->GetAttachmentId() == pszAttachmentId)
            return i;
    }
    return -1;
}

CAttachmentRef* CAttachmentStore::Find(LPCTSTR pszAttachmentId) const
{
    int index = IndexOf(pszAttachmentId);
    return index >= 0 ? GetAt(index) : NULL;
}

BOOL CAttachmentStore::Add(CAttachmentRef* pRef)
{
    if (pRef == NULL)
        return FALSE;
    // Taken before the loop, because the same object may already be in the list and releasing its
    // old entry could otherwise destroy it.
    pRef->AddRef();
    // Going backwards keeps the remaining indexes valid after RemoveAt. The loop does not stop at
    // the first match, so duplicates that came from the index go too.
    for (int i = GetCount() - 1; i >= 0; i--)
    {
        CAttachmentRef* pOld = GetAt(i);
        if (pOld != pRef && pOld->GetAttachmentId() != pRef->GetAttachmentId())
            continue;
        m_refs.RemoveAt(i);
        // The replaced picture would otherwise stay in the folder with nothing pointing at it.
        if (pOld != pRef && !pOld->GetFilePath().IsEmpty()
            && pOld->GetFilePath().CompareNoCase(pRef->GetFilePath()) != 0)
            DeleteFileSafe(pOld->GetFilePath());
        pOld->Release();
    }
    m_refs.Add(pRef);
    // A capacity of 0 or less means no limit.
    if (m_nCapacity > 0 && GetCount() > m_nCapacity)
        Evict();
    // When this fails, the reference still stays in the list in memory.
    return Save();
}

// Unsent references are skipped, so the list can stay above the capacity. After a removal the
// index stands still, because the next entry has moved into its place. With capacity 20 and 21
// entries, the first unsent and the second sent, the second is removed and the loop ends at 20.
void CAttachmentStore::Evict()
{
    for (int i = 0; i < GetCount() && GetCount() > m_nCapacity;)
    {
        CAttachmentRef* pRef = GetAt(i);
        if (!pRef->IsSent())
        {
            i++;
            continue;
        }
        m_refs.RemoveAt(i);
        if (!pRef->GetFilePath().IsEmpty())
            DeleteFileSafe(pRef->GetFilePath());
        pRef->Release();
    }
}

BOOL CAttachmentStore::Remove(LPCTSTR pszAttachmentId)
{
    int index = IndexOf(pszAttachmentId);
    if (index < 0)
        return FALSE;
    CAttachmentRef* pRef = GetAt(index);
    if (FileExists(pRef->GetFilePath()))
        DeleteFileSafe(pRef->GetFilePath());
    m_refs.RemoveAt(index);
    // Released last, because this may destroy the object whose path was just used.
    pRef->Release();
    // The index is read at start: without this the reference would come back, without its file.
    Save();
    return TRUE;
}

CPicture* CAttachmentStore::LoadPicture(LPCTSTR pszAttachmentId)
{
    CAttachmentRef* pRef = Find(pszAttachmentId);
    if (pRef == NULL || pRef->GetFilePath().IsEmpty())
        return NULL;
    BOOL bPicture = FALSE;
    // Case is ignored, so "IMAGE/PNG" passes, while "image/gif" does not.
    for (LPCTSTR type : kPictureTypes)
        bPicture = bPicture || pRef->GetMimeType().CompareNoCase(type) == 0;
    if (!bPicture)
        return NULL;
    return (CPicture*)(new CPicture(pRef->GetFilePath()))->Autorelease();
}

// The calls on the writer must keep their order: open, start "data", write each reference, end
// "data", close. A failure while writing aborts the writer, and success is reported only when
// Close succeeds. An empty list still writes its "data" element.
BOOL CAttachmentStore::Save()
{
    if (m_strFolder.IsEmpty())
        return FALSE;
    CXMLFileWriter writer(GetIndexPath());
    if (!writer.Open() || !writer.StartElement(_T("data")))
        return FALSE;
    for (int i = 0; i < GetCount(); i++)
    {
        if (!WriteAttachmentRef(writer, GetAt(i)))
        {
            writer.Abort();
            return FALSE;
        }
    }
    if (!writer.EndElement())
    {
        writer.Abort();
        return FALSE;
    }
    return writer.Close();
}
