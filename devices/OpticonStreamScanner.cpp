/*
 * Turns signals of a stream device into posted codes, and trigger key messages into device
 * commands. Start opens the device, asks it for its event's name, opens that event, creates the
 * hidden window and the read thread, and registers the hot key last. The thread waits for the
 * event, lets the device settle, reads, converts and posts to the owner window. Stop undoes this
 * from any stage, which is why Start calls it on failure too.
 */
#include "devices/OpticonStreamScanner.h"
#include "cestream.h"
#include "foundation/Utils.h"

namespace
{

// The device is given time to take in the whole code after it has signalled.
const DWORD kSettleMs = 200;

// Share mode 0 asks for sole use of the device, so a handle opened just to probe it has to be
// closed again before Start.
HANDLE OpenDevice()
{
    return CeCreateFile(BCR_STREAM_DEVICE, GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
}

}

COpticonStreamScanner::COpticonStreamScanner()
    : m_wnd(this), m_hDataEvent(NULL), m_hDevice(INVALID_HANDLE_VALUE), m_hReadThread(NULL),
      m_hStopEvent(NULL), m_hOwner(NULL)
{
    memset(m_szEventName, 0, sizeof(m_szEventName));
}

COpticonStreamScanner::~COpticonStreamScanner()
{
    Stop();
}

// The reply holds up to 32 characters, 64 bytes, without a sure terminator; the member's 33rd
// character stays 0 and ends the string. The local buffer is cleared first, so a shorter reply is
// followed by zeros. An empty name counts as failure.
BOOL COpticonStreamScanner::FetchEventName(HANDLE hDevice)
{
    BYTE name[BCR_EVENT_NAME_CHARS * sizeof(WCHAR)];
    memset(name, 0, sizeof(name));
    DWORD cbReturned = 0;
    if (!CeDeviceIoControl(hDevice, IOCTL_BCR_GET_EVENT_NAME, NULL, 0, name, sizeof(name), &cbReturned, NULL))
        return FALSE;
    memset(m_szEventName, 0, sizeof(m_szEventName));
    memcpy(m_szEventName, name, sizeof(name));
    return m_szEventName[0] != 0;
}

BOOL COpticonStreamScanner::IsPresent()
{
    HANDLE hDevice = OpenDevice();
    if (hDevice == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL bPresent = FetchEventName(hDevice);
    CeCloseHandle(hDevice);
    return bPresent;
}

BOOL COpticonStreamScanner::Start()
{
    if (m_hDevice != INVALID_HANDLE_VALUE)
        Stop();
    m_hDevice = OpenDevice();
    if (m_hDevice == INVALID_HANDLE_VALUE)
        return FALSE;
    BOOL bOk = FetchEventName(m_hDevice);
    if (bOk)
    {
        // Opening by name yields the same kernel object the device signals, provided the device
        // uses that name. ReadLoop resets it explicitly.
        m_hDataEvent = CreateEvent(NULL, TRUE, FALSE, m_szEventName);
        bOk = m_hDataEvent != NULL;
    }
    if (bOk && m_wnd.GetSafeHwnd() == NULL)
        bOk = m_wnd.CreateHidden(L"VKOOpticonWnd", m_pOwner);
    if (bOk)
    {
        m_hStopEvent = CreateEvent(NULL, TRUE, FALSE, NULL);
        // Set before the thread starts, since ReadLoop posts to it without a lock.
        m_hOwner = GetOwnerHwnd();
        if (m_hStopEvent != NULL)
            m_hReadThread = CreateThread(NULL, 0, &COpticonStreamScanner::ReadThreadProc, this, 0, NULL);
        bOk = m_hReadThread != NULL;
    }
    if (!bOk)
    {
        // Releases whatever the steps above had obtained, and leaves the object ready for another
        // Start.
        Stop();
        return FALSE;
    }
    // Both the press and the release of the trigger reach the hidden window.
    CeRegisterHotKey(m_wnd.GetSafeHwnd(), BCR_TRIGGER_HOTKEY, MOD_KEYUP, BCR_TRIGGER_HOTKEY);
    return TRUE;
}

// The stop event also cuts the settling pause short, so the wait here lasts at most as long as a
// read or post already under way.
void COpticonStreamScanner::EndReadThread()
{
    if (m_hReadThread != NULL)
    {
        SetEvent(m_hStopEvent);
        WaitForSingleObject(m_hReadThread, INFINITE);
        CloseHandle(m_hReadThread);
        m_hReadThread = NULL;
    }
    if (m_hStopEvent != NULL)
    {
        CloseHandle(m_hStopEvent);
        m_hStopEvent = NULL;
    }
}

void COpticonStreamScanner::Stop()
{
    // The thread ends before the device goes, so no read runs on a closed handle.
    EndReadThread();
    if (m_hDevice != INVALID_HANDLE_VALUE)
    {
        // The hot key belongs to the window, so it is given up before DestroyHidden below.
        if (m_wnd.GetSafeHwnd() != NULL)
            CeUnregisterHotKey(m_wnd.GetSafeHwnd(), BCR_TRIGGER_HOTKEY);
        CeCloseHandle(m_hDevice);
        m_hDevice = INVALID_HANDLE_VALUE;
    }
    if (m_hDataEvent != NULL)
    {
        CloseHandle(m_hDataEvent);
        m_hDataEvent = NULL;
    }
    m_wnd.DestroyHidden();
}

// Returns TRUE for the trigger's hot key, even with the device closed, and FALSE for messages it
// leaves to others.
BOOL COpticonStreamScanner::OnScannerWndMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)lParam;
    if (message != WM_HOTKEY || wParam != BCR_TRIGGER_HOTKEY)
        return FALSE;
    if (m_hDevice != INVALID_HANDLE_VALUE)
    {
        // Press and release arrive as the same message, so the key's present state tells them
        // apart: high bit set means down and sends 2, otherwise 1 is sent.
        DWORD value = (GetAsyncKeyState(BCR_TRIGGER_HOTKEY) & 0x8000) ? BCR_TRIGGER_PRESSED : BCR_TRIGGER_RELEASED;
        DWORD result = 0;
        DWORD cbReturned = 0;
        CeDeviceIoControl(m_hDevice, IOCTL_BCR_TRIGGER, &value, sizeof(value), &result, sizeof(result), &cbReturned, NULL);
    }
    return TRUE;
}

