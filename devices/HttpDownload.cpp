/*
 * Fetches an address through WinInet and writes the body to disk in pieces of up to ReadSize
 * bytes. Download opens the connection and insists on status 200; SaveBody reads on the calling
 * thread while CPieceWriter writes on a second one, then compares the length, runs the optional
 * check and renames the temporary file. Errors travel as MFC exceptions inside both methods and
 * leave them as FALSE with a text. Both pieces lie in the object's one buffer, so an object can
 * run one download at a time.
 */
#include "devices/HttpDownload.h"
#include "afxinet.h"
#include "cepower.h"
#include <memory>

namespace
{

// Writes a download's pieces on a thread of its own while the next piece is read, so that a
// download costs about what the slower of the two costs rather than their sum. Two buffers
// take turns; a write that fails ends the writing and is reported by Finish.
class CPieceWriter
{
public:
    // pBuffers must hold 2 * nSize bytes and outlive the writer. m_hFree counts the buffers open
    // for reading and starts at 2; m_hFull counts those handed over and starts at 0. When a
    // semaphore or the thread can't be made, m_hThread stays NULL and Write does the writing
    // itself on the caller's thread.
    CPieceWriter(HANDLE hFile, BYTE* pBuffers, UINT nSize)
        : m_hFile(hFile), m_nSize(nSize), m_nNext(0), m_nWriting(0), m_dwError(0), m_bFinished(FALSE)
    {
        m_pBuffers[0] = pBuffers;
        m_pBuffers[1] = pBuffers + nSize;
        m_nLength[0] = m_nLength[1] = 0;
        m_hFree = CreateSemaphore(NULL, 2, 2, NULL);
        m_hFull = CreateSemaphore(NULL, 0, 2, NULL);
        m_hThread = m_hFree != NULL && m_hFull != NULL ? CreateThread(NULL, 0, Proc, this, 0, NULL) : NULL;
    }

    ~CPieceWriter()
    {
        // This also runs when a read throws: the thread must have ended before the semaphores, the
        // buffers and the file handle go.
        Finish();
        if (m_hFree != NULL)
            CloseHandle(m_hFree);
        if (m_hFull != NULL)
            CloseHandle(m_hFull);
    }

    // A buffer to read the next piece into.
    BYTE* Next()
    {
        if (m_hThread != NULL)
            WaitForSingleObject(m_hFree, INFINITE);
        return m_pBuffers[m_nNext];
    }

    // Hands the buffer from Next over with n bytes; 0 ends the writing.
    void Write(UINT n)
    {
        // The length is stored before the semaphore is released, because the thread reads it right
        // after its wait. Both sides start at index 0 and flip between 0 and 1, so pieces reach
        // the file in the order they were read.
        m_nLength[m_nNext] = n;
        if (m_hThread == NULL)
            WritePiece(m_nNext);
        else
            ReleaseSemaphore(m_hFull, 1, NULL);
        m_nNext ^= 1;
    }

    // Waits until every piece is written; the first error, 0 when none.
    DWORD Finish()
    {
        if (!m_bFinished)
        {
            m_bFinished = TRUE;
            if (m_hThread != NULL)
            {
                // At most one buffer is out of turn here, taken by a Next whose read threw or by
                // the loop's own final piece of length 0. The other one is free or becomes free
                // after its write, so this wait ends. If the thread has already left on the loop's
                // final piece, the second one is simply not consumed.
                Next();
                Write(0);
                WaitForSingleObject(m_hThread, INFINITE);
                CloseHandle(m_hThread);
                m_hThread = NULL;
            }
        }
        return (DWORD)m_dwError;
    }

