/*
 * Keeps the log-on settings as narrow texts owned by the object, and reads the device description,
 * device identifier and IMEI from the platform. Settings are stored through SetText, which frees
 * the old value and converts the new one from wide characters. Free functions return the platform
 * texts in new[] buffers, and two getters cache the description and the IMEI. The IMEI comes from
 * TAPI: ReadImei opens the line that FindLineDevice picks by name and copies its serial number.
 * Nothing here takes a lock.
 */
#include "messaging/XMLConnectionParams.h"
#include "messaging/Base64.h"
#include "messaging/BuildSettings.h"
#include "messaging/NarrowText.h"
#include "ceidentity.h"
#include "ceplatform.h"
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <new>

namespace
{

const int kImeiChars = 255;
const DWORD kTapiVersion = 0x00020000;
const DWORD kTapiExtVersion = 0x00010000;

// Wipes the text up to its terminator before freeing it, since the password goes this way too; the
// NULL afterwards makes a second call harmless.
void FreeText(char*& field)
{
    if (field != NULL)
    {
        SecureZeroMemory(field, strlen(field));
        delete[] field;
        field = NULL;
    }
}


}

CXMLConnectionParams::CXMLConnectionParams()
    : m_port(PortNotSet), m_reconnectDelay(8000), m_keepAliveInterval(0), m_clientRevision(0),
      m_host(NULL), m_user(NULL), m_password(NULL), m_appName(NULL), m_clientId(NULL),
      m_deviceText(NULL), m_imei(NULL), m_extraLine(NULL), m_plainPassword(0),
      m_deviceTextRead(FALSE), m_imeiRead(FALSE)
{
}

CXMLConnectionParams::~CXMLConnectionParams()
{
    FreeText(m_host);
    FreeText(m_user);
    FreeText(m_password);
    FreeText(m_appName);
    FreeText(m_clientId);
    FreeText(m_deviceText);
    FreeText(m_imei);
    FreeText(m_extraLine);
}

// The old text is freed first, so a pointer got earlier from a getter is dead after a set, even
// when the new text is NULL.
void CXMLConnectionParams::SetText(char*& field, LPCWSTR text)
{
    FreeText(field);
    if (text == NULL)
        return;
    int n = NarrowTextLength(text);
    // Room for n characters and the terminator, with one spare; an n of -1 still gives one byte,
    // enough for the empty text.
    field = new (std::nothrow) char[n + 2];
    if (field == NULL)
    {
        MessageBoxW(NULL, L"Maskinen er i ferd med \x00e5 g\x00e5 tom for minne.", L"Error",
                    MB_OK | MB_ICONERROR | MB_TOPMOST);
        return;
    }
    // A text that cannot be converted ends up empty, not NULL; IsComplete counts both as missing.
    if (n < 0 || !ToNarrowText(text, field, n + 1))
        field[0] = 0;
}

BOOL CXMLConnectionParams::IsComplete() const
{
    return m_host != NULL && m_host[0] != 0 && m_user != NULL && m_user[0] != 0
        && m_password != NULL && m_password[0] != 0 && m_appName != NULL && m_appName[0] != 0
        && m_port != PortNotSet;
}

LPCSTR CXMLConnectionParams::GetDeviceName()
{
    if (!m_deviceTextRead)
    {
        // Set before the read, so the platform is asked just once even if it has nothing to give.
        m_deviceTextRead = TRUE;
        LPWSTR description = GetDeviceDescription();
        SetText(m_deviceText, description);
        delete[] description;
    }
    return m_deviceText;
}

LPCSTR CXMLConnectionParams::GetImei()
{
    if (!m_imeiRead)
    {
        m_imeiRead = TRUE;
        LPWSTR imei = ::GetImei();
        SetText(m_imei, imei);
        delete[] imei;
    }
    return m_imei;
}

LPWSTR GetDeviceDescription()
{
    wchar_t version[200] = L"";
    OSVERSIONINFOW info;
    memset(&info, 0, sizeof(info));
    // GetVersionExW fails unless the structure's size is filled in; version then stays empty and
    // the parentheses in the result hold nothing.
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (GetVersionExW(&info))
#pragma GCC diagnostic pop
        swprintf(version, 200, L"v%d.%d %ls build %d", (int)info.dwMajorVersion, (int)info.dwMinorVersion,
                 info.szCSDVersion, (int)info.dwBuildNumber);

    wchar_t platform[128] = L"";
    wchar_t oem[128] = L"";
    if (!CeSystemParametersInfo(SPI_GETPLATFORMTYPE, sizeof(platform), platform, 0))
        platform[0] = 0;
    if (!CeSystemParametersInfo(SPI_GETOEMINFO, sizeof(oem), oem, 0))
        oem[0] = 0;

    // The 5 covers the two spaces, the two parentheses and the terminator.
    size_t n = wcslen(platform) + wcslen(version) + wcslen(oem) + 5;
    LPWSTR text = new wchar_t[n];
    swprintf(text, n, L"%ls (%ls) %ls", platform, version, oem);
    return text;
}

LPSTR GetDeviceId()
{
    LPCWSTR data = GetDeviceIdData();
    BYTE id[GETDEVICEUNIQUEID_V1_OUTPUT];
    DWORD cb = sizeof(id);
    char* text = NULL;
    // The platform mixes the application data into the identifier, so other data gives the same
    // device another identifier. The 20 bytes of a full result become 7 groups of 4 base64
    // characters, 28 in all.
    if (SUCCEEDED(GetDeviceUniqueID((LPBYTE)data, (DWORD)(wcslen(data) * sizeof(wchar_t)), GETDEVICEUNIQUEID_V1,
                                    id, &cb))
        && cb == sizeof(id))
        text = CTLBase64::Encode(id, (int)cb);
    if (text == NULL)
    {
        text = new char[1];
        text[0] = 0;
    }
    return text;
}

