#pragma once
// Helpers shared by the user data, data store, downlink and settings tests.
#include "app/ControllerLink.h"
#include "app/DataStore.h"
#include "app/DownlinkHandler.h"
#include "app/OutgoingMessage.h"
#include "messaging/XMLFileReader.h"
#include <string>
#include <vector>
#include "support/TempDir.h"

inline std::wstring W(const CString& text)
{
    return std::wstring((LPCTSTR)text, text.GetLength());
}

// A 3 x 2 PNG picture.
inline const char* SmallPngBase64()
{
    return "iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAYAAACddGYaAAAAEUlEQVR4nGP4z8DwH4YZkDkAm34L9XKwuTwAAAAASUVORK5CYII=";
}

class CFixedClock : public CQueueClock
{
public:
    explicit CFixedClock(__int64 now) : m_now(now) {}
    virtual __int64 GetNow() { return m_now; }
    virtual BOOL Wait(DWORD, HANDLE) { return FALSE; }
    void Set(__int64 now) { m_now = now; }

private:
    __int64 m_now;
};

// The controller as the store and the handler see it: a user name, the answers it got, and a
// hidden window whose posted messages the test collects.
class CTestController : public CControllerLink
{
public:
    explicit CTestController(LPCTSTR user = _T("alice")) : m_user(user)
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = DefWindowProcW;
        wc.hInstance = GetModuleHandleW(NULL);
        wc.lpszClassName = L"TarvelTestControllerWindow";
        RegisterClassW(&wc);
        m_hWnd = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, wc.hInstance, NULL);
    }
    virtual ~CTestController()
    {
        TakeMessages();
        for (CReliableResponse* response : responses)
            response->Release();
        DestroyWindow(m_hWnd);
    }

    virtual CString GetUser() { return m_user; }
    virtual void OnServerResult(CReliableResponse* response)
    {
        response->AddRef();
        responses.push_back(response);
    }
    virtual HWND GetMessageWindow() { return m_hWnd; }

    void SetUser(LPCTSTR user) { m_user = user; }

    // The texts of the WM_USER+12 messages posted since the last call, freed as the
    // controller frees them; other messages are counted in otherMessages.
    std::vector<std::wstring> TakeMessages()
    {
        std::vector<std::wstring> texts;
        MSG msg;
        while (PeekMessageW(&msg, m_hWnd, 0, 0, PM_REMOVE))
        {
            if (msg.message == WM_CONTROLLER_MESSAGEBOX)
            {
                LPCTSTR text = GetMessageBoxText(msg.wParam);
                texts.push_back(text != NULL ? text : L"<null>");
                iconTypes.push_back((UINT)msg.lParam);
                FreeMessageBoxText(msg.wParam);
            }
            else
                otherMessages++;
        }
        return texts;
    }

    std::vector<CReliableResponse*> responses;
    std::vector<UINT> iconTypes;
    int otherMessages = 0;

private:
    CString m_user;
    HWND m_hWnd;
};

// Feeds a document, as the server's stream or a file would deliver it, to a handler.
// TRUE when it parsed whole.
inline BOOL FeedXml(CXMLElementHandler* handler, const std::string& utf8)
{
    CXMLFileReader reader(handler);
    if (!reader.BeginParse(_T("UTF-8")))
        return FALSE;
    BOOL ok = reader.ParseBlock(utf8.data(), (int)utf8.size(), TRUE);
    reader.EndParse();
    return ok;
}

// Every file below a folder, as paths relative to it, sorted.
inline void ListTree(const std::wstring& root, const std::wstring& prefix, std::vector<std::wstring>& out)
{
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((root + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    do
    {
        std::wstring name = fd.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListTree(root + L"\\" + name, prefix + name + L"\\", out);
        else
            out.push_back(prefix + name);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
}

inline std::vector<std::wstring> FilesBelow(const std::wstring& root)
{
    std::vector<std::wstring> files;
    ListTree(root, L"", files);
    std::sort(files.begin(), files.end());
    return files;
}

inline std::string Bytes(const std::wstring& path)
{
    std::string bytes;
    if (!ReadFileBytes(path, bytes))
        return "<missing>";
    return bytes;
}
