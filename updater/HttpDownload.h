#pragma once
// The updater's copy of the HTTP download: a URL into a file, on the calling thread, with
// percent progress. Unlike the main program's it follows redirects and leaves the cache
// alone; like it, the body goes to a temporary file beside the target and takes the
// target's name only when it is whole (status 200, as long as the server said), so a
// failed download leaves no file of either name behind.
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
        ReadSize = 262144,
        ConnectTimeoutMs = 20000,
        // A server that stops sending for this long has failed the download.
        DataTimeoutMs = 20000
    };

    CHttpDownload();
    virtual ~CHttpDownload();

    // TRUE when the whole body lies in pszLocalPath; otherwise FALSE with strError set.
    BOOL Download(LPCTSTR pszUrl, LPCTSTR pszLocalPath, CString& strError, CProgressListener* pListener = NULL);

private:
    BOOL SaveBody(CHttpFile* pFile, LPCTSTR pszLocalPath, CProgressListener* pListener);

    BYTE* m_pBuffer;

    CHttpDownload(const CHttpDownload&) = delete;
    CHttpDownload& operator=(const CHttpDownload&) = delete;
};
