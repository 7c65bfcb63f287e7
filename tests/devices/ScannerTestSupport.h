#pragma once
// What the scanner tests share: a device of their own (OEM text and scanner libraries),
// the channel of the test libraries, injected codes, listener windows, a message pump
// with the framework's pre-translation, and counts of threads and heap bytes.
//
// The test libraries lie in folders scan-<scenario> beside the test program (built by
// tests/vendor/scanners); a test picks a scenario with UseLibraries, which points the
// library loader's folder there. The program's own folder holds none of them, so a library
// that the scenario lacks is really missing.
#include "devices/ScannerApi.h"
#include "vendor/scanners/ScanTestChannel.h"
#include <functional>
#include <string>
#include <vector>

class CScanEvent;

namespace scantest
{

// The device key of this process (TARVEL_DEVICE_KEY), made on first use.
const std::wstring& DeviceKey();
// The OEM text the device reports; NULL removes it.
void SetOemInfo(LPCWSTR pszText);
// Libraries of the scenario folder; "none" points at an empty folder.
bool UseLibraries(const char* pszScenario);
// The folder of the test program, with a trailing backslash.
std::wstring ProgramFolder();
// No scanner library is loaded in the process.
bool NoScannerLibraryLoaded();

// The channel, zeroed to its defaults (no failures, everything off, lengths as delivered).
ScanTestChannel* Channel();
void ResetChannel();
int CallCount(const char* pszName);
// The n-th call of that name (0 first), NULL when there is none.
const ScanTestCall* FindCall(const char* pszName, int nIndex = 0);
// The names of the calls from index nFrom on, in order.
std::vector<std::string> CallNames(int nFrom = 0);
int CallIndex();   // the number of calls so far

// Injected codes, as each device delivers them.
void InjectBcr(const std::string& bytes, LONG readStatus = BCR_READ_STATUS_DECODED);
void InjectItc(const std::string& bytes, LONG reportedLength = -1);
void InjectScn(const std::wstring& text, LONG labelStatus = 0, LONG usedSize = 0);

// Runs the thread's messages through the framework's pre-translation and dispatch until
// the condition holds or the time is up; the result is the condition's last answer.
bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs = 20000);
void PumpFor(DWORD ms);

int CountProcessThreads();
// Bytes in use on every heap of the process.
size_t HeapBytesInUse();

// A real, hidden top-level window that takes scans with its message and keeps what it got.
class ListenerWindow
{
public:
    explicit ListenerWindow(UINT nMessage);
    ~ListenerWindow();
    ListenerWindow(const ListenerWindow&) = delete;
    ListenerWindow& operator=(const ListenerWindow&) = delete;

    HWND Hwnd() const { return m_hWnd; }
    // Destroys the window without unregistering it anywhere.
    void Destroy();

    struct Scan
    {
        UINT message;
        DWORD cookie;
        std::wstring text;
        std::wstring extra;
    };
    const std::vector<Scan>& Scans() const { return m_scans; }
    int OtherMessages() const { return m_nOther; }

private:
    static LRESULT CALLBACK WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

    HWND m_hWnd;
    UINT m_nMessage;
    std::vector<Scan> m_scans;
    int m_nOther;
};

}
