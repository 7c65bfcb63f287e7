#pragma once
// Shared pieces of the keypad tests: a listener that records its calls, an owner window that
// can tell when the queue has been worked through, taps and key strokes sent as the pen and
// the device's keyboard send them, a comma as decimal separator for the runs that have a
// prefix of their own, and a scan source that delivers as the scanner window does.
#include "DialogTestSupport.h"
#include "foundation/ScanSource.h"
#include "foundation/WindowMessages.h"
#include "foundation/Utils.h"
#include "ui/CustomButton.h"
#include "ui/KeypadWnd.h"

#include <string>
#include <vector>

namespace keypadtest
{

struct CRecordingListener : public CKeypadListener
{
    std::vector<std::string> calls;   // "cancel", "ok", "key:<label>"
    virtual void OnKeypadCancel() { calls.push_back("cancel"); }
    virtual void OnKeypadOk() { calls.push_back("ok"); }
    virtual void OnKeypadKey(const CString& text)
    {
        calls.push_back("key:" + std::string(CW2A(text)));
    }
};

const UINT WM_TEST_SENTINEL = WM_APP + 77;

// Stands where a page would; counts the sentinels that reach it.
class CKeypadOwner : public pagetest::COwnerWnd
{
public:
    int sentinels = 0;

    // Works the queue through: what was posted before, and what that posted in turn.
    void Settle()
    {
        for (int round = 0; round < 3; round++)
        {
            int want = sentinels + 1;
            PostMessage(WM_TEST_SENTINEL, 0, 0);
            pagetest::PumpUntil([&] { return sentinels >= want; });
        }
    }

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_TEST_SENTINEL)
        {
            sentinels++;
            return 0;
        }
        return pagetest::COwnerWnd::WindowProc(message, wParam, lParam);
    }
};

inline std::wstring TextOf(const CWnd& wnd)
{
    CString text;
    wnd.GetWindowText(text);
    return (LPCTSTR)text;
}

// A tap as the pen makes it: down and up at the middle of the window, through the queue.
inline void Tap(HWND hWnd)
{
    RECT rc;
    ::GetClientRect(hWnd, &rc);
    LPARAM pt = MAKELPARAM(rc.right / 2, rc.bottom / 2);
    ::PostMessage(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, pt);
    ::PostMessage(hWnd, WM_LBUTTONUP, 0, pt);
}

// A quick stroke from one point to another, both in the coordinates of the window where the
// pen went down (which keeps the pen): no move between them was sampled.
inline void Stroke(HWND hWnd, POINT from, POINT to)
{
    ::PostMessage(hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(from.x, from.y));
    ::PostMessage(hWnd, WM_LBUTTONUP, 0, MAKELPARAM(to.x, to.y));
}

// A key of the device's keyboard, to the window with the focus: down and up, the character
// comes from the translation of the key-down.
inline void PressDeviceKey(HWND hWnd, UINT vk)
{
    UINT scan = ::MapVirtualKey(vk, MAPVK_VK_TO_VSC);
    ::PostMessage(hWnd, WM_KEYDOWN, vk, 1 | (scan << 16));
    ::PostMessage(hWnd, WM_KEYUP, vk, 1 | (scan << 16) | (1u << 30) | (1u << 31));
}

// The virtual key of a digit, letter or one of ",.-".
inline UINT KeyFor(wchar_t ch)
{
    if (ch >= L'0' && ch <= L'9')
        return (UINT)ch;
    if (ch >= L'a' && ch <= L'z')
        return (UINT)(ch - L'a' + 'A');
    if (ch >= L'A' && ch <= L'Z')
        return (UINT)ch;
    if (ch == L',')
        return VK_OEM_COMMA;
    if (ch == L'.')
        return VK_OEM_PERIOD;
    if (ch == L'-')
        return VK_OEM_MINUS;
    return 0;
}

// The labels of the keys in grid order, "" for a blank cell.
inline std::vector<std::wstring> KeyLabels(const CKeypadWnd& keypad)
{
    std::vector<std::wstring> labels;
    for (int i = 0; i < keypad.GetKeyCount(); i++)
        labels.push_back(keypad.GetKey(i) != NULL ? TextOf(*keypad.GetKey(i)) : L"");
    return labels;
}

// The first key with that label, or NULL.
inline CButton* KeyLabelled(const CKeypadWnd& keypad, const wchar_t* label)
{
    for (int i = 0; i < keypad.GetKeyCount(); i++)
    {
        CButton* pKey = keypad.GetKey(i);
        if (pKey != NULL && TextOf(*pKey) == label)
            return pKey;
    }
    return NULL;
}

// The runs under run-at-dpi.sh have a registry of their own, so the user's decimal
// separator may be changed there for a while.
inline bool HasOwnPrefix()
{
    wchar_t value[16];
    return GetEnvironmentVariableW(L"TARVEL_EXPECT_DPI", value, 16) > 0;
}

class CDecimalSeparatorScope
{
public:
    explicit CDecimalSeparatorScope(const wchar_t* separator)
    {
        m_old = (LPCTSTR)GetDecimalSeparator();
        m_changed = HasOwnPrefix() && SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, separator) &&
                    GetDecimalSeparator() == separator;
    }
    ~CDecimalSeparatorScope()
    {
        if (m_changed)
            SetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, m_old.c_str());
    }
    bool Changed() const { return m_changed; }

private:
    std::wstring m_old;
    bool m_changed;
};

// A scan source as the scanner window is one: each scan goes to the newest listener whose
// window still exists, with its own message and cookie; the others wait.
class CTestScanSource : public CScanSource
{
public:
    struct Listener
    {
        HWND hWnd;
        UINT nMessage;
        DWORD dwCookie;
    };
    std::vector<Listener> listeners;

    virtual void AddListener(HWND hWnd, UINT nMessage, DWORD dwCookie)
    {
        for (const Listener& l : listeners)
        {
            if (l.hWnd == hWnd)
                return;
        }
        listeners.push_back(Listener{ hWnd, nMessage, dwCookie });
    }
    virtual void RemoveListener(HWND hWnd)
    {
        for (size_t i = 0; i < listeners.size(); i++)
        {
            if (listeners[i].hWnd == hWnd)
            {
                listeners.erase(listeners.begin() + i);
                return;
            }
        }
    }
    // The window that got it, NULL when nobody listens.
    HWND Deliver(const wchar_t* code)
    {
        while (!listeners.empty())
        {
            Listener l = listeners.back();
            if (!::IsWindow(l.hWnd))
            {
                listeners.pop_back();
                continue;
            }
            ::PostMessage(l.hWnd, l.nMessage, 0, (LPARAM) new CScanEvent(l.dwCookie, code));
            return l.hWnd;
        }
        return NULL;
    }
};

// Stands for the screen below the dialog: it listens for the package pages' message.
class CScreenBelow : public CKeypadOwner
{
public:
    std::vector<std::wstring> scans;

protected:
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_VKO_PAGE_SCAN)
        {
            CScanEvent* pEvent = (CScanEvent*)lParam;
            scans.push_back((LPCTSTR)pEvent->GetText());
            delete pEvent;
            return 0;
        }
        return CKeypadOwner::WindowProc(message, wParam, lParam);
    }
};

} // namespace keypadtest
