/*
 * Drives a barcode scanner through entry points loaded at run time. Start opens and enables the
 * device, allocates the label buffer and makes a hidden window; Arm then asks for one read, whose
 * completion arrives as a message to that window. The message handler takes the text out of the
 * buffer and posts it to the owner. It does not arm the next read itself.
 */
#include "devices/SymbolScanner.h"

// One table for all instances, filled by LoadEntryPoints. Stop uses it only when a handle or
// buffer exists, which means that it has been filled.
ScnEntryPoints CSymbolScanner::s_scn;

namespace
{

const CLibraryEntry kScnEntries[] = {
    LIBRARY_ENTRY(ScnEntryPoints, Open, "SCAN_Open"),
    LIBRARY_ENTRY(ScnEntryPoints, Enable, "SCAN_Enable"),
    LIBRARY_ENTRY(ScnEntryPoints, AllocateBuffer, "SCAN_AllocateBuffer_W"),
    LIBRARY_ENTRY(ScnEntryPoints, ReadLabelMsg, "SCAN_ReadLabelMsg_W"),
    LIBRARY_ENTRY(ScnEntryPoints, DeallocateBuffer, "SCAN_DeallocateBuffer_W"),
    LIBRARY_ENTRY(ScnEntryPoints, Disable, "SCAN_Disable"),
    LIBRARY_ENTRY(ScnEntryPoints, Close, "SCAN_Close"),
};

// Copied bytewise because the offset need not be aligned for a DWORD.
DWORD LabelWord(const BYTE* pBuffer, size_t offset)
{
    DWORD value;
    memcpy(&value, pBuffer + offset, sizeof(value));
    return value;
}

}

CSymbolScanner::CSymbolScanner()
    : m_wnd(this), m_pLabelBuffer(NULL), m_hScanner(NULL), m_nLabelChars(0)
{
}

CSymbolScanner::~CSymbolScanner()
{
    Stop();
}

BOOL CSymbolScanner::LoadEntryPoints()
{
    return m_library.Load(SCN_LIBRARY_NAME, kScnEntries, &s_scn);
}

// Present means that the library loads with its entry points; the device itself is not opened
// until Start.
BOOL CSymbolScanner::IsPresent()
{
    return LoadEntryPoints();
}

BOOL CSymbolScanner::Start()
{
    if (m_hScanner != NULL || m_pLabelBuffer != NULL)
        Stop();
    if (!LoadEntryPoints())
        return FALSE;

    LPCWSTR pszDevice = m_strDeviceName.IsEmpty() ? SCN_DEFAULT_DEVICE : (LPCWSTR)m_strDeviceName;
    // A local handle keeps m_hScanner NULL when Open fails, so that Stop does not close a scanner
    // that was never opened.
    HANDLE hScanner = NULL;
    if (s_scn.Open(pszDevice, &hScanner) != 0)
    {
        Stop();
        return FALSE;
    }
    m_hScanner = hScanner;
    if (s_scn.Enable(m_hScanner) != 0)
    {
        Stop();
        return FALSE;
    }
    m_pLabelBuffer = s_scn.AllocateBuffer(TRUE, m_nBufferSize);
    // Kept beside the buffer, so that reading a label is bounded by what was allocated even if
    // m_nBufferSize changes later.
    m_nLabelChars = m_nBufferSize;
    if (m_pLabelBuffer == NULL || (m_wnd.GetSafeHwnd() == NULL && !m_wnd.CreateHidden(L"VKOSymbolScannerWnd", m_pOwner)))
    {
        Stop();
        return FALSE;
    }
    return TRUE;
}

// Copes with any half-finished Start, as each part is released only if it is there. The scanner is
// disabled and closed before the buffer is freed, since a pending read may still use that buffer.
void CSymbolScanner::Stop()
{
    if (m_hScanner != NULL)
    {
        s_scn.Disable(m_hScanner);
        s_scn.Close(m_hScanner);
        m_hScanner = NULL;
    }
    if (m_pLabelBuffer != NULL)
    {
        s_scn.DeallocateBuffer(m_pLabelBuffer);
        m_pLabelBuffer = NULL;
    }
    // A completion still queued for the window goes with it.
    m_wnd.DestroyHidden();
}

BOOL CSymbolScanner::Arm()
{
    if (m_hScanner == NULL || m_pLabelBuffer == NULL || m_wnd.GetSafeHwnd() == NULL)
        return FALSE;
    // Capped at 4294967 seconds so that the milliseconds fit a DWORD: 4294967000 fits, while
    // 4294968 seconds would wrap round to 704 ms.
    DWORD timeoutSeconds = m_nReadTimeout < (0xFFFFFFFEu / 1000) ? m_nReadTimeout : (0xFFFFFFFEu / 1000);
    DWORD requestId = 0;
    return s_scn.ReadLabelMsg(m_hScanner, m_pLabelBuffer, m_wnd.GetSafeHwnd(), WM_SCANNER_LABEL_READ, timeoutSeconds * 1000,
                              &requestId) == 0;
}

BOOL CSymbolScanner::OnScannerWndMessage(UINT message, WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    if (message != WM_SCANNER_LABEL_READ)
        return FALSE;
    // Only the buffer of the running scanner is read: a completion of an earlier Start
    // names a buffer that is gone.
    if (lParam == 0 || (LPVOID)lParam != m_pLabelBuffer)
        return TRUE;
    CString text;
    if (ReadLabelText((const BYTE*)lParam, m_nLabelChars, text))
        PostScan(GetOwnerHwnd(), text);
    return TRUE;
}

BOOL CSymbolScanner::ReadLabelText(const BYTE* pBuffer, DWORD nChars, CString& text)
{
    text.Empty();
    // The used size tells how far the label's header reaches; a field beyond it is not read, so a
    // missing status counts as good and a missing text offset takes the default.
    DWORD used = LabelWord(pBuffer, SCN_LABEL_USED_SIZE_OFFSET);
    if (used >= SCN_LABEL_STATUS_OFFSET + sizeof(DWORD) && LabelWord(pBuffer, SCN_LABEL_STATUS_OFFSET) != 0)
        return FALSE;
    DWORD offset = used >= SCN_LABEL_TEXT_OFFSET_OFFSET + sizeof(DWORD)
        ? LabelWord(pBuffer, SCN_LABEL_TEXT_OFFSET_OFFSET) : SCN_LABEL_DEFAULT_TEXT_OFFSET;
    // At most the characters the buffer was made for, whether or not a zero ends them.
    const BYTE* pText = pBuffer + offset;
    DWORD n = 0;
    WCHAR ch = 0;
    while (n < nChars && (memcpy(&ch, pText + n * sizeof(WCHAR), sizeof(ch)), ch != 0))
        ++n;
    LPWSTR pOut = text.GetBuffer((int)n);
    memcpy(pOut, pText, n * sizeof(WCHAR));
    // The length is given explicitly because no terminating zero was copied.
    text.ReleaseBuffer((int)n);
    return TRUE;
}
