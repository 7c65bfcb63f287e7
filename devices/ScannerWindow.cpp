/*
 * Finds the barcode driver that fits the device, runs it and passes each code to one listener
 * window. Start configures, starts and arms the driver; a code comes back as WM_SCANNER_SCAN with
 * a heap CString, which OnScan takes over, wraps in a CScanEvent for the listener and frees.
 * Listeners work as a stack: the last one added whose window still exists gets the code.
 */
#include "devices/ScannerWindow.h"
#include "devices/IntermecScanner.h"
#include "devices/OpticonScanner.h"
#include "devices/OpticonStreamScanner.h"
#include "devices/ScannerHiddenWnd.h"
#include "devices/SymbolScanner.h"

CScannerWindow* CScannerWindow::s_pInstance = NULL;

namespace
{

// The caller owns the driver returned; one whose scanner is not present is deleted here.
template<class TDriver>
CBarcodeScanner* CreateIfPresent()
{
    CBarcodeScanner* pDriver = new TDriver;
    if (pDriver->IsPresent())
        return pDriver;
    delete pDriver;
    return NULL;
}

}

BEGIN_MESSAGE_MAP(CScannerWindow, CWnd)
    ON_MESSAGE(WM_SCANNER_SCAN, &CScannerWindow::OnScan)
END_MESSAGE_MAP()

CScannerWindow* CScannerWindow::GetInstance()
{
    if (s_pInstance == NULL)
        s_pInstance = new CScannerWindow;
    return s_pInstance;
}

void CScannerWindow::DeleteInstance()
{
    // Cleared before the delete, so that IsActive answers FALSE while the destructor runs.
    CScannerWindow* pInstance = s_pInstance;
    s_pInstance = NULL;
    delete pInstance;
}

BOOL CScannerWindow::IsActive()
{
    return s_pInstance != NULL && s_pInstance->m_bActive;
}

CScannerWindow::CScannerWindow()
    : m_pDriver(NULL), m_nBufferSize(50), m_nReadTimeout(0), m_bReArm(1), m_bActive(0)
{
}

CScannerWindow::~CScannerWindow()
{
    Stop();
    // Stop returns at once when inactive, so a window left by a Start that failed is destroyed
    // here.
    DestroyHiddenWindow();
    delete m_pDriver;
    m_pDriver = NULL;
    for (INT_PTR i = 0; i < m_listeners.GetSize(); ++i)
        delete static_cast<CScanListener*>(m_listeners[i]);
    m_listeners.RemoveAll();
    if (s_pInstance == this)
        s_pInstance = NULL;
}

CBarcodeScanner* CScannerWindow::CreateOpticonH2Driver()
{
    return CreateIfPresent<COpticonBcrScanner>();
}

CBarcodeScanner* CScannerWindow::CreateOpticonH21Driver()
{
    return CreateIfPresent<COpticonBcrKeyScanner>();
}

CBarcodeScanner* CScannerWindow::CreateOpticonStreamDriver()
{
    return CreateIfPresent<COpticonStreamScanner>();
}

CBarcodeScanner* CScannerWindow::CreateIntermecDriver()
{
    return CreateIfPresent<CIntermecScanner>();
}

CBarcodeScanner* CScannerWindow::CreateSymbolDriver()
{
    return CreateIfPresent<CSymbolScanner>();
}

BOOL CScannerWindow::FindDriver()
{
    // A driver once found is kept across Stop and Start; when none was found, the next Start looks
    // again.
    if (m_pDriver != NULL)
        return TRUE;
    CBarcodeScanner* (*const factories[])() = {
        &CScannerWindow::CreateOpticonH2Driver,
        &CScannerWindow::CreateOpticonH21Driver,
        &CScannerWindow::CreateOpticonStreamDriver,
        &CScannerWindow::CreateIntermecDriver,
        &CScannerWindow::CreateSymbolDriver,
    };
    // The table's order decides: the first driver present wins and later ones are not even
    // constructed.
    for (size_t i = 0; i < sizeof(factories) / sizeof(factories[0]) && m_pDriver == NULL; ++i)
        m_pDriver = factories[i]();
    return m_pDriver != NULL;
}

