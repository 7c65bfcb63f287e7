/*
 * Ties the tests to an HTTP server on the local machine through two environment variables, one for
 * its port and one for its root folder. A ServedFolder makes a directory under that root, the
 * tests put files there and fetch them by URL, and RequestsFor reads back what the server logged
 * in the same root. Without the root variable the folder is not Ok and Put refuses to write. The
 * remaining helpers prepare signed and altered programs, wait for conditions by polling, and count
 * threads and handles.
 */
#include "HttpTestSupport.h"
#include "support/TempDir.h"
#include "regext.h"
#include <wincrypt.h>
#include <tlhelp32.h>
#include <atomic>
#include <random>

namespace httptest
{

namespace
{

// An unset or empty variable gives an empty string, and so does one of 1024 characters or more:
// the call then returns the size it needs, which fails the n < 1024 test.
std::wstring Env(const wchar_t* pszName)
{
    wchar_t value[1024];
    DWORD n = GetEnvironmentVariableW(pszName, value, 1024);
    return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

}

unsigned Port()
{
    return (unsigned)_wtoi(Env(L"TARVEL_TEST_HTTP_PORT").c_str());
}

std::wstring Url(const std::wstring& path)
{
    return L"http://127.0.0.1:" + std::to_wstring(Port()) + path;
}

// The process id and a counter make the name, such as t1234-0 and then t1234-1, so folders of one
// process or of several running together do not collide. The members are set only after the
// directory was created, so Ok and the destructor go by a folder this object made itself.
ServedFolder::ServedFolder()
{
    static std::atomic<unsigned> counter{0};
    std::wstring root = Env(L"TARVEL_TEST_HTTP_ROOT");
    if (root.empty())
        return;
    std::wstring name = L"t" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(counter++);
    std::wstring path = root + L"\\" + name;
    if (!CreateDirectoryW(path.c_str(), NULL))
        return;
    m_name = name;
    m_path = path;
}

ServedFolder::~ServedFolder()
{
    if (!m_path.empty())
        TempDir::RemoveTree(m_path);
}

bool ServedFolder::Put(const std::wstring& file, const std::string& bytes)
{
    // Ok is tested first because with an empty m_path the file name would resolve to the root of
    // the current drive.
    return Ok() && WriteFileBytes(Path(file), bytes);
}

bool ServedFolder::PutFile(const std::wstring& file, const std::wstring& sourcePath)
{
    std::string bytes;
    return ReadFileBytes(sourcePath, bytes) && Put(file, bytes);
}

std::wstring ServedFolder::Path(const std::wstring& file) const
{
    return m_path + L"\\" + file;
}

// The kind goes before the folder name: "cut" gives /cut/t1234-0/a.bin, no kind gives
// /t1234-0/a.bin.
std::wstring ServedFolder::UrlOf(const std::wstring& file, const std::wstring& kind) const
{
    return Url((kind.empty() ? L"" : L"/" + kind) + L"/" + m_name + L"/" + file);
}

// A log that cannot be read gives an empty list, the same as a log without a match. A last line
// without a newline is still examined.
std::vector<std::string> RequestsFor(const std::string& text)
{
    std::vector<std::string> lines;
    std::string log;
    if (!ReadFileBytes(Env(L"TARVEL_TEST_HTTP_ROOT") + L"\\requests.log", log))
        return lines;
    size_t start = 0;
    while (start < log.size())
    {
        size_t end = log.find('\n', start);
        std::string line = log.substr(start, end == std::string::npos ? std::string::npos : end - start);
        if (line.find(text) != std::string::npos)
            lines.push_back(line);
        start = end == std::string::npos ? log.size() : end + 1;
    }
    return lines;
}

std::string RandomBytes(size_t n)
{
    // The generator is static, so each call carries on the sequence instead of starting it again
    // from the seed.
    static std::mt19937 generator(GetTickCount());
    std::string bytes(n, '\0');
    for (char& c : bytes)
        c = (char)(generator() & 0xFF);
    return bytes;
}

std::vector<std::wstring> FolderFiles(const std::wstring& folder)
{
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((folder + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do
    {
        // Skipping directories also leaves out the "." and ".." entries.
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return names;
}

int CountProcessThreads()
{
    // A thread snapshot covers the whole system whatever process id is passed, so the loop must
    // pick out this process's threads by owner.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return -1;
    THREADENTRY32 entry;
    // Thread32First fails unless the size is filled in beforehand.
    entry.dwSize = sizeof(entry);
    int count = 0;
    DWORD pid = GetCurrentProcessId();
    if (Thread32First(snapshot, &entry))
    {
        do
        {
            if (entry.th32OwnerProcessID == pid)
                count++;
        } while (Thread32Next(snapshot, &entry));
    }
    CloseHandle(snapshot);
    return count;
}

DWORD CountProcessHandles()
{
    DWORD count = 0;
    GetProcessHandleCount(GetCurrentProcess(), &count);
    return count;
}

std::wstring WinePath(const char* pszUnixPath)
{
    // Wine maps drive Z: to the Unix root by default, so /home/a becomes Z:\home\a.
    std::wstring path = L"Z:";
    for (const char* p = pszUnixPath; *p != 0; p++)
        path += *p == '/' ? L'\\' : (wchar_t)(unsigned char)*p;
    return path;
}

std::wstring CodeSignDir()
{
    return WinePath(TARVEL_TEST_CODESIGN_DIR);
}

std::wstring TestUpdater(const wchar_t* pszSigner)
{
    return WinePath(TARVEL_TEST_UPDATER_DIR) + L"\\updater-" + pszSigner + L"\\updater.exe";
}

bool TrustTestRoot()
{
    std::string der;
    if (!ReadFileBytes(CodeSignDir() + L"\\root.der", der))
        return false;
    HCERTSTORE hStore = CertOpenStore(CERT_STORE_PROV_SYSTEM_W, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, L"Root");
    if (hStore == NULL)
        return false;
    // A certificate that is already in the store counts as success, so this can be run repeatedly
    // on the same prefix.
    BOOL ok = CertAddEncodedCertificateToStore(hStore, X509_ASN_ENCODING, (const BYTE*)der.data(), (DWORD)der.size(),
                                               CERT_STORE_ADD_USE_EXISTING, NULL);
    CertCloseStore(hStore, 0);
    return ok != FALSE;
}

// Walks the PE headers to the .text section and flips bits in one byte there. The change is made
// in memory and written to dst, so src stays as it is. A file that is too short or has no such
// section gives false and writes nothing.
bool WriteTampered(const std::wstring& src, const std::wstring& dst)
{
    std::string bytes;
    if (!ReadFileBytes(src, bytes) || bytes.size() < 0x40)
        return false;
    DWORD pe = *(const DWORD*)(bytes.data() + 0x3C);
    if (pe + 24 > bytes.size())
        return false;
    WORD sections = *(const WORD*)(bytes.data() + pe + 6);
    WORD optional = *(const WORD*)(bytes.data() + pe + 20);
    // The section table follows the 4-byte signature, the 20-byte file header and the optional
    // header. With pe = 0x80 and optional = 0xE0 it starts at 0x178, and each entry takes 40
    // bytes.
    size_t table = pe + 24 + optional;
    for (WORD i = 0; i < sections; i++)
    {
        const char* section = bytes.data() + table + i * 40;
        if (table + (i + 1) * 40 > bytes.size())
            return false;
        if (strncmp(section, ".text", 5) == 0)
        {
            DWORD raw = *(const DWORD*)(section + 20);
            if (raw + 100 >= bytes.size())
                return false;
            // XOR with a value other than zero is certain to change the byte.
            bytes[raw + 100] ^= 0x5A;
            return WriteFileBytes(dst, bytes);
        }
    }
    return false;
}

bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    while (!condition())
    {
        // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x10
        // is 32 ms. The condition is asked once more at the end, in case it came true during the
        // last sleep.
        if (GetTickCount() - start > timeoutMs)
            return condition();
        Sleep(5);
    }
    return true;
}

bool WaitForFile(const std::wstring& path, std::string& bytes, DWORD timeoutMs)
{
    return WaitFor([&] { return ReadFileBytes(path, bytes); }, timeoutMs);
}

std::wstring Utf16(const std::string& bytes)
{
    // The byte count is halved, so an odd last byte is dropped: 5 bytes give 2 characters.
    return std::wstring((const wchar_t*)bytes.data(), bytes.size() / sizeof(wchar_t));
}

std::wstring Doubled(const std::wstring& path)
{
    std::wstring out;
    for (wchar_t c : path)
    {
        out += c;
        if (c == L'\\')
            out += c;
    }
    return out;
}

void SetDeviceString(LPCWSTR pszName, const std::wstring& value)
{
    wchar_t key[MAX_PATH];
    CeGetDeviceKey(key, MAX_PATH);
    HKEY hKey;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key, 0, NULL, 0, KEY_SET_VALUE, NULL, &hKey, NULL) != ERROR_SUCCESS)
        return;
    if (value.empty())
        RegDeleteValueW(hKey, pszName);
    else
        RegSetValueExW(hKey, pszName, 0, REG_SZ, (const BYTE*)value.c_str(),
                       (DWORD)((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(hKey);
}

}
