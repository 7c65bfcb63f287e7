/*
 * Gives a CScannerMessageSink the messages of an invisible window: pre-translation and the window
 * procedure both ask the sink first and leave to the framework what it declines. The sink must
 * outlive the window, whose destruction still sends messages through WindowProc.
 */
#include "devices/ScannerHiddenWnd.h"

BOOL CreateHiddenScannerWindow(CWnd* pWnd, LPCTSTR pszWindowName, CWnd* pParent)
{
    LPCTSTR pszClass = NULL;
    try
    {
        pszClass = AfxRegisterWndClass(0);
    }
    catch (CException* e)
    {
        e->Delete();
        return FALSE;
    }
    return pWnd->CreateEx(0, pszClass, pszWindowName, 0, CRect(0, 0, 0, 0), pParent, 0);
}

CScannerHiddenWnd::CScannerHiddenWnd(CScannerMessageSink* pSink)
    : m_pSink(pSink)
{
}

CScannerHiddenWnd::~CScannerHiddenWnd()
{
    DestroyHidden();
}

BOOL CScannerHiddenWnd::CreateHidden(LPCTSTR pszWindowName, CWnd* pParent)
{
    return CreateHiddenScannerWindow(this, pszWindowName, pParent);
}

void CScannerHiddenWnd::DestroyHidden()
{
    if (m_hWnd != NULL)
        DestroyWindow();
}

BOOL CScannerHiddenWnd::PreTranslateMessage(MSG* pMsg)
{
    // Thread messages have a NULL hwnd, which would match m_hWnd while no window exists.
    if (pMsg->hwnd == m_hWnd && m_hWnd != NULL
        && m_pSink->OnScannerWndMessage(pMsg->message, pMsg->wParam, pMsg->lParam))
        return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

LRESULT CScannerHiddenWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pSink->OnScannerWndMessage(message, wParam, lParam))
        return 0;
    return CWnd::WindowProc(message, wParam, lParam);
}
