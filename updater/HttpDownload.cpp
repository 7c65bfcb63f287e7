/*
 * Fetches a URL in blocks through one buffer that lives as long as the object. Download opens the
 * session and accepts only status 200; SaveBody then writes the body to a temporary file, reports
 * progress and renames the file at the end. Failures travel as framework exceptions: SaveBody
 * cleans up and rethrows, and Download turns them into an error text and FALSE.
 */
#include "updater/HttpDownload.h"
#include "updater/resource.h"
#include "afxinet.h"
#include "cepower.h"
#include <memory>

namespace
{

CString LoadText(UINT nId)
{
    CString text;
    text.LoadString(nId);
    return text;
}

CString ExceptionText(CException* pException)
{
    TCHAR text[512];
    text[0] = 0;
    if (!pException->GetErrorMessage(text, _countof(text)) || text[0] == 0)
        return LoadText(IDS_DOWNLOAD_ERROR);
    return CString(text);
}

// A temporary file of our own in the target's folder; empty when none can be made.
CString MakeTempPath(LPCTSTR pszTargetPath)
{
    CString folder(pszTargetPath);
    int slash = folder.ReverseFind(_T('\\'));
    folder = slash >= 0 ? folder.Left(slash + 1) : CString(_T(".\\"));
    TCHAR path[MAX_PATH];
    // With 0 as the number the system picks a free name and creates the file at once, so the name
    // is reserved and the file must be deleted if the download fails.
    if (GetTempFileName(folder, _T("dl"), 0, path) == 0)
        return CString();
    return CString(path);
}

}

CHttpDownload::CHttpDownload() : m_pBuffer(new BYTE[ReadSize])
{
}

CHttpDownload::~CHttpDownload()
{
    delete[] m_pBuffer;
}

BOOL CHttpDownload::Download(LPCTSTR pszUrl, LPCTSTR pszLocalPath, CString& strError, CProgressListener* pListener)
{
    strError.Empty();
    if (pszUrl == NULL || *pszUrl == 0 || pszLocalPath == NULL || *pszLocalPath == 0)
    {
        strError = LoadText(IDS_NO_ADDRESS);
        return FALSE;
    }
    try
    {
        CInternetSession session(NULL, 1, INTERNET_OPEN_TYPE_DIRECT, NULL, NULL, INTERNET_FLAG_DONT_CACHE);
        session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, ConnectTimeoutMs);
        session.SetOption(INTERNET_OPTION_CONNECT_BACKOFF, 1000);
        session.SetOption(INTERNET_OPTION_CONNECT_RETRIES, 1);
        session.SetOption(INTERNET_OPTION_SEND_TIMEOUT, DataTimeoutMs);
        session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, DataTimeoutMs);

        // Declared after the session, so the file is closed and deleted before the session goes.
        std::unique_ptr<CInternetFile> file(
            session.OpenURL(pszUrl, 1, INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_TRANSFER_BINARY));
        CHttpFile* pHttp = static_cast<CHttpFile*>(file.get());
        DWORD dwStatus = 0;
        pHttp->QueryInfoStatusCode(dwStatus);
        if (dwStatus != HTTP_STATUS_OK)
            AfxThrowInternetException(1, dwStatus);
        return SaveBody(pHttp, pszLocalPath, pListener);
    }
    catch (CException* pException)
    {
        strError = ExceptionText(pException);
        // Framework exceptions are thrown as pointers, and the handler that ends one has to delete
        // it.
        pException->Delete();
    }
    return FALSE;
}

// Throws on every failure, after removing what it wrote.
BOOL CHttpDownload::SaveBody(CHttpFile* pFile, LPCTSTR pszLocalPath, CProgressListener* pListener)
{
    DWORD dwLength = 0;
    // A length of 0 counts as unknown, which also keeps it from becoming the divisor of the
    // percentage.
    BOOL bHasLength = pFile->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, dwLength) && dwLength != 0;
    CString tempPath = MakeTempPath(pszLocalPath);
    if (tempPath.IsEmpty())
        CFileException::ThrowOsError((LONG)GetLastError(), pszLocalPath);
    try
    {
        // Lives inside the try block, so it is already closed when the handler deletes the file;
        // an exclusively opened file could not be deleted.
        CFile out(tempPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::shareExclusive);
        if (pListener != NULL && bHasLength)
            pListener->OnProgress(0);
        ULONGLONG total = 0;
        int nLastPercent = 0;
        for (;;)
        {
            UINT n = pFile->Read(m_pBuffer, ReadSize);
            if (n == 0)
                break;
            // Keeps the device from going to sleep for lack of user input during a long download.
            SystemIdleTimerReset();
            out.Write(m_pBuffer, n);
            total += n;
            if (pListener != NULL && bHasLength)
            {
                // 262144 of 1048576 bytes give 25. The listener hears only of changes, so blocks
                // that leave the figure as it was are not reported.
                int nPercent = (int)((double)total / (double)dwLength * 100.0);
                if (nPercent > 100)
                    nPercent = 100;
                if (nPercent != nLastPercent)
                    pListener->OnProgress(nPercent);
                nLastPercent = nPercent;
            }
        }
        // A connection that ends early reads like the end of the body.
        if (bHasLength && total != dwLength)
            AfxThrowInternetException(1, ERROR_INTERNET_CONNECTION_ABORTED);
        out.Flush();
        // The file has to be closed before it can be renamed, and a late write error still
        // surfaces here as an exception.
        out.Close();
        pFile->Close();
        if (!MoveFileEx(tempPath, pszLocalPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
            CFileException::ThrowOsError((LONG)GetLastError(), pszLocalPath);
        // Gives the final 100 when no length was known and the loop reported nothing.
        if (pListener != NULL && (!bHasLength || nLastPercent != 100))
            pListener->OnProgress(100);
        return TRUE;
    }
    catch (CException*)
    {
        DeleteFile(tempPath);
        throw;
    }
}
