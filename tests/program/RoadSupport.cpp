/*
 * Drives a running program's scanner and device settings from outside its process, and reads back
 * the XML, files and packed data it leaves. Scanning goes through named shared memory and an
 * event: Install copies the library into the program's folder, Attach creates both objects for one
 * process id, and Scan needs them before it can deliver a code. The device and camera functions
 * work on registry values under the one key that DeviceKey picks. The remaining helpers keep no
 * state.
 */
#include "program/ProgramHarness.h"
#include "program/RoadSupport.h"
#include "platform/wince/ceplatform.h"
#include "vendor/scanners/ScanTestChannel.h"
#include <zlib.h>
#include <algorithm>

namespace {

// The channel's objects are named by the process that loads the library: the program's.
std::wstring ChannelObjectName(DWORD pid, LPCWSTR kind)
{
    wchar_t name[96];
    _snwprintf(name, 96, L"Local\\TarvelScanTest-%lu-%ls", pid, kind);
    // _snwprintf writes no terminator when the text fills the buffer, so the last slot is set by
    // hand.
    name[95] = 0;
    return name;
}

const ScanTestCall* LastCall(const ScanTestChannel* pChannel)
{
    // The count is copied once so that the range check and the index use the same number while the
    // other process may raise it. With a count of 3 the entry is calls[2]; an entry not yet marked
    // ready gives NULL.
    LONG n = pChannel->callCount;
    if (n <= 0 || n > SCANTEST_MAX_CALLS)
        return NULL;
    const ScanTestCall& call = pChannel->calls[n - 1];
    return call.ready ? &call : NULL;
}

std::wstring DeviceKey()
{
    wchar_t key[MAX_PATH] = L"";
    DWORD n = GetEnvironmentVariableW(CE_DEVICE_KEY_ENV, key, MAX_PATH);
    // The call returns 0 for an unset variable and the needed size for one that is too long; both
    // lead to the default key.
    return n > 0 && n < MAX_PATH ? key : CE_DEVICE_KEY_DEFAULT;
}

} // namespace

CProgramScanner::~CProgramScanner()
{
    // Attach can stop halfway, so each member is tested on its own.
    if (m_pChannel != NULL)
        UnmapViewOfFile(m_pChannel);
    if (m_hMapping != NULL)
        CloseHandle(m_hMapping);
    if (m_hData != NULL)
        CloseHandle(m_hData);
}

bool CProgramScanner::Install(const std::wstring& programFolder)
{
    return CopyFileW(WindowsPath(TARVEL_ITCSCAN_DLL).c_str(), (programFolder + L"\\itcscan.dll").c_str(),
                     FALSE) != FALSE;
}

bool CProgramScanner::Attach(DWORD pid)
{
    m_hMapping = CreateFileMappingW(INVALID_HANDLE_VALUE, NULL, PAGE_READWRITE, 0, (DWORD)sizeof(ScanTestChannel),
                                    ChannelObjectName(pid, L"channel").c_str());
    if (m_hMapping == NULL)
        return false;
    m_pChannel = (ScanTestChannel*)MapViewOfFile(m_hMapping, FILE_MAP_ALL_ACCESS, 0, 0, sizeof(ScanTestChannel));
    // An auto-reset event, initially unsignalled: one SetEvent releases one waiting read. Whatever
    // was opened before a failure is left to the destructor.
    m_hData = CreateEventW(NULL, FALSE, FALSE, ChannelObjectName(pid, SCANTEST_ITC_EVENT).c_str());
    if (m_pChannel == NULL || m_hData == NULL)
        return false;
    // The lengths as delivered: a fresh channel would report every code as empty.
    m_pChannel->reportedLength = -1;
    return true;
}

bool CProgramScanner::IsReading() const
{
    if (m_pChannel == NULL || m_pChannel->openScanners <= 0)
        return false;
    const ScanTestCall* pLast = LastCall(m_pChannel);
    return pLast != NULL && strcmp(pLast->name, "ITCSCAN_SyncRead") == 0;
}

bool CProgramScanner::Scan(const std::string& code, DWORD timeoutMs)
{
    // The timeout applies to each of the two waits, so 5000 can take about 10 seconds in all.
    if (!WaitFor([&] { return IsReading(); }, timeoutMs))
        return false;
    // Taken before the signal: afterwards the driver's next call might already be counted, and the
    // last wait would miss it.
    LONG calls = m_pChannel->callCount;
    DWORD n = (DWORD)std::min(code.size(), (size_t)SCANTEST_MAX_DATA);
    memcpy(m_pChannel->data, code.data(), n);
    m_pChannel->dataLength = n;
    // Data and length must be visible to the other process before the event wakes it.
    MemoryBarrier();
    SetEvent(m_hData);
    // The read returned the code: the driver's next call (a read, or the stop that a page
    // which takes no scans asks for) comes after it.
    return WaitFor([&] { return m_pChannel->callCount > calls; }, timeoutMs);
}

