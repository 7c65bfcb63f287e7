/*
 * Answers the current time from the clock that was set, or from the system time while none is set.
 */
#include "devices/GPSClock.h"
#include <time.h>

namespace
{

CGPSClock* volatile g_pClock = NULL;

}

void SetGPSClock(CGPSClock* pClock)
{
    g_pClock = pClock;
}

__int64 GPSNow()
{
    CGPSClock* pClock = g_pClock;
    return pClock != NULL ? pClock->Now() : _time64(NULL);
}
