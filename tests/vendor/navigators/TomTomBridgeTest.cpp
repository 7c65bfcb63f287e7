// Test build of the TomTom bridge "vkotomtom.dll": its current position is what the test puts
// in the channel; the navigation calls are logged with their arguments and succeed unless
// the test names them as failing.
#include "NavTestChannel.h"
#include "afx.h"

namespace
{

// Stands in for the bridge by passing everything through the process's NavTestChannel. The
// navigation calls flatten their arguments into one "|"-separated text and go through Other, which
// counts, logs and decides the result. GetCurrentPos takes the opposite way: it copies the test's
// position out to the caller and has a counter of its own instead of a log line.
NavTestChannel* Channel()
{
    static NavTestChannel* s_pChannel = OpenNavTestChannel();
    return s_pChannel;
}

// A call named as failing is counted and logged like one that succeeds; only the result differs.
BOOL Other(const wchar_t* pszName, const CString& arguments)
{
    NavTestChannel* p = Channel();
    InterlockedIncrement(&p->otherCalls);
    CString line;
    line.Format(L"%ls(%ls)", pszName, (LPCTSTR)arguments);
    NavLogCall(p, line);
    return NavCallFails(p, pszName) ? FALSE : TRUE;
}

CString Coordinate(const CString& name, double latitude, double longitude)
{
    CString text;
    // The fixed six decimals make the log text predictable: 48.4 appears as 48.400000.
    text.Format(L"%ls|%.6f|%.6f", (LPCTSTR)name, latitude, longitude);
    return text;
}

CString Address(const CString& name, const CString& street, const CString& number, const CString& code,
                const CString& city)
{
    return name + L"|" + street + L"|" + number + L"|" + code + L"|" + city;
}

}

extern "C" {

// The strings arrive as CString objects by value, so the caller must be built with the same
// CString type as this library.
BOOL WINAPI NavigateToCoordinate(CString name, double latitude, double longitude)
{
    return Other(L"NavigateToCoordinate", Coordinate(name, latitude, longitude));
}
BOOL WINAPI NavigateToAddress(CString name, CString street, CString number, CString code, CString city)
{
    return Other(L"NavigateToAddress", Address(name, street, number, code, city));
}
BOOL WINAPI ShowCoordinateOnMap(CString name, double latitude, double longitude)
{
    return Other(L"ShowCoordinateOnMap", Coordinate(name, latitude, longitude));
}
BOOL WINAPI ShowAddressOnMap(CString name, CString street, CString number, CString code, CString city)
{
    return Other(L"ShowAddressOnMap", Address(name, street, number, code, city));
}
BOOL WINAPI CancelNavigation() { return Other(L"CancelNavigation", CString()); }

BOOL WINAPI GetCurrentPos(double* pLatitude, double* pLongitude, double* pHeading, double* pSpeed)
{
    NavTestChannel* p = Channel();
    InterlockedIncrement(&p->getCurrentPosCalls);
    if (p->delayMs > 0)
        Sleep((DWORD)p->delayMs);
    // Looked at after the delay, so a position that the test sets or withdraws meanwhile counts.
    // Without one the caller's variables stay unchanged.
    if (!p->hasPosition)
        return FALSE;
    *pLatitude = p->latitude;
    *pLongitude = p->longitude;
    *pHeading = p->heading;
    *pSpeed = p->speed;
    return TRUE;
}

}