void SetDeviceString(LPCWSTR name, LPCWSTR value)
{
    // NULL deletes the value, while an empty string is stored as an empty value. The stored size
    // includes the terminator.
    if (value == NULL)
        RegDeleteKeyValueW(HKEY_CURRENT_USER, DeviceKey().c_str(), name);
    else
        RegSetKeyValueW(HKEY_CURRENT_USER, DeviceKey().c_str(), name, REG_SZ, value,
                        (DWORD)((wcslen(value) + 1) * sizeof(wchar_t)));
}

void SetDeviceNumber(LPCWSTR name, DWORD value)
{
    RegSetKeyValueW(HKEY_CURRENT_USER, DeviceKey().c_str(), name, REG_DWORD, &value, sizeof(value));
}

DWORD GetDeviceNumber(LPCWSTR name, DWORD missing)
{
    DWORD value = 0, size = sizeof(value);
    // The type filter makes a value that is not a DWORD count as missing too.
    if (RegGetValueW(HKEY_CURRENT_USER, DeviceKey().c_str(), name, RRF_RT_REG_DWORD, NULL, &value, &size)
        != ERROR_SUCCESS)
        return missing;
    return value;
}

void ScriptCamera(const std::wstring& picture)
{
    SetDeviceString(L"CameraDeviceKey", L"Drivers\\BuiltIn\\Camera");
    SetDeviceString(L"CameraPicture", picture.c_str());
    // Clears what an earlier picture may have left, so later readings belong to this one.
    SetDeviceString(L"CameraResult", NULL);
    SetDeviceString(L"CameraCalls", NULL);
}

void RemoveCamera()
{
    for (LPCWSTR name : { L"CameraDeviceKey", L"CameraPicture", L"CameraResult", L"CameraCalls",
                          L"CameraStillQuality", L"CameraWidth", L"CameraHeight", L"CameraMode",
                          L"CameraVideoTypes", L"CameraInitialDir" })
        SetDeviceString(name, NULL);
}

XmlNode ParseBytes(const std::string& bytes)
{
    return xmltest::ParseXml(bytes, NULL);
}

XmlNode ParseText(const std::wstring& text)
{
    // The first call only measures. The explicit length keeps a terminator out of the count.
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), NULL, 0, NULL, NULL);
    std::string utf8(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), (int)text.size(), &utf8[0], n, NULL, NULL);
    return xmltest::ParseXml(utf8, L"UTF-8");
}

bool HasAttr(const XmlNode& node, const wchar_t* name)
{
    for (const auto& a : node.attributes)
    {
        if (a.first == name)
            return true;
    }
    return false;
}

std::vector<std::wstring> FilesWithExtension(const std::wstring& folder, const std::wstring& extension)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((folder + L"\\*" + extension).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The search promises no order, so sorting keeps results comparable between runs. A folder
    // without matches gives an empty list.
    std::sort(names.begin(), names.end());
    return names;
}

std::string InflateBase64(const std::wstring& text)
{
    static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string packed;
    unsigned bits = 0;
    int count = 0;
    for (wchar_t c : text)
    {
        if (c == L'=' || c == L'\r' || c == L'\n')
            continue;
        size_t v = c < 128 ? digits.find((char)c) : std::string::npos;
        if (v == std::string::npos)
            return std::string();
        // Each digit adds 6 bits and a byte leaves once 8 are held. "TW" is 19 and 22: 19 * 64 +
        // 22 = 1238 with 12 bits, and 1238 >> 4 gives 77, "M", with 4 bits kept. Older bits fall
        // off the top harmlessly.
        bits = (bits << 6) | (unsigned)v;
        count += 6;
        if (count >= 8)
        {
            count -= 8;
            packed += (char)((bits >> count) & 0xFF);
        }
    }
    std::string out;
    z_stream stream = {};
    if (inflateInit(&stream) != Z_OK)
        return std::string();
    stream.next_in = (Bytef*)packed.data();
    stream.avail_in = (uInt)packed.size();
    char chunk[16384];
    int result = Z_OK;
    while (result == Z_OK)
    {
        stream.next_out = (Bytef*)chunk;
        stream.avail_out = sizeof(chunk);
        // Input that ends too early makes inflate report an error once it can't progress, which
        // ends the loop. Only a complete stream reaches Z_STREAM_END; otherwise the partial output
        // is dropped.
        result = inflate(&stream, Z_NO_FLUSH);
        out.append(chunk, sizeof(chunk) - stream.avail_out);
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : std::string();
}
