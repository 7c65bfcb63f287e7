/*
 * Wraps a Win32 file handle in CFile and turns its open flags, positions and errors into the
 * matching system values. Open stores the handle, the ownership mark m_bCloseOnDelete and the full
 * path; later calls work on that handle and put that path into the exceptions they throw. Open and
 * both GetStatus forms report failure by returning FALSE, while reading, writing, seeking, locking
 * and renaming throw. Close and Abort both return the object to its unopened state, so it can be
 * opened again.
 */
#include "afx.h"

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

// Asks for the size first, then fills a buffer of that size. The first call counts the terminator
// and the second does not, so a good result is smaller than n; anything else empties the path and
// the name comes back as it was given.
CString FullPath(LPCTSTR lpszFileName)
{
    DWORD n = GetFullPathName(lpszFileName, 0, NULL, NULL);
    if (n == 0)
        return CString(lpszFileName);
    CString path;
    DWORD got = GetFullPathName(lpszFileName, n, path.GetBuffer((int)n), NULL);
    path.ReleaseBuffer(got > 0 && got < n ? (int)got : 0);
    return path.IsEmpty() ? CString(lpszFileName) : path;
}

// Shared by both GetStatus forms so that a status reads the same whether it came from a handle or
// from a name.
void FillStatus(CFileStatus& rStatus, const FILETIME& ftCreation, const FILETIME& ftAccess, const FILETIME& ftWrite,
                ULONGLONG size, DWORD attributes)
{
    rStatus.m_ctime = CTime(ftCreation);
    rStatus.m_atime = CTime(ftAccess);
    rStatus.m_mtime = CTime(ftWrite);
    // A time that converts to a negative value, as a zero FILETIME (the year 1601) would, is
    // replaced by the last write time. m_mtime must therefore be set before these checks.
    if (rStatus.m_ctime.GetTime() < 0)
        rStatus.m_ctime = rStatus.m_mtime;
    if (rStatus.m_atime.GetTime() < 0)
        rStatus.m_atime = rStatus.m_mtime;
    rStatus.m_size = size;
    // The field holds one byte: read-only, hidden, system, directory and archive fit in it, while
    // higher bits such as compressed (0x800) are dropped.
    rStatus.m_attribute = (BYTE)(attributes & 0xFF);
    rStatus.m_padding = 0;
}

// Like ThrowOsError, but never returns even if the error code went missing.
[[noreturn]] void ThrowLastError(LPCTSTR lpszFileName)
{
    // Read before anything else runs, since another system call could overwrite the code.
    DWORD err = GetLastError();
    if (err == 0)
        AfxThrowFileException(CFileException::genericException, -1, lpszFileName);
    AfxThrowFileException(CFileException::OsErrorToException((LONG)err), (LONG)err, lpszFileName);
}

} // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE)
{
}

// Attaches a handle without owning it: with m_bCloseOnDelete FALSE the destructor leaves it open.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE)
{
}

