#pragma once
// The GPS Intermediate Driver of Windows Mobile: one shared receiver that any number of
// programs open, read the latest position and device state from, and are told of new data
// through two events of their own.
//
// The calls bind the platform's gpsapi.dll (system folder) at run time when it is there. A
// desktop has none: there a scripted receiver stands in, steered through the device key
// (regext.h: CeGetDeviceKey, under HKEY_CURRENT_USER):
//   "GpsTrack"     (REG_SZ) path of the track file the receiver plays; absent or empty: the
//                  device has no GPS and GPSOpenDevice fails.
//   "GpsStepEvent" (REG_SZ) name of an auto-reset event; each time it is set, the receiver
//                  takes the track's next record.
//   "GpsOpenCount" (REG_DWORD) devices open at this moment, kept up by the receiver.
// Track file: one record per line; blank lines and lines starting with "#" are skipped.
//   interval <ms>   the receiver also takes the next record every <ms> by itself
//   loop            after the last record the track starts again (otherwise it stays there)
//   pos key=value...   a new position: lat, lon (degrees), speed (knots), heading (degrees),
//                      used (satellites used), view (satellites in view), utc (seconds since
//                      1970, UTC), fields (the valid-field bits; without it, the bits of the
//                      keys given); "pos fail" makes the next GPSGetPosition fail
//   state service=<n> device=<n>   a device-state change
// Every record signals the matching event of each open device.
#include <windows.h>

#define GPS_VERSION_1 1
#define GPS_MAX_SATELLITES 12
#define GPS_MAX_PREFIX_NAME 16
#define GPS_MAX_FRIENDLY_NAME 64

#define GPS_VALID_UTC_TIME                      0x00000001
#define GPS_VALID_LATITUDE                      0x00000002
#define GPS_VALID_LONGITUDE                     0x00000004
#define GPS_VALID_SPEED                         0x00000008
#define GPS_VALID_HEADING                       0x00000010
#define GPS_VALID_MAGNETIC_VARIATION            0x00000020
#define GPS_VALID_ALTITUDE_WRT_SEA_LEVEL        0x00000040
#define GPS_VALID_ALTITUDE_WRT_ELLIPSOID        0x00000080
#define GPS_VALID_POSITION_DILUTION_OF_PRECISION 0x00000100
#define GPS_VALID_HORIZONTAL_DILUTION_OF_PRECISION 0x00000200
#define GPS_VALID_VERTICAL_DILUTION_OF_PRECISION 0x00000400
#define GPS_VALID_SATELLITE_COUNT               0x00000800
#define GPS_VALID_SATELLITES_USED_PRNS          0x00001000
#define GPS_VALID_SATELLITES_IN_VIEW            0x00002000
#define GPS_VALID_SATELLITES_IN_VIEW_PRNS       0x00004000
#define GPS_VALID_SATELLITES_IN_VIEW_ELEVATION  0x00008000
#define GPS_VALID_SATELLITES_IN_VIEW_AZIMUTH    0x00010000
#define GPS_VALID_SATELLITES_IN_VIEW_SIGNAL_TO_NOISE_RATIO 0x00020000

// Service and device states of GPS_DEVICE.
#define SERVICE_STATE_OFF 0
#define SERVICE_STATE_ON 1

typedef struct _GPS_POSITION
{
    DWORD dwVersion;        // GPS_VERSION_1
    DWORD dwSize;           // sizeof(GPS_POSITION)
    DWORD dwValidFields;    // GPS_VALID_ bits
    DWORD dwFlags;
    SYSTEMTIME stUTCTime;
    double dblLatitude;     // degrees, north positive
    double dblLongitude;    // degrees, east positive
    float flSpeed;          // knots
    float flHeading;        // degrees, true north
    double dblMagneticVariation;
    float flAltitudeWRTSeaLevel;
    float flAltitudeWRTEllipsoid;
    DWORD FixQuality;
    DWORD FixType;
    DWORD SelectionType;
    float flPositionDilutionOfPrecision;
    float flHorizontalDilutionOfPrecision;
    float flVerticalDilutionOfPrecision;
    DWORD dwSatelliteCount; // satellites used for the fix
    DWORD rgdwSatellitesUsedPRNs[GPS_MAX_SATELLITES];
    DWORD dwSatellitesInView;
    DWORD rgdwSatellitesInViewPRNs[GPS_MAX_SATELLITES];
    DWORD rgdwSatellitesInViewElevation[GPS_MAX_SATELLITES];
    DWORD rgdwSatellitesInViewAzimuth[GPS_MAX_SATELLITES];
    DWORD rgdwSatellitesInViewSignalToNoiseRatio[GPS_MAX_SATELLITES];
} GPS_POSITION;

typedef struct _GPS_DEVICE
{
    DWORD dwVersion;        // GPS_VERSION_1
    DWORD dwSize;           // sizeof(GPS_DEVICE)
    DWORD dwServiceState;
    DWORD dwDeviceState;
    FILETIME ftLastDataReceived;
    WCHAR szGPSDriverPrefix[GPS_MAX_PREFIX_NAME];
    WCHAR szGPSMultiplexPrefix[GPS_MAX_PREFIX_NAME];
    WCHAR szGPSFriendlyName[GPS_MAX_FRIENDLY_NAME];
} GPS_DEVICE;

// Opens the receiver; hNewLocationData and hDeviceStateChange are the caller's events, set
// when a new position or a state change arrives. NULL on failure (GetLastError tells).
HANDLE WINAPI GPSOpenDevice(HANDLE hNewLocationData, HANDLE hDeviceStateChange, const WCHAR* szDeviceName,
                            DWORD dwFlags);
// The latest position, no older than dwMaximumAge ms. ERROR_SUCCESS, or ERROR_INVALID_PARAMETER
// for a bad handle or a record whose version or size is not GPS_VERSION_1 and its own size.
DWORD WINAPI GPSGetPosition(HANDLE hGPSDevice, GPS_POSITION* pGPSPosition, DWORD dwMaximumAge, DWORD dwFlags);
// The receiver's state; the same checks of the record.
DWORD WINAPI GPSGetDeviceState(GPS_DEVICE* pGPSDevice);
DWORD WINAPI GPSCloseDevice(HANDLE hGPSDevice);
