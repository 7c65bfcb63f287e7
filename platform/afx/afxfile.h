/*
 * Wraps one Win32 handle in an object and declares the flags its calls take and the record its
 * status queries fill. A file comes from the constructor with a name, from Open, or from a handle
 * that exists already. Nothing is included here, so CObject, CString, CTime and the Windows types
 * must be declared first.
 */
#pragma once
// CFile over Win32 file handles. Included by afx.h.
//
// Read, Write, Seek, SetLength and Flush throw a CFileException* on failure (Write also on a
// short write, as disk full); Open returns FALSE and fills the optional CFileException.

struct CFileStatus
{
    CTime m_ctime;
    CTime m_mtime;
    CTime m_atime;
    ULONGLONG m_size;
    BYTE m_attribute;
    BYTE m_padding;
    // Holds at most 259 characters plus the terminator.
    TCHAR m_szFullName[MAX_PATH];
};

class CFile : public CObject
{
    DECLARE_DYNAMIC(CFile)
public:
    // Access, sharing and option bits combine with OR: modeCreate | modeWrite | shareDenyWrite is
    // 0x1021.
    enum OpenFlags
    {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        // Equals shareExclusive | shareDenyWrite, so compare the sharing value under the mask 0x70
        // rather than testing single bits.
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000
    };

    enum Attribute
    {
        // Zero, unlike Win32's FILE_ATTRIBUTE_NORMAL (0x80): test with ==, since & never matches.
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20
    };

    // Same values as FILE_BEGIN, FILE_CURRENT and FILE_END.
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };

    static const HANDLE hFileNull;

    CFile();
    CFile(HANDLE hFile);
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);   // throws CFileException*
    virtual ~CFile();

    // Lends the handle without giving it up; closing it directly would leave m_hFile stale.
    operator HANDLE() const { return m_hFile; }

    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pError = NULL);
    virtual void Close();
    // Closes without throwing; for cleanup after an error.
    virtual void Abort();

    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual void Flush();

    virtual ULONGLONG Seek(LONGLONG lOff, UINT nFrom);
    // Goes through the virtual Seek, so a derived class's override applies and its exceptions pass
    // through.
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG GetLength() const;
    virtual void SetLength(ULONGLONG dwNewLen);

    virtual void LockRange(ULONGLONG dwPos, ULONGLONG dwCount);
    virtual void UnlockRange(ULONGLONG dwPos, ULONGLONG dwCount);

    virtual BOOL GetStatus(CFileStatus& rStatus) const;
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFilePath() const;
    virtual void SetFilePath(LPCTSTR lpszNewName);

    // Throw CFileException* on failure.
    static void PASCAL Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
    static void PASCAL Remove(LPCTSTR lpszFileName);
    // Static, so it takes a path and needs no CFile object.
    static BOOL PASCAL GetStatus(LPCTSTR lpszFileName, CFileStatus& rStatus);

    HANDLE m_hFile;

protected:
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};
