/*
 * Brings the scanner from whatever state it is in to ready for reading, and gives it back as it
 * was found. Both drivers start alike: bind the library, save the settings, power on, set defaults
 * and output mode, arm the trigger key, clear the buffer. COpticonBcrScanner then adds a thread
 * that sleeps on the device's event, fetches each decoded code and posts it to the owner window.
 * COpticonBcrKeyScanner needs no thread, since its codes arrive as key strokes. Stop depends on
 * the settings saved by Start, so the two belong in pairs.
 */
#include "devices/OpticonScanner.h"
#include "foundation/DeviceModel.h"

// One table per class, shared by its instances and filled by LoadEntryPoints; no entry may be
// called before that has succeeded.
BcrEntryPoints COpticonBcrScanner::s_bcr;
BcrEntryPoints COpticonBcrKeyScanner::s_bcr;

namespace
{

// Trigger key as the device had it, with the bit that lets it start a read.
DWORD TriggerKeyOf(const BCRSETTINGS& settings)
{
    // Sets bit 0 and keeps the other bits: 0x10 becomes 0x11, and 0x11 stays as it is.
    return settings.dwWords[BCR_SETTINGS_TRIGGER_WORD] | 1;
}

// The keyboard driver uses the first kBcrKeyboardEntries, the H2 driver all of them.
const CLibraryEntry kBcrEntries[] = {
    LIBRARY_ENTRY(BcrEntryPoints, GetPowerStatus, "BCRGetPowerStatus"),
    LIBRARY_ENTRY(BcrEntryPoints, PowerOn, "BCRPowerOn"),
    LIBRARY_ENTRY(BcrEntryPoints, SetDefault, "BCRSetDefault"),
    LIBRARY_ENTRY(BcrEntryPoints, SetOutputMode, "BCRSetOutputMode"),
    LIBRARY_ENTRY(BcrEntryPoints, GetTriggerKeyStatus, "BCRGetTriggerKeyStatus"),
    LIBRARY_ENTRY(BcrEntryPoints, EnableTriggerKey, "BCREnableTriggerKey"),
    LIBRARY_ENTRY(BcrEntryPoints, SetTriggerKey, "BCRSetTriggerKey"),
    LIBRARY_ENTRY(BcrEntryPoints, ClearBuffer, "BCRClearBuffer"),
    LIBRARY_ENTRY(BcrEntryPoints, PowerOff, "BCRPowerOff"),
    LIBRARY_ENTRY(BcrEntryPoints, SetSuffix, "BCRSetSuffix"),
    LIBRARY_ENTRY(BcrEntryPoints, GetSettings, "BCRGetSettings"),
    LIBRARY_ENTRY(BcrEntryPoints, SetSettings, "BCRSetSettings"),
    LIBRARY_ENTRY(BcrEntryPoints, GetBarcode, "BCRGetBarcode"),
    LIBRARY_ENTRY(BcrEntryPoints, GetSuffixChar, "BCRGetSuffixChar"),
    LIBRARY_ENTRY(BcrEntryPoints, AbortScan, "BCRAbortScan"),
    LIBRARY_ENTRY(BcrEntryPoints, SetReadTimeOption, "BCRSetReadTimeOption"),
    LIBRARY_ENTRY(BcrEntryPoints, SetRedundancy, "BCRSetRedundancy"),
    LIBRARY_ENTRY(BcrEntryPoints, GetLastReadEventStatus, "BCRGetLastReadEventStatus"),
};
// Counts from GetPowerStatus to SetSettings, so the table's order matters: an entry the keyboard
// driver calls has to stand among these twelve.
const size_t kBcrKeyboardEntries = 12;

}

// ---------------------------------------------------------------------------------------
// COpticonBcrScanner

COpticonBcrScanner::COpticonBcrScanner()
    : m_hReadThread(NULL), m_bStarted(FALSE),
      m_hScanEvent(NULL), m_hStopEvent(NULL), m_hOwner(NULL)
{
    memset(&m_savedSettings, 0, sizeof(m_savedSettings));
}

COpticonBcrScanner::~COpticonBcrScanner()
{
    // The read thread runs in the library's code: it ends before the library goes.
    Stop();
}

BOOL COpticonBcrScanner::LoadEntryPoints()
{
    return m_library.Load(BCR_LIBRARY_NAME, kBcrEntries, &s_bcr);
}

