#pragma once
// The shared memory through which a test steers the test navigation libraries loaded into
// its process (the TomTom bridge, the Que library): the position GetCurrentPos answers,
// which calls fail, and the navigation calls they got with their arguments, in order. One
// block per process, named by the process id, so test programs running at the same time
// keep apart.
#include <windows.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>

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

    // Set by the test: the names of the calls that fail, each followed by ";"; what a Que
    // call that succeeds answers (only its low 16 bits must be 0).
    WCHAR failing[256];
    LONG queSuccess;

    // Set by the test for the CoPilot SDK: how many connection checks answer "not yet"
    // before one answers connected (-1: never); each search level's answer, entries
    // "id|street|city|postal code" separated by ";" (empty: no match).
    LONG connectAfter;
    WCHAR cityResults[1024];
    WCHAR postcodeResults[1024];
    WCHAR streetResults[1024];
    WCHAR houseResults[1024];
    // Kept by the SDK: the connection checks.
    volatile LONG isConnectedCalls;

    // Kept by the libraries: one line a navigation call, "Name(argument|argument...)\n".
    volatile LONG logLength;
    WCHAR log[16384];
};

inline bool NavCallFails(NavTestChannel* p, const wchar_t* pszName)
{
    WCHAR item[80];
    _snwprintf(item, 80, L"%ls;", pszName);
    item[79] = 0;
    return p != NULL && wcsstr(p->failing, item) != NULL;
}

// Appends a line to the call log; a log that is full keeps what it has and marks the end.
inline void NavLogCall(NavTestChannel* p, const wchar_t* pszLine)
{
    if (p == NULL)
        return;
    size_t n = wcslen(pszLine);
    const LONG capacity = (LONG)(sizeof(p->log) / sizeof(p->log[0])) - 2;
    if (p->logLength + (LONG)n + 1 > capacity)
    {
        p->log[p->logLength] = L'!';
        return;
    }
    memcpy(p->log + p->logLength, pszLine, n * sizeof(WCHAR));
    p->log[p->logLength + n] = L'\n';
    p->logLength += (LONG)n + 1;
    p->log[p->logLength] = 0;
}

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
