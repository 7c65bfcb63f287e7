#pragma once
// Shared pieces of the process, controller and dialog tests: pages and processes that record
// what the framework does to them, a script of steps that runs on a thread timer inside
// whatever modal loop is running (so modal dialogs can be driven and ended), and the figures
// of a leak check.
#include "PageTestSupport.h"
#include "PixelTestSupport.h"
#include "support/Screenshot.h"
#include "ui/VKOHeader.h"
#include "ui/VKOLayoutWnd.h"
#include "ui/VKOProcess.h"
#include "ui/VKOProcessController.h"
#include "ui/VKOSoftKeyBar.h"

#define PSAPI_VERSION 2
#include <malloc.h>
#include <psapi.h>

#include <functional>
#include <string>
#include <vector>

namespace dlgtest
{

using pagetest::PumpUntil;

// What happened to the recording pages, in order: "A+" pushed, "A^" activated, "A-"
// deactivated, "Ar" refreshed, "Ax" removed, "A~" deleted.
struct CEventLog
{
    std::vector<std::string> events;
    void Add(const std::string& name, char what) { events.push_back(name + what); }
    int Count(const std::string& event) const
    {
        int n = 0;
        for (const std::string& e : events)
            n += e == event ? 1 : 0;
        return n;
    }
    void Clear() { events.clear(); }
};

class CLogPage : public CVKOLayoutWnd
{
public:
    CLogPage(CEventLog* pLog, const char* pszName) : m_pLog(pLog), m_name(pszName) { s_live++; }
    virtual ~CLogPage()
    {
        s_live--;
        if (m_pLog != NULL)
            m_pLog->Add(m_name, '~');
    }

    virtual void OnPushed() { Log('+'); }
    virtual void OnRemoved() { Log('x'); }
    virtual void OnActivated() { Log('^'); }
    virtual void OnDeactivated() { Log('-'); }
    virtual void RecalcLayout()
    {
        layouts++;
        CVKOLayoutWnd::RecalcLayout();
    }
    // Commands that reach the page.
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam)
    {
        commands.push_back(LOWORD(wParam));
        return CVKOLayoutWnd::OnCommand(wParam, lParam);
    }

    int layouts = 0;
    std::vector<UINT> commands;
    static int s_live;   // pages made and not yet deleted

protected:
    virtual void OnRefresh() { Log('r'); }
    void Log(char what)
    {
        if (m_pLog != NULL)
            m_pLog->Add(m_name, what);
    }

    CEventLog* m_pLog;
    std::string m_name;
};

// A workflow whose first page is made in Start, as the system's processes do.
class CLogProcess : public CVKOStackProcess
{
public:
    CLogProcess(CEventLog* pLog, const char* pszName) : m_pLog(pLog), m_name(pszName) { s_live++; }
    virtual ~CLogProcess()
    {
        s_live--;
        if (m_pLog != NULL)
            m_pLog->Add(m_name, '~');
    }
    virtual void Start(const RECT& client)
    {
        starts++;
        startRect = client;
        if (m_pLog != NULL)
            m_pLog->Add(m_name, 's');
        if (firstPage)
        {
            CLogPage* pPage = new CLogPage(m_pLog, (m_name + "1").c_str());
            if (firstPageMenu != 0)
                pPage->SetMenuId(firstPageMenu);
            PushAndShowPage(pPage);
        }
    }

    bool firstPage = true;
    UINT firstPageMenu = 0;   // the first page's soft-key menu
    int starts = 0;
    CRect startRect;
    static int s_live;   // processes made and not yet deleted

private:
    CEventLog* m_pLog;
    std::string m_name;
};

inline int CLogPage::s_live = 0;
inline int CLogProcess::s_live = 0;

// Counts the finish callbacks of processes.
struct CFinishCounter
{
    int finished = 0;
    void OnFinished() { finished++; }
};

// A top-level window where a controller would stand; it records the processes' WM_USER+2.
class CParentWnd : public pagetest::COwnerWnd
{
public:
    std::vector<WPARAM> finished;

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_USER + 2)
        {
            finished.push_back(wParam);
            return 0;
        }
        return pagetest::COwnerWnd::WindowProc(message, wParam, lParam);
    }
};

// Steps that run one after the other from a thread timer, in whichever message loop is
// running: a step's action may itself run a modal loop, in which the following steps go on.
// When the steps have not all run and ended their dialogs in time, every dialog of the
// thread is cancelled and the script counts as timed out.
class CModalScript
{
public:
    typedef std::function<bool()> Condition;
    typedef std::function<void()> Action;

    explicit CModalScript(DWORD timeoutMs = 60000) : m_timeout(timeoutMs) {}
    ~CModalScript() { Stop(); }

