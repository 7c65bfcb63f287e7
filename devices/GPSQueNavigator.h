#pragma once
// The Que navigation program through its library "QueAPI.dll" of the Windows folder, loaded
// by full path for each call and freed before the call returns: it holds nothing between
// calls. An address goes as its texts or, when it uses them, as its coordinates.
#include "afx.h"
#include "devices/GPSNavigator.h"

class CGPSQueNavigator : public CGPSNavigator
{
public:
    CGPSQueNavigator();
    virtual ~CGPSQueNavigator();

    // The library loads.
    virtual BOOL IsInstalled();
    virtual BOOL NavigateTo(CGPSAddress* pAddress);
    virtual BOOL ShowOnMap(CGPSAddress* pAddress);
    // TRUE only when the route was stopped.
    virtual BOOL CancelNavigation();

    // Empty when there is no Windows folder.
    static CString GetLibraryPath();
    // Letters the program's maps lack, spelt out: "æ" as "ae", "Æ" as "AE".
    static CString FoldLetters(const CString& text);
    // Degrees as signed 32-bit semicircles (2^31 / 180 a degree), truncated toward zero.
    static LONG ToSemicircles(double degrees);

    // The point symbols of a route and of the map view.
    enum { kRouteSymbol = 0, kMapSymbol = 0x2041 };
    // Characters of each text buffer, its terminator included.
    enum { kTextBuffer = 50 };

private:
    BOOL HandOver(CGPSAddress* pAddress, BOOL bRoute);
};
