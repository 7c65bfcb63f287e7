/*
 * Lets a test play the part of the scanner hardware and watch what comes out at the other end. The
 * OEM text goes to a registry key of the process and the loader is pointed at a scenario folder,
 * both before the scanner starts. An injected code is written into the shared channel and an event
 * is then set; calls recorded in the same channel are what the counting and finding functions
 * read. Scans reach a ListenerWindow as window messages, so a test sees them only after pumping
 * its thread. The channel outlives each test, which is why it has to be reset between them.
 */
#include "ScannerTestSupport.h"
#include "afxwin.h"
#include "ceplatform.h"
#include "devices/ScannerWindow.h"
#include "foundation/LibraryLoader.h"
#include "support/TempDir.h"
#include <tlhelp32.h>

namespace scantest
{

// The process id in the name keeps test programs running side by side from changing each other's
// OEM text. The first call also puts the key into the environment, so it has to come before
// anything looks the key up there.
const std::wstring& DeviceKey()
{
    static std::wstring key;
    if (key.empty())
    {
        wchar_t text[128];
        wsprintfW(text, L"Software\\TarvelTest\\ScannerDevice-%lu", GetCurrentProcessId());
        key = text;
        SetEnvironmentVariableW(CE_DEVICE_KEY_ENV, key.c_str());
    }
    return key;
}

void SetOemInfo(LPCWSTR pszText)
{
    HKEY hKey;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, DeviceKey().c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, &hKey, NULL)
        != ERROR_SUCCESS)
        return;
    if (pszText == NULL)
        RegDeleteValueW(hKey, L"OemInfo");
    else
        RegSetValueExW(hKey, L"OemInfo", 0, REG_SZ, (const BYTE*)pszText,
                       (DWORD)((wcslen(pszText) + 1) * sizeof(wchar_t)));
    RegCloseKey(hKey);
}

std::wstring ProgramFolder()
{
    wchar_t path[MAX_PATH];
    DWORD n = GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring folder(path, n);
    size_t slash = folder.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : folder.substr(0, slash + 1);
}

bool UseLibraries(const char* pszScenario)
{
    static TempDir s_empty;   // removed at exit
    std::wstring folder;
    if (strcmp(pszScenario, "none") == 0)
        folder = s_empty.Path();
    else
        folder = ProgramFolder() + L"scan-" + std::wstring(pszScenario, pszScenario + strlen(pszScenario));
    // A scenario without a folder fails here, before the loader is touched, so the previous folder
    // stays in force.
    if (GetFileAttributesW(folder.c_str()) == INVALID_FILE_ATTRIBUTES)
        return false;
    CLibraryLoader::SetFolder(folder.c_str());
    return true;
}

bool NoScannerLibraryLoaded()
{
    return GetModuleHandleW(BCR_LIBRARY_NAME) == NULL && GetModuleHandleW(ITC_LIBRARY_NAME) == NULL
        && GetModuleHandleW(SCN_LIBRARY_NAME) == NULL;
}

ScanTestChannel* Channel()
{
    static ScanTestChannel* s_pChannel = OpenScanTestChannel();
    return s_pChannel;
}

void ResetChannel()
{
    ScanTestChannel* p = Channel();
    // The counters that libraries keep stay: a test that left something open shows it.
    LONG open = p->openScanners;
    LONG buffers = p->liveBuffers;
    LONG pending = p->pendingReads;
    ZeroMemory(p, sizeof(*p));
    p->openScanners = open;
    p->liveBuffers = buffers;
    p->pendingReads = pending;
    p->reportedLength = -1;
    p->readStatus = BCR_READ_STATUS_DECODED;
    // A code injected but never read would otherwise leave its event set and wake the next test's
    // reader at once.
    ResetEvent(OpenScanTestEvent(SCANTEST_ITC_EVENT));
    ResetEvent(OpenScanTestEvent(SCANTEST_SCN_EVENT));
}