BOOL CScannerWindow::Start()
{
    // FALSE here means already running, not a failure; the running driver is left alone.
    if (m_bActive)
        return FALSE;
    if (!FindDriver())
        return FALSE;
    // The window comes before the driver, which gets it as its owner. It stays after a failed
    // start and is used again by the next.
    if (m_hWnd == NULL && !CreateHiddenScannerWindow(this, L"VKOScannerWindow", NULL))
        return FALSE;

    m_pDriver->SetOwner(this);
    m_pDriver->SetDeviceName(m_strDeviceName);
    m_pDriver->SetBufferSize(m_nBufferSize);
    m_pDriver->SetReadTimeout(m_nReadTimeout);
    if (!m_pDriver->Start())
        return FALSE;
    if (!m_pDriver->Arm())
    {
        // m_bActive is still 0, so Stop would not undo the driver's start later.
        m_pDriver->Stop();
        return FALSE;
    }
    m_bActive = 1;
    CScanSource::SetActive(this);
    return TRUE;
}

void CScannerWindow::Stop()
{
    if (!m_bActive)
        return;
    // The driver's reading has ended when Stop returns, so nothing is posted after this.
    m_pDriver->Stop();
    DestroyHiddenWindow();
    m_bActive = 0;
    // Another source that has become active in the meantime stays so.
    if (CScanSource::GetActive() == this)
        CScanSource::SetActive(NULL);
}

void CScannerWindow::DestroyHiddenWindow()
{
    if (m_hWnd == NULL)
        return;
    // Codes still queued for the window are owned by it: free them with it.
    MSG msg;
    while (::PeekMessage(&msg, m_hWnd, WM_SCANNER_SCAN, WM_SCANNER_SCAN, PM_REMOVE))
        delete reinterpret_cast<CString*>(msg.lParam);
    DestroyWindow();
}

void CScannerWindow::AddListener(HWND hWnd, UINT nMessage, DWORD dwCookie)
{
    if (hWnd == NULL)
        return;
    for (INT_PTR i = 0; i < m_listeners.GetSize(); ++i)
    {
        // A window is listed once: adding it again changes neither its message, its cookie nor its
        // place in the stack.
        if (static_cast<CScanListener*>(m_listeners[i])->hWnd == hWnd)
            return;
    }
    CScanListener* pListener = new CScanListener;
    pListener->hWnd = hWnd;
    pListener->dwCookie = dwCookie;
    pListener->nMessage = nMessage;
    m_listeners.Add(pListener);
}

void CScannerWindow::AddListenerWnd(CWnd* pWnd, UINT nMessage, DWORD dwCookie)
{
    if (pWnd != NULL && pWnd->GetSafeHwnd() != NULL && ::IsWindow(pWnd->GetSafeHwnd()))
        AddListener(pWnd->GetSafeHwnd(), nMessage, dwCookie);
}

void CScannerWindow::RemoveListener(HWND hWnd)
{
    for (INT_PTR i = 0; i < m_listeners.GetSize(); ++i)
    {
        CScanListener* pListener = static_cast<CScanListener*>(m_listeners[i]);
        if (pListener->hWnd == hWnd)
        {
            m_listeners.RemoveAt(i);
            delete pListener;
            return;
        }
    }
}

void CScannerWindow::RemoveListenerWnd(CWnd* pWnd)
{
    // A window already destroyed has no handle to match; OnScan drops its entry when it reaches
    // it.
    if (pWnd != NULL)
        RemoveListener(pWnd->GetSafeHwnd());
}

const CScanListener* CScannerWindow::GetListener(INT_PTR nIndex) const
{
    if (nIndex < 0 || nIndex >= m_listeners.GetSize())
        return NULL;
    return static_cast<const CScanListener*>(m_listeners[nIndex]);
}

LRESULT CScannerWindow::OnScan(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    CString* pText = reinterpret_cast<CString*>(lParam);
    if (pText == NULL)
        return 0;
    // With A, B and C added in that order and C's window gone, C is removed, B gets the code and A
    // is not asked.
    while (m_listeners.GetSize() > 0)
    {
        INT_PTR nLast = m_listeners.GetSize() - 1;
        CScanListener* pListener = static_cast<CScanListener*>(m_listeners[nLast]);
        if (!::IsWindow(pListener->hWnd))
        {
            m_listeners.RemoveAt(nLast);
            delete pListener;
            continue;
        }
        CScanEvent* pEvent = new CScanEvent(pListener->dwCookie, *pText);
        // A posted event belongs to the receiver. If posting fails the code is lost, as no other
        // listener is tried.
        if (!::PostMessage(pListener->hWnd, pListener->nMessage, 0, (LPARAM)pEvent))
            delete pEvent;
        break;
    }
    // The next read is armed even when no listener took this code, but not after Stop.
    if (m_bReArm && m_bActive && m_pDriver != NULL)
        m_pDriver->Arm();
    delete pText;
    return 0;
}
