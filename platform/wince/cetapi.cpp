/*
 * Answers a small set of TAPI calls for one simulated phone line, whose presence is read from the
 * registry again by each call that takes a device number. A caller initializes, negotiates a
 * version, may read the capabilities, and opens the line to ask for its general information.
 * Application and line handles are plain numbers with a tag in the upper half and no table behind
 * them, so a check establishes the kind of handle and not whether it is still open. Records of
 * variable size are filled through PutText, which packs texts behind the fixed part and adds up
 * the space they need.
 */
#include "cetapi.h"
#include "regext.h"
#include <wchar.h>

namespace
{

// The single API version offered, 2.0, with the major number in the high word; negotiation yields
// this or fails.
const DWORD kApiVersion = 0x00020000;
const DWORD kExtVersion = 0x00010000;
// Tags use only the upper 16 bits, because NewHandle puts a counter into the lower 16.
const DWORD kLineAppTag = 0x54410000;
const DWORD kLineTag = 0x4C490000;

// Shared by both kinds of handle. It starts at zero and is incremented before use, so the first
// number given out is 1.
LONG gNextHandle;

// The phone's serial number; FALSE when this desktop shows no phone.
BOOL ReadImei(wchar_t* pszImei, DWORD cchImei)
{
    wchar_t key[MAX_PATH];
    CeGetDeviceKey(key, MAX_PATH);
    HKEY hKey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return FALSE;
    DWORD type = 0;
    // One character is held back for the terminator added below: a buffer of 64 characters offers
    // 126 bytes. A longer value makes the query fail, which counts as no phone.
    DWORD cb = (cchImei - 1) * sizeof(wchar_t);
    LONG rc = RegQueryValueExW(hKey, L"IMEI", NULL, &type, (LPBYTE)pszImei, &cb);
    RegCloseKey(hKey);
    if (rc != ERROR_SUCCESS || type != REG_SZ)
        return FALSE;
    // The stored text may lack its terminator. cb now holds the bytes read, at most 126 for a
    // 64-character buffer, so the index is at most 63.
    pszImei[cb / sizeof(wchar_t)] = 0;
    return TRUE;
}

// The value's presence and type decide, not its content: an empty IMEI text still gives one line.
DWORD CountLines()
{
    wchar_t imei[64];
    return ReadImei(imei, 64) ? 1 : 0;
}

// The interlocked increment gives threads different numbers, and the mask keeps the counter out of
// the tag. The first application handle is 0x54410001.
DWORD NewHandle(DWORD tag)
{
    return tag | ((DWORD)InterlockedIncrement(&gNextHandle) & 0xFFFF);
}

// Comparing the tag refuses a line handle where an application handle is expected, and the other
// way round.
BOOL IsHandle(DWORD handle, DWORD tag)
{
    return (handle & 0xFFFF0000) == tag && (handle & 0xFFFF) != 0;
}

// Appends a text behind a variable-size record, or only counts it when it does not fit.
void PutText(BYTE* record, DWORD cbTotal, DWORD& cbUsed, DWORD& cbNeeded, LPCWSTR text,
             DWORD& cbSizeField, DWORD& offsetField)
{
    DWORD cb = (DWORD)((wcslen(text) + 1) * sizeof(wchar_t));
    // Counted whether or not the text fits, so that after the last text the total tells the caller
    // how large a record to bring next time.
    cbNeeded += cb;
    // The test uses cbNeeded, not cbUsed. The two are equal until a text fails to fit; from then
    // on cbNeeded is too large for good, so no later, shorter text is stored either.
    if (cbNeeded <= cbTotal)
    {
        memcpy(record + cbUsed, text, cb);
        cbSizeField = cb;
        offsetField = cbUsed;
        cbUsed += cb;
    }
    else
    {
        cbSizeField = 0;
        offsetField = 0;
    }
}

}

