#pragma once
// The telephony calls of Windows CE that read the phone's identity: the desktop's TAPI
// declarations (tapi.h) with CE's phone extension (lineGetGeneralInfo).
//
// A desktop has no phone. It shows one line device, named "Cellular Line", exactly when the
// device key (regext.h: CeGetDeviceKey, under HKEY_CURRENT_USER) holds the REG_SZ value
// "IMEI"; that text is the line's serial number. Without it there are no line devices.
// Only the calls below exist; the program links no other TAPI.
#include <windows.h>
#include <tapi.h>

#define CE_CELLULAR_LINE_NAME L"Cellular Line"

typedef struct linegeneralinfo_tag
{
    DWORD dwTotalSize;
    DWORD dwNeededSize;
    DWORD dwUsedSize;
    DWORD dwManufacturerSize;
    DWORD dwManufacturerOffset;
    DWORD dwModelSize;
    DWORD dwModelOffset;
    DWORD dwRevisionSize;
    DWORD dwRevisionOffset;
    DWORD dwSerialNumberSize;
    DWORD dwSerialNumberOffset;
    DWORD dwSubscriberNumberSize;
    DWORD dwSubscriberNumberOffset;
} LINEGENERALINFO, *LPLINEGENERALINFO;

// The line's maker, model, revision, serial number (the IMEI) and subscriber number, as
// UTF-16 texts with their terminators behind the fixed part; sizes are in bytes. A record
// too small for the texts gets only dwNeededSize (and the fixed part).
LONG WINAPI lineGetGeneralInfo(HLINE hLine, LPLINEGENERALINFO lpLineGeneralInfo);

// Declared by tapi.h and implemented here: lineInitializeExW, lineShutdown,
// lineNegotiateAPIVersion, lineGetDevCapsW, lineOpenW, lineNegotiateExtVersion, lineClose.