DWORD WINAPI COpticonStreamScanner::ReadThreadProc(LPVOID pParam)
{
    static_cast<COpticonStreamScanner*>(pParam)->ReadLoop();
    return 0;
}

void COpticonStreamScanner::ReadLoop()
{
    HANDLE handles[2] = { m_hStopEvent, m_hDataEvent };
    BYTE buffer[BCR_STREAM_READ_SIZE];
    for (;;)
    {
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            return;
        // Reset before the read, not after it: a code signalled during the pause or the read then
        // wakes the loop again instead of being lost.
        ResetEvent(m_hDataEvent);
        // Serves as a pause that Stop can interrupt: a timeout means the settling time has passed,
        // any other result ends the thread.
        if (WaitForSingleObject(m_hStopEvent, kSettleMs) != WAIT_TIMEOUT)
            return;
        memset(buffer, 0, sizeof(buffer));
        DWORD cbRead = 0;
        // A wake-up with nothing to fetch is harmless; the loop goes back to waiting.
        if (!CeReadFile(m_hDevice, buffer, sizeof(buffer), &cbRead, NULL) || cbRead == 0)
            continue;
        CString text = ConvertRead(buffer, cbRead < sizeof(buffer) ? cbRead : (DWORD)sizeof(buffer));
        if (!text.IsEmpty())
            PostScan(m_hOwner, text);
    }
}

// Cuts from the end while it finds carriage returns: "123\r\r" goes from length 5 to 3 and gives
// "123", while one inside the text stays. Input of nothing but carriage returns gives an empty
// string, which ReadLoop does not post.
CString COpticonStreamScanner::ConvertRead(const BYTE* pBuffer, DWORD cbRead)
{
    CString text = Utf8ToString((const char*)pBuffer, (int)cbRead);
    int n = text.GetLength();
    while (n > 0 && text[n - 1] == L'\r')
        --n;
    return text.Left(n);
}
