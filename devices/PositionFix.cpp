/*
 * Fills a new fix with defaults that IsPositionValid rejects until both coordinates are set to
 * non-zero values.
 */
#include "devices/PositionFix.h"

CPositionFix::CPositionFix()
    : latitude(0.0), longitude(0.0), speed(0.0), heading(0.0), satellites(0), mobileCountryCode(-1),
      mobileNetworkCode(-1), locationAreaCode(-1), cellId(-1), fixTime(0), receiveTime(0)
{
}

BOOL IsPositionValid(const CPositionFix& fix)
{
    return fix.latitude != 0.0 && fix.longitude != 0.0;
}