LONG WINAPI lineInitializeExW(LPHLINEAPP lphLineApp, HINSTANCE hInstance, LINECALLBACK lpfnCallback,
                              LPCWSTR lpszFriendlyAppName, LPDWORD lpdwNumDevs, LPDWORD lpdwAPIVersion,
                              LPLINEINITIALIZEEXPARAMS lpLineInitializeExParams)
{
    (void)hInstance; (void)lpfnCallback; (void)lpszFriendlyAppName;
    if (lphLineApp == NULL || lpdwNumDevs == NULL || lpdwAPIVersion == NULL)
        return LINEERR_INVALPOINTER;
    // On entry this holds the highest version the caller supports. Anything below 2.0 is refused,
    // and anything higher is lowered to 2.0 on return.
    if (*lpdwAPIVersion < kApiVersion)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    if (lpLineInitializeExParams != NULL)
    {
        if (lpLineInitializeExParams->dwTotalSize < sizeof(LINEINITIALIZEEXPARAMS))
            return LINEERR_STRUCTURETOOSMALL;
        lpLineInitializeExParams->dwNeededSize = sizeof(LINEINITIALIZEEXPARAMS);
        lpLineInitializeExParams->dwUsedSize = sizeof(LINEINITIALIZEEXPARAMS);
        // No line here ever changes state, so there is nothing to signal.
        if ((lpLineInitializeExParams->dwOptions & 0xF) == LINEINITIALIZEEXOPTION_USEEVENT)
            lpLineInitializeExParams->Handles.hEvent = NULL;
    }
    *lpdwAPIVersion = kApiVersion;
    *lpdwNumDevs = CountLines();
    *lphLineApp = NewHandle(kLineAppTag);
    return 0;
}

// There is nothing to release, since the handle is only a number.
LONG WINAPI lineShutdown(HLINEAPP hLineApp)
{
    return IsHandle(hLineApp, kLineAppTag) ? 0 : LINEERR_INVALAPPHANDLE;
}

LONG WINAPI lineNegotiateAPIVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPILowVersion,
                                    DWORD dwAPIHighVersion, LPDWORD lpdwAPIVersion, LPLINEEXTENSIONID lpExtensionID)
{
    if (!IsHandle(hLineApp, kLineAppTag))
        return LINEERR_INVALAPPHANDLE;
    if (lpdwAPIVersion == NULL || lpExtensionID == NULL)
        return LINEERR_INVALPOINTER;
    // With one line only device 0 passes; with none the count is 0 and even device 0 is refused.
    if (dwDeviceID >= CountLines())
        return LINEERR_BADDEVICEID;
    // The caller's range must include 2.0: 0x00010004 to 0x00020002 does, 0x00010003 to 0x00010004
    // does not.
    if (dwAPILowVersion > kApiVersion || dwAPIHighVersion < kApiVersion)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    *lpdwAPIVersion = kApiVersion;
    memset(lpExtensionID, 0, sizeof(*lpExtensionID));
    return 0;
}

LONG WINAPI lineGetDevCapsW(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion, DWORD dwExtVersion,
                            LPLINEDEVCAPS lpLineDevCaps)
{
    (void)dwExtVersion;
    if (!IsHandle(hLineApp, kLineAppTag))
        return LINEERR_INVALAPPHANDLE;
    if (lpLineDevCaps == NULL)
        return LINEERR_INVALPOINTER;
    if (dwDeviceID >= CountLines())
        return LINEERR_BADDEVICEID;
    if (dwAPIVersion != kApiVersion)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    DWORD cbTotal = lpLineDevCaps->dwTotalSize;
    if (cbTotal < sizeof(LINEDEVCAPS))
        return LINEERR_STRUCTURETOOSMALL;
    // Spares the first DWORD, dwTotalSize, which belongs to the caller. This has to precede
    // PutText, whose sizes and offsets it would otherwise wipe out.
    memset((BYTE*)lpLineDevCaps + sizeof(DWORD), 0, sizeof(LINEDEVCAPS) - sizeof(DWORD));
    DWORD cbUsed = sizeof(LINEDEVCAPS);
    DWORD cbNeeded = sizeof(LINEDEVCAPS);
    // The name takes 28 bytes with its terminator. A record of just the fixed size still succeeds,
    // with name size and offset 0 and dwNeededSize 28 bytes larger.
    PutText((BYTE*)lpLineDevCaps, cbTotal, cbUsed, cbNeeded, CE_CELLULAR_LINE_NAME,
            lpLineDevCaps->dwLineNameSize, lpLineDevCaps->dwLineNameOffset);
    lpLineDevCaps->dwStringFormat = STRINGFORMAT_UNICODE;
    lpLineDevCaps->dwNumAddresses = 1;
    lpLineDevCaps->dwMediaModes = LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM;
    lpLineDevCaps->dwNeededSize = cbNeeded;
    lpLineDevCaps->dwUsedSize = cbUsed;
    return 0;
}

