/*
 * Start registers a window with the active scan source and keeps its handle, which Stop needs to
 * remove it.
 */
#include "app/PageScanListener.h"
#include "foundation/ScanSource.h"
#include "foundation/WindowMessages.h"

BOOL CPageScanListener::Start(HWND hWnd)
{
    CScanSource* pScanner = CScanSource::GetActive();
    if (pScanner == NULL || hWnd == NULL)
        return FALSE;
    pScanner->AddListener(hWnd, WM_VKO_PAGE_SCAN, 0);
    m_hWnd = hWnd;
    return TRUE;
}

void CPageScanListener::Stop()
{
    if (m_hWnd == NULL)
        return;
    HWND hWnd = m_hWnd;
    // Cleared first, so a repeated Stop returns early.
    m_hWnd = NULL;
    if (CScanSource* pScanner = CScanSource::GetActive())
        pScanner->RemoveListener(hWnd);
}
