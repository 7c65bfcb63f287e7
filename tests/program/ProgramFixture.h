#pragma once
// What the tests of the real program share: the ids of its commands and controls, its pages
// photographed once painted, and the fixture that copies the program into a fresh folder,
// points it at the test server and logs on through its pages.
#include "program/ProgramHarness.h"
#include <gtest/gtest.h>
#include <memory>
#include <regex>
#include "support/Screenshot.h"
#include "support/TempDir.h"
#include "support/TestServer.h"

namespace programtest {

const UINT kIdServerSettings = 32815;
const UINT kIdOptions = 32816;
const UINT kIdMenuExit = 32772;
const UINT kIdMenuConnect = 32774;
const UINT kIdMenuHistory = 32773;
const UINT kIdMenuGpsStatus = 32778;
const UINT kIdMenuInspection = 32779;
const UINT kIdMenuRoute = 32780;
const int kUserNameId = 1001;
const int kPasswordId = 1002;
const int kSavePasswordId = 1003;
const int kServerId = 1001;
const int kPortId = 1002;
const int kListId = 1002;
const int kToolbarId = 1001;

inline std::string HexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes)
    {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

inline std::wstring ScreenName()
{
    wchar_t size[32] = L"";
    if (GetEnvironmentVariableW(L"TARVEL_EXPECT_SCREEN", size, 32) == 0)
        swprintf(size, 32, L"%dx%d", GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    return size;
}

// Once every window of the program has painted.
inline void Photograph(CProgramProcess& program, const std::wstring& page)
{
    EXPECT_TRUE(program.WaitPainted()) << "the program's windows did not finish painting";
    std::wstring path = GetTestOutputPath((L"program-" + page + L"-" + ScreenName() + L".png").c_str());
    EXPECT_TRUE(SaveScreenPng(path.c_str())) << "no picture of the " << std::string(page.begin(), page.end());
}

// The event codes of the demo data, in the order the server sends them: nm, or the id.
inline std::vector<std::wstring> DemoEventCodes()
{
    std::vector<std::wstring> names;
    std::string xml = ReadTextFile(TARVEL_DEMO_DATA);
    std::regex ec("<ec\\s[^>]*>");
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), ec); it != std::sregex_iterator(); ++it)
    {
        std::string tag = it->str();
        std::smatch m;
        std::string name;
        if (std::regex_search(tag, m, std::regex("\\snm=\"([^\"]*)\"")))
            name = m[1];
        if (name.empty() && std::regex_search(tag, m, std::regex("\\sid=\"([^\"]*)\"")))
            name = m[1];
        names.push_back(std::wstring(name.begin(), name.end()));
    }
    return names;
}

class ProgramTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.IsRunning()) << "no test server (run through run-with-screen.sh)";
        ASSERT_TRUE(m_server.Do("credentials demo demo"));
        ASSERT_TRUE(m_server.Do("data demo"));
        ClearProgramKey();
        ASSERT_TRUE(SetProgramString(L"settings", L"server", L"127.0.0.1"));
        ASSERT_TRUE(SetProgramNumber(L"settings", L"port", m_server.Port()));
        m_exe = m_folder / L"TarvelMobile.exe";
        ASSERT_TRUE(CopyFileW(WindowsPath(TARVEL_PROGRAM_EXE).c_str(), m_exe.c_str(), FALSE));
    }

    void TearDown() override
    {
        for (auto& program : m_programs)
            program->Kill();
        m_programs.clear();
        ClearProgramKey();
        HKEY device = NULL;
        wchar_t key[256] = L"";
        GetEnvironmentVariableW(L"TARVEL_DEVICE_KEY", key, 256);
        if (RegOpenKeyExW(HKEY_CURRENT_USER, key, 0, KEY_SET_VALUE, &device) == ERROR_SUCCESS)
        {
            RegDeleteValueW(device, L"ClockSeconds");
            RegCloseKey(device);
        }
    }

    CProgramProcess& Start()
    {
        m_programs.push_back(std::make_unique<CProgramProcess>());
        EXPECT_TRUE(m_programs.back()->Start(m_exe)) << "could not start the program: " << GetLastError();
        return *m_programs.back();
    }

    // The log-on page of the running program: its user name field.
    HWND WaitLogOnPage(HWND main)
    {
        HWND user = NULL;
        WaitFor([&] { return (user = FindControl(main, kUserNameId, L"Edit")) != NULL; });
        return user;
    }

    // The main menu page: the page whose title counts the unsent items.
    static HWND FindMainMenu(HWND main)
    {
        return FindDescendant(main, [](HWND hwnd) {
            return IsWindowVisible(hwnd) && WindowText(hwnd).rfind(L"Unsent items: ", 0) == 0;
        });
    }

    // The main menu's toolbar button of that command with this caption, or NULL.
    static HWND ToolbarButton(HWND menu, UINT id, const std::wstring& caption)
    {
        HWND toolbar = FindControl(menu, kToolbarId);
        if (toolbar == NULL)
            return NULL;
        return FindDescendant(toolbar, [&](HWND hwnd) {
            return IsWindowVisible(hwnd) && GetDlgCtrlID(hwnd) == (int)id && WindowText(hwnd) == caption;
        });
    }

    // Types the user and password into the log-on page and logs on; the main menu page once
    // it shows, else NULL. A message box on the way (the offline notice) is dismissed and its
    // text kept in pBoxText.
    HWND LogOn(CProgramProcess& program, HWND main, const std::wstring& user, const std::wstring& password,
               bool savePassword = false, std::wstring* pBoxText = nullptr)
    {
        HWND userField = WaitLogOnPage(main);
        if (userField == NULL)
            return NULL;
        HWND page = GetParent(userField);
        TypeText(userField, user);
        TypeText(FindControl(page, kPasswordId, L"Edit"), password);
        HWND save = FindControl(page, kSavePasswordId);
        if (save != NULL)
            PostMessageW(save, BM_SETCHECK, savePassword ? BST_CHECKED : BST_UNCHECKED, 0);
        PostCommand(page, IDOK);
        HWND menu = NULL;
        WaitFor([&] {
            HWND box = NULL;
            std::wstring text = program.OpenMessageBoxText(&box);
            if (!text.empty() && box != NULL)
            {
                if (pBoxText != nullptr)
                    *pBoxText = text;
                PostCommand(box, IDOK);
                WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box); });
            }
            return (menu = FindMainMenu(main)) != NULL || !program.IsRunning();
        }, 30000);
        return menu;
    }

    // Exit from the main menu: the program ends by itself, with exit code 0.
    void ExitFromMenu(CProgramProcess& program, HWND menu)
    {
        PostCommand(menu, kIdMenuExit);
        DWORD code = 1;
        ASSERT_TRUE(program.WaitExit(30000, &code)) << "the program did not end after Exit";
        EXPECT_EQ(0u, code);
    }

    // One run of the program: an online log-on as the demo user, the event codes shown, Exit.
    void RunOnline(bool savePassword)
    {
        CProgramProcess& program = Start();
        HWND main = program.WaitMainWindow();
        ASSERT_NE(nullptr, main);
        HWND menu = LogOn(program, main, L"demo", L"demo", savePassword);
        ASSERT_NE(nullptr, menu);
        HWND list = FindControl(menu, kListId);
        ASSERT_TRUE(WaitFor([&] { return ListRows(list) == DemoEventCodes(); }));
        ExitFromMenu(program, menu);
    }

    void DismissBox(CProgramProcess& program, HWND box)
    {
        PostCommand(box, IDOK);
        EXPECT_TRUE(WaitFor([&] { return !IsWindow(box) || !IsWindowVisible(box) || !program.IsRunning(); }));
    }

    CTestServer m_server;
    TempDir m_folder;
    std::wstring m_exe;
    std::vector<std::unique_ptr<CProgramProcess>> m_programs;
};

} // namespace programtest