// Routes through Open with a local exception object, then throws a new one from its fields, so
// callers of this form get an exception where Open returns FALSE.
CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags) : m_hFile(hFileNull), m_bCloseOnDelete(FALSE)
{
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile()
{
    // Abort rather than Close, because Close can throw and a destructor must not.
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        Abort();
}

// On failure returns FALSE, fills pError if one was given, and leaves the object unopened. A file
// already held is closed first, even when the new open then fails.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError)
{
    if (pError != NULL)
    {
        pError->m_cause = CFileException::none;
        pError->m_lOsError = 0;
        pError->m_strFileName = lpszFileName;
    }
    if (m_hFile != hFileNull)
        Abort();

    if (lpszFileName == NULL || *lpszFileName == 0)
    {
        if (pError != NULL)
        {
            pError->m_cause = CFileException::badPath;
            pError->m_lOsError = ERROR_INVALID_NAME;
        }
        return FALSE;
    }

    DWORD dwAccess;
    // The access mode sits in the low two bits; a value that matches none of the three modes is
    // refused rather than guessed.
    switch (nOpenFlags & 3)
    {
    case modeRead: dwAccess = GENERIC_READ; break;
    case modeWrite: dwAccess = GENERIC_WRITE; break;
    case modeReadWrite: dwAccess = GENERIC_READ | GENERIC_WRITE; break;
    default:
        if (pError != NULL)
        {
            pError->m_cause = CFileException::genericException;
            pError->m_lOsError = ERROR_INVALID_PARAMETER;
        }
        return FALSE;
    }

    DWORD dwShareMode;
    switch (nOpenFlags & 0x70)
    {
    case shareDenyWrite: dwShareMode = FILE_SHARE_READ; break;
    case shareDenyRead: dwShareMode = FILE_SHARE_WRITE; break;
    case shareDenyNone: dwShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    // Any other sharing value, including none at all, opens the file exclusively: a share mode of
    // 0 makes further opens fail until the handle is closed.
    default: dwShareMode = 0; break;
    }

    SECURITY_ATTRIBUTES sa;
    sa.nLength = sizeof(sa);
    sa.lpSecurityDescriptor = NULL;
    sa.bInheritHandle = (nOpenFlags & modeNoInherit) == 0;

    DWORD dwCreateFlag;
    // modeCreate alone empties an existing file; with modeNoTruncate it keeps the contents and
    // creates the file only if absent. Without modeCreate the file must exist, and modeNoTruncate
    // has no effect.
    if (nOpenFlags & modeCreate)
        dwCreateFlag = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    else
        dwCreateFlag = OPEN_EXISTING;

    DWORD dwFlags = FILE_ATTRIBUTE_NORMAL;
    if (nOpenFlags & osNoBuffer)
        dwFlags |= FILE_FLAG_NO_BUFFERING;
    if (nOpenFlags & osWriteThrough)
        dwFlags |= FILE_FLAG_WRITE_THROUGH;
    if (nOpenFlags & osRandomAccess)
        dwFlags |= FILE_FLAG_RANDOM_ACCESS;
    if (nOpenFlags & osSequentialScan)
        dwFlags |= FILE_FLAG_SEQUENTIAL_SCAN;

    HANDLE hFile = CreateFile(lpszFileName, dwAccess, dwShareMode, &sa, dwCreateFlag, dwFlags, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        DWORD err = GetLastError();
        if (pError != NULL)
        {
            pError->m_lOsError = (LONG)err;
            pError->m_cause = CFileException::OsErrorToException((LONG)err);
        }
        return FALSE;
    }
    // The members change only after CreateFile has succeeded. The full path is stored so that the
    // name still identifies the file if the current directory changes later.
    m_hFile = hFile;
    m_bCloseOnDelete = TRUE;
    m_strFileName = FullPath(lpszFileName);
    return TRUE;
}

// Closing an unopened object does nothing. A failed CloseHandle is reported only after the members
// are reset, so the object is unopened even when this throws; the name is copied beforehand for
// the exception.
void CFile::Close()
{
    BOOL bError = FALSE;
    DWORD err = 0;
    if (m_hFile != hFileNull)
    {
        if (!CloseHandle(m_hFile))
        {
            bError = TRUE;
            err = GetLastError();
        }
    }
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    CString name = m_strFileName;
    m_strFileName.Empty();
    if (bError)
        CFileException::ThrowOsError((LONG)err, name);
}

// Same reset as Close, but a failing CloseHandle is ignored, so this never throws for it. It
// closes an attached handle too, whatever m_bCloseOnDelete says.
void CFile::Abort()
{
    if (m_hFile != hFileNull)
        CloseHandle(m_hFile);
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

// May return fewer bytes than asked for; at the end of a file it returns 0 without throwing.
UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    if (lpBuf == NULL)
        AfxThrowInvalidArgException();
    DWORD dwRead = 0;
    if (!ReadFile(m_hFile, lpBuf, nCount, &dwRead, NULL))
        ThrowLastError(m_strFileName);
    return (UINT)dwRead;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    if (lpBuf == NULL)
        AfxThrowInvalidArgException();
    DWORD dwWritten = 0;
    if (!WriteFile(m_hFile, lpBuf, nCount, &dwWritten, NULL))
        ThrowLastError(m_strFileName);
    // WriteFile can succeed with fewer bytes than requested; this is treated as a full disk, so a
    // normal return means that everything was written.
    if (dwWritten != nCount)
        AfxThrowFileException(CFileException::diskFull, ERROR_DISK_FULL, m_strFileName);
}

void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    if (!FlushFileBuffers(m_hFile))
        ThrowLastError(m_strFileName);
}

// Returns the new position counted from the start of the file. lOff is signed, so Seek(-10, end)
// in a 100-byte file returns 90.
ULONGLONG CFile::Seek(LONGLONG lOff, UINT nFrom)
{
    DWORD dwMethod;
    switch (nFrom)
    {
    case begin: dwMethod = FILE_BEGIN; break;
    case current: dwMethod = FILE_CURRENT; break;
    case end: dwMethod = FILE_END; break;
    default:
        AfxThrowInvalidArgException();
    }
    LARGE_INTEGER distance, position;
    distance.QuadPart = lOff;
    if (!SetFilePointerEx(m_hFile, distance, &position, dwMethod))
    {
        DWORD err = GetLastError();
        AfxThrowFileException(CFileException::badSeek, (LONG)err, m_strFileName);
    }
    return (ULONGLONG)position.QuadPart;
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER distance, position;
    // Moving by zero from the current position changes nothing but reports where the pointer is.
    distance.QuadPart = 0;
    if (!SetFilePointerEx(m_hFile, distance, &position, FILE_CURRENT))
        ThrowLastError(m_strFileName);
    return (ULONGLONG)position.QuadPart;
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size;
    if (!GetFileSizeEx(m_hFile, &size))
        ThrowLastError(m_strFileName);
    return (ULONGLONG)size.QuadPart;
}