BOOL COpticonBcrScanner::IsPresent()
{
    // The model is tested first, so on other devices the library is not loaded at all.
    return IsOpticonH2() && LoadEntryPoints();
}

BOOL COpticonBcrScanner::Start()
{
    // A second Start must stop first, or the settings saved below would be the driver's own and
    // the device's earlier ones would be lost.
    if (m_bStarted)
        Stop();
    if (!LoadEntryPoints())
        return FALSE;

    memset(&m_savedSettings, 0, sizeof(m_savedSettings));
    // Has to come before SetDefault, which changes the settings that Stop later puts back.
    if (!s_bcr.GetSettings(&m_savedSettings))
        return FALSE;
    DWORD power = 0;
    // A failed status query is tolerated here: power is switched on only when the device reports
    // itself off.
    if (s_bcr.GetPowerStatus(&power) && power == BCR_STATUS_OFF && !s_bcr.PowerOn())
        return FALSE;
    if (!s_bcr.SetDefault() || !s_bcr.SetOutputMode(BCR_OUTPUT_MODE_MESSAGE))
        return FALSE;
    DWORD trigger = 0;
    if (s_bcr.GetTriggerKeyStatus(&trigger))
    {
        if (trigger == BCR_STATUS_OFF && !s_bcr.EnableTriggerKey())
            return FALSE;
        // The value comes from the copy saved before SetDefault, so the user's trigger key
        // survives the reset to defaults.
        if (!s_bcr.SetTriggerKey(TriggerKeyOf(m_savedSettings)))
            return FALSE;
    }
    if (!s_bcr.ClearBuffer())
        return FALSE;

    // The scan event resets itself, so one wake-up uses up one signal. The stop event is manual
    // and stays set until it is closed.
    m_hScanEvent = CreateEvent(NULL, FALSE, FALSE, BCR_SCAN_EVENT_NAME);
    m_hStopEvent = CreateEvent(NULL, TRUE, FALSE, NULL);
    // Read before the thread exists, because the thread uses it without a lock.
    m_hOwner = GetOwnerHwnd();
    if (m_hScanEvent != NULL && m_hStopEvent != NULL)
        m_hReadThread = CreateThread(NULL, 0, &COpticonBcrScanner::ReadThreadProc, this, 0, NULL);
    if (m_hReadThread == NULL)
    {
        // Either event may have been created although the thread was not; this closes whatever
        // there is.
        EndReadThread();
        return FALSE;
    }
    m_bStarted = TRUE;
    return TRUE;
}

// Copes with a half-finished Start, as each handle is tested on its own. The events are closed
// after the thread has ended because it waits on them. The wait has no limit, so it lasts as long
// as the library call the thread is in.
void COpticonBcrScanner::EndReadThread()
{
    if (m_hReadThread != NULL)
    {
        SetEvent(m_hStopEvent);
        WaitForSingleObject(m_hReadThread, INFINITE);
        CloseHandle(m_hReadThread);
        m_hReadThread = NULL;
    }
    if (m_hScanEvent != NULL)
    {
        CloseHandle(m_hScanEvent);
        m_hScanEvent = NULL;
    }
    if (m_hStopEvent != NULL)
    {
        CloseHandle(m_hStopEvent);
        m_hStopEvent = NULL;
    }
}

void COpticonBcrScanner::Stop()
{
    // Comes before the settings are restored, so that no read is under way in the library
    // meanwhile. A repeated Stop finds NULL handles and m_bStarted FALSE, and does nothing.
    EndReadThread();
    if (m_bStarted)
    {
        s_bcr.SetSettings(&m_savedSettings);
        s_bcr.PowerOff();
        m_bStarted = FALSE;
    }
}

DWORD WINAPI COpticonBcrScanner::ReadThreadProc(LPVOID pParam)
{
    static_cast<COpticonBcrScanner*>(pParam)->ReadLoop();
    return 0;
}

