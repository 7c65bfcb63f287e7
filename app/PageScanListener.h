#pragma once
// A page's registration with the active scan source, for the pages that take package
// numbers from the scanner: scans arrive as WM_VKO_PAGE_SCAN while it listens. Stop is safe
// to call at any time, also when the page never listened. User-interface thread only.
#include "afx.h"

class CPageScanListener
{
public:
    CPageScanListener() : m_hWnd(NULL) {}

    // Listens with hWnd; FALSE (and nothing done) when no scanner runs.
    BOOL Start(HWND hWnd);
    void Stop();
    BOOL IsListening() const { return m_hWnd != NULL; }

private:
    HWND m_hWnd;
};
