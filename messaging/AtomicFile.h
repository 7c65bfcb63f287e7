#pragma once
// Files that must survive are written whole or not at all: the bytes go to a temporary file
// in the same folder, which is flushed to disk and then moved over the target. A crash at
// any moment leaves either the old or the new file, never a part of one.
//
// Each write has a temporary file of its own, named "~" and 16 hexadecimal digits with the
// extension ".tmp" (IsTemporaryFileName): no file the program stores has such a name, so a
// write never touches another file, and what a crash left behind can be told apart.
#include "afx.h"

class CAtomicFile
{
public:
    CAtomicFile();
    // Abandons a file that was not committed.
    ~CAtomicFile();

    // Creates the temporary file; the target is not touched.
    BOOL Open(LPCTSTR path);
    // FALSE when not open or when the bytes could not all be written; after a failure every
    // further write fails and Commit keeps the old file.
    BOOL Write(const void* data, DWORD size);
    // Flushes, closes and moves the temporary file over the target. On any failure the
    // temporary file is removed and the target keeps its old content. Not open gives FALSE.
    BOOL Commit();
    // Removes the temporary file; the target keeps its old content.
    void Abort();

    BOOL IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
    BOOL HasFailed() const { return m_failed; }
    const CString& GetTempPath() const { return m_tempPath; }

private:
    HANDLE m_file;
    CString m_path;
    CString m_tempPath;
    BOOL m_failed;

    CAtomicFile(const CAtomicFile&);
    CAtomicFile& operator=(const CAtomicFile&);
};

// Replaces the file at path with exactly these bytes, or leaves it as it was (FALSE).
BOOL WriteFileAtomic(LPCTSTR path, const void* data, DWORD size);

// A file name (without folder) of the form the temporary files of writes have.
BOOL IsTemporaryFileName(LPCTSTR name);
// Deletes the temporary files that interrupted writes left in the folder; returns how many.
// Only for a folder that no write is using at the same time.
int RemoveTemporaryFiles(LPCTSTR folder);
