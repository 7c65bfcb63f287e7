#pragma once
// Downloads a URL into a file over HTTP, on the calling thread, with percent progress.
//
// The body goes to a private temporary file beside the target; only a whole body of status
// 200 (as long as the server said, when it said) that the optional file check accepts is
// moved to the target's name, flushed and written through. Any failure (a status other
// than 200, an error, a cut connection, a time-out, a refused check) leaves no file of
// either name behind, so a later caller never takes a partial file for a whole one. An
// existing file of the target's name stays until a new one replaces it.
//
// Self-contained (the framework's internet classes only), so that the updater carries a
// copy.
#include "afx.h"

class CHttpFile;

class CProgressListener
{
public:
    virtual ~CProgressListener() {}
    // 0 to 100. With a content length: 0 before the first piece, then the share written
    // after each piece; without one only 100 at the end.
    virtual void OnProgress(int nPercent) = 0;
};

class CHttpDownload
{
public:
    enum
    {
        // WinInet's cost per read, not the bytes, bounds a download's speed: 64 KB reads are
        // several times as fast as 4 KB ones, and a piece is still written as it arrives.
        ReadSize = 262144,
        ConnectTimeoutMs = 20000,
        // A server that stops sending for this long has failed the download.
        DataTimeoutMs = 20000
    };

    // Checks the complete download (still under its temporary name) before it takes the
    // target's name; FALSE with the error text set refuses it and the file is deleted.
    typedef BOOL (*FileCheck)(LPCTSTR pszTempPath, CString& strError);

    CHttpDownload();
    virtual ~CHttpDownload();

    // TRUE when the whole body lies in pszLocalPath; otherwise FALSE with strError set.
    BOOL Download(LPCTSTR pszUrl, LPCTSTR pszLocalPath, CString& strError, CProgressListener* pListener = NULL);

    // The body of an opened answer of status 200 into pszLocalPath, as Download does it.
    BOOL SaveBody(CHttpFile* pFile, LPCTSTR pszLocalPath, CString& strError, CProgressListener* pListener = NULL);

    void SetFileCheck(FileCheck pCheck) { m_pCheck = pCheck; }
    void SetDataTimeout(DWORD dwMilliseconds) { m_dwDataTimeout = dwMilliseconds; }

private:
    BYTE* m_pBuffer;    // two pieces: one being read while the other is written
    FileCheck m_pCheck;
    DWORD m_dwDataTimeout;

    CHttpDownload(const CHttpDownload&) = delete;
    CHttpDownload& operator=(const CHttpDownload&) = delete;
};

// A temporary file of our own in the folder of pszTargetPath, for a file that takes the
// target's name only once it is whole; empty when none can be made.
CString MakeDownloadTempPath(LPCTSTR pszTargetPath);
// Moves a finished temporary file to the target's name, replacing it, written through.
BOOL CommitDownload(LPCTSTR pszTempPath, LPCTSTR pszTargetPath);
