#include "app/OutgoingQueue.h"
#include "app/ProgramFolders.h"
#include "app/UserData.h"
#include "messaging/AtomicFile.h"
#include "messaging/XMLElement.h"
#include "messaging/XMLFileWriter.h"
#include "messaging/XMLNames.h"
#include <algorithm>
#include <new>
#include <string>
#include <vector>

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

// The whole of a file into bytes, whose storage is reused; size is what the folder listing
// gave, so that a usual file takes one read (a short one shows its end).
BOOL ReadWholeFile(const CString& path, ULONGLONG size, std::vector<BYTE>& bytes, int& length)
{
    length = 0;
    if (size >= 0x7FFFFFF0)
        return FALSE;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL ok = TRUE;
    size_t wanted = (size_t)size + 1;
    for (;;)
    {
        try
        {
            if (bytes.size() < (size_t)length + wanted)
                bytes.resize((size_t)length + wanted);
        }
        catch (std::bad_alloc&)
        {
            // Left in place, unread, like any file that cannot be read now.
            ok = FALSE;
            break;
        }
        DWORD read = 0;
        if (!::ReadFile(file, &bytes[length], (DWORD)wanted, &read, NULL))
        {
            ok = FALSE;
            break;
        }
        length += (int)read;
        if (read < wanted)
            break;
        // The file grew since it was listed.
        if (length > 0x7FFFFFF0 - (int)wanted)
        {
            ok = FALSE;
            break;
        }
        wanted = std::max<size_t>(wanted, 65536);
    }
    CloseHandle(file);
    return ok;
}

// Reads a queue file that is exactly in the form the queue writes: one empty element with
// double-quoted attributes in ISO-8859-1, the five named references and character references.
// expat takes every other file, and reads these the same way, only slower: its handling of
// the references in a long value is most of a queue's load time.
class CPlainFileReader
{
public:
    // TRUE when the bytes had that form and the handler has had the element; FALSE, and no
    // callback made, otherwise.
    BOOL Read(const BYTE* bytes, int length, CXMLElementHandler& handler)
    {
        const BYTE* p = bytes;
        const BYTE* end = bytes + length;
        int count = 0;
        if (p == end || *p++ != '<' || !ReadName(p, end, Part(count++)))
            return FALSE;
        for (;;)
        {
            if (p == end)
                return FALSE;
            if (*p == '/')
                break;
            if (*p++ != ' ')
                return FALSE;
            while (p < end && *p == ' ')
                p++;
            if (p < end && *p == '/')
                break;
            std::wstring& name = Part(count++);
            if (!ReadName(p, end, name) || end - p < 2 || p[0] != '=' || p[1] != '"')
                return FALSE;
            // XML refuses a second attribute of the same name.
            for (int i = 1; i < count - 1; i += 2)
                if (m_parts[i] == name)
                    return FALSE;
            p += 2;
            if (!ReadValue(p, end, Part(count++)))
                return FALSE;
        }
        if (end - p < 2 || p[1] != '>')
            return FALSE;
        for (p += 2; p < end; p++)
            if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
                return FALSE;
        m_attributes.resize((size_t)count);
        for (int i = 1; i < count; i++)
            m_attributes[i - 1] = m_parts[i].c_str();
        m_attributes[count - 1] = NULL;
        handler.OnStartElement(NULL, m_parts[0].c_str(), &m_attributes[0]);
        handler.OnEndElement(NULL, m_parts[0].c_str());
        return TRUE;
    }

private:
    std::wstring& Part(int index)
    {
        if ((size_t)index >= m_parts.size())
            m_parts.resize((size_t)index + 1);
        m_parts[index].clear();
        return m_parts[index];
    }