    BOOL Failed() const { return m_dwError != 0; }

private:
    void WritePiece(int nIndex)
    {
        DWORD written = 0;
        // After the first error further pieces are skipped, but the thread goes on taking them and
        // freeing their buffers, so the reader does not hang in Next.
        if (m_dwError == 0 && m_nLength[nIndex] != 0
            && (!WriteFile(m_hFile, m_pBuffers[nIndex], m_nLength[nIndex], &written, NULL)
                || written != m_nLength[nIndex]))
        {
            // A short write may leave no error code; a full disk is reported then, since 0 would
            // mean success to Finish.
            DWORD dwError = GetLastError();
            InterlockedExchange(&m_dwError, (LONG)(dwError != 0 ? dwError : ERROR_DISK_FULL));
        }
    }

    static DWORD WINAPI Proc(LPVOID pParam)
    {
        CPieceWriter* self = (CPieceWriter*)pParam;
        for (;;)
        {
            WaitForSingleObject(self->m_hFull, INFINITE);
            int nIndex = self->m_nWriting;
            self->m_nWriting ^= 1;
            if (self->m_nLength[nIndex] == 0)
                return 0;
            self->WritePiece(nIndex);
            ReleaseSemaphore(self->m_hFree, 1, NULL);
        }
    }

    HANDLE m_hFile;
    BYTE* m_pBuffers[2];
    UINT m_nLength[2];
    UINT m_nSize;
    int m_nNext;
    int m_nWriting;
    volatile LONG m_dwError;
    BOOL m_bFinished;
    HANDLE m_hFree;
    HANDLE m_hFull;
    HANDLE m_hThread;
};

CString ExceptionText(CException* pException)
{
    TCHAR text[512];
    text[0] = 0;
    if (!pException->GetErrorMessage(text, _countof(text)) || text[0] == 0)
        lstrcpyn(text, _T("The download failed."), _countof(text));
    return CString(text);
}

}

CString MakeDownloadTempPath(LPCTSTR pszTargetPath)
{
    CString folder(pszTargetPath);
    int slash = folder.ReverseFind(_T('\\'));
    // "\Temp\a.dll" gives "\Temp\" and a bare "a.dll" gives ".\". Staying in the target's folder
    // lets CommitDownload rename the file instead of copying it between volumes.
    folder = slash >= 0 ? folder.Left(slash + 1) : CString(_T(".\\"));
    TCHAR path[MAX_PATH];
    // Made here and now, by us: nobody else's file is taken over.
    if (GetTempFileName(folder, _T("dl"), 0, path) == 0)
        return CString();
    return CString(path);
}

BOOL CommitDownload(LPCTSTR pszTempPath, LPCTSTR pszTargetPath)
{
    return MoveFileEx(pszTempPath, pszTargetPath, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

CHttpDownload::CHttpDownload() : m_pBuffer(new BYTE[2 * ReadSize]), m_pCheck(NULL), m_dwDataTimeout(DataTimeoutMs)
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
        strError = _T("No address or no file to download to.");
        return FALSE;
    }
    try
    {
        CInternetSession session(NULL, 1, INTERNET_OPEN_TYPE_DIRECT, NULL, NULL, 0);
        session.SetOption(INTERNET_OPTION_CONNECT_TIMEOUT, ConnectTimeoutMs);
        session.SetOption(INTERNET_OPTION_CONNECT_BACKOFF, 1000);
        session.SetOption(INTERNET_OPTION_CONNECT_RETRIES, 1);
        session.SetOption(INTERNET_OPTION_SEND_TIMEOUT, m_dwDataTimeout);
        session.SetOption(INTERNET_OPTION_RECEIVE_TIMEOUT, m_dwDataTimeout);

        // Declared after the session, so the file is deleted before it. Redirects are not
        // followed: a 302 fails the status test below. The cast relies on an http or https
        // address, for which OpenURL returns a CHttpFile.
        std::unique_ptr<CInternetFile> file(session.OpenURL(
            pszUrl, 1, INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_NO_AUTO_REDIRECT | INTERNET_FLAG_TRANSFER_BINARY));
        CHttpFile* pHttp = static_cast<CHttpFile*>(file.get());
        DWORD dwStatus = 0;
        pHttp->QueryInfoStatusCode(dwStatus);
        if (dwStatus != HTTP_STATUS_OK)
            AfxThrowInternetException(1, dwStatus);
        return SaveBody(pHttp, pszLocalPath, strError, pListener);
    }
    catch (CException* pException)
    {
        strError = ExceptionText(pException);
        pException->Delete();
    }
    return FALSE;
}

