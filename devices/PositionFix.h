#pragma once
// One GPS fix as the position sources deliver it, and the interface through which they
// deliver it.
#include <windows.h>

struct CPositionFix
{
    // Every number 0 except the four cell fields, which are -1 (unknown).
    CPositionFix();

    double latitude;        // degrees
    double longitude;       // degrees
    double speed;           // km/h
    double heading;         // degrees
    int satellites;         // satellites used
    int mobileCountryCode;
    int mobileNetworkCode;
    int locationAreaCode;
    int cellId;
    __int64 fixTime;        // seconds since 1970 UTC, as the source gives the fix
    __int64 receiveTime;    // device clock when the fix arrived; 0 when the source sets none
};

// A fix at exactly 0 degrees in either coordinate counts as no position.
BOOL IsPositionValid(const CPositionFix& fix);

// What a position source calls, on its own thread.
class CPositionListener
{
public:
    virtual void OnPosition(CPositionFix fix) = 0;  // every position that passed the throttle
    virtual void OnFix(CPositionFix fix) = 0;       // a position for recording
    virtual void OnDeviceState(BYTE nState) = 0;    // the receiver's state changed

protected:
    ~CPositionListener() {}
};
