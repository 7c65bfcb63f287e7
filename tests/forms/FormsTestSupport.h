#pragma once
// Shared pieces of the forms tests: a scan source that hands scans to its newest listener as
// the scanner window does, a top-level window that hosts a property window and records (and
// can answer) its notifications, taps and keys as the pen and the keyboard give them, and the
// editor dialog that is open at the moment.
#include "ui/DialogTestSupport.h"
#include "forms/PropertyWnd.h"
#include "foundation/ScanSource.h"
#include "foundation/WindowMessages.h"
#include "ui/Dpi.h"
#include "ui/VKODialog.h"

#include <map>
#include <string>
#include <vector>

namespace formstest
{

using dlgtest::CModalScript;
using dlgtest::ActiveDialog;
using dlgtest::IsShown;

inline void Pump(DWORD ms = 30)
{
    PumpFrameworkUntil([] { return false; }, ms, FALSE);
}

inline BOOL PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000)
{
    return PumpFrameworkUntil(done, timeoutMs, FALSE);
}

// The newest live listener gets each scan, with the message it registered.
class CTestScanSource : public CScanSource
{
public:
    CTestScanSource() { CScanSource::SetActive(this); }
    virtual ~CTestScanSource()
    {
        if (CScanSource::GetActive() == this)
            CScanSource::SetActive(NULL);
    }
    virtual void AddListener(HWND hWnd, UINT nMessage, DWORD dwCookie)
    {
        for (const Listener& l : m_listeners)
            if (l.hWnd == hWnd)
                return;
        m_listeners.push_back(Listener{ hWnd, nMessage, dwCookie });
    }
    virtual void RemoveListener(HWND hWnd)
    {
        for (size_t i = 0; i < m_listeners.size(); i++)
            if (m_listeners[i].hWnd == hWnd)
            {
                m_listeners.erase(m_listeners.begin() + i);
                return;
            }
    }
    // FALSE when nobody listens.
    BOOL Deliver(LPCTSTR code)
    {
        while (!m_listeners.empty() && !::IsWindow(m_listeners.back().hWnd))
            m_listeners.pop_back();
        if (m_listeners.empty())
            return FALSE;
        const Listener& l = m_listeners.back();
        return ::PostMessage(l.hWnd, l.nMessage, 0, (LPARAM) new CScanEvent(l.dwCookie, code));
    }
    size_t ListenerCount() const { return m_listeners.size(); }

private:
    struct Listener
    {
        HWND hWnd;
        UINT nMessage;
        DWORD dwCookie;
    };
    std::vector<Listener> m_listeners;
};

// One notification of a property window, as its parent heard it.
struct CNotification
{
    UINT code;
    CVKOProperty* pProperty;
    int param;
};

// A full-screen window below the top bar holding one property window; it records every
// notification and answers each code as told (0 unless set).
class CPropertyHost : public CWnd
{
public:
    enum { idProperties = 2007 };

    BOOL CreateHost(BOOL bReadOnly = FALSE)
    {
        int top = CeGetTopBarHeight();
        LPCTSTR cls = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW), (HBRUSH)(COLOR_WINDOW + 1));
        if (!CreateEx(0, cls, L"property host", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, 0, top,
                      GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) - top, NULL, NULL))
            return FALSE;
        properties.SetReadOnly(bReadOnly);
        CRect client;
        GetClientRect(&client);
        if (!properties.Create(WS_CHILD | WS_VISIBLE, client, this, idProperties))
            return FALSE;
        SetForegroundWindow();
        return TRUE;
    }
    void DestroyHost()
    {
        properties.RemoveAll();
        if (properties.GetSafeHwnd() != NULL)
            properties.DestroyWindow();
        if (m_hWnd != NULL)
            DestroyWindow();
    }
    // The notifications of one code, in order.
    std::vector<CNotification> Heard(UINT code) const
    {
        std::vector<CNotification> result;
        for (const CNotification& n : heard)
            if (n.code == code)
                result.push_back(n);
        return result;
    }

    CPropertyWnd properties;
    std::vector<CNotification> heard;
    std::map<UINT, LRESULT> answers;
    std::function<void(CVKOProperty*)> onCustomEdit;   // runs for 1043 before the answer

protected:
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
    {
        NMHDR* pHeader = (NMHDR*)lParam;
        if (wParam == idProperties && pHeader->code >= 1041 && pHeader->code <= 1045)
        {
            CPropertyNotify* pRecord = (CPropertyNotify*)lParam;
            heard.push_back(CNotification{ pHeader->code, pRecord->pProperty, pRecord->nParam });
            if (pHeader->code == CPropertyWnd::notifyCustomEdit && onCustomEdit)
                onCustomEdit(pRecord->pProperty);
            auto it = answers.find(pHeader->code);
            *pResult = it != answers.end() ? it->second : 0;
            return TRUE;
        }
        return CWnd::OnNotify(wParam, lParam, pResult);
    }
};

