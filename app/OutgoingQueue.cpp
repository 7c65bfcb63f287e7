#include "app/OutgoingQueue.h"
#include "app/ProgramFolders.h"
#include "app/UserData.h"
#include "messaging/AtomicFile.h"
#include "messaging/XMLElement.h"
#include "messaging/XMLFileWriter.h"
#include "messaging/XMLNames.h"

namespace
{

const TCHAR kExtension[] = _T(".msg");
const int kExtensionLength = 4;
const TCHAR kTempSuffix[] = _T(".msg.tmp");

BOOL EndsWithNoCase(const CString& text, LPCTSTR suffix)
{
    int length = lstrlen(suffix);
    return text.GetLength() > length && text.Right(length).CompareNoCase(suffix) == 0;
}

} // namespace

CMessageFileHandler::CMessageFileHandler()
    : m_entry(NULL)
{
}

CMessageFileHandler::~CMessageFileHandler()
{
    if (m_entry != NULL)
        m_entry->Release();
}

void CMessageFileHandler::OnStartElement(void* userData, LPCTSTR name, LPCTSTR* attributes)
{
    if (NameIs(name, _T("reliable")))
        OnReliable(attributes);
}

void CMessageFileHandler::OnReliable(LPCTSTR* attributes)
{
    // A file is one entry: a second element in it would only be a duplicate of the first.
    if (m_entry != NULL)
        return;
    m_entry = new COutgoingMessage();
    for (CAttributeList a(attributes); a.Next();)
    {
        if (a.Is(_T("guid")))
            m_entry->SetGuid(a.Value());
        else if (a.Is(_T("content")))
            m_entry->SetContent(a.Value());
        else if (a.Is(_T("failed_attempts")))
            m_entry->SetFailedAttempts(ReadDecimalInt(a.Value()));
    }
}

COutgoingMessage* CMessageFileHandler::TakeEntry()
{
    COutgoingMessage* entry = m_entry;
    m_entry = NULL;
    return entry;
}

COutgoingQueue::COutgoingQueue()
    : m_entries(10), m_loadedCount(0), m_rewrittenCount(0), m_skippedCount(0)
{
    m_folder = GetMessageFolder();
    LoadFiles();
}

COutgoingQueue::COutgoingQueue(LPCTSTR folder)
    : m_folder(folder ? folder : _T("")), m_entries(10), m_loadedCount(0), m_rewrittenCount(0),
      m_skippedCount(0)
{
    while (m_folder.GetLength() > 1 && m_folder[m_folder.GetLength() - 1] == _T('\\'))
        m_folder.Truncate(m_folder.GetLength() - 1);
    if (!m_folder.IsEmpty() && GetFileAttributes(m_folder) == INVALID_FILE_ATTRIBUTES)
        CreateDirectory(m_folder, NULL);
    LoadFiles();
}

COutgoingQueue::~COutgoingQueue()
{
    CSingleLock lock(&m_lock, TRUE);
    POSITION pos = m_entries.GetHeadPosition();
    while (pos != NULL)
        ((COutgoingMessage*)m_entries.GetNext(pos))->Release();
    m_entries.RemoveAll();
}

CString COutgoingQueue::GetFilePath(LPCTSTR guid) const
{
    if (!IsGuidText(guid))
        return CString();
    return m_folder + _T("\\") + guid + kExtension;
}

