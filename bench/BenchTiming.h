#pragma once
// The benchmarks' clock: seconds from the performance counter.
#include <windows.h>

inline double Now()
{
    static LARGE_INTEGER frequency = { 0 };
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}
