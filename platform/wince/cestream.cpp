/*
 * Opens the path that the registry gives for a stream device name and records the resulting handle
 * in a table shared by the whole process. Read and control calls look their handle up there: a
 * recorded one gets the device behaviour, any other goes to the plain Win32 call. A device handle
 * must therefore be closed through CeCloseHandle, or its entry stays behind and can match a later
 * handle of the same value. Each control request opens its own pipe connection, sends one message,
 * reads one and closes it again.
 */
#include "cestream.h"
#include "ceplatform.h"
#include <map>
#include <string>
#include <vector>
#include <wchar.h>

namespace
{

// Longest control request or answer that travels on a control pipe.
const DWORD kMaxControlBytes = 64 * 1024;
// Limits only the retries while the control pipe is busy, not the write and read that follow.
const DWORD kControlWaitMs = 5000;

// What later calls need to know about an open device. It is settled at opening, so a changed
// registry value reaches only devices opened afterwards.
struct StreamDevice
{
    std::wstring controlPipe;   // empty: the device answers no control requests
    BOOL bPipe;
};

// Maps open handles to their devices under one lock. Find copies the entry out, so callers do
// their I/O on the copy after the lock is released.
class DeviceTable
{
public:
    DeviceTable() { InitializeCriticalSection(&m_lock); }
    ~DeviceTable() { DeleteCriticalSection(&m_lock); }

