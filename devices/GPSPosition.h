#pragma once
// One GPS fix as it travels with a registration. The tracker never changes a position
// that it has handed out, so a holder keeps the values it was given.
#include "foundation/VKOObject.h"

class CGPSPosition : public CVKOObject
{
    DECLARE_DYNAMIC(CGPSPosition)

public:
    CGPSPosition();

    void SetLatitude(double latitude) { m_latitude = latitude; }
    double GetLatitude() const { return m_latitude; }
    void SetLongitude(double longitude) { m_longitude = longitude; }
    double GetLongitude() const { return m_longitude; }
    void SetSatellites(int satellites) { m_nSatellites = satellites; }
    int GetSatellites() const { return m_nSatellites; }
    // Seconds since 1970-01-01 UTC on the device clock.
    void SetFixTime(__int64 fixTime) { m_fixTime = fixTime; }
    __int64 GetFixTime() const { return m_fixTime; }

    // Whole minutes since the fix, truncated toward zero.
    __int64 GetAgeMinutes() const;
    __int64 GetAgeMinutes(__int64 now) const;

private:
    double m_latitude;      // degrees, north positive
    double m_longitude;     // degrees, east positive
    int m_nSatellites;
    __int64 m_fixTime;
};
