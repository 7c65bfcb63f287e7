/*
 * Works out a fix's age by whole-number division, so 119 seconds give 1 minute and a fix 59
 * seconds ahead gives 0.
 */
#include "devices/GPSPosition.h"
#include <time.h>

IMPLEMENT_DYNAMIC(CGPSPosition, CVKOObject)

CGPSPosition::CGPSPosition()
    : m_latitude(0.0),
      m_longitude(0.0),
      m_nSatellites(0),
      m_fixTime(0)
{
}

__int64 CGPSPosition::GetAgeMinutes() const
{
    return GetAgeMinutes(_time64(NULL));
}

__int64 CGPSPosition::GetAgeMinutes(__int64 now) const
{
    return (now - m_fixTime) / 60;
}
