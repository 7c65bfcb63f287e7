/*
 * Reads web resources through WinInet behind session, file and exception classes. A
 * CInternetSession holds the root handle and remembered time-outs; its OpenURL splits the address,
 * connects, sends a GET and returns a CHttpFile that owns the connection and request handles. The
 * caller reads the status and headers through QueryInfo and the body through Read. Failures in
 * opening and reading are thrown as CInternetException pointers, while option and header queries
 * return FALSE.
 */
#include "afxinet.h"

IMPLEMENT_DYNAMIC(CInternetException, CException)
IMPLEMENT_DYNAMIC(CInternetFile, CObject)
IMPLEMENT_DYNAMIC(CHttpFile, CInternetFile)
IMPLEMENT_DYNAMIC(CInternetSession, CObject)

namespace
{

// With the allocate flag the system creates the buffer and writes its address through the pointer
// argument, hence the cast of &pBuffer; it has to be released with LocalFree. Inserts are ignored
// because no arguments are supplied. An empty result tells the caller to try another source.
CString FormatSystemMessage(DWORD dwFlags, LPCVOID pSource, DWORD dwError)
{
    LPWSTR pBuffer = NULL;
    DWORD n = FormatMessageW(dwFlags | FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_IGNORE_INSERTS, pSource,
                             dwError, 0, (LPWSTR)&pBuffer, 0, NULL);
    CString text;
    if (n != 0 && pBuffer != NULL)
    {
        text = pBuffer;
        // System messages end in a line break, which would spoil text shown in a dialog or log.
        text.TrimRight();
    }
    if (pBuffer != NULL)
        LocalFree(pBuffer);
    return text;
}

// Closes the request before the connection it was opened on. Both references are set to NULL, so a
// Close followed by the destructor does not close a handle twice.
void CloseHandles(HINTERNET& hFile, HINTERNET& hConnection)
{
    if (hFile != NULL)
        InternetCloseHandle(hFile);
    if (hConnection != NULL)
        InternetCloseHandle(hConnection);
    hFile = NULL;
    hConnection = NULL;
}

}

CInternetException::CInternetException(DWORD dwError) : m_dwError(dwError), m_dwContext(0)
{
}

CInternetException::~CInternetException()
{
}

// Tries WinInet's own message table first, then the system's, and finally builds a text from the
// number, so a usable buffer is always filled. The result is cut to nMaxError characters including
// the terminator.
BOOL CInternetException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) const
{
    if (pnHelpContext != NULL)
        *pnHelpContext = 0;
    if (lpszError == NULL || nMaxError == 0)
        return FALSE;
    CString text;
    // Only looks the module up and takes no reference, so there is nothing to release; if it is
    // not loaded the system table is used.
    HMODULE hWinInet = GetModuleHandleW(L"wininet.dll");
    if (hWinInet != NULL)
        text = FormatSystemMessage(FORMAT_MESSAGE_FROM_HMODULE, hWinInet, m_dwError);
    if (text.IsEmpty())
        text = FormatSystemMessage(FORMAT_MESSAGE_FROM_SYSTEM, NULL, m_dwError);
    // A download that raises the HTTP status as its error has no system text for it.
    if (text.IsEmpty() && m_dwError >= 100 && m_dwError <= 599)
        text.Format(_T("The server answered with HTTP status %lu."), (unsigned long)m_dwError);
    else if (text.IsEmpty())
        text.Format(_T("Internet error %lu."), (unsigned long)m_dwError);
    lstrcpyn(lpszError, text, (int)nMaxError);
    return TRUE;
}

// An error of 0 means "use the last system error", so nothing that could change that code may run
// between the failure and this call. The exception is allocated on the heap and thrown by pointer,
// and whoever catches it has to dispose of it.
void AFXAPI AfxThrowInternetException(DWORD_PTR dwContext, DWORD dwError)
{
    if (dwError == 0)
        dwError = GetLastError();
    CInternetException* pException = new CInternetException(dwError);
    pException->m_dwContext = dwContext;
    throw pException;
}

// Takes over both handles; from here on the object closes them.
CInternetFile::CInternetFile(HINTERNET hConnection, HINTERNET hFile, LPCTSTR pszURL, DWORD_PTR dwContext)
    : m_hConnection(hConnection), m_hFile(hFile), m_strURL(pszURL), m_dwContext(dwContext)
{
}

CInternetFile::~CInternetFile()
{
    CloseHandles(m_hFile, m_hConnection);
}

// Returns the number of bytes received, which may be less than nCount; success with 0 bytes marks
// the end of the data. Reading after Close throws ERROR_INVALID_HANDLE.
UINT CInternetFile::Read(void* lpBuf, UINT nCount)
{
    if (m_hFile == NULL)
        AfxThrowInternetException(m_dwContext, ERROR_INVALID_HANDLE);
    DWORD nRead = 0;
    if (!InternetReadFile(m_hFile, lpBuf, nCount, &nRead))
        AfxThrowInternetException(m_dwContext);
    return nRead;
}