int FindLineDevice(HLINEAPP lineApp, DWORD deviceCount, DWORD lowVersion, DWORD highVersion, LPCWSTR name)
{
    int found = -1;
    for (DWORD device = 0; device < deviceCount; device++)
    {
        DWORD version = 0;
        LINEEXTENSIONID extension;
        // Each device negotiates its own API version, which the capability calls below must then
        // use; a device that offers none in the range is passed over.
        if (lineNegotiateAPIVersion(lineApp, device, lowVersion, highVersion, &version, &extension) != 0)
            continue;
        // The first call has room for the fixed part alone and learns from dwNeededSize how much
        // the whole takes; the second fetches it all.
        LINEDEVCAPS probe;
        memset(&probe, 0, sizeof(probe));
        probe.dwTotalSize = sizeof(probe);
        if (lineGetDevCaps(lineApp, device, version, 0, &probe) != 0 || probe.dwNeededSize < sizeof(probe))
            continue;
        DWORD size = probe.dwNeededSize;
        BYTE* storage = new BYTE[size];
        memset(storage, 0, size);
        LINEDEVCAPS* caps = (LINEDEVCAPS*)storage;
        caps->dwTotalSize = size;
        // Comparing the name's size with what remains after its offset avoids a sum of the two,
        // which could wrap around and pass the check.
        if (lineGetDevCaps(lineApp, device, version, 0, caps) == 0 && caps->dwLineNameSize >= sizeof(wchar_t)
            && caps->dwLineNameOffset >= sizeof(LINEDEVCAPS)
            && caps->dwLineNameOffset <= size && caps->dwLineNameSize <= size - caps->dwLineNameOffset)
        {
            const wchar_t* lineName = (const wchar_t*)(storage + caps->dwLineNameOffset);
            size_t chars = caps->dwLineNameSize / sizeof(wchar_t);
            size_t length = 0;
            while (length < chars && lineName[length] != 0)
                length++;
            if (length == wcslen(name) && wcsncmp(lineName, name, length) == 0)
                found = (int)device;
        }
        delete[] storage;
    }
    return found;
}

BOOL ReadImei(LPWSTR buffer)
{
    // Empty from the start, so buffer holds a valid text on every return, FALSE or TRUE.
    buffer[0] = 0;
    HLINEAPP lineApp = 0;
    DWORD deviceCount = 0;
    DWORD version = kTapiVersion;
    LINEINITIALIZEEXPARAMS init;
    memset(&init, 0, sizeof(init));
    init.dwTotalSize = sizeof(init);
    init.dwOptions = LINEINITIALIZEEXOPTION_USEEVENT;
    if (lineInitializeEx(&lineApp, NULL, NULL, L"telvo3", &deviceCount, &version, &init) != 0)
        return FALSE;

    BOOL read = FALSE;
    int device = FindLineDevice(lineApp, deviceCount, kTapiVersion, kTapiVersion, L"Cellular Line");
    HLINE line = 0;
    if (device >= 0
        && lineOpen(lineApp, (DWORD)device, &line, kTapiVersion, 0, 0, LINECALLPRIVILEGE_OWNER,
                    LINEMEDIAMODE_INTERACTIVEVOICE | LINEMEDIAMODE_DATAMODEM, NULL) == 0)
    {
        DWORD extVersion = 0;
        lineNegotiateExtVersion(lineApp, (DWORD)device, kTapiVersion, kTapiExtVersion, kTapiExtVersion, &extVersion);
        LINEGENERALINFO probe;
        memset(&probe, 0, sizeof(probe));
        probe.dwTotalSize = sizeof(probe);
        if (lineGetGeneralInfo(line, &probe) == 0 && probe.dwNeededSize >= sizeof(probe))
        {
            DWORD size = probe.dwNeededSize;
            BYTE* storage = new BYTE[size];
            memset(storage, 0, size);
            LINEGENERALINFO* info = (LINEGENERALINFO*)storage;
            info->dwTotalSize = size;
            if (lineGetGeneralInfo(line, info) == 0)
            {
                // TRUE tells only that the information was read; buffer is still empty if the
                // serial number lies outside the block.
                read = TRUE;
                if (info->dwSerialNumberOffset >= sizeof(LINEGENERALINFO) && info->dwSerialNumberOffset <= size
                    && info->dwSerialNumberSize <= size - info->dwSerialNumberOffset)
                {
                    const wchar_t* serial = (const wchar_t*)(storage + info->dwSerialNumberOffset);
                    size_t chars = info->dwSerialNumberSize / sizeof(wchar_t);
                    size_t n = 0;
                    while (n < chars && n < (size_t)kImeiChars - 1 && serial[n] != 0)
                    {
                        buffer[n] = serial[n];
                        n++;
                    }
                    buffer[n] = 0;
                }
            }
            delete[] storage;
        }
        lineClose(line);
    }
    lineShutdown(lineApp);
    return read;
}

LPWSTR GetImei()
{
    LPWSTR buffer = new wchar_t[kImeiChars];
    // The result can be ignored, because ReadImei leaves an empty text when it fails.
    ReadImei(buffer);
    return buffer;
}
