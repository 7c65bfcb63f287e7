#include "app/OutgoingQueue.h"
#include "app/ProgramFolders.h"
#include "app/UserData.h"
#include "messaging/AtomicFile.h"
#include "messaging/XMLElement.h"
#include "messaging/XMLFileWriter.h"
#include "messaging/XMLNames.h"
#include <string>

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

// Reads files on a thread of its own, in the order given, while the caller parses those
// already read: under the device's file system opening a small file costs about as much as
// parsing it, and the two then overlap. Each of the Slots buffers is reused from file to
// file, so that the load does not scatter big short-lived blocks over the heap; at most
// about MaxBytes wait to be parsed.
class CFilePrefetcher
{
public:
    enum { Slots = 16, MaxBytes = 2 * 1024 * 1024, ChunkSize = 16 * 1024 };

    CFilePrefetcher(const CString& folder, const CStringArray& names)
        : m_folder(folder), m_names(names), m_taken(0), m_count(0), m_bytes(0), m_stop(FALSE),
          m_consumerWaits(FALSE), m_producerWaits(FALSE)
    {
        InitializeCriticalSection(&m_lock);
        m_filled = CreateEvent(NULL, FALSE, FALSE, NULL);
        m_freed = CreateEvent(NULL, FALSE, FALSE, NULL);
        m_thread = m_filled != NULL && m_freed != NULL ? CreateThread(NULL, 0, ThreadProc, this, 0, NULL) : NULL;
    }

    ~CFilePrefetcher()
    {
        if (m_thread != NULL)
        {
            EnterCriticalSection(&m_lock);
            m_stop = TRUE;
            LeaveCriticalSection(&m_lock);
            SetEvent(m_freed);
            WaitForSingleObject(m_thread, INFINITE);
            CloseHandle(m_thread);
        }
        if (m_filled != NULL)
            CloseHandle(m_filled);
        if (m_freed != NULL)
            CloseHandle(m_freed);
        DeleteCriticalSection(&m_lock);
    }

    // The bytes of the next file of the list, valid until Done; readable FALSE when the file
    // could not be read. FALSE after the last one.
    BOOL Next(const std::string*& bytes, BOOL& readable)
    {
        if (m_taken >= (int)m_names.GetSize())
            return FALSE;
        Slot& slot = m_slots[m_taken % Slots];
        if (m_thread == NULL)
            slot.readable = ReadWhole(m_folder + m_names[m_taken], slot.bytes);
        else
        {
            EnterCriticalSection(&m_lock);
            while (m_count == 0)
            {
                m_consumerWaits = TRUE;
                LeaveCriticalSection(&m_lock);
                WaitForSingleObject(m_filled, INFINITE);
                EnterCriticalSection(&m_lock);
            }
            m_consumerWaits = FALSE;
            LeaveCriticalSection(&m_lock);
        }
        bytes = &slot.bytes;
        readable = slot.readable;
        return TRUE;
    }

    // The file that Next gave is parsed: its buffer may take another file.
    void Done()
    {
        Slot& slot = m_slots[m_taken % Slots];
        m_taken++;
        if (m_thread == NULL)
            return;
        EnterCriticalSection(&m_lock);
        m_count--;
        m_bytes -= slot.bytes.size();
        BOOL wake = m_producerWaits;
        LeaveCriticalSection(&m_lock);
        // An event is a call into the system: only a side that waits is woken.
        if (wake)
            SetEvent(m_freed);
    }

private:
    struct Slot
    {
        std::string bytes;
        BOOL readable = FALSE;
    };

    static BOOL ReadWhole(const CString& path, std::string& bytes)
    {
        bytes.clear();
        HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
        if (file == INVALID_HANDLE_VALUE)
            return FALSE;
        BOOL ok = TRUE;
        for (;;)
        {
            size_t at = bytes.size();
            bytes.resize(at + ChunkSize);
            DWORD read = 0;
            ok = ReadFile(file, &bytes[at], ChunkSize, &read, NULL);
            bytes.resize(at + (ok ? read : 0));
            // A file gives fewer bytes than asked only at its end.
            if (!ok || read < ChunkSize)
                break;
        }
        CloseHandle(file);
        return ok;
    }

    static DWORD WINAPI ThreadProc(LPVOID parameter)
    {
        ((CFilePrefetcher*)parameter)->Run();
        return 0;
    }

    void Run()
    {
        for (int i = 0; i < (int)m_names.GetSize(); i++)
        {
            EnterCriticalSection(&m_lock);
            while (!m_stop && (m_count == Slots || (m_count > 0 && m_bytes > MaxBytes)))
            {
                m_producerWaits = TRUE;
                LeaveCriticalSection(&m_lock);
                WaitForSingleObject(m_freed, INFINITE);
                EnterCriticalSection(&m_lock);
            }
            m_producerWaits = FALSE;
            BOOL stop = m_stop;
            LeaveCriticalSection(&m_lock);
            if (stop)
                return;
            // The slot is free: the reader is done with the file it held.
            Slot& slot = m_slots[i % Slots];
            slot.readable = ReadWhole(m_folder + m_names[i], slot.bytes);
            EnterCriticalSection(&m_lock);
            m_count++;
            m_bytes += slot.bytes.size();
            BOOL wake = m_consumerWaits;
            LeaveCriticalSection(&m_lock);
            if (wake)
                SetEvent(m_filled);
        }
    }

    CString m_folder;
    const CStringArray& m_names;
    int m_taken;
    Slot m_slots[Slots];
    int m_count;
    size_t m_bytes;
    BOOL m_stop;
    BOOL m_consumerWaits;
    BOOL m_producerWaits;
    CRITICAL_SECTION m_lock;
    HANDLE m_filled;
    HANDLE m_freed;
    HANDLE m_thread;
};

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

    CStringArray names;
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
            names.Add(name);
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

    CMessageFileHandler handler;
    CXMLFileReader reader(&handler);
    CFilePrefetcher files(m_folder + _T("\\"), names);
    const std::string* bytes = NULL;
    BOOL readable = FALSE;
    for (INT_PTR i = 0; files.Next(bytes, readable); i++)
    {
        if (readable && reader.BeginParse())
        {
            reader.ParseBlock(bytes->data(), (int)bytes->size(), TRUE);
            reader.EndParse();
        }
        files.Done();
        LoadEntry(reader, handler, names[i]);
    }
}

void COutgoingQueue::LoadEntry(CXMLFileReader& reader, CMessageFileHandler& handler, const CString& name)
{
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

void COutgoingQueue::DeleteEntryFile(LPCTSTR guid)
{
    if (!IsGuidText(guid))
        return;
    CSingleLock lock(&m_lock, TRUE);
    DeleteFile(guid);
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

void COutgoingQueue::DeleteFile(LPCTSTR guid)
{
    CString path = GetFilePath(guid);
    if (!path.IsEmpty() && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES)
        ::DeleteFile(path);
}
