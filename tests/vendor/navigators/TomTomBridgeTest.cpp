// Test build of the TomTom bridge "vkotomtom.dll": its current position is what the test puts
// in the channel; the navigation calls are counted and succeed.
#include "NavTestChannel.h"
#include "afx.h"

namespace
{

NavTestChannel* Channel()
{
    static NavTestChannel* s_pChannel = OpenNavTestChannel();
    return s_pChannel;
}

BOOL Other()
{
    InterlockedIncrement(&Channel()->otherCalls);
    return TRUE;
}

}

extern "C" {

BOOL WINAPI NavigateToCoordinate(CString, double, double) { return Other(); }
BOOL WINAPI NavigateToAddress(CString, CString, CString, CString, CString) { return Other(); }
BOOL WINAPI ShowCoordinateOnMap(CString, double, double) { return Other(); }
BOOL WINAPI ShowAddressOnMap(CString, CString, CString, CString, CString) { return Other(); }
BOOL WINAPI CancelNavigation() { return Other(); }

BOOL WINAPI GetCurrentPos(double* pLatitude, double* pLongitude, double* pHeading, double* pSpeed)
{
    NavTestChannel* p = Channel();
    InterlockedIncrement(&p->getCurrentPosCalls);
    if (p->delayMs > 0)
        Sleep((DWORD)p->delayMs);
    if (!p->hasPosition)
        return FALSE;
    *pLatitude = p->latitude;
    *pLongitude = p->longitude;
    *pHeading = p->heading;
    *pSpeed = p->speed;
    return TRUE;
}

}
