#pragma once
// The navigation program installed beside this one, behind one interface: whether it is
// there, handing it an address or a position to navigate to or to show on its map, and
// cancelling a route. Each back end answers FALSE for what it cannot do.
#include "afxwin.h"
#include "devices/GPSAddress.h"

class CGPSNavigator : public CObject
{
    DECLARE_DYNAMIC(CGPSNavigator)

public:
    CGPSNavigator();
    virtual ~CGPSNavigator();

    virtual BOOL IsInstalled() = 0;
    // Binds the back end's library.
    virtual BOOL LoadInterface();
    virtual BOOL SupportsAddressSearch();
    // The addresses that the navigation program knows for pAddress, appended to candidates
    // (each handed to the current release scope); FALSE when it knows none.
    virtual BOOL FindAddresses(CGPSAddress* pAddress, CPtrArray& candidates);
    virtual BOOL NavigateTo(CGPSAddress* pAddress) = 0;
    virtual BOOL ShowOnMap(CGPSAddress* pAddress) = 0;
    virtual BOOL CancelNavigation() = 0;
    // The navigation program is still taking over a hand-off.
    virtual BOOL IsBusy();
    virtual void SetOwner(CWnd* pOwner) { m_pOwner = pOwner; }
    virtual CWnd* GetOwner() { return m_pOwner; }

private:
    CGPSNavigator(const CGPSNavigator&) = delete;
    CGPSNavigator& operator=(const CGPSNavigator&) = delete;

    CWnd* m_pOwner;
};