void CFile::SetLength(ULONGLONG dwNewLen)
{
    // SetEndOfFile cuts or extends at the file pointer, so the seek has to come first. The pointer
    // stays at the new end: after SetLength(40) GetPosition returns 40.
    Seek((LONGLONG)dwNewLen, begin);
    if (!SetEndOfFile(m_hFile))
        ThrowLastError(m_strFileName);
}

void CFile::LockRange(ULONGLONG dwPos, ULONGLONG dwCount)
{
    // LockFile takes each 64-bit value as two halves: position 0x100000010 goes in as low 0x10 and
    // high 1. UnlockRange has to name the same range that was locked.
    if (!LockFile(m_hFile, (DWORD)dwPos, (DWORD)(dwPos >> 32), (DWORD)dwCount, (DWORD)(dwCount >> 32)))
        ThrowLastError(m_strFileName);
}

void CFile::UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount)
{
    if (!UnlockFile(m_hFile, (DWORD)dwPos, (DWORD)(dwPos >> 32), (DWORD)dwCount, (DWORD)(dwCount >> 32)))
        ThrowLastError(m_strFileName);
}

BOOL CFile::GetStatus(CFileStatus& rStatus) const
{
    memset(&rStatus, 0, sizeof(rStatus));
    // The name is copied before the handle is checked, cut to the array if too long, so a FALSE
    // return can still carry it.
    lstrcpyn(rStatus.m_szFullName, m_strFileName, _countof(rStatus.m_szFullName));
    if (m_hFile == hFileNull)
        return FALSE;
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(m_hFile, &info))
        return FALSE;
    ULONGLONG size = ((ULONGLONG)info.nFileSizeHigh << 32) | info.nFileSizeLow;
    FillStatus(rStatus, info.ftCreationTime, info.ftLastAccessTime, info.ftLastWriteTime, size, info.dwFileAttributes);
    return TRUE;
}

BOOL PASCAL CFile::GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus)
{
    memset(&rStatus, 0, sizeof(rStatus));
    if (lpszFileName == NULL || *lpszFileName == 0)
        return FALSE;
    WIN32_FILE_ATTRIBUTE_DATA data;
    // Reads the attributes by name, without opening a handle. On failure the whole status stays
    // zero, as the name is filled in only afterwards.
    if (!GetFileAttributesEx(lpszFileName, GetFileExInfoStandard, &data))
        return FALSE;
    lstrcpyn(rStatus.m_szFullName, FullPath(lpszFileName), _countof(rStatus.m_szFullName));
    ULONGLONG size = ((ULONGLONG)data.nFileSizeHigh << 32) | data.nFileSizeLow;
    FillStatus(rStatus, data.ftCreationTime, data.ftLastAccessTime, data.ftLastWriteTime, size, data.dwFileAttributes);
    return TRUE;
}

// Takes what follows the last separator: in C:\dir\a.txt that is index 6, so Mid(7) gives a.txt.
// With no separator nSlash stays -1 and the whole name is returned.
CString CFile::GetFileName() const
{
    int nSlash = -1;
    for (int i = 0; i < m_strFileName.GetLength(); i++)
    {
        wchar_t ch = m_strFileName.GetString()[i];
        if (ch == L'\\' || ch == L'/' || ch == L':')
            nSlash = i;
    }
    return m_strFileName.Mid(nSlash + 1);
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    int nDot = name.ReverseFind(L'.');
    // Only the last extension goes, so a.tar.gz becomes a.tar. A dot at index 0 does not count,
    // which keeps a name like .profile whole.
    return nDot > 0 ? name.Left(nDot) : name;
}

CString CFile::GetFilePath() const
{
    return m_strFileName;
}

// Changes only the stored name, and with it GetFileName and later error reports; the open handle
// and the file on disk are not touched.
void CFile::SetFilePath(LPCTSTR lpszNewName)
{
    m_strFileName = lpszNewName;
}

void PASCAL CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName)
{
    if (!MoveFile(lpszOldName, lpszNewName))
        ThrowLastError(lpszOldName);
}

void PASCAL CFile::Remove(LPCTSTR lpszFileName)
{
    if (!DeleteFile(lpszFileName))
        ThrowLastError(lpszFileName);
}
