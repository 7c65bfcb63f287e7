#include "messaging/AtomicFile.h"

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
    Abort();
    m_failed = FALSE;
    if (path == NULL || path[0] == 0)
    {
        m_failed = TRUE;
        return FALSE;
    }
    m_path = path;
    // One fixed name beside the target: a temporary file left by a crash is simply reused,
    // and no sharing means a second writer of the same file fails instead of mixing in.
    m_tempPath = m_path + _T(".tmp");
    m_file = CreateFile(m_tempPath, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (m_file == INVALID_HANDLE_VALUE)
    {
        m_failed = TRUE;
        return FALSE;
    }
    return TRUE;
}

BOOL CAtomicFile::Write(const void* data, DWORD size)
{
    if (!IsOpen() || m_failed)
        return FALSE;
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
    if (ok && !FlushFileBuffers(m_file))
        ok = FALSE;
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
    return ok;
}

void CAtomicFile::Abort()
{
    if (!IsOpen())
        return;
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    DeleteFile(m_tempPath);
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
