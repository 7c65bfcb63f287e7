#pragma once
// The framework's internet classes over WinInet: a session, the file that an opened URL
// gives, and the exception that every failure throws. Only HTTP and HTTPS URLs are opened.
//
// Time-outs set on the session (connect, send, receive) apply to every request it opens: a
// URL is opened through a connection and a request handle of its own, which take the
// session's values, so a server that accepts and then never answers ends the request
// after the receive time-out.
#include "afx.h"
#include <wininet.h>

class CInternetException : public CException
{
    DECLARE_DYNAMIC(CInternetException)
public:
    explicit CInternetException(DWORD dwError);
    virtual ~CInternetException();

    // WinInet's text for the error, else the system's; for an HTTP status (100-599) "The
    // server answered with HTTP status <n>.", else "Internet error <n>.".
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL) const;

    DWORD m_dwError;
    DWORD_PTR m_dwContext;
};

// dwError 0 takes the calling thread's last error.
[[noreturn]] void AFXAPI AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError = 0);

class CInternetSession;

// A file opened from a URL; reading it reads the response body.
class CInternetFile : public CObject
{
    DECLARE_DYNAMIC(CInternetFile)
public:
    virtual ~CInternetFile();

    // Up to nCount bytes; 0 at the end of the body. Throws CInternetException* on failure.
    virtual UINT Read(void* lpBuf, UINT nCount);
    // Closes the request and its connection; safe to call twice.
    virtual void Close();

    operator HINTERNET() const { return m_hFile; }
    const CString& GetFileURL() const { return m_strURL; }

protected:
    CInternetFile(HINTERNET hConnection, HINTERNET hFile, LPCTSTR pszURL, DWORD_PTR dwContext);

    HINTERNET m_hConnection;
    HINTERNET m_hFile;
    CString m_strURL;
    DWORD_PTR m_dwContext;

    friend class CInternetSession;
};

class CHttpFile : public CInternetFile
{
    DECLARE_DYNAMIC(CHttpFile)
public:
    virtual ~CHttpFile();

    // HttpQueryInfo as a number (HTTP_QUERY_FLAG_NUMBER is added) or as text; FALSE when
    // the response lacks the header.
    BOOL QueryInfo(DWORD dwInfoLevel, DWORD& dwResult, LPDWORD lpdwIndex = NULL) const;
    BOOL QueryInfo(DWORD dwInfoLevel, CString& str, LPDWORD lpdwIndex = NULL) const;
    BOOL QueryInfoStatusCode(DWORD& dwStatusCode) const;

protected:
    CHttpFile(HINTERNET hConnection, HINTERNET hFile, LPCTSTR pszURL, DWORD_PTR dwContext);

    friend class CInternetSession;
};

class CInternetSession : public CObject
{
    DECLARE_DYNAMIC(CInternetSession)
public:
    // Throws CInternetException* when WinInet cannot be opened.
    CInternetSession(LPCTSTR pstrAgent = NULL, DWORD_PTR dwContext = 1,
                     DWORD dwAccessType = INTERNET_OPEN_TYPE_PRECONFIG, LPCTSTR pstrProxyName = NULL,
                     LPCTSTR pstrProxyBypass = NULL, DWORD dwFlags = 0);
    virtual ~CInternetSession();

    // Sends a GET for the URL and returns the opened file (a CHttpFile), owned by the caller,
    // once the response's headers have arrived. dwFlags are WinInet's INTERNET_FLAG_ values;
    // pstrHeaders are extra request headers. Throws CInternetException* on failure.
    CInternetFile* OpenURL(LPCTSTR pstrURL, DWORD_PTR dwContext = 1, DWORD dwFlags = INTERNET_FLAG_TRANSFER_ASCII,
                           LPCTSTR pstrHeaders = NULL, DWORD dwHeadersLength = 0);

    BOOL SetOption(DWORD dwOption, DWORD dwValue, DWORD dwFlags = 0);
    BOOL QueryOption(DWORD dwOption, DWORD& dwValue) const;
    virtual void Close();

    operator HINTERNET() const { return m_hSession; }
    DWORD_PTR GetContext() const { return m_dwContext; }

protected:
    HINTERNET m_hSession;
    DWORD_PTR m_dwContext;
    // The session's time-outs in ms, 0 where none was set; handed to each request.
    DWORD m_dwConnectTimeout;
    DWORD m_dwSendTimeout;
    DWORD m_dwReceiveTimeout;

private:
    CInternetSession(const CInternetSession&) = delete;
    CInternetSession& operator=(const CInternetSession&) = delete;
};