// callCount can run past the end of the array, so the result is capped to serve as an exclusive
// bound for calls[].
int CallIndex()
{
    LONG n = Channel()->callCount;
    return n < SCANTEST_MAX_CALLS ? (int)n : SCANTEST_MAX_CALLS;
}

int CallCount(const char* pszName)
{
    int count = 0;
    int n = CallIndex();
    for (int i = 0; i < n; ++i)
    {
        const ScanTestCall& call = Channel()->calls[i];
        // An entry can be counted before it is marked ready; its name is not looked at until then.
        if (call.ready && strcmp(call.name, pszName) == 0)
            ++count;
    }
    return count;
}

const ScanTestCall* FindCall(const char* pszName, int nIndex)
{
    int n = CallIndex();
    for (int i = 0; i < n; ++i)
    {
        const ScanTestCall& call = Channel()->calls[i];
        // nIndex drops only on a name match, because && stops earlier. With nIndex 1 the first
        // match compares 1 and leaves 0, and the second is returned.
        if (call.ready && strcmp(call.name, pszName) == 0 && nIndex-- == 0)
            return &call;
    }
    return NULL;
}

// Pass an earlier CallIndex() to get just the calls made since; a start at or past the end gives
// an empty list.
std::vector<std::string> CallNames(int nFrom)
{
    std::vector<std::string> names;
    int n = CallIndex();
    for (int i = nFrom; i < n; ++i)
    {
        if (Channel()->calls[i].ready)
            names.push_back(Channel()->calls[i].name);
    }
    return names;
}

namespace
{

// Longer data is cut to SCANTEST_MAX_DATA without notice. The length is in bytes, so the wide text
// "ONE" counts as 6, with no terminator.
void SetData(const void* pData, size_t cb)
{
    ScanTestChannel* p = Channel();
    if (cb > SCANTEST_MAX_DATA)
        cb = SCANTEST_MAX_DATA;
    memcpy(p->data, pData, cb);
    p->dataLength = (DWORD)cb;
}

}

void InjectBcr(const std::string& bytes, LONG readStatus)
{
    SetData(bytes.data(), bytes.size());
    Channel()->readStatus = readStatus;
    // Data and status must be in place before the event wakes the reader. The event is opened, not
    // created: if it doesn't exist, nothing is signalled.
    HANDLE hEvent = OpenEventW(EVENT_MODIFY_STATE, FALSE, BCR_SCAN_EVENT_NAME);
    if (hEvent != NULL)
    {
        SetEvent(hEvent);
        CloseHandle(hEvent);
    }
}

void InjectItc(const std::string& bytes, LONG reportedLength)
{
    SetData(bytes.data(), bytes.size());
    Channel()->reportedLength = reportedLength;
    SetEvent(OpenScanTestEvent(SCANTEST_ITC_EVENT));
}

void InjectScn(const std::wstring& text, LONG labelStatus, LONG usedSize)
{
    SetData(text.data(), text.size() * sizeof(wchar_t));
    Channel()->labelStatus = labelStatus;
    Channel()->labelUsedSize = usedSize;
    SetEvent(OpenScanTestEvent(SCANTEST_SCN_EVENT));
}

namespace
{

void PumpOnce(DWORD waitMs)
{
    MsgWaitForMultipleObjects(0, NULL, FALSE, waitMs, QS_ALLINPUT);
    MSG msg;
    while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
    {
        // A nonzero result means the framework has consumed the message, so it must not be
        // dispatched as well.
        if (!AfxPreTranslateMessage(&msg))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    }
}

}

bool PumpUntil(const std::function<bool()>& condition, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;)
    {
        PumpOnce(0);
        if (condition())
            return true;
        // Checked after the condition, so even a timeout of 0 gives one pump and one test. The
        // unsigned difference survives the tick counter's wrap: from 0xFFFFFFF0 to 0x10 is 32 ms.
        if (GetTickCount() - start > timeoutMs)
            return false;
        PumpOnce(10);
    }
}

