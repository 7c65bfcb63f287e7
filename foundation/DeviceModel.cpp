/*
 * Tells which platform kind and which handheld model the program runs on. Both answers come from
 * one system-parameter query that turns a failed call into an empty string. The platform tests
 * share a variable that the first of them fills, while the model tests compare a name with the OEM
 * text.
 */
#include "foundation/DeviceModel.h"
#include "ceplatform.h"

namespace
{

enum { platformUnknown = 0, platformSmartphone = 1, platformPocketPC = 2 };

int gPlatformKind = platformUnknown;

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
    // The last slot is closed by hand, so the CString constructor always finds an end within the
    // buffer.
    buffer[254] = 0;
    return CString(buffer);
}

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
    // "Motorola MC75A" cut to the 13 characters of "MOTOROLA MC75" matches; a shorter OEM text
    // stays whole and fails, and an empty name matches every device.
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