BOOL CHttpDownload::SaveBody(CHttpFile* pFile, LPCTSTR pszLocalPath, CString& strError, CProgressListener* pListener)
{
    strError.Empty();
    CString tempPath;
    BOOL bDone = FALSE;
    try
    {
        DWORD dwLength = 0;
        // A length of 0 counts as unknown, which keeps it out of the percent division and skips
        // the final comparison.
        BOOL bHasLength = pFile->QueryInfo(HTTP_QUERY_CONTENT_LENGTH, dwLength) && dwLength != 0;
        tempPath = MakeDownloadTempPath(pszLocalPath);
        if (tempPath.IsEmpty())
            CFileException::ThrowOsError((LONG)GetLastError(), pszLocalPath);
        CFile out(tempPath, CFile::modeCreate | CFile::modeWrite | CFile::typeBinary | CFile::shareExclusive);
        if (pListener != NULL && bHasLength)
            pListener->OnProgress(0);

        ULONGLONG total = 0;
        int nLastPercent = 0;
        // Declared after out, so that when an exception unwinds, the writer's thread has ended
        // before the file is closed.
        CPieceWriter writer((HANDLE)out, m_pBuffer, ReadSize);
        for (;;)
        {
            BYTE* pPiece = writer.Next();
            // A failed write is treated like the end of the body: the rest is not read, and Finish
            // supplies the error.
            UINT n = writer.Failed() ? 0 : pFile->Read(pPiece, ReadSize);
            writer.Write(n);
            if (n == 0)
                break;
            // Keeps the device from suspending as idle during a long download without user input.
            SystemIdleTimerReset();
            total += n;
            if (pListener != NULL && bHasLength)
            {
                // With a length of 1000000 a first full piece of 262144 bytes gives 26, the second
                // 52. Repeated values are not reported.
                int nPercent = (int)((double)total / (double)dwLength * 100.0);
                if (nPercent > 100)
                    nPercent = 100;
                if (nPercent != nLastPercent)
                    pListener->OnProgress(nPercent);
                nLastPercent = nPercent;
            }
        }
        DWORD dwWriteError = writer.Finish();
        // Tested before the length, because a loop stopped by a write error also leaves total
        // short and would be reported as a lost connection.
        if (dwWriteError != 0)
            CFileException::ThrowOsError((LONG)dwWriteError, pszLocalPath);
        // A connection that ends early reads like the end of the body.
        if (bHasLength && total != dwLength)
            AfxThrowInternetException(1, ERROR_INTERNET_CONNECTION_ABORTED);
        out.Flush();
        // The file is open exclusively, so it has to be closed before the check can read it and
        // the commit can rename it.
        out.Close();
        pFile->Close();

        if (m_pCheck != NULL && !m_pCheck(tempPath, strError))
        {
            if (strError.IsEmpty())
                strError = _T("The downloaded file was refused.");
        }
        else if (!CommitDownload(tempPath, pszLocalPath))
            CFileException::ThrowOsError((LONG)GetLastError(), pszLocalPath);
        else
        {
            bDone = TRUE;
            if (pListener != NULL && (!bHasLength || nLastPercent != 100))
                pListener->OnProgress(100);
        }
    }
    catch (CException* pException)
    {
        strError = ExceptionText(pException);
        pException->Delete();
    }
    // By now out is closed, even after an exception, so the exclusively opened file can be
    // deleted.
    if (!bDone && !tempPath.IsEmpty())
        DeleteFile(tempPath);
    return bDone;
}
