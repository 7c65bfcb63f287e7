#include "ceclock.h"
#include "regext.h"
#include <stdlib.h>

namespace
{

// The steered moment, when the device key holds a readable one.
BOOL ReadClockSeconds(__int64& seconds)
{
    wchar_t key[MAX_PATH];
    CeGetDeviceKey(key, MAX_PATH);
    wchar_t text[32];
    DWORD cb = sizeof(text) - sizeof(wchar_t);
    if (RegGetValueW(HKEY_CURRENT_USER, key, L"ClockSeconds", RRF_RT_REG_SZ, NULL, text, &cb) != ERROR_SUCCESS)
        return FALSE;
    wchar_t* end = NULL;
    seconds = _wcstoi64(text, &end, 10);
    return end != text && *end == 0;
}

}

void CeGetSystemTime(LPSYSTEMTIME lpSystemTime)
{
    if (lpSystemTime == NULL)
        return;
    __int64 seconds = 0;
    if (!ReadClockSeconds(seconds))
    {
        ::GetSystemTime(lpSystemTime);
        return;
    }
    // FILETIME counts 100-ns steps from 1601; a moment it cannot hold falls back to 1601.
    __int64 ticks = (seconds + 11644473600LL) * 10000000LL;
    if (seconds < -11644473600LL || seconds > 900000000000LL)
        ticks = 0;
    FILETIME ft;
    ft.dwLowDateTime = (DWORD)(ticks & 0xFFFFFFFF);
    ft.dwHighDateTime = (DWORD)((unsigned __int64)ticks >> 32);
    if (!::FileTimeToSystemTime(&ft, lpSystemTime))
        ::GetSystemTime(lpSystemTime);
}