    void Add(HANDLE h, const StreamDevice& device)
    {
        EnterCriticalSection(&m_lock);
        // Assignment replaces an entry left under a reused handle value; insert would keep the old
        // one.
        m_devices[h] = device;
        LeaveCriticalSection(&m_lock);
    }
    BOOL Find(HANDLE h, StreamDevice* pDevice)
    {
        EnterCriticalSection(&m_lock);
        std::map<HANDLE, StreamDevice>::const_iterator it = m_devices.find(h);
        BOOL bFound = it != m_devices.end();
        if (bFound && pDevice != NULL)
            *pDevice = it->second;
        LeaveCriticalSection(&m_lock);
        return bFound;
    }
    void Remove(HANDLE h)
    {
        EnterCriticalSection(&m_lock);
        m_devices.erase(h);
        LeaveCriticalSection(&m_lock);
    }

private:
    CRITICAL_SECTION m_lock;
    std::map<HANDLE, StreamDevice> m_devices;
};

// The table is built on first use, so it is ready even for a call made while other static objects
// are being constructed.
DeviceTable& Devices()
{
    static DeviceTable table;
    return table;
}

std::wstring StreamsKey()
{
    wchar_t key[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(CE_DEVICE_KEY_ENV, key, MAX_PATH);
    // The result is 0 for an unset variable and the size needed for one that is too long; both
    // lead to the default key.
    if (n == 0 || n >= MAX_PATH)
        lstrcpynW(key, CE_DEVICE_KEY_DEFAULT, MAX_PATH);
    return std::wstring(key) + L"\\" + CE_STREAMS_SUBKEY;
}

// A REG_SZ value of the streams key; empty when it is absent or not a text.
std::wstring ReadStreamValue(const std::wstring& name)
{
    HKEY hKey;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, StreamsKey().c_str(), 0, KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return std::wstring();
    std::wstring value;
    DWORD type = 0;
    DWORD cb = 0;
    // This first query fetches only type and size. A text of less than one character or more than
    // 64 KB counts as absent.
    if (RegQueryValueExW(hKey, name.c_str(), NULL, &type, NULL, &cb) == ERROR_SUCCESS
        && (type == REG_SZ || type == REG_EXPAND_SZ) && cb >= sizeof(wchar_t) && cb <= 64 * 1024)
    {
        std::vector<wchar_t> text(cb / sizeof(wchar_t) + 1, 0);
        // cb still holds the measured size, so a value that has grown since then fails here and
        // reads as empty instead of overrunning the vector.
        if (RegQueryValueExW(hKey, name.c_str(), NULL, &type, (LPBYTE)&text[0], &cb) == ERROR_SUCCESS)
            value = &text[0];   // the stored value need not end in a zero; the vector does
    }
    RegCloseKey(hKey);
    return value;
}

// One request and its answer on a message-mode pipe.
BOOL TransactControl(const std::wstring& pipe, const std::vector<BYTE>& request, std::vector<BYTE>& reply)
{
    HANDLE hPipe = INVALID_HANDLE_VALUE;
    DWORD start = GetTickCount();
    for (;;)
    {
        hPipe = CreateFileW(pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
        if (hPipe != INVALID_HANDLE_VALUE)
            break;
        DWORD error = GetLastError();
        // Only a busy pipe is worth retrying. The unsigned subtraction survives a wrap of the tick
        // count: from 0xFFFFFF00 to 0x100 it gives 0x200, or 512 ms.
        if (error != ERROR_PIPE_BUSY || GetTickCount() - start > kControlWaitMs)
            return FALSE;
        // The result does not matter: another client may take the freed instance first, so only
        // the next CreateFileW decides.
        WaitNamedPipeW(pipe.c_str(), 100);
    }
    // A client's pipe handle starts in byte mode. Message mode makes one ReadFile stop at the end
    // of one message and fail with ERROR_MORE_DATA if the message is longer than the buffer.
    DWORD mode = PIPE_READMODE_MESSAGE;
    BOOL bOk = SetNamedPipeHandleState(hPipe, &mode, NULL, NULL);
    DWORD cb = 0;
    // The request must not be empty, since its first element is addressed; CeDeviceIoControl
    // always puts a header there.
    if (bOk)
        bOk = WriteFile(hPipe, &request[0], (DWORD)request.size(), &cb, NULL) && cb == request.size();
    if (bOk)
    {
        // Makes room for the largest answer allowed; the resize below cuts it to what arrived,
        // which the caller uses for its size checks.
        reply.assign(sizeof(CESTREAM_REPLY) + kMaxControlBytes, 0);
        bOk = ReadFile(hPipe, &reply[0], (DWORD)reply.size(), &cb, NULL);
        if (bOk)
            reply.resize(cb);
    }
    // Saved before CloseHandle, which may change the last error.
    DWORD error = GetLastError();
    CloseHandle(hPipe);
    if (!bOk)
        SetLastError(error == ERROR_MORE_DATA ? ERROR_INVALID_DATA : error);
    return bOk;
}

}

BOOL CeIsStreamDeviceName(LPCWSTR pszName)
{
    // The length is tested first so that the indexes below stay in range. "COM1:" passes, while
    // "COM10:" has six characters and is treated as an ordinary file name.
    if (pszName == NULL || wcslen(pszName) != 5)
        return FALSE;
    for (int i = 0; i < 3; ++i)
    {
        wchar_t ch = pszName[i];
        if (!((ch >= L'A' && ch <= L'Z') || (ch >= L'a' && ch <= L'z')))
            return FALSE;
    }
    return pszName[3] >= L'0' && pszName[3] <= L'9' && pszName[4] == L':';
}

HANDLE CeCreateFile(LPCWSTR pszName, DWORD dwAccess, DWORD dwShareMode, LPSECURITY_ATTRIBUTES pSecurity,
                    DWORD dwCreation, DWORD dwFlags, HANDLE hTemplate)
{
    if (!CeIsStreamDeviceName(pszName))
        return CreateFileW(pszName, dwAccess, dwShareMode, pSecurity, dwCreation, dwFlags, hTemplate);

    std::wstring path = ReadStreamValue(pszName);
    if (path.empty())
    {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    // CE streams have no overlapped I/O; the flag would make every read of ours fail.
    HANDLE h = CreateFileW(path.c_str(), dwAccess, dwShareMode, pSecurity, dwCreation,
                           dwFlags & ~FILE_FLAG_OVERLAPPED, hTemplate);
    if (h == INVALID_HANDLE_VALUE)
        return h;
    StreamDevice device;
    // For "BCR0:" this reads the value "BCR0: Control".
    device.controlPipe = ReadStreamValue(std::wstring(pszName) + CE_STREAM_CONTROL_SUFFIX);
    // Remembered because CeReadFile must peek before reading a pipe, and PeekNamedPipe fails on an
    // ordinary file.
    device.bPipe = GetFileType(h) == FILE_TYPE_PIPE;
    Devices().Add(h, device);
    return h;
}

BOOL CeReadFile(HANDLE hFile, LPVOID pBuffer, DWORD cbToRead, LPDWORD pcbRead, LPOVERLAPPED pOverlapped)
{
    StreamDevice device;
    if (!Devices().Find(hFile, &device))
        return ReadFile(hFile, pBuffer, cbToRead, pcbRead, pOverlapped);
    if (pcbRead == NULL || pOverlapped != NULL)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *pcbRead = 0;
    if (device.bPipe)
    {
        DWORD available = 0;
        // A pipe whose other end is gone fails here, so the caller can tell it from one that
        // merely has nothing waiting.
        if (!PeekNamedPipe(hFile, NULL, 0, NULL, &available, NULL))
            return FALSE;
        if (available == 0 || cbToRead == 0)
            return TRUE;
        // With 300 bytes asked for and 12 waiting, only 12 are requested, so the read below finds
        // its data already there.
        if (cbToRead > available)
            cbToRead = available;
    }
    return ReadFile(hFile, pBuffer, cbToRead, pcbRead, NULL);
}

BOOL CeDeviceIoControl(HANDLE hDevice, DWORD dwIoControlCode, LPVOID pIn, DWORD cbIn, LPVOID pOut, DWORD cbOut,
                       LPDWORD pcbReturned, LPOVERLAPPED pOverlapped)
{
    StreamDevice device;
    if (!Devices().Find(hDevice, &device))
        return DeviceIoControl(hDevice, dwIoControlCode, pIn, cbIn, pOut, cbOut, pcbReturned, pOverlapped);
    if (pcbReturned != NULL)
        *pcbReturned = 0;
    // Bounding both sizes keeps the request length from overflowing and lets every permitted
    // answer fit the buffer in TransactControl.
    if (pOverlapped != NULL || (cbIn > 0 && pIn == NULL) || (cbOut > 0 && pOut == NULL)
        || cbIn > kMaxControlBytes || cbOut > kMaxControlBytes)
    {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (device.controlPipe.empty())
    {
        SetLastError(ERROR_NOT_SUPPORTED);
        return FALSE;
    }

    // The 12-byte header and the input travel in one message: 8 input bytes make a request of 20.
    std::vector<BYTE> request(sizeof(CESTREAM_REQUEST) + cbIn);
    CESTREAM_REQUEST header = { dwIoControlCode, cbIn, cbOut };
    memcpy(&request[0], &header, sizeof(header));
    if (cbIn > 0)
        memcpy(&request[sizeof(header)], pIn, cbIn);
    std::vector<BYTE> reply;
    if (!TransactControl(device.controlPipe, request, reply))
        return FALSE;

    CESTREAM_REPLY answer;
    // This must come before the subtraction below, which is unsigned and would wrap for a shorter
    // reply.
    if (reply.size() < sizeof(answer))
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    memcpy(&answer, &reply[0], sizeof(answer));
    // The device's own count is not trusted beyond what arrived and what the caller has room for.
    if (answer.cbOut > cbOut || answer.cbOut > reply.size() - sizeof(answer))
    {
        SetLastError(ERROR_INVALID_DATA);
        return FALSE;
    }
    if (!answer.bResult)
    {
        // A failure reported without an error code becomes ERROR_GEN_FAILURE, so the caller does
        // not see a failed call with error 0.
        SetLastError(answer.dwError != 0 ? answer.dwError : ERROR_GEN_FAILURE);
        return FALSE;
    }
    if (answer.cbOut > 0)
        memcpy(pOut, &reply[sizeof(answer)], answer.cbOut);
    if (pcbReturned != NULL)
        *pcbReturned = answer.cbOut;
    return TRUE;
}

BOOL CeCloseHandle(HANDLE hObject)
{
    // The entry goes before the handle is closed. Afterwards another thread could open a device
    // under the same handle value, and its new entry would be erased.
    Devices().Remove(hObject);
    return CloseHandle(hObject);
}

BOOL CeRegisterHotKey(HWND hWnd, int id, UINT fsModifiers, UINT vk)
{
    return RegisterHotKey(hWnd, id, fsModifiers & ~MOD_KEYUP, vk);
}

BOOL CeUnregisterHotKey(HWND hWnd, int id)
{
    return UnregisterHotKey(hWnd, id);
}