// The callback value, privileges, media modes and call parameters are ignored, so none of them can
// make the opening fail.
LONG WINAPI lineOpenW(HLINEAPP hLineApp, DWORD dwDeviceID, LPHLINE lphLine, DWORD dwAPIVersion,
                      DWORD dwExtVersion, DWORD_PTR dwCallbackInstance, DWORD dwPrivileges,
                      DWORD dwMediaModes, LPLINECALLPARAMS const lpCallParams)
{
    (void)dwExtVersion; (void)dwCallbackInstance; (void)dwPrivileges; (void)dwMediaModes; (void)lpCallParams;
    if (!IsHandle(hLineApp, kLineAppTag))
        return LINEERR_INVALAPPHANDLE;
    if (lphLine == NULL)
        return LINEERR_INVALPOINTER;
    if (dwDeviceID >= CountLines())
        return LINEERR_BADDEVICEID;
    if (dwAPIVersion != kApiVersion)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    *lphLine = NewHandle(kLineTag);
    return 0;
}

LONG WINAPI lineNegotiateExtVersion(HLINEAPP hLineApp, DWORD dwDeviceID, DWORD dwAPIVersion,
                                    DWORD dwExtLowVersion, DWORD dwExtHighVersion, LPDWORD lpdwExtVersion)
{
    if (!IsHandle(hLineApp, kLineAppTag))
        return LINEERR_INVALAPPHANDLE;
    if (lpdwExtVersion == NULL)
        return LINEERR_INVALPOINTER;
    if (dwDeviceID >= CountLines())
        return LINEERR_BADDEVICEID;
    if (dwAPIVersion != kApiVersion)
        return LINEERR_INCOMPATIBLEAPIVERSION;
    if (dwExtLowVersion > kExtVersion || dwExtHighVersion < kExtVersion)
        return LINEERR_INCOMPATIBLEEXTVERSION;
    *lpdwExtVersion = kExtVersion;
    return 0;
}

// A line handle is not tied to its application handle, so it can still be closed after
// lineShutdown.
LONG WINAPI lineClose(HLINE hLine)
{
    return IsHandle(hLine, kLineTag) ? 0 : LINEERR_INVALLINEHANDLE;
}

LONG WINAPI lineGetGeneralInfo(HLINE hLine, LPLINEGENERALINFO lpLineGeneralInfo)
{
    if (!IsHandle(hLine, kLineTag))
        return LINEERR_INVALLINEHANDLE;
    if (lpLineGeneralInfo == NULL)
        return LINEERR_INVALPOINTER;
    DWORD cbTotal = lpLineGeneralInfo->dwTotalSize;
    if (cbTotal < sizeof(LINEGENERALINFO))
        return LINEERR_STRUCTURETOOSMALL;
    wchar_t imei[64];
    // Read before the record is changed, so a failure leaves it untouched. The value may have
    // vanished since the line was opened.
    if (!ReadImei(imei, 64))
        return LINEERR_NODEVICE;
    memset((BYTE*)lpLineGeneralInfo + sizeof(DWORD), 0, sizeof(LINEGENERALINFO) - sizeof(DWORD));
    BYTE* record = (BYTE*)lpLineGeneralInfo;
    DWORD cbUsed = sizeof(LINEGENERALINFO);
    DWORD cbNeeded = sizeof(LINEGENERALINFO);
    // An empty text still takes 2 bytes for its terminator and gets a valid offset. The fixed part
    // is 52 bytes, so maker, model and revision land at 52, 54 and 56.
    PutText(record, cbTotal, cbUsed, cbNeeded, L"", lpLineGeneralInfo->dwManufacturerSize,
            lpLineGeneralInfo->dwManufacturerOffset);
    PutText(record, cbTotal, cbUsed, cbNeeded, L"", lpLineGeneralInfo->dwModelSize,
            lpLineGeneralInfo->dwModelOffset);
    PutText(record, cbTotal, cbUsed, cbNeeded, L"", lpLineGeneralInfo->dwRevisionSize,
            lpLineGeneralInfo->dwRevisionOffset);
    // A 15-digit number starts at offset 58 and takes 32 bytes, which puts the subscriber number
    // at 90 and the size needed at 92.
    PutText(record, cbTotal, cbUsed, cbNeeded, imei, lpLineGeneralInfo->dwSerialNumberSize,
            lpLineGeneralInfo->dwSerialNumberOffset);
    PutText(record, cbTotal, cbUsed, cbNeeded, L"", lpLineGeneralInfo->dwSubscriberNumberSize,
            lpLineGeneralInfo->dwSubscriberNumberOffset);
    lpLineGeneralInfo->dwNeededSize = cbNeeded;
    lpLineGeneralInfo->dwUsedSize = cbUsed;
    return 0;
}