// The dialog object of the active dialog, when it is a T.
template <class T> T* ActiveDialogOf()
{
    HWND hwnd = ActiveDialog();
    return hwnd != NULL ? dynamic_cast<T*>(CWnd::FromHandlePermanent(hwnd)) : NULL;
}

// The centre of a row of a list, in its client coordinates.
inline CPoint RowCentre(CListCtrl& list, int nIndex)
{
    CRect rc;
    list.GetItemRect(nIndex, &rc, LVIR_BOUNDS);
    return rc.CenterPoint();
}

// A tap as the pen gives it, through the queue: the list's own handling waits for the pen to
// come up.
inline void Tap(CWnd& wnd, CPoint point)
{
    wnd.PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(point.x, point.y));
    wnd.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
}

inline void TapRow(CListCtrl& list, int nIndex)
{
    Tap(list, RowCentre(list, nIndex));
}

// A tap on a button, as the pen gives it.
inline void Click(CWnd& button)
{
    CRect rc;
    button.GetClientRect(&rc);
    LPARAM pt = MAKELPARAM(rc.Width() / 2, rc.Height() / 2);
    button.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, pt);
    button.SendMessage(WM_LBUTTONUP, 0, pt);
}

// A key pressed and released on the window with the focus, as the keyboard gives it.
inline void PressKey(CWnd& wnd, UINT vk)
{
    wnd.PostMessage(WM_KEYDOWN, vk, 1);
    wnd.PostMessage(WM_KEYUP, vk, 0xC0000001);
}

inline void Type(CWnd& wnd, const wchar_t* text)
{
    for (const wchar_t* p = text; *p != 0; p++)
        wnd.SendMessage(WM_CHAR, *p, 1);
}

inline std::wstring TextOf(CWnd& wnd)
{
    CString text;
    if (wnd.GetSafeHwnd() != NULL)
        wnd.GetWindowText(text);
    return (LPCTSTR)text;
}

// The texts of the items of a menu, "-" for a separator, "Name>" for a sub-menu.
inline std::vector<std::wstring> MenuTexts(HMENU hMenu)
{
    std::vector<std::wstring> texts;
    int n = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < n; i++)
    {
        wchar_t text[64] = L"";
        MENUITEMINFOW info = {};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_STRING | MIIM_FTYPE | MIIM_SUBMENU | MIIM_ID;
        info.dwTypeData = text;
        info.cch = 64;
        ::GetMenuItemInfoW(hMenu, i, TRUE, &info);
        if (info.fType & MFT_SEPARATOR)
            texts.push_back(L"-");
        else if (info.hSubMenu != NULL)
            texts.push_back(std::wstring(text) + L">");
        else
            texts.push_back(std::wstring(text) + L"=" + std::to_wstring(info.wID));
    }
    return texts;
}

inline std::wstring Joined(const std::vector<std::wstring>& parts)
{
    std::wstring all;
    for (const std::wstring& p : parts)
        all += (all.empty() ? L"" : L"|") + p;
    return all;
}

// The soft keys of a dialog's bar and the items of each sub-menu, as one text:
// "Save=1|Menu>[Clear=929|Now=40030|-|Cancel=2]".
inline std::wstring SoftKeysOf(CVKODialog& dlg)
{
    CVKOSoftKeyBar* pBar = dlg.GetSoftKeyBar();
    if (pBar == NULL || pBar->GetSafeHmenu() == NULL)
        return L"";
    std::wstring all;
    HMENU hMenu = pBar->GetSafeHmenu();
    int n = ::GetMenuItemCount(hMenu);
    std::vector<std::wstring> top = MenuTexts(hMenu);
    for (int i = 0; i < n; i++)
    {
        std::wstring part = top[i];
        HMENU hSub = ::GetSubMenu(hMenu, i);
        if (hSub != NULL)
            part += L"[" + Joined(MenuTexts(hSub)) + L"]";
        all += (all.empty() ? L"" : L"|") + part;
    }
    return all;
}

// Screenshots are taken in the runs on a device screen only.
inline bool OnDeviceScreen()
{
    return dlgtest::OnDeviceScreen();
}

// Taken once the active window (the open dialog, else the host) shows on the screen.
inline void SaveShot(const wchar_t* name)
{
    HWND hwnd = ::GetActiveWindow();
    if (hwnd == NULL)
        hwnd = ::GetForegroundWindow();
    dlgtest::SaveShotOf(name, hwnd);
}

}
