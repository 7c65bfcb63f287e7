#pragma once
// The shared memory through which a test steers the test TomTom bridge loaded into its
// process: the position its GetCurrentPos answers and the calls it got. One block per
// process, named by the process id, so test programs running at the same time keep apart.
#include <windows.h>
#include <stdio.h>

struct NavTestChannel
{
    // Set by the test.
    LONG hasPosition;           // GetCurrentPos answers with a position
    double latitude;
    double longitude;
    double heading;
    double speed;
    LONG delayMs;               // GetCurrentPos takes this long

    // Kept by the library.
    volatile LONG getCurrentPosCalls;
    volatile LONG otherCalls;
};

// The process's channel, made on first use by whichever side asks first; never unmapped.
inline NavTestChannel* OpenNavTestChannel()
{
    WCHAR name[96];
    _snwprintf(name, 96, L"Local\\TarvelNavTest-%lu", GetCurrentProcessId());
    name[95] = 0;
    HANDLE hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, sizeof(NavTestChannel), name);
    if (hMapping == NULL)
        return NULL;
    return (NavTestChannel*)MapViewOfFile(hMapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(NavTestChannel));
}
