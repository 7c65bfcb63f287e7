#pragma once
// The driver route (return assignment): the ids page first, the package page above it and
// the package number page above that. Finish queues the "driver_route" document through the
// controller that runs the process (a CWorkflowHost) when the route has a package, and ends
// the process; leaving the ids page ends it without queuing. User-interface thread only.
//
//     pController->Push(new CDriverRouteProcess());
#include "ui/VKOProcess.h"

class CDriverRoute;
class CPackageLine;
class CWorkflowHost;

class CDriverRouteProcess : public CVKOStackProcess
{
    DECLARE_DYNAMIC(CDriverRouteProcess)

public:
    CDriverRouteProcess();
    virtual ~CDriverRouteProcess();

    virtual void Start(const RECT& client);

    CDriverRoute* GetRoute() const { return m_pRoute; }

protected:
    void OnScanPackages(CString driverId, CString routeId);
    void ShowPackageList();
    void ShowPackageNumberPage();
    void OnAddPackage(CString text);
    void OnDeletePackage(WPARAM wLine, LPARAM);
    void OnFinish();

    CDriverRoute* m_pRoute;
    CPackageLine* m_pCurrent;
    CWorkflowHost* m_pHost;
};