void COutgoingQueue::LoadFiles()
{
    CSingleLock lock(&m_lock, TRUE);
    m_loadedCount = m_rewrittenCount = m_skippedCount = 0;
    CMessageFileHandler handler;
    CXMLFileReader reader(&handler);

    WIN32_FIND_DATA found;
    HANDLE search = FindFirstFile(m_folder + _T("\\*"), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do
    {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        CString name = found.cFileName;
        if (EndsWithNoCase(name, kExtension))
            LoadFile(reader, handler, name);
        else if (IsTemporaryFileName(name)
                 || (EndsWithNoCase(name, kTempSuffix)
                     && IsGuidText(name.Left(name.GetLength() - lstrlen(kTempSuffix)))))
        {
            // What a write left behind when it was cut off (also in the fixed form of
            // earlier versions); its entry was never reported queued, or its old file
            // still stands.
            ::DeleteFile(m_folder + _T("\\") + name);
        }
    } while (FindNextFile(search, &found));
    FindClose(search);
}

void COutgoingQueue::LoadFile(CXMLFileReader& reader, CMessageFileHandler& handler, const CString& name)
{
    reader.ParseFile(m_folder + _T("\\") + name);
    COutgoingMessage* entry = handler.TakeEntry();
    CString guid = name.Left(name.GetLength() - kExtensionLength);
    // The file's name is what the entry is known by; a file with any other name is not
    // ours to send or to delete.
    if (entry == NULL || !IsGuidText(guid))
    {
        if (entry != NULL)
            entry->Release();
        m_skippedCount++;
        return;
    }
    BOOL rewrite = reader.HasFailed() || entry->GetGuid() != guid;
    entry->SetGuid(guid);
    m_entries.AddTail(entry);
    m_loadedCount++;
    if (rewrite && WriteFile(entry))
        m_rewrittenCount++;
}

BOOL COutgoingQueue::Add(COutgoingMessage* entry)
{
    if (entry == NULL)
        return FALSE;
    CSingleLock lock(&m_lock, TRUE);
    if (!IsGuidText(entry->GetGuid()) || Find(entry->GetGuid()) != NULL)
        return FALSE;
    // An entry that has no file would be lost in a restart while its caller believes it
    // queued: it is queued only once its file stands.
    if (!WriteFile(entry))
        return FALSE;
    entry->AddRef();
    m_entries.AddTail(entry);
    return TRUE;
}

BOOL COutgoingQueue::AddAll(const CPtrArray& entries)
{
    CSingleLock lock(&m_lock, TRUE);
    for (INT_PTR i = 0; i < entries.GetSize(); i++)
    {
        COutgoingMessage* entry = (COutgoingMessage*)entries.GetAt(i);
        if (entry == NULL || !IsGuidText(entry->GetGuid()) || Find(entry->GetGuid()) != NULL)
            return FALSE;
        for (INT_PTR j = 0; j < i; j++)
        {
            if (((COutgoingMessage*)entries.GetAt(j))->GetGuid() == entry->GetGuid())
                return FALSE;
        }
    }
    for (INT_PTR i = 0; i < entries.GetSize(); i++)
    {
        if (!WriteFile((COutgoingMessage*)entries.GetAt(i)))
        {
            for (INT_PTR j = 0; j <= i; j++)
                DeleteFile(((COutgoingMessage*)entries.GetAt(j))->GetGuid());
            return FALSE;
        }
    }
    for (INT_PTR i = 0; i < entries.GetSize(); i++)
    {
        COutgoingMessage* entry = (COutgoingMessage*)entries.GetAt(i);
        entry->AddRef();
        m_entries.AddTail(entry);
    }
    return TRUE;
}

COutgoingMessage* COutgoingQueue::GetNextDue()
{
    return GetNextDue(CQueueClock::GetSystemClock()->GetNow());
}

COutgoingMessage* COutgoingQueue::GetNextDue(__int64 now)
{
    CSingleLock lock(&m_lock, TRUE);
    POSITION pos = m_entries.GetHeadPosition();
    while (pos != NULL)
    {
        POSITION current = pos;
        COutgoingMessage* entry = (COutgoingMessage*)m_entries.GetNext(pos);
        if (entry->IsDue(now))
        {
            m_entries.RemoveAt(current);
            m_entries.AddTail(entry);
            entry->AddRef();
            return entry;
        }
    }
    return NULL;
}

BOOL COutgoingQueue::Remove(LPCTSTR guid)
{
    if (!IsGuidText(guid))
        return FALSE;
    CSingleLock lock(&m_lock, TRUE);
    BOOL found = RemoveEntry(guid);
    DeleteFile(guid);
    return found;
}

BOOL COutgoingQueue::RemoveKeepingFile(LPCTSTR guid)
{
    if (!IsGuidText(guid))
        return FALSE;
    CSingleLock lock(&m_lock, TRUE);
    return RemoveEntry(guid);
}

BOOL COutgoingQueue::DeleteEntryFile(LPCTSTR guid)
{
    if (!IsGuidText(guid))
        return TRUE;
    CSingleLock lock(&m_lock, TRUE);
    return DeleteFile(guid);
}

BOOL COutgoingQueue::RemoveEntry(LPCTSTR guid)
{
    BOOL found = FALSE;
    POSITION pos = m_entries.GetHeadPosition();
    while (pos != NULL)
    {
        POSITION current = pos;
        COutgoingMessage* entry = (COutgoingMessage*)m_entries.GetNext(pos);
        if (entry->GetGuid() == guid)
        {
            m_entries.RemoveAt(current);
            entry->Release();
            found = TRUE;
        }
    }
    return found;
}

BOOL COutgoingQueue::MarkFailed(LPCTSTR guid, BOOL writeFile)
{
    if (!IsGuidText(guid))
        return FALSE;
    CSingleLock lock(&m_lock, TRUE);
    COutgoingMessage* entry = Find(guid);
    if (entry == NULL)
        return FALSE;
    entry->IncrementFailedAttempts();
    return !writeFile || WriteFile(entry);
}

BOOL COutgoingQueue::RewriteFile(LPCTSTR guid)
{
    if (!IsGuidText(guid))
        return FALSE;
    CSingleLock lock(&m_lock, TRUE);
    COutgoingMessage* entry = Find(guid);
    return entry != NULL && WriteFile(entry);
}

BOOL COutgoingQueue::IsFailed(LPCTSTR guid)
{
    CSingleLock lock(&m_lock, TRUE);
    COutgoingMessage* entry = Find(guid);
    return entry != NULL && entry->IsFailed();
}

COutgoingMessage* COutgoingQueue::GetEntry(LPCTSTR guid)
{
    CSingleLock lock(&m_lock, TRUE);
    COutgoingMessage* entry = Find(guid);
    if (entry != NULL)
        entry->AddRef();
    return entry;
}

int COutgoingQueue::GetCount()
{
    CSingleLock lock(&m_lock, TRUE);
    return (int)m_entries.GetCount();
}

COutgoingMessage* COutgoingQueue::Find(LPCTSTR guid)
{
    if (guid == NULL)
        return NULL;
    POSITION pos = m_entries.GetHeadPosition();
    while (pos != NULL)
    {
        COutgoingMessage* entry = (COutgoingMessage*)m_entries.GetNext(pos);
        if (entry->GetGuid() == guid)
            return entry;
    }
    return NULL;
}

BOOL COutgoingQueue::WriteFile(COutgoingMessage* entry)
{
    CString path = GetFilePath(entry->GetGuid());
    if (path.IsEmpty())
        return FALSE;
    CXMLElement* element = entry->ToXml();
    CString text;
    element->ToXml(text, entry->GetContent().GetLength() + 128);
    delete element;

    CXMLFileWriter writer(path);
    if (!writer.Open())
        return FALSE;
    if (!writer.WriteRaw(text))
    {
        writer.Abort();
        return FALSE;
    }
    return writer.Close();
}

BOOL COutgoingQueue::DeleteFile(LPCTSTR guid)
{
    CString path = GetFilePath(guid);
    if (path.IsEmpty() || GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES)
        return TRUE;
    return ::DeleteFile(path) || GetFileAttributes(path) == INVALID_FILE_ATTRIBUTES;
}