void CInternetFile::Close()
{
    CloseHandles(m_hFile, m_hConnection);
}

CHttpFile::CHttpFile(HINTERNET hConnection, HINTERNET hFile, LPCTSTR pszURL, DWORD_PTR dwContext)
    : CInternetFile(hConnection, hFile, pszURL, dwContext)
{
}

CHttpFile::~CHttpFile()
{
}

// The number flag makes WinInet convert the header to a DWORD. dwResult is written only on
// success, so a caller's default survives a failure.
BOOL CHttpFile::QueryInfo(DWORD dwInfoLevel, DWORD& dwResult, LPDWORD lpdwIndex) const
{
    if (m_hFile == NULL)
        return FALSE;
    DWORD value = 0;
    DWORD cb = sizeof(value);
    if (!HttpQueryInfoW(m_hFile, dwInfoLevel | HTTP_QUERY_FLAG_NUMBER, &value, &cb, lpdwIndex))
        return FALSE;
    dwResult = value;
    return TRUE;
}

BOOL CHttpFile::QueryInfo(DWORD dwInfoLevel, CString& str, LPDWORD lpdwIndex) const
{
    if (m_hFile == NULL)
        return FALSE;
    DWORD cb = 0;
    // This call passes no buffer and is expected to fail, leaving the needed size in bytes in cb.
    // Any other error, such as a missing header, ends the query with str unchanged.
    HttpQueryInfoW(m_hFile, dwInfoLevel, NULL, &cb, lpdwIndex);
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER || cb == 0)
        return FALSE;
    // cb counts bytes while GetBuffer counts characters; the extra one leaves room for a
    // terminator.
    DWORD cch = cb / sizeof(WCHAR) + 1;
    LPWSTR pBuffer = str.GetBuffer((int)cch);
    cb = cch * sizeof(WCHAR);
    if (!HttpQueryInfoW(m_hFile, dwInfoLevel, pBuffer, &cb, lpdwIndex))
    {
        str.ReleaseBuffer(0);
        return FALSE;
    }
    // On success cb holds the bytes written without the terminator: text/html gives 18, so the
    // string length becomes 9.
    str.ReleaseBuffer((int)(cb / sizeof(WCHAR)));
    return TRUE;
}

BOOL CHttpFile::QueryInfoStatusCode(DWORD& dwStatusCode) const
{
    return QueryInfo(HTTP_QUERY_STATUS_CODE, dwStatusCode);
}

CInternetSession::CInternetSession(LPCTSTR pstrAgent, DWORD_PTR dwContext, DWORD dwAccessType, LPCTSTR pstrProxyName,
                                   LPCTSTR pstrProxyBypass, DWORD dwFlags)
    : m_hSession(NULL), m_dwContext(dwContext), m_dwConnectTimeout(0), m_dwSendTimeout(0), m_dwReceiveTimeout(0)
{
    // The constructor throws when no session can be opened, so a constructed object starts with a
    // valid handle.
    m_hSession = InternetOpenW(pstrAgent, dwAccessType, pstrProxyName, pstrProxyBypass, dwFlags);
    if (m_hSession == NULL)
        AfxThrowInternetException(dwContext);
}

CInternetSession::~CInternetSession()
{
    Close();
}

// Can be called repeatedly, and the destructor calls it too. Afterwards SetOption and QueryOption
// return FALSE and OpenURL throws.
void CInternetSession::Close()
{
    if (m_hSession != NULL)
        InternetCloseHandle(m_hSession);
    m_hSession = NULL;
}

BOOL CInternetSession::SetOption(DWORD dwOption, DWORD dwValue, DWORD dwFlags)
{
    (void)dwFlags;
    if (m_hSession == NULL)
        return FALSE;
    BOOL bTimeout = TRUE;
    // Time-outs are stored before WinInet is asked, so OpenURL can apply them to its connections.
    // That is why the function reports success for them even if the session handle refuses the
    // value.
    switch (dwOption)
    {
    case INTERNET_OPTION_CONNECT_TIMEOUT: m_dwConnectTimeout = dwValue; break;
    case INTERNET_OPTION_SEND_TIMEOUT: m_dwSendTimeout = dwValue; break;
    case INTERNET_OPTION_RECEIVE_TIMEOUT: m_dwReceiveTimeout = dwValue; break;
    default: bTimeout = FALSE; break;
    }
    // This option is a command without a value, so it is sent with no buffer.
    if (dwOption == INTERNET_OPTION_RESET_URLCACHE_SESSION)
        return InternetSetOptionW(m_hSession, dwOption, NULL, 0);
    BOOL bSet = InternetSetOptionW(m_hSession, dwOption, &dwValue, sizeof(dwValue));
    // Time-outs are handed to each request too, so they hold where the session alone
    // would not pass them on.
    return bSet || bTimeout;
}

