#pragma once
// What the download and update tests share: the HTTP test server that runs beside the
// program (tests/server/run-with-http.sh), a folder of its own on that server for each
// test, the build's test signers, and counts of the process's threads and handles.
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "devices/HttpDownload.h"

namespace httptest
{

// The server's port, 0 when the program runs without one.
unsigned Port();
// "http://127.0.0.1:<port>" followed by path (which starts with "/").
std::wstring Url(const std::wstring& path);

// A fresh folder on the server, removed with its files at the end of the test.
class ServedFolder
{
public:
    ServedFolder();
    ~ServedFolder();
    ServedFolder(const ServedFolder&) = delete;
    ServedFolder& operator=(const ServedFolder&) = delete;

    bool Ok() const { return !m_name.empty(); }
    // The folder's name as it appears in URLs ("/<name>/<file>").
    const std::wstring& Name() const { return m_name; }
    bool Put(const std::wstring& file, const std::string& bytes);
    bool PutFile(const std::wstring& file, const std::wstring& sourcePath);
    std::wstring Path(const std::wstring& file) const;
    // The URL of a file, optionally through one of the server's kinds ("nolength", "cut").
    std::wstring UrlOf(const std::wstring& file, const std::wstring& kind = L"") const;

private:
    std::wstring m_name;
    std::wstring m_path;
};

// The lines of the server's request log ("<path>\t<user agent>") that name text.
std::vector<std::string> RequestsFor(const std::string& text);

// Bytes that differ from one call to the next.
std::string RandomBytes(size_t n);

// The files of a folder (names only).
std::vector<std::wstring> FolderFiles(const std::wstring& folder);

int CountProcessThreads();
DWORD CountProcessHandles();

// A Unix path of the build as Wine sees it.
std::wstring WinePath(const char* pszUnixPath);
// The build's test signers (root.der, maker.der, other.der) and the test updaters
// (updater-maker, updater-other, updater-none).
std::wstring CodeSignDir();
std::wstring TestUpdater(const wchar_t* pszSigner);
// Puts the build's test root among the prefix's trusted roots, as a device that trusts the
// maker has it.
bool TrustTestRoot();
// A copy of src with one byte of its code changed, so that its signature no longer fits.
bool WriteTampered(const std::wstring& src, const std::wstring& dst);

// Checks the condition until it holds or the time is up; its last answer.
bool WaitFor(const std::function<bool()>& condition, DWORD timeoutMs = 30000);
// Waits until the file can be read whole (a started test program writes it).
bool WaitForFile(const std::wstring& path, std::string& bytes, DWORD timeoutMs = 20000);
std::wstring Utf16(const std::string& bytes);
// The text with every backslash doubled, as the update request writes a path.
std::wstring Doubled(const std::wstring& path);
// A text value of the device key (regext.h: CeGetDeviceKey); empty removes it.
void SetDeviceString(LPCWSTR pszName, const std::wstring& value);

// Records what a download reports.
class ProgressRecorder : public CProgressListener
{
public:
    virtual void OnProgress(int nPercent) { percents.push_back(nPercent); }
    std::vector<int> percents;
};

}