void COpticonBcrScanner::ReadLoop()
{
    // The stop event comes first, so that a stop wins over a read that is waiting too.
    HANDLE handles[2] = { m_hStopEvent, m_hScanEvent };
    BYTE buffer[BCR_BARCODE_BUFFER_SIZE];
    for (;;)
    {
        // Anything but the scan event ends the loop: the stop event, and also a failed wait, which
        // would otherwise spin.
        if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
            return;
        DWORD status = 0;
        if (!s_bcr.GetLastReadEventStatus(&status) || status != BCR_READ_STATUS_DECODED)
            continue;
        memset(buffer, 0, sizeof(buffer));
        // Goes in as the room in the buffer and comes back as the length of the code.
        DWORD length = sizeof(buffer);
        DWORD codeType = 0;
        if (s_bcr.GetBarcode(buffer, &length, &codeType) && length != 0)
            PostScan(m_hOwner, ConvertBarcode(buffer, sizeof(buffer), length));
        else
            s_bcr.AbortScan();
        // Done after a failed read as well, so the next signal starts with an empty buffer.
        s_bcr.ClearBuffer();
    }
}

// Takes bytes up to the first zero, the reported length or the buffer's end, whichever comes
// first. With a buffer of 100, a reported length of 120 and a zero at index 13, 13 bytes are
// converted. NULL or no bytes give an empty string.
CString COpticonBcrScanner::ConvertBarcode(const BYTE* pBuffer, DWORD cbBuffer, DWORD cbLength)
{
    CString text;
    if (pBuffer == NULL)
        return text;
    int n = 0;
    int nMax = (int)(cbLength < cbBuffer ? cbLength : cbBuffer);
    while (n < nMax && pBuffer[n] != 0)
        ++n;
    if (n == 0)
        return text;
    // The first call measures, since in a double-byte code page n bytes can make fewer than n
    // characters. As n is passed explicitly, no terminator is counted or written, and
    // ReleaseBuffer must be told the length.
    int nChars = MultiByteToWideChar(CP_ACP, 0, (LPCSTR)pBuffer, n, NULL, 0);
    if (nChars <= 0)
        return text;
    LPTSTR pText = text.GetBuffer(nChars);
    nChars = MultiByteToWideChar(CP_ACP, 0, (LPCSTR)pBuffer, n, pText, nChars);
    text.ReleaseBuffer(nChars > 0 ? nChars : 0);
    return text;
}

// ---------------------------------------------------------------------------------------
// COpticonBcrKeyScanner

COpticonBcrKeyScanner::COpticonBcrKeyScanner()
    : m_bStarted(FALSE)
{
    memset(&m_savedSettings, 0, sizeof(m_savedSettings));
}

COpticonBcrKeyScanner::~COpticonBcrKeyScanner()
{
    Stop();
}

BOOL COpticonBcrKeyScanner::LoadEntryPoints()
{
    // Binds the first twelve entries only; this class must not call the remaining members of its
    // table.
    return m_library.Load(BCR_LIBRARY_NAME, kBcrEntries, kBcrKeyboardEntries, &s_bcr, sizeof(s_bcr));
}

BOOL COpticonBcrKeyScanner::IsPresent()
{
    return IsOpticonH21() && LoadEntryPoints();
}

BOOL COpticonBcrKeyScanner::Start()
{
    if (m_bStarted)
        Stop();
    if (!LoadEntryPoints())
        return FALSE;

    memset(&m_savedSettings, 0, sizeof(m_savedSettings));
    if (!s_bcr.GetSettings(&m_savedSettings))
        return FALSE;
    DWORD power = 0;
    // Stricter than the other driver: without a power status Start fails.
    if (!s_bcr.GetPowerStatus(&power))
        return FALSE;
    if (power == BCR_STATUS_OFF && !s_bcr.PowerOn())
        return FALSE;
    // The mode and suffix follow SetDefault, which could otherwise undo them.
    if (!s_bcr.SetDefault() || !s_bcr.SetOutputMode(BCR_OUTPUT_MODE_KEYBOARD)
        || !s_bcr.SetSuffix(BCR_KEYBOARD_SUFFIX))
        return FALSE;
    DWORD trigger = 0;
    if (!s_bcr.GetTriggerKeyStatus(&trigger))
        return FALSE;
    if (trigger == BCR_STATUS_OFF && !s_bcr.EnableTriggerKey())
        return FALSE;
    if (!s_bcr.SetTriggerKey(TriggerKeyOf(m_savedSettings)) || !s_bcr.ClearBuffer())
        return FALSE;
    m_bStarted = TRUE;
    return TRUE;
}

// With no thread to end, this acts only after a Start that ran to its end. Settings go back while
// the device still has power.
void COpticonBcrKeyScanner::Stop()
{
    if (!m_bStarted)
        return;
    s_bcr.SetSettings(&m_savedSettings);
    s_bcr.PowerOff();
    m_bStarted = FALSE;
}
