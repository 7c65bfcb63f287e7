#pragma once
// The device clock as the GPS sources, the recorder and the tracker read it: seconds since
// 1970-01-01 UTC. Tests put a clock of their own in its place.
#include <windows.h>

class CGPSClock
{
public:
    virtual ~CGPSClock() {}
    virtual __int64 Now() = 0;
};

// The clock in use; NULL puts the device clock back. Not owned.
void SetGPSClock(CGPSClock* pClock);
__int64 GPSNow();
