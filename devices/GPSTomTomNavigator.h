#pragma once
// The TomTom navigation program through the maker's bridge library "vkotomtom.dll" of the
// program folder: whether the navigator is installed, the hand-off of an address or a
// position, and its current position (which the polling position source reads). The
// library is taken only when it carries the maker's signature, with all six of its entry
// points.
#include "afx.h"
#include "devices/GPSNavigator.h"
#include "foundation/LibraryLoader.h"

class CGPSTomTomNavigator : public CGPSNavigator
{
public:
    CGPSTomTomNavigator();
    // Frees the bridge library.
    virtual ~CGPSTomTomNavigator();

    // The navigator's registry key is there (the main key, or that of version 6).
    virtual BOOL IsInstalled();
    // Loads the bridge library; TRUE when it is there, signed and complete.
    virtual BOOL LoadInterface();
    // An address that uses its coordinates goes as a position with the address's name,
    // any other as its texts; the bridge's answer.
    virtual BOOL NavigateTo(CGPSAddress* pAddress);
    virtual BOOL ShowOnMap(CGPSAddress* pAddress);
    virtual BOOL CancelNavigation();
    // The navigator's current position; FALSE when the navigator or the bridge is missing
    // or the bridge has no position.
    virtual BOOL GetCurrentPos(double* pLatitude, double* pLongitude, double* pHeading, double* pSpeed);

    static LPCTSTR GetBridgeDllName() { return _T("vkotomtom.dll"); }

private:
    BOOL Resolve();

    CLibraryLoader m_library;
    BYTE m_bResolved;

    // The bridge's entry points; strings travel as the framework's string objects.
    typedef BOOL (WINAPI* PFN_NavigateToCoordinate)(CString, double, double);
    typedef BOOL (WINAPI* PFN_NavigateToAddress)(CString, CString, CString, CString, CString);
    typedef BOOL (WINAPI* PFN_ShowCoordinateOnMap)(CString, double, double);
    typedef BOOL (WINAPI* PFN_ShowAddressOnMap)(CString, CString, CString, CString, CString);
    typedef BOOL (WINAPI* PFN_CancelNavigation)();
    typedef BOOL (WINAPI* PFN_GetCurrentPos)(double*, double*, double*, double*);
    struct Entries
    {
        PFN_NavigateToCoordinate pNavigateToCoordinate;
        PFN_NavigateToAddress pNavigateToAddress;
        PFN_ShowCoordinateOnMap pShowCoordinateOnMap;
        PFN_ShowAddressOnMap pShowAddressOnMap;
        PFN_CancelNavigation pCancelNavigation;
        PFN_GetCurrentPos pGetCurrentPos;
    } m_entries;

    CGPSTomTomNavigator(const CGPSTomTomNavigator&) = delete;
    CGPSTomTomNavigator& operator=(const CGPSTomTomNavigator&) = delete;
};