    CModalScript& Then(Condition when, Action what)
    {
        m_steps.push_back(Step{ when, what });
        return *this;
    }
    CModalScript& Then(Action what)
    {
        return Then([] { return true; }, what);
    }

    void Start()
    {
        s_pCurrent = this;
        m_next = 0;
        m_bTimedOut = false;
        m_start = ::GetTickCount();
        m_timer = ::SetTimer(NULL, 0, 20, &CModalScript::Tick);
    }
    void Stop()
    {
        if (m_timer != 0)
            ::KillTimer(NULL, m_timer);
        m_timer = 0;
        if (s_pCurrent == this)
            s_pCurrent = NULL;
    }
    bool Done() const { return m_next >= m_steps.size(); }
    bool TimedOut() const { return m_bTimedOut; }
    size_t StepsRun() const { return m_next; }

private:
    struct Step
    {
        Condition when;
        Action what;
    };

    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        if (s_pCurrent != NULL)
            s_pCurrent->Run();
    }
    void Run()
    {
        if (m_bTimedOut)
            return;
        // Also after the last step: a dialog that its step failed to end is ended here.
        if (::GetTickCount() - m_start > m_timeout)
        {
            m_bTimedOut = true;
            EndAllDialogs();
            return;
        }
        if (Done() || !m_steps[m_next].when())
            return;
        Action what = m_steps[m_next].what;
        m_next++;
        what();
    }
    static void EndAllDialogs()
    {
        ::EnumThreadWindows(::GetCurrentThreadId(), [](HWND hwnd, LPARAM) -> BOOL {
            wchar_t cls[16];
            if (::GetClassNameW(hwnd, cls, 16) && lstrcmpW(cls, L"#32770") == 0)
                ::PostMessage(hwnd, WM_COMMAND, IDCANCEL, 0);
            return TRUE;
        }, 0);
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    DWORD m_timeout;
    DWORD m_start = 0;
    UINT_PTR m_timer = 0;
    bool m_bTimedOut = false;
    static CModalScript* s_pCurrent;
};

inline CModalScript* CModalScript::s_pCurrent = NULL;

// The visible dialog of this thread that is active, or NULL.
inline HWND ActiveDialog()
{
    HWND hwnd = ::GetActiveWindow();
    wchar_t cls[16];
    if (hwnd == NULL || !::IsWindowVisible(hwnd) || !::GetClassNameW(hwnd, cls, 16) || lstrcmpW(cls, L"#32770") != 0)
        return NULL;
    return hwnd;
}

inline bool IsShown(const CWnd& wnd)
{
    return wnd.GetSafeHwnd() != NULL && ::IsWindowVisible(wnd.GetSafeHwnd());
}

// The window rectangle in screen coordinates.
inline CRect ScreenRect(HWND hwnd)
{
    CRect rc;
    ::GetWindowRect(hwnd, &rc);
    return rc;
}

// Screenshots are taken only in the runs on a device screen, which have the X server's
// screen to themselves.
inline bool OnDeviceScreen()
{
    int cx = 0, cy = 0;
    return pagetest::ExpectedScreen(cx, cy) == TRUE;
}

// The screen as NAME_WxH.png in the test output folder, once it shows what shows() looks for
// (the display takes a moment to show what was painted); the picture.
inline ScreenImage SaveShot(const wchar_t* name, const ScreenCheck& shows)
{
    PumpPendingMessages();
    std::wstring path = GetTestOutputPath((std::wstring(name) + L"_" + pagetest::ScreenName() + L".png").c_str());
    ScreenImage shot;
    EXPECT_TRUE(SaveScreenPngWhen(path.c_str(), shows, &shot)) << CStringA(path.c_str()).GetString();
    return shot;
}

// Whether the screen rectangle rc shows more than its ground (in a picture of the screen).
inline bool ShowsInk(const ScreenImage& shot, const RECT& rc)
{
    RECT area = shot.FromScreen(rc);
    return shot.CountColours(&area) > 1;
}

// The screen as SaveShot takes it, once the window's part of it shows more than its ground.
inline ScreenImage SaveShotOf(const wchar_t* name, HWND hwnd)
{
    return SaveShot(name, [hwnd](const ScreenImage& shot) { return ShowsInk(shot, ScreenRect(hwnd)); });
}