    static BOOL IsNameStart(BYTE c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
    static BOOL IsNameChar(BYTE c) { return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.'; }

    static BOOL ReadName(const BYTE*& p, const BYTE* end, std::wstring& name)
    {
        const BYTE* start = p;
        if (p == end || !IsNameStart(*p))
            return FALSE;
        while (p < end && IsNameChar(*p))
            p++;
        name.resize((size_t)(p - start));
        for (size_t i = 0; start + i < p; i++)
            name[i] = start[i];
        return TRUE;
    }

    // Characters that stand for themselves in a value: not markup, not a control character
    // (which XML refuses or turns into a space) and not one of U+007F to U+009F.
    static BOOL IsPlain(BYTE c) { return s_plain.bytes[c]; }

    static BOOL ReadValue(const BYTE*& p, const BYTE* end, std::wstring& value)
    {
        // Written in place: no character takes less than one byte of the file.
        value.resize((size_t)(end - p));
        wchar_t* start = &value[0];
        wchar_t* out = start;
        for (;;)
        {
            while (p < end && IsPlain(*p))
                *out++ = *p++;
            if (p == end)
                return FALSE;
            if (*p == '"')
            {
                p++;
                value.resize((size_t)(out - start));
                return TRUE;
            }
            if (*p != '&')
                return FALSE;
            p++;
            unsigned int code = 0;
            if (!ReadReference(p, end, code))
                return FALSE;
            if (code > 0xFFFF)
            {
                code -= 0x10000;
                *out++ = (wchar_t)(0xD800 + (code >> 10));
                *out++ = (wchar_t)(0xDC00 + (code & 0x3FF));
            }
            else
                *out++ = (wchar_t)code;
        }
    }

    // After "&": the character of a named or numeric reference and its ";".
    static BOOL ReadReference(const BYTE*& p, const BYTE* end, unsigned int& code)
    {
        struct CNamed { const char* name; size_t length; unsigned int code; };
        static const CNamed lt = { "lt;", 3, '<' }, gt = { "gt;", 3, '>' }, amp = { "amp;", 4, '&' },
                            quot = { "quot;", 5, '"' }, apos = { "apos;", 5, '\'' };
        const CNamed* named = NULL;
        switch (p < end ? *p : 0)
        {
        case 'l': named = &lt; break;
        case 'g': named = &gt; break;
        case 'a': named = end - p > 1 && p[1] == 'm' ? &amp : &apos; break;
        case 'q': named = &quot; break;
        default: break;
        }
        if (named != NULL)
        {
            if ((size_t)(end - p) < named->length)
                return FALSE;
            for (size_t i = 0; i < named->length; i++)
                if (p[i] != (BYTE)named->name[i])
                    return FALSE;
            p += named->length;
            code = named->code;
            return TRUE;
        }
        if (p == end || *p++ != '#')
            return FALSE;
        BOOL hex = p < end && *p == 'x';
        if (hex)
            p++;
        const BYTE* digits = p;
        for (; p < end && *p != ';'; p++)
        {
            int digit = *p >= '0' && *p <= '9' ? *p - '0'
                        : hex && *p >= 'a' && *p <= 'f' ? *p - 'a' + 10
                        : hex && *p >= 'A' && *p <= 'F' ? *p - 'A' + 10 : -1;
            if (digit < 0)
                return FALSE;
            code = code * (hex ? 16 : 10) + (unsigned int)digit;
            if (code > 0x10FFFF)
                return FALSE;
        }
        if (p == end || p == digits)
            return FALSE;
        p++;
        return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
               || (code >= 0xE000 && code <= 0xFFFD) || code >= 0x10000;
    }

    static const struct CPlainBytes
    {
        CPlainBytes()
        {
            for (int c = 0; c < 256; c++)
                bytes[c] = c >= 0x20 && c != '"' && c != '&' && c != '<' && (c < 0x7F || c > 0x9F);
        }
        bool bytes[256];
    } s_plain;

    std::vector<std::wstring> m_parts;      // element name, then attribute names and values
    std::vector<LPCTSTR> m_attributes;
};

const CPlainFileReader::CPlainBytes CPlainFileReader::s_plain;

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
    CPlainFileReader plainReader;
    std::vector<BYTE> bytes;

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
        {
            // One open and one read per file, as any reader of it needs; expat only for a
            // file that is not in the queue's own form.
            int length = 0;
            BOOL failed = TRUE;
            ULONGLONG size = ((ULONGLONG)found.nFileSizeHigh << 32) | found.nFileSizeLow;
            if (ReadWholeFile(m_folder + _T("\\") + name, size, bytes, length))
            {
                const BYTE* data = length > 0 ? &bytes[0] : NULL;
                if (plainReader.Read(data, length, handler))
                    failed = FALSE;
                else if (reader.BeginParse(NULL))
                {
                    failed = !reader.ParseBlock(data, length, TRUE);
                    reader.EndParse();
                }
            }
            LoadEntry(handler, name, failed);
        }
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

void COutgoingQueue::LoadEntry(CMessageFileHandler& handler, const CString& name, BOOL failed)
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
    BOOL rewrite = failed || entry->GetGuid() != guid;
    entry->SetGuid(guid);
    m_entries.AddTail(entry);
    m_loadedCount++;
    if (rewrite && WriteFile(entry))
        m_rewrittenCount++;
}

BOOL COutgoingQueue::Add(COutgoingMessage* entry)
{
    CPtrArray entries;
    entries.Add(entry);
    return AddAll(entries);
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
    // An entry that has no file would be lost in a restart while its caller believes it
    // queued: none is queued before every file stands.
    for (INT_PTR i = 0; i < entries.GetSize(); i++)
    {
        if (!WriteFile((COutgoingMessage*)entries.GetAt(i)))
        {
            for (INT_PTR j = 0; j < i; j++)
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
    // The wrapper and the entities of the document's markup on top of the content: set aside
    // too little, and the whole text is copied once more into twice the room.
    int length = entry->GetContent().GetLength();
    element->ToXml(text, length + length / 8 + 256);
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
