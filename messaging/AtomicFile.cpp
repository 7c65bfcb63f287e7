/*
 * Fills a temporary file next to the target and moves it over the target on commit. One write runs
 * Open, Write any number of times, then Commit or Abort; m_file marks it as in progress, and
 * m_failed holds from the first failure until the next Open. IsTemporaryFileName and
 * RemoveTemporaryFiles know leftovers by the name that Open builds, so the format there and the
 * check here must change together.
 */
#include "messaging/AtomicFile.h"

namespace
{

// Two %08lX fields in Open: process id 6700 and count 1 give "~00001A2C00000001.tmp".
const int kTempDigits = 16;
const TCHAR kTempExtension[] = _T(".tmp");

LONG volatile g_nextTemp = 0;

// The folder part of path with its trailing backslash; empty for a bare name.
CString FolderOf(const CString& path)
{
    // Either separator may come last: "a\b/c.txt" gives "a\b/".
    int slash = path.ReverseFind(_T('\\'));
    int other = path.ReverseFind(_T('/'));
    if (other > slash)
        slash = other;
    return slash >= 0 ? path.Left(slash + 1) : CString();
}

BOOL IsHexDigit(TCHAR c)
{
    return (c >= _T('0') && c <= _T('9')) || (c >= _T('a') && c <= _T('f')) || (c >= _T('A') && c <= _T('F'));
}

} // namespace

BOOL IsTemporaryFileName(LPCTSTR name)
{
    // The length, 1 + 16 + 4 = 21, is checked first so that the indexes below stay within the
    // name.
    if (name == NULL || lstrlen(name) != 1 + kTempDigits + 4 || name[0] != _T('~'))
        return FALSE;
    for (int i = 1; i <= kTempDigits; i++)
        if (!IsHexDigit(name[i]))
            return FALSE;
    return CompareStringOrdinal(name + 1 + kTempDigits, -1, kTempExtension, -1, TRUE) == CSTR_EQUAL;
}

int RemoveTemporaryFiles(LPCTSTR folder)
{
    CString base = folder != NULL ? folder : _T("");
    if (!base.IsEmpty() && base[base.GetLength() - 1] != _T('\\'))
        base += _T('\\');
    int removed = 0;
    WIN32_FIND_DATA found;
    // The pattern only narrows the search; IsTemporaryFileName decides what is deleted, so a file
    // such as "~notes.txt" stays.
    HANDLE search = FindFirstFile(base + _T("~*"), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    do
    {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && IsTemporaryFileName(found.cFileName)
            && DeleteFile(base + found.cFileName))
            removed++;
    } while (FindNextFile(search, &found));
    FindClose(search);
    return removed;
}

CAtomicFile::CAtomicFile()
    : m_file(INVALID_HANDLE_VALUE), m_failed(FALSE)
{
}

CAtomicFile::~CAtomicFile()
{
    Abort();
}

BOOL CAtomicFile::Open(LPCTSTR path)
{
    // Opening again abandons a write still in progress, temporary file included.
    Abort();
    m_failed = FALSE;
    m_tempPath.Empty();
    if (path == NULL || path[0] == 0)
    {
        m_failed = TRUE;
        return FALSE;
    }
    m_path = path;
    CString folder = FolderOf(m_path);
    // The process id and a count make the name unique among the running writers; one left
    // by an earlier process of the same id is stepped over, never reused.
    for (int attempt = 0; attempt < 64 && m_file == INVALID_HANDLE_VALUE; attempt++)
    {
        CString name;
        name.Format(_T("~%08lX%08lX.tmp"), GetCurrentProcessId(), (unsigned long)InterlockedIncrement(&g_nextTemp));
        m_tempPath = folder + name;
        // CREATE_NEW refuses an existing file, which is what makes stepping over a leftover work.
        // Share mode 0 keeps others from opening the file until it is closed.
        m_file = CreateFile(m_tempPath, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
        // Another error, such as a missing folder, would not go away with a new name, so the
        // attempts end.
        if (m_file == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS)
            break;
    }
    if (m_file == INVALID_HANDLE_VALUE)
    {
        m_tempPath.Empty();
        m_failed = TRUE;
        return FALSE;
    }
    return TRUE;
}

BOOL CAtomicFile::Write(const void* data, DWORD size)
{
    if (!IsOpen() || m_failed)
        return FALSE;
    // Tested before data, so NULL with size 0 succeeds and an empty file can be written.
    if (size == 0)
        return TRUE;
    if (data == NULL)
    {
        m_failed = TRUE;
        return FALSE;
    }
    const BYTE* bytes = (const BYTE*)data;
    while (size > 0)
    {
        DWORD written = 0;
        // WriteFile may take fewer bytes than asked, hence the loop; a success with zero bytes
        // would otherwise repeat forever.
        if (!WriteFile(m_file, bytes, size, &written, NULL) || written == 0)
        {
            m_failed = TRUE;
            return FALSE;
        }
        bytes += written;
        size -= written;
    }
    return TRUE;
}

BOOL CAtomicFile::Commit()
{
    if (!IsOpen())
        return FALSE;
    BOOL ok = !m_failed;
    // Flushing comes before the move, or the new name could reach the disk ahead of the content.
    if (ok && !FlushFileBuffers(m_file))
        ok = FALSE;
    // The handle shares nothing, so the file has to be closed before it can be moved or deleted.
    if (!CloseHandle(m_file))
        ok = FALSE;
    m_file = INVALID_HANDLE_VALUE;
    if (ok && !MoveFileEx(m_tempPath, m_path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        ok = FALSE;
    if (!ok)
    {
        m_failed = TRUE;
        DeleteFile(m_tempPath);
    }
    m_tempPath.Empty();
    return ok;
}

void CAtomicFile::Abort()
{
    // After Commit the handle is already invalid, so the destructor's call does nothing to the
    // finished file.
    if (!IsOpen())
        return;
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    DeleteFile(m_tempPath);
    m_tempPath.Empty();
}

BOOL WriteFileAtomic(LPCTSTR path, const void* data, DWORD size)
{
    CAtomicFile file;
    if (!file.Open(path))
        return FALSE;
    if (!file.Write(data, size))
    {
        file.Abort();
        return FALSE;
    }
    return file.Commit();
}
