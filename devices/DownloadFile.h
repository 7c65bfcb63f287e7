#pragma once
// Downloads with an overall time-out over a Connection Manager connection of the caller's
// (the navigation bridge libraries). The URL is opened on a thread of its own, so that a
// server that never answers costs the caller no more than the time-out; that thread then
// cleans up after itself once its open call returns (the session's time-outs end it).
// Like CHttpDownload, a download that fails leaves no file behind.
#include "afx.h"
#include "afxinet.h"
#include "devices/HttpDownload.h"

// A Connection Manager connection held for a download.
class CConnMgrConnection
{
public:
    CConnMgrConnection();
    // Releases a held connection, letting the device keep the link up for others.
    ~CConnMgrConnection();

    // TRUE when a network connection is up: a held one that is connected, suspended or in
    // an exclusive conflict, or a new one to the Internet (failing that, to work).
    BOOL EnsureConnected();
    HANDLE GetHandle() const { return m_hConnection; }

private:
    BOOL IsUsable();
    void Release();

    HANDLE m_hConnection;

    CConnMgrConnection(const CConnMgrConnection&) = delete;
    CConnMgrConnection& operator=(const CConnMgrConnection&) = delete;
};

// A session whose connect, send and receive time-outs are nSeconds.
class CTimeoutInternetSession : public CInternetSession
{
public:
    CTimeoutInternetSession(int nSeconds, LPCTSTR pstrAgent = NULL, DWORD_PTR dwContext = 1,
                            DWORD dwAccessType = INTERNET_OPEN_TYPE_DIRECT, LPCTSTR pstrProxyName = NULL,
                            LPCTSTR pstrProxyBypass = NULL, DWORD dwFlags = 0);
};

enum
{
    DownloadFileDone = 0,
    DownloadFileFailed = 1,
    DownloadFileTimedOut = ERROR_TIMEOUT    // 1460
};

// DownloadFileDone when the whole body of a 200 answer lies in pszLocalPath (and pCheck, if
// given, accepted it); DownloadFileTimedOut when the server did not answer within nSeconds;
// DownloadFileFailed otherwise. Shows nothing.
int DownloadFile(CConnMgrConnection* pConnection, LPCTSTR pszUrl, LPCTSTR pszLocalPath, int nSeconds,
                 CProgressListener* pListener = NULL, CHttpDownload::FileCheck pCheck = NULL);