// A rectangle of the screen as it shows now (only meaningful where no other program's
// windows can cover ours: the device-screen runs), or a whole window, frame and caption
// included, as it has painted itself (meaningful everywhere).
class CScreenPixels
{
public:
    // Only the part on the screen is read.
    BOOL Grab(const RECT& rc)
    {
        CRect whole(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
        m_rc.IntersectRect(&rc, &whole);
        HDC screen = ::GetDC(NULL);
        BOOL ok = Read(screen, m_rc.left, m_rc.top);
        ::ReleaseDC(NULL, screen);
        return ok;
    }
    // What a window painted reaches the screen a moment later, more so on a busy machine:
    // grabs again, handling messages between, until shows holds or timeoutMs have passed.
    BOOL GrabWhen(const RECT& rc, const std::function<bool(const CScreenPixels&)>& shows, DWORD timeoutMs = 10000)
    {
        DWORD start = ::GetTickCount();
        for (;;)
        {
            if (Grab(rc) && shows(*this))
                return TRUE;
            if (::GetTickCount() - start > timeoutMs)
                return FALSE;
            uitest::PumpFor(20);
        }
    }
    // Read with the same screen coordinates.
    BOOL GrabWindow(HWND hwnd)
    {
        ::GetWindowRect(hwnd, &m_rc);
        HDC window = ::GetWindowDC(hwnd);
        BOOL ok = Read(window, 0, 0);
        ::ReleaseDC(hwnd, window);
        return ok;
    }
    // In screen coordinates.
    COLORREF At(int x, int y) const
    {
        if (!m_rc.PtInRect(CPoint(x, y)))
            return 0;
        return m_pixels[(size_t)(y - m_rc.top) * m_rc.Width() + (x - m_rc.left)];
    }
    // The box around every pixel that differs from ground by more than nTolerance in a
    // channel, in screen coordinates; empty when none does.
    CRect FindOther(COLORREF ground, int nTolerance) const
    {
        CRect box(0, 0, 0, 0);
        bool found = false;
        for (int y = m_rc.top; y < m_rc.bottom; y++)
        {
            for (int x = m_rc.left; x < m_rc.right; x++)
            {
                if (uitest::CClientPixels::IsNear(At(x, y), ground, nTolerance))
                    continue;
                if (!found)
                    box.SetRect(x, y, x + 1, y + 1);
                box.left = (std::min)(box.left, (LONG)x);
                box.top = (std::min)(box.top, (LONG)y);
                box.right = (std::max)(box.right, (LONG)x + 1);
                box.bottom = (std::max)(box.bottom, (LONG)y + 1);
                found = true;
            }
        }
        return box;
    }

private:
    // m_rc's size from source at (x, y).
    BOOL Read(HDC source, int x, int y)
    {
        return uitest::ReadPixels(m_rc.Width(), m_rc.Height(), m_pixels, [&](HDC hdc) {
            return source != NULL && ::BitBlt(hdc, 0, 0, m_rc.Width(), m_rc.Height(), source, x, y, SRCCOPY);
        });
    }

    CRect m_rc;
    std::vector<COLORREF> m_pixels;
};

// What the process holds: windows of the thread, GDI objects (Wine answers GetGuiResources
// with 0, so the free room in the GDI table stands for it), committed private memory (which
// also moves with Wine's own caches) and the C runtime heap's blocks, where every object of
// ours lives.
struct CResourceFigures
{
    void Print(const char* what, const CResourceFigures& after) const
    {
        printf("[ figures  ] %s: windows %d -> %d, GDI objects %ld -> %ld (free-room count), heap blocks %zu -> %zu "
               "(%zu -> %zu bytes), private bytes %zu -> %zu (%+lld)\n",
               what, windows, after.windows, gdi, after.gdi, heapBlocks, after.heapBlocks, heapBytes, after.heapBytes,
               (size_t)privateBytes, (size_t)after.privateBytes, (long long)after.privateBytes - (long long)privateBytes);
    }

    int windows = 0;
    long gdi = 0;
    SIZE_T privateBytes = 0;   // the committed private memory (page file usage)
    size_t heapBlocks = 0;     // blocks in use on the C runtime's heap (new and malloc)
    size_t heapBytes = 0;

    static CResourceFigures Now()
    {
        CResourceFigures f;
        f.windows = uitest::CountThreadWindows();
        f.gdi = uitest::GdiObjectsInUse();
        PROCESS_MEMORY_COUNTERS counters;
        ZeroMemory(&counters, sizeof(counters));
        counters.cb = sizeof(counters);
        if (::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof(counters)))
            f.privateBytes = counters.PagefileUsage;
        _HEAPINFO info;
        info._pentry = NULL;
        while (_heapwalk(&info) == _HEAPOK)
        {
            if (info._useflag == _USEDENTRY)
            {
                f.heapBlocks++;
                f.heapBytes += info._size;
            }
        }
        return f;
    }
};

} // namespace dlgtest
