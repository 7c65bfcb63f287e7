/*
 * Turns 96-dpi lengths into device pixels and answers questions about the screen. The dpi values
 * behind ScaleX and ScaleY and the VGA flag are read once and kept, while IsVgaScreenNow and the
 * size metrics ask the system on each call.
 */
#include "ui/Dpi.h"
#include "aygshell.h"
#include <limits.h>

namespace
{

int gDpiX = 0;
int gDpiY = 0;

int ReadScreenCaps(int index)
{
    int value = 0;
    HDC hdc = ::GetDC(NULL);
    if (hdc != NULL)
    {
        value = GetDeviceCaps(hdc, index);
        ::ReleaseDC(NULL, hdc);
    }
    return value;
}

BYTE ComputeVgaFlag()
{
    return VgaFlagForDpi(ReadScreenCaps(LOGPIXELSX));
}

// Decided during start-up, before any window exists.
const BYTE gVgaFlag = ComputeVgaFlag();

}

int ScaleByDpi(int v, int dpi)
{
    // Widened before negating, since -INT_MIN does not fit an int. Example: v = -3 at 144 dpi
    // gives (3 * 144 + 48) / 96 = 5, so -5.
    long long magnitude = v < 0 ? -(long long)v : (long long)v;
    long long scaled = (magnitude * dpi + 48) / 96;
    if (scaled > INT_MAX)
        scaled = INT_MAX;
    return v < 0 ? (int)-scaled : (int)scaled;
}

int GetScreenDpiX()
{
    // 0 means not read yet; a failed reading is stored as 96 and so is not tried again.
    if (gDpiX == 0)
    {
        gDpiX = ReadScreenCaps(LOGPIXELSX);
        if (gDpiX <= 0)
            gDpiX = 96;
    }
    return gDpiX;
}

int GetScreenDpiY()
{
    if (gDpiY == 0)
    {
        gDpiY = ReadScreenCaps(LOGPIXELSY);
        if (gDpiY <= 0)
            gDpiY = 96;
    }
    return gDpiY;
}

int ScaleX(int v)
{
    return ScaleByDpi(v, GetScreenDpiX());
}

int ScaleY(int v)
{
    return ScaleByDpi(v, GetScreenDpiY());
}

BYTE VgaFlagForDpi(int dpiX)
{
    return dpiX == 192 ? 0 : 1;
}

BYTE GetVgaFlag()
{
    return gVgaFlag;
}

BOOL IsVgaScreenNow()
{
    return ReadScreenCaps(LOGPIXELSX) == 192;
}

BOOL IsPortraitScreen()
{
    return GetSystemMetrics(SM_CYSCREEN) > GetSystemMetrics(SM_CXSCREEN);
}

int GetScreenWidth()
{
    return GetSystemMetrics(SM_CXSCREEN);
}

int GetWorkHeight()
{
    // The desktop's SM_CYMENU is a window menu's height, not the device's menu bar's.
    return GetSystemMetrics(SM_CYSCREEN) - CeGetMenuBarHeight();
}
