#pragma once
// What the navigation tests share: a device of the test's own (a machine key for the
// navigators' registry signs, a device root whose Windows folder takes the test Que library),
// the test navigation libraries put where the program looks for them, the channel of those
// libraries and the navigation manager forgotten before and after each test.
#include <gtest/gtest.h>
#include "HttpTestSupport.h"
#include "ScannerTestSupport.h"
#include "devices/NavigationManager.h"
#include "foundation/Utils.h"
#include "support/TempDir.h"
#include "vendor/navigators/NavTestChannel.h"
#include <string>
#include <vector>

namespace navtest
{

class NavigationFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        scantest::DeviceKey();
        ASSERT_TRUE(httptest::TrustTestRoot());
        wchar_t name[64];
        wsprintfW(name, L"Software\\TarvelTest\\NavMachine-%lu", GetCurrentProcessId());
        m_machineKey = name;
        RegDeleteTreeW(HKEY_CURRENT_USER, m_machineKey.c_str());
        httptest::SetDeviceString(L"MachineKey", m_machineKey);
        httptest::SetDeviceString(L"DeviceRoot", m_root.Path());
        CreateDirectoryW((m_root / L"Windows").c_str(), NULL);
        m_bridge = std::wstring((LPCTSTR)GetAppDirectory()) + L"vkotomtom.dll";
        DeleteFileW(m_bridge.c_str());
        m_channel = OpenNavTestChannel();
        ASSERT_NE(nullptr, m_channel);
        ZeroMemory(m_channel, sizeof(*m_channel));
        Manager()->Reset();
    }

    void TearDown() override
    {
        // A download still under way writes into the program folder.
        EXPECT_TRUE(httptest::WaitFor([] { return CNavigationManager::GetRunningDownloads() == 0; }));
        Manager()->Reset();
        CNavigationManager::SetDistributionServer(NULL);
        httptest::SetDeviceString(L"MachineKey", L"");
        httptest::SetDeviceString(L"DeviceRoot", L"");
        RegDeleteTreeW(HKEY_CURRENT_USER, m_machineKey.c_str());
        DeleteFileW(m_bridge.c_str());
    }

    static CNavigationManager* Manager() { return CNavigationManager::GetInstance(); }

    void InstallTomTom(const wchar_t* pszKey = L"TomTom Navigator")
    {
        HKEY hKey;
        std::wstring key = m_machineKey + L"\\Software\\Apps\\" + pszKey;
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, NULL, 0, KEY_WRITE, NULL, &hKey, NULL));
        RegCloseKey(hKey);
    }
    void InstallBridge(const wchar_t* pszScenario = L"tomtom")
    {
        ASSERT_TRUE(CopyFileW(BridgeSource(pszScenario).c_str(), m_bridge.c_str(), FALSE));
    }
    static std::wstring BridgeSource(const wchar_t* pszScenario)
    {
        return std::wstring((LPCTSTR)GetAppDirectory()) + L"nav-" + pszScenario + L"\\vkotomtom.dll";
    }
    void InstallQue()
    {
        std::wstring source = std::wstring((LPCTSTR)GetAppDirectory()) + L"nav-que\\QueAPI.dll";
        ASSERT_TRUE(CopyFileW(source.c_str(), (m_root / L"Windows\\QueAPI.dll").c_str(), FALSE));
    }

    // The calls the libraries logged since the last look, one a line, in order.
    std::vector<std::wstring> TakeCalls()
    {
        std::vector<std::wstring> calls;
        std::wstring log(m_channel->log, m_channel->logLength);
        size_t start = 0;
        for (size_t end; (end = log.find(L'\n', start)) != std::wstring::npos; start = end + 1)
            calls.push_back(log.substr(start, end - start));
        m_channel->logLength = 0;
        m_channel->log[0] = 0;
        return calls;
    }
    void Fail(const wchar_t* pszNames) { lstrcpynW(m_channel->failing, pszNames, 256); }

    TempDir m_root;
    std::wstring m_machineKey;
    std::wstring m_bridge;
    NavTestChannel* m_channel = nullptr;
};

// An address of the test's, released when the test's scope ends.
struct Released
{
    explicit Released(CGPSAddress* p) : address(p) {}
    ~Released() { address->Release(); }
    CGPSAddress* operator->() const { return address; }
    CGPSAddress* address;
};

inline CGPSAddress* NewAddress(const wchar_t* name, const wchar_t* street, const wchar_t* number,
                               const wchar_t* code, const wchar_t* city)
{
    CGPSAddress* p = new CGPSAddress();
    p->SetName(name);
    p->SetStreet(street);
    p->SetHouseNumber(number);
    p->SetPostalCode(code);
    p->SetCity(city);
    return p;
}

}
