#include "devices/IntermecScanner.h"
#include "foundation/Utils.h"

ItcEntryPoints CIntermecScanner::s_itc;

namespace
{

// How long Stop waits for the read thread before it cancels the read again: a cancel that
// came before the thread entered its read has nothing to end.
const DWORD kCancelRetryMs = 50;

const CLibraryEntry kItcEntries[] = {
    LIBRARY_ENTRY(ItcEntryPoints, Open, "ITCSCAN_Open"),
    LIBRARY_ENTRY(ItcEntryPoints, Close, "ITCSCAN_Close"),
    LIBRARY_ENTRY(ItcEntryPoints, SetScannerEnable, "ITCSCAN_SetScannerEnable"),
    LIBRARY_ENTRY(ItcEntryPoints, SyncRead, "ITCSCAN_SyncRead"),
    LIBRARY_ENTRY(ItcEntryPoints, CancelRead, "ITCSCAN_CancelRead"),
};

}

CIntermecScanner::CIntermecScanner()
    : m_hScanner(0), m_hReadThread(NULL), m_bStopping(0), m_hOwner(NULL)
{
}

CIntermecScanner::~CIntermecScanner()
{
    Stop();
}

BOOL CIntermecScanner::LoadEntryPoints()
{
    return m_library.Load(ITC_LIBRARY_NAME, kItcEntries, &s_itc);
}

BOOL CIntermecScanner::IsPresent()
{
    return LoadEntryPoints();
}

BOOL CIntermecScanner::Start()
{
    if (m_hScanner != 0 || m_hReadThread != NULL)
        Stop();
    if (!LoadEntryPoints())
        return FALSE;

    LPCWSTR pszDevice = m_strDeviceName.IsEmpty() ? ITC_DEFAULT_DEVICE : (LPCWSTR)m_strDeviceName;
    ITCSCANHANDLE hScanner = 0;
    if (FAILED(s_itc.Open(&hScanner, pszDevice)))
    {
        Stop();
        return FALSE;
    }
    m_hScanner = hScanner;
    if (FAILED(s_itc.SetScannerEnable(m_hScanner, 1)))
    {
        Stop();
        return FALSE;
    }
    m_hOwner = GetOwnerHwnd();
    m_bStopping = 0;
    m_hReadThread = CreateThread(NULL, 0, &CIntermecScanner::ReadThreadProc, this, 0, NULL);
    if (m_hReadThread == NULL)
    {
        Stop();
        return FALSE;
    }
    return TRUE;
}

void CIntermecScanner::EndReadThread()
{
    if (m_hReadThread == NULL)
        return;
    InterlockedExchange(&m_bStopping, 1);
    // The thread is normally blocked in its read; between reads it finishes the code it
    // holds and then sees the flag. Nothing is torn down while it runs.
    while (WaitForSingleObject(m_hReadThread, 0) == WAIT_TIMEOUT)
    {
        s_itc.CancelRead(m_hScanner);
        if (WaitForSingleObject(m_hReadThread, kCancelRetryMs) == WAIT_OBJECT_0)
            break;
    }
    CloseHandle(m_hReadThread);
    m_hReadThread = NULL;
}

void CIntermecScanner::Stop()
{
    EndReadThread();
    if (m_hScanner != 0)
    {
        s_itc.SetScannerEnable(m_hScanner, 1);
        s_itc.Close(m_hScanner);
        m_hScanner = 0;
    }
}

DWORD WINAPI CIntermecScanner::ReadThreadProc(LPVOID pParam)
{
    static_cast<CIntermecScanner*>(pParam)->ReadLoop();
    return 0;
}

void CIntermecScanner::ReadLoop()
{
    BYTE buffer[ITC_READ_BUFFER_SIZE];
    while (!InterlockedCompareExchange(&m_bStopping, 0, 0))
    {
        memset(buffer, 0, sizeof(buffer));
        ITCSCAN_READ_REQUEST request;
        request.pbBuffer = buffer;
        request.cbBuffer = sizeof(buffer);
        request.cbReturned = 0;
        request.dwTimeout = INFINITE;
        if (FAILED(s_itc.SyncRead(m_hScanner, &request)))
            return;
        if (InterlockedCompareExchange(&m_bStopping, 0, 0))
            return;
        s_itc.SetScannerEnable(m_hScanner, 0);
        CString text = ConvertRead(buffer, sizeof(buffer), request.cbReturned);
        memset(buffer, 0, sizeof(buffer));
        if (!text.IsEmpty())
            PostScan(m_hOwner, text);
        s_itc.SetScannerEnable(m_hScanner, 1);
    }
}

CString CIntermecScanner::ConvertRead(const BYTE* pBuffer, DWORD cbBuffer, DWORD cbReturned)
{
    if (pBuffer == NULL)
        return CString();
    DWORD n = cbReturned < cbBuffer ? cbReturned : cbBuffer;
    // Only the bytes of this read count: a UTF-8 text of n bytes has at most n characters,
    // and bytes beyond them belong to no code.
    return Utf8ToString((const char*)pBuffer, (int)n);
}
