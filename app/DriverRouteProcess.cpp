/*
 * Leads the user through a return assignment by stacking pages whose events call back into the
 * process. The ids page hands both ids to the route and opens the package list; barcodes then
 * arrive from the list itself or from the number page above it. The pages share one CDriverRoute
 * that lives as long as the process, and OnFinish checks, queues and ends.
 */
#include "app/DriverRouteProcess.h"
#include "app/DriverRoute.h"
#include "app/PackageEditWnd.h"
#include "app/PackageHeader.h"
#include "app/PackageNumberWnd.h"
#include "app/ReturnAssignmentWnd.h"
#include "app/WorkflowHost.h"
#include "messaging/XMLElement.h"
#include "ui/MessageBoxDlg.h"
#include "ui/VKOProcessController.h"
#include "resources/resource.h"

IMPLEMENT_DYNAMIC(CDriverRouteProcess, CVKOStackProcess)

CDriverRouteProcess::CDriverRouteProcess()
    : m_pRoute(new CDriverRoute), m_pCurrent(NULL), m_pHost(NULL)
{
}

CDriverRouteProcess::~CDriverRouteProcess()
{
    // This is the reference from the line's creation; the route releases its own when it goes.
    if (m_pCurrent != NULL)
        m_pCurrent->Release();
    m_pCurrent = NULL;
    m_pRoute->Release();
    m_pRoute = NULL;
}

void CDriverRouteProcess::Start(const RECT& client)
{
    (void)client;
    // NULL when the controller is not a CWorkflowHost; the pages then get no image provider. It is
    // set before the first page, which already uses it.
    m_pHost = dynamic_cast<CWorkflowHost*>(GetController());
    CReturnAssignmentWnd* pPage =
        new CReturnAssignmentWnd(m_pRoute, m_pHost != NULL ? m_pHost->GetImageProvider() : NULL);
    pPage->m_scanEvent.Subscribe(new CStringPairDelegate(this, &CDriverRouteProcess::OnScanPackages));
    pPage->SetBackText(CString(MAKEINTRESOURCE(IDS_CANCEL)));
    PushAndShowPage(pPage);
}

// Should the ids page fire again, the ids are overwritten but the lines gathered so far stay.
void CDriverRouteProcess::OnScanPackages(CString driverId, CString routeId)
{
    m_pRoute->SetDriverId(driverId);
    m_pRoute->SetRouteId(routeId);
    ShowPackageList();
}

void CDriverRouteProcess::ShowPackageList()
{
    CPackageEditWnd* pPage = new CPackageEditWnd(m_pRoute, m_pHost != NULL ? m_pHost->GetImageProvider() : NULL);
    pPage->m_manualEvent.Subscribe(new CMemberDelegate(this, &CDriverRouteProcess::ShowPackageNumberPage));
    pPage->m_packageTappedEvent.Subscribe(new CDelegate(this, &CDriverRouteProcess::OnDeletePackage));
    pPage->m_barcodeEvent.Subscribe(new CStringDelegate(this, &CDriverRouteProcess::OnAddPackage));
    pPage->m_finishEvent.Subscribe(new CMemberDelegate(this, &CDriverRouteProcess::OnFinish));
    pPage->SetBackText(CString(MAKEINTRESOURCE(IDS_BACK)));
    PushAndShowPage(pPage);
}

void CDriverRouteProcess::ShowPackageNumberPage()
{
    CPackageNumberWnd* pPage = new CPackageNumberWnd();
    pPage->m_numberEvent.Subscribe(new CStringDelegate(this, &CDriverRouteProcess::OnAddPackage));
    pPage->SetBackText(CString(MAKEINTRESOURCE(IDS_CANCEL)));
    PushAndShowPage(pPage);
}

void CDriverRouteProcess::OnAddPackage(CString text)
{
    CPackageLine* pLine = new CPackageLine();
    pLine->SetBarcode(text);
    // The creation reference passes to m_pCurrent and AddLine takes a second one. The former
    // current line therefore survives this release for as long as the route holds it.
    if (m_pCurrent != NULL)
        m_pCurrent->Release();
    m_pCurrent = pLine;
    m_pRoute->AddLine(pLine);
    RefreshTopPage();
}

void CDriverRouteProcess::OnDeletePackage(WPARAM wLine, LPARAM)
{
    CPackageLine* pLine = (CPackageLine*)wLine;
    if (pLine == NULL)
        return;
    CString question;
    question.Format(CString(MAKEINTRESOURCE(IDS_ROUTE_ASK_DELETE)), (LPCTSTR)pLine->GetBarcode());
    if (!AskYesNo(question))
        return;
    // Clearing m_pCurrent keeps the destructor from releasing the line a second time. The route's
    // reference still holds pLine until RemoveLine below.
    if (pLine == m_pCurrent)
    {
        m_pCurrent->Release();
        m_pCurrent = NULL;
    }
    m_pRoute->RemoveLine(pLine);
    RefreshTopPage();
}

void CDriverRouteProcess::OnFinish()
{
    // A route without lines skips the id check and the queue and just ends the process.
    if (m_pRoute->GetLineCount() > 0)
    {
        // The ids page refuses what the mask refuses; a route that still holds such an id
        // is not sent as it is.
        int invalid = m_pRoute->FindInvalidId();
        if (invalid != CDriverRoute::IdsValid)
        {
            CString text;
            text.Format(CString(MAKEINTRESOURCE(IDS_ROUTE_BAD_ID)),
                        (LPCTSTR)CString(MAKEINTRESOURCE(invalid == CDriverRoute::InvalidDriverId ? IDS_ROUTE_DRIVER_ID
                                                                                                  : IDS_ROUTE_ROUTE_ID)));
            ShowMessage(text);
            return;
        }
        // On failure the process stays open with its route unchanged, so the user can finish
        // again.
        if (!QueueWorkflowDocument(m_pHost, m_pRoute->ToXml()))
            return;
    }
    Finish();
}
