#include "ui/Dpi.h"
#include "ceplatform.h"
#include <stdlib.h>
#include <limits.h>

namespace
{

enum { platformUnknown = 0, platformSmartphone = 1, platformPocketPC = 2 };

int gDpiX = 0;
int gDpiY = 0;
int gPlatformKind = platformUnknown;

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

// The device models the program knows; only the first three have tests that use them.
const LPCTSTR gModelMotorolaMC75 = _T("MOTOROLA MC75");
const LPCTSTR gModelOpticonH2 = _T("OPTICON H2");
const LPCTSTR gModelOpticonH21 = _T("OPTICON H-21");
const LPCTSTR gOtherModels[] = {
    _T("SYMBOL MC70"), _T("Symbol MC35"), _T("MOTOROLA MC70"), _T("MOTOROLA MC55"), _T("MOTOROLA MC65"),
};

CString GetSystemText(UINT action)
{
    wchar_t buffer[255];
    if (!CeSystemParametersInfo(action, sizeof(buffer), buffer, 0))
        return CString();
    buffer[254] = 0;
    return CString(buffer);
}

}

int ScaleByDpi(int v, int dpi)
{
    long long magnitude = v < 0 ? -(long long)v : (long long)v;
    long long scaled = (magnitude * dpi + 48) / 96;
    if (scaled > INT_MAX)
        scaled = INT_MAX;
    return v < 0 ? (int)-scaled : (int)scaled;
}

int GetScreenDpiX()
{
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
    return GetSystemMetrics(SM_CYSCREEN) - GetSystemMetrics(SM_CYMENU);
}

CString GetPlatformType()
{
    return GetSystemText(SPI_GETPLATFORMTYPE);
}

CString GetOemInfo()
{
    return GetSystemText(SPI_GETOEMINFO);
}

BOOL IsSmartphone()
{
    if (gPlatformKind == platformUnknown)
        gPlatformKind = GetPlatformType() == _T("SmartPhone") ? platformSmartphone : platformPocketPC;
    return gPlatformKind == platformSmartphone;
}

BOOL IsPocketPC()
{
    if (gPlatformKind == platformUnknown)
        gPlatformKind = GetPlatformType() == _T("PocketPC") ? platformPocketPC : platformSmartphone;
    return gPlatformKind == platformPocketPC;
}

BOOL IsDeviceModel(LPCTSTR pszModel)
{
    if (pszModel == NULL)
        return FALSE;
    CString model(pszModel);
    CString oem = GetOemInfo();
    return oem.Left(model.GetLength()).CompareNoCase(model) == 0;
}

BOOL IsMotorolaMC75()
{
    return IsDeviceModel(gModelMotorolaMC75);
}

BOOL IsOpticonH2()
{
    return IsDeviceModel(gModelOpticonH2);
}

BOOL IsOpticonH21()
{
    return IsDeviceModel(gModelOpticonH21);
}

char* StringToMultiByte(LPCTSTR pszText)
{
    if (pszText == NULL)
        pszText = _T("");
    // Character by character, so that one the encoding lacks costs only itself.
    size_t total = 0;
    char one[MB_LEN_MAX];
    for (LPCTSTR p = pszText; *p; ++p)
    {
        int n = wctomb(one, *p);
        total += n > 0 ? (size_t)n : 1;
    }
    char* pBuffer = new char[total + 1]();
    size_t pos = 0;
    for (LPCTSTR p = pszText; *p; ++p)
    {
        int n = wctomb(one, *p);
        if (n > 0)
        {
            memcpy(pBuffer + pos, one, n);
            pos += n;
        }
        else
            pBuffer[pos++] = '?';
    }
    return pBuffer;
}
