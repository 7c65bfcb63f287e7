// The program's entry point. It lives with the application object's constructor, so that
// every executable that has a CWinApp gets wWinMain/WinMain from the framework, and
// programs without one (the test programs, with their own main) do not.

#include "afxwinimpl.h"

#include <string>

namespace
{

std::wstring GetModulePath()
{
    std::wstring path(MAX_PATH, L'\0');
    for (;;)
    {
        DWORD n = ::GetModuleFileNameW(NULL, &path[0], (DWORD)path.size());
        if (n == 0)
            return std::wstring();
        if (n < path.size())
        {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768)
            return std::wstring();
        path.resize(path.size() * 2);
    }
}

// The module's file name without folder and extension.
std::wstring GetModuleTitle()
{
    std::wstring path = GetModulePath();
    size_t slash = path.find_last_of(L"\\/");
    std::wstring title = slash == std::wstring::npos ? path : path.substr(slash + 1);
    size_t dot = title.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0)
        title.resize(dot);
    return title;
}

struct FindInstance
{
    std::wstring path;
    HWND hWnd;
};

BOOL CALLBACK FindInstanceWindow(HWND hWnd, LPARAM lParam)
{
    FindInstance* pFind = (FindInstance*)lParam;
    // Tool windows that never take the focus (an input panel, a menu bar) are not the
    // program's window, though they are visible and have no owner.
    if (!::IsWindowVisible(hWnd) || ::GetWindow(hWnd, GW_OWNER) != NULL ||
        (::GetWindowLongW(hWnd, GWL_EXSTYLE) & (WS_EX_NOACTIVATE | WS_EX_TOOLWINDOW)) != 0)
        return TRUE;
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hWnd, &pid);
    if (pid == ::GetCurrentProcessId())
        return TRUE;
    HANDLE hProcess = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (hProcess == NULL)
        return TRUE;
    WCHAR szPath[MAX_PATH * 2];
    DWORD n = _countof(szPath);
    BOOL bSame = ::QueryFullProcessImageNameW(hProcess, 0, szPath, &n) && lstrcmpiW(szPath, pFind->path.c_str()) == 0;
    ::CloseHandle(hProcess);
    if (!bSame)
        return TRUE;
    pFind->hWnd = hWnd;
    return FALSE;
}

// One running copy per program file: a second start brings the first one forward instead.
BOOL IsFirstInstance()
{
    std::wstring path = GetModulePath();
    if (path.empty())
        return TRUE;
    std::wstring name = L"Local\\AfxApp:";
    for (wchar_t ch : path)
        name += (ch == L'\\') ? L'/' : (wchar_t)towlower(ch);
    if (name.size() >= MAX_PATH)
        name.resize(MAX_PATH - 1);

    HANDLE hMutex = ::CreateMutexW(NULL, FALSE, name.c_str());
    if (hMutex != NULL && ::GetLastError() == ERROR_ALREADY_EXISTS)
    {
        ::CloseHandle(hMutex);
        // The first copy may still be starting: its window can come a little later.
        FindInstance find = { path, NULL };
        for (int nTry = 0; nTry < 40; nTry++)
        {
            ::EnumWindows(FindInstanceWindow, (LPARAM)&find);
            if (find.hWnd != NULL)
            {
                ::SetForegroundWindow(find.hWnd);
                break;
            }
            ::Sleep(250);
        }
        return FALSE;
    }
    // The mutex stays open for the life of the process.
    return TRUE;
}

LPWSTR CommandLineArguments()
{
    LPWSTR p = ::GetCommandLineW();
    if (p == NULL)
        return (LPWSTR)L"";
    if (*p == L'"')
    {
        p++;
        while (*p != 0 && *p != L'"')
            p++;
        if (*p == L'"')
            p++;
    }
    else
    {
        while (*p != 0 && *p != L' ' && *p != L'\t')
            p++;
    }
    while (*p == L' ' || *p == L'\t')
        p++;
    return p;
}

LPCTSTR Dup(const std::wstring& s)
{
    return _wcsdup(s.c_str());
}

} // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_pszAppName(NULL), m_hInstance(NULL), m_lpCmdLine(NULL), m_nCmdShow(SW_SHOWNORMAL), m_pszExeName(NULL),
      m_pszHelpFilePath(NULL), m_pszProfileName(NULL), m_pszRegistryKey(NULL)
{
    std::wstring title = GetModuleTitle();
    m_pszExeName = Dup(title);
    m_pszAppName = lpszAppName != NULL ? _wcsdup(lpszAppName) : Dup(title);
    m_pszProfileName = Dup(title + L".INI");
    m_bAutoDelete = FALSE;
    m_nThreadID = ::GetCurrentThreadId();
    AfxRegisterApp(this);
    AFX_WIN_THREAD_STATE* pState = AfxGetWinThreadState();
    if (pState->pCurrentThread == NULL && AfxGetApp() == this)
        pState->pCurrentThread = this;
}

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine, int nCmdShow)
{
    int nReturnCode = -1;
    CWinApp* pApp = AfxGetApp();
    if (!AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow) || pApp == NULL)
    {
        AfxWinTerm();
        return nReturnCode;
    }
    if (!IsFirstInstance())
    {
        AfxWinTerm();
        return 0;
    }
    if (!pApp->InitApplication())
    {
        AfxWinTerm();
        return nReturnCode;
    }
    if (!pApp->InitInstance())
    {
        if (pApp->m_pMainWnd != NULL)
            pApp->m_pMainWnd->DestroyWindow();
        nReturnCode = pApp->ExitInstance();
    }
    else
    {
        nReturnCode = pApp->Run();
    }
    AfxWinTerm();
    return nReturnCode;
}

extern "C" int WINAPI wWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPWSTR lpCmdLine, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}

extern "C" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR, int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, CommandLineArguments(), nCmdShow);
}
