/*
 * Converts 96-dpi sizes with a dpi value that each axis reads on its first use and then keeps.
 */
#include "updater/Dpi.h"
#include <limits.h>

namespace
{

int ReadScreenDpi(int index)
{
    int value = 0;
    HDC hdc = ::GetDC(NULL);
    if (hdc != NULL)
    {
        value = GetDeviceCaps(hdc, index);
        ::ReleaseDC(NULL, hdc);
    }
    return value > 0 ? value : 96;
}

int Scale(int v, int dpi)
{
    long long magnitude = v < 0 ? -(long long)v : (long long)v;
    // Working on the magnitude rounds both signs alike: at 144 dpi, 5 gives (720 + 48) / 96 = 8
    // and -5 gives -8.
    long long scaled = (magnitude * dpi + 48) / 96;
    if (scaled > INT_MAX)
        scaled = INT_MAX;
    return v < 0 ? (int)-scaled : (int)scaled;
}

}

int ScaleX(int v)
{
    static int s_nDpi = ReadScreenDpi(LOGPIXELSX);
    return Scale(v, s_nDpi);
}

int ScaleY(int v)
{
    static int s_nDpi = ReadScreenDpi(LOGPIXELSY);
    return Scale(v, s_nDpi);
}