BOOL CInternetSession::QueryOption(DWORD dwOption, DWORD& dwValue) const
{
    if (m_hSession == NULL)
        return FALSE;
    DWORD value = 0;
    DWORD cb = sizeof(value);
    if (!InternetQueryOptionW(m_hSession, dwOption, &value, &cb))
        return FALSE;
    dwValue = value;
    return TRUE;
}

// Returns once the request has been sent and the response headers have arrived, not the whole
// body. The caller owns the returned object.
CInternetFile* CInternetSession::OpenURL(LPCTSTR pstrURL, DWORD_PTR dwContext, DWORD dwFlags, LPCTSTR pstrHeaders,
                                         DWORD dwHeadersLength)
{
    if (m_hSession == NULL || pstrURL == NULL)
        AfxThrowInternetException(dwContext, ERROR_INVALID_HANDLE);

    WCHAR host[INTERNET_MAX_HOST_NAME_LENGTH + 1];
    URL_COMPONENTSW parts;
    ZeroMemory(&parts, sizeof(parts));
    parts.dwStructSize = sizeof(parts);
    // The host is copied into the local array, since InternetConnectW needs it terminated. Path
    // and extra part have a null pointer and a nonzero length, which asks for pointers into
    // pstrURL instead; those are not terminated, so their lengths must be used.
    parts.lpszHostName = host;
    parts.dwHostNameLength = _countof(host);
    parts.dwUrlPathLength = 1;
    parts.dwExtraInfoLength = 1;
    if (!InternetCrackUrlW(pstrURL, 0, 0, &parts))
        AfxThrowInternetException(dwContext);
    if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)
        AfxThrowInternetException(dwContext, ERROR_INTERNET_UNRECOGNIZED_SCHEME);
    CString object(parts.lpszUrlPath, (int)parts.dwUrlPathLength);
    // The extra part starts at the question mark: a path of /a/b and an extra of ?x=1 give
    // /a/b?x=1.
    if (parts.lpszExtraInfo != NULL)
        object += CString(parts.lpszExtraInfo, (int)parts.dwExtraInfoLength);
    // An address with only a host has no path, but a GET needs one, so the root is requested.
    if (object.IsEmpty())
        object = _T("/");

    HINTERNET hConnection = InternetConnectW(m_hSession, host, parts.nPort, NULL, NULL, INTERNET_SERVICE_HTTP, 0,
                                             dwContext);
    if (hConnection == NULL)
        AfxThrowInternetException(dwContext);
    const DWORD timeouts[][2] = {
        { INTERNET_OPTION_CONNECT_TIMEOUT, m_dwConnectTimeout },
        { INTERNET_OPTION_SEND_TIMEOUT, m_dwSendTimeout },
        { INTERNET_OPTION_RECEIVE_TIMEOUT, m_dwReceiveTimeout },
    };
    for (const auto& timeout : timeouts)
    {
        // Zero means that no time-out was set and leaves WinInet's default. The values go on the
        // connection before the request is opened, so that the request picks them up.
        if (timeout[1] != 0)
        {
            DWORD value = timeout[1];
            InternetSetOptionW(hConnection, timeout[0], &value, sizeof(value));
        }
    }

    static LPCWSTR accept[] = { L"*/*", NULL };
    DWORD dwRequestFlags = dwFlags & ~(INTERNET_FLAG_TRANSFER_ASCII | INTERNET_FLAG_TRANSFER_BINARY);
    // The secure flag is what turns on TLS; the port alone, taken from the address, would not.
    if (parts.nScheme == INTERNET_SCHEME_HTTPS)
        dwRequestFlags |= INTERNET_FLAG_SECURE;
    HINTERNET hRequest = HttpOpenRequestW(hConnection, L"GET", object, NULL, NULL, accept, dwRequestFlags, dwContext);
    if (hRequest == NULL)
    {
        // Saved before the handles are closed, because closing them may change the last error.
        DWORD dwError = GetLastError();
        CloseHandles(hRequest, hConnection);
        AfxThrowInternetException(dwContext, dwError);
    }
    // With headers but a length of 0 the string is taken as terminated, and -1 tells WinInet to
    // measure it. Without headers the length is 0.
    DWORD cchHeaders = pstrHeaders != NULL ? (dwHeadersLength != 0 ? dwHeadersLength : (DWORD)-1) : 0;
    // Succeeds for any answer from the server, including 404, so callers have to check
    // QueryInfoStatusCode before trusting the body.
    if (!HttpSendRequestW(hRequest, pstrHeaders, cchHeaders, NULL, 0))
    {
        DWORD dwError = GetLastError();
        CloseHandles(hRequest, hConnection);
        AfxThrowInternetException(dwContext, dwError);
    }
    return new CHttpFile(hConnection, hRequest, pstrURL, dwContext);
}
