/*
 * Holds the one active scan source and frees scan events left in a window's message queue.
 */
#include "foundation/ScanSource.h"

namespace
{

CScanSource* g_pActiveScanSource = NULL;

}

CScanEvent::CScanEvent(DWORD dwCookie, const CString& text, const CString& extra)
    : m_dwCookie(dwCookie), m_strText(text), m_strExtra(extra)
{
}

void CScanEvent::DiscardPosted(HWND hWnd, UINT nMessage)
{
    if (hWnd == NULL)
        return;
    MSG msg;
    // nMessage must not be 0: a 0 to 0 range switches the filter off.
    while (::PeekMessage(&msg, hWnd, nMessage, nMessage, PM_REMOVE))
        delete (CScanEvent*)msg.lParam;
}

CScanSource* CScanSource::GetActive()
{
    return g_pActiveScanSource;
}

void CScanSource::SetActive(CScanSource* pSource)
{
    g_pActiveScanSource = pSource;
}