void PumpFor(DWORD ms)
{
    DWORD start = GetTickCount();
    while (GetTickCount() - start < ms)
        PumpOnce(10);
    // Makes PumpFor(0) useful: the loop is skipped, but the queue is still emptied once.
    PumpOnce(0);
}

int CountProcessThreads()
{
    HANDLE hSnap = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (hSnap == INVALID_HANDLE_VALUE)
        return -1;
    int count = 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof(entry);
    DWORD pid = GetCurrentProcessId();
    for (BOOL bMore = Thread32First(hSnap, &entry); bMore; bMore = Thread32Next(hSnap, &entry))
    {
        // The snapshot holds the threads of the whole system, whatever process id is passed.
        if (entry.th32OwnerProcessID == pid)
            ++count;
        entry.dwSize = sizeof(entry);
    }
    CloseHandle(hSnap);
    return count;
}

size_t HeapBytesInUse()
{
    HANDLE heaps[64];
    DWORD n = GetProcessHeaps(64, heaps);
    if (n > 64)
        n = 64;
    size_t total = 0;
    for (DWORD i = 0; i < n; ++i)
    {
        // The lock keeps other threads from changing the heap during the walk; a heap that can't
        // be locked is left out of the total.
        if (!HeapLock(heaps[i]))
            continue;
        PROCESS_HEAP_ENTRY entry;
        entry.lpData = NULL;
        while (HeapWalk(heaps[i], &entry))
        {
            if (entry.wFlags & PROCESS_HEAP_ENTRY_BUSY)
                total += entry.cbData;
        }
        HeapUnlock(heaps[i]);
    }
    return total;
}

// ---------------------------------------------------------------------------------------

ListenerWindow::ListenerWindow(UINT nMessage)
    : m_hWnd(NULL), m_nMessage(nMessage), m_nOther(0)
{
    static ATOM s_atom = 0;
    if (s_atom == 0)
    {
        WNDCLASSW wc;
        ZeroMemory(&wc, sizeof(wc));
        wc.lpfnWndProc = &ListenerWindow::WndProc;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = L"TarvelScanListener";
        s_atom = RegisterClassW(&wc);
    }
    m_hWnd = CreateWindowExW(0, L"TarvelScanListener", L"listener", WS_POPUP, 0, 0, 10, 10, NULL, NULL,
                             GetModuleHandleW(NULL), NULL);
    // Messages sent during creation arrive before this pointer is set, so WndProc has to cope with
    // NULL.
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, (LONG_PTR)this);
}

ListenerWindow::~ListenerWindow()
{
    Destroy();
}

void ListenerWindow::Destroy()
{
    if (m_hWnd != NULL)
    {
        // Cleared first, so that the messages of the destruction no longer reach this object. A
        // second call, such as the destructor's after a test's own, does nothing.
        SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, 0);
        DestroyWindow(m_hWnd);
        m_hWnd = NULL;
    }
}

LRESULT CALLBACK ListenerWindow::WndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    ListenerWindow* pThis = (ListenerWindow*)GetWindowLongPtrW(hWnd, GWLP_USERDATA);
    if (pThis != NULL && message == pThis->m_nMessage)
    {
        // The listener owns the event it receives: the texts are copied into the record, then the
        // event is deleted.
        CScanEvent* pEvent = (CScanEvent*)lParam;
        Scan scan;
        scan.message = message;
        scan.cookie = pEvent->GetCookie();
        scan.text = (LPCWSTR)pEvent->GetText();
        scan.extra = (LPCWSTR)pEvent->GetExtra();
        pThis->m_scans.push_back(scan);
        delete pEvent;
        return 0;
    }
    // Counts private messages other than the expected one, from WM_USER up to 0x7FFF. A listener
    // made for WM_USER + 11 that gets WM_USER + 300 shows it here.
    if (pThis != NULL && message >= WM_USER && message < 0x8000)
        ++pThis->m_nOther;
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

}
