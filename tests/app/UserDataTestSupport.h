#pragma once
// Helpers shared by the user data, data store, downlink and settings tests.
#include "app/MainController.h"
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

// The program folder of a test's controller, made before the controller.
struct CControllerFolder
{
    TempDir programFolder;
};

// The real main controller over a program folder of its own, with the user the test names.
// Its window, made by CreateWindowForMessages, receives what the store and the handler post;
// TakeMessages collects it.
class CTestController : private CControllerFolder, public CMainController
{
public:
    explicit CTestController(LPCTSTR user = _T("alice"))
        : CMainController((programFolder.Path() + L"\\").c_str())
    {
        SetUser(user);
    }
    virtual ~CTestController()
    {
        if (m_hWnd != NULL)
        {
            TakeMessages();
            DestroyWindow();
        }
    }

    BOOL CreateWindowForMessages()
    {
        return Create(_T("TARVELMobile"), CRect(0, 0, 240, 320), FALSE, _T("PROCESSCONTROLLER"));
    }

    // The texts of the WM_USER+12 messages posted since the last call, freed as the
    // controller frees them.
    std::vector<std::wstring> TakeMessages()
    {
        std::vector<std::wstring> texts;
        MSG msg;
        while (m_hWnd != NULL && PeekMessageW(&msg, m_hWnd, WM_CONTROLLER_MESSAGEBOX, WM_CONTROLLER_MESSAGEBOX, PM_REMOVE))
        {
            LPCTSTR text = GetMessageBoxText(msg.wParam);
            texts.push_back(text != NULL ? text : L"<null>");
            iconTypes.push_back((UINT)msg.lParam);
            FreeMessageBoxText(msg.wParam);
        }
        return texts;
    }

    std::vector<UINT> iconTypes;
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
