/*
 * Gives scanner drivers their shared defaults and passes scanned text to the owner's window.
 */
#include "devices/BarcodeScanner.h"
#include "afxwin.h"

CBarcodeScanner::CBarcodeScanner()
    : m_pOwner(NULL), m_nBufferSize(50), m_nReadTimeout(0)
{
}

CBarcodeScanner::~CBarcodeScanner()
{
}

BOOL CBarcodeScanner::Arm()
{
    return TRUE;
}

HWND CBarcodeScanner::GetOwnerHwnd() const
{
    return m_pOwner != NULL ? m_pOwner->GetSafeHwnd() : NULL;
}

BOOL CBarcodeScanner::PostScan(HWND hOwner, const CString& text)
{
    // The posted message is handled after this call returns, so the text must live on the heap.
    CString* pText = new CString(text);
    if (hOwner != NULL && PostMessage(hOwner, WM_SCANNER_SCAN, 0, (LPARAM)pText))
        return TRUE;
    delete pText;
    return FALSE;
}
