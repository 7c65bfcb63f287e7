/*
 * Checks the platform functions beneath the connection: reading a registry number, deriving a
 * device identifier, and bringing the network up and releasing it. The bring-up takes its script
 * from registry values and leaves its results there, a network count and a number of calls, so the
 * tests write values, make the call and read back. The key of the network count comes from an
 * environment variable of the process.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include "ceidentity.h"
#include "connmgr.h"
#include "regext.h"
#include "ConnectionTestSupport.h"

TEST(RegistryGetDWORD, ReadsOnlyDwordValues)
{
    // A subkey for this test alone, so that deleting the whole tree at the end does not touch the
    // device's other values.
    std::wstring key = DeviceKey() + L"\\Registry";
    CRegistryValueGuard number(HKEY_CURRENT_USER, key, L"Number");
    CRegistryValueGuard text(HKEY_CURRENT_USER, key, L"Text");
    number.SetDword(0x12345678);
    text.SetText(L"5");

    DWORD data = 7;
    EXPECT_EQ(S_OK, RegistryGetDWORD(HKEY_CURRENT_USER, key.c_str(), L"Number", &data));
    EXPECT_EQ(0x12345678u, data);
    // A marker value. The three failing reads that follow must leave it as it is, which the check
    // for 7 proves for all of them at once.
    data = 7;
    EXPECT_EQ(E_INVALIDARG, RegistryGetDWORD(HKEY_CURRENT_USER, key.c_str(), L"Text", &data));
    EXPECT_TRUE(FAILED(RegistryGetDWORD(HKEY_CURRENT_USER, key.c_str(), L"Missing", &data)));
    EXPECT_TRUE(FAILED(RegistryGetDWORD(HKEY_CURRENT_USER, (key + L"\\Missing").c_str(), L"Number", &data)));
    EXPECT_EQ(7u, data);
    EXPECT_EQ(E_INVALIDARG, RegistryGetDWORD(HKEY_CURRENT_USER, key.c_str(), L"Number", NULL));
    RegDeleteTreeW(HKEY_CURRENT_USER, key.c_str());
}

TEST(GetDeviceUniqueID, TwentyBytesStablePerApplication)
{
    // sizeof counts the terminating zero as well, so 16 bytes of application data go in.
    BYTE data[] = "application one";
    BYTE other[] = "application two";
    BYTE first[20], second[20], third[20];
    // size goes both ways: room in the buffer on entry, bytes needed or written on return.
    DWORD size = 20;
    ASSERT_EQ(S_OK, GetDeviceUniqueID(data, sizeof(data), 1, first, &size));
    EXPECT_EQ(20u, size);
    ASSERT_EQ(S_OK, GetDeviceUniqueID(data, sizeof(data), 1, second, &size));
    EXPECT_EQ(0, memcmp(first, second, 20));
    ASSERT_EQ(S_OK, GetDeviceUniqueID(other, sizeof(other), 1, third, &size));
    EXPECT_NE(0, memcmp(first, third, 20));

    // Too small a buffer fails but puts the needed 20 into size. The two calls after it therefore
    // have room enough and fail for their own reasons: only seven bytes of application data, and a
    // version other than 1.
    size = 10;
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER), GetDeviceUniqueID(data, sizeof(data), 1, first, &size));
    EXPECT_EQ(20u, size);
    EXPECT_EQ(E_INVALIDARG, GetDeviceUniqueID(data, 7, 1, first, &size));
    EXPECT_EQ(E_INVALIDARG, GetDeviceUniqueID(data, sizeof(data), 2, first, &size));
}

TEST(ConnectionManager, BringUpEndsAsScripted)
{
    CRegistryValueGuard count(HKEY_LOCAL_MACHINE, ConnectionsKey(), L"Count");
    CRegistryValueGuard status(HKEY_CURRENT_USER, DeviceKey(), L"ConnMgrStatus");
    CRegistryValueGuard delay(HKEY_CURRENT_USER, DeviceKey(), L"ConnMgrDelay");
    // 0xFFFFFFFF stands for no script at all: the status value is removed then. In the last case
    // the delay of 60000 outlasts the time-out of 200, so the call fails with the request still
    // waiting.
    const struct { DWORD scripted; DWORD delay; DWORD timeout; DWORD status; bool up; } cases[] = {
        { 0xFFFFFFFF, 0, 1000, CONNMGR_STATUS_CONNECTED, true },   // not scripted: connects
        { CONNMGR_STATUS_CONNECTIONFAILED, 0, 1000, CONNMGR_STATUS_CONNECTIONFAILED, false },
        { CONNMGR_STATUS_CONNECTED, 50, 1000, CONNMGR_STATUS_CONNECTED, true },
        { CONNMGR_STATUS_CONNECTED, 60000, 200, CONNMGR_STATUS_WAITINGCONNECTION, false },
    };
    for (const auto& c : cases)
    {
        // Each case starts without a network, since a successful bring-up leaves the count at 1.
        count.SetDword(0);
        if (c.scripted == 0xFFFFFFFF)
            status.Remove();
        else
            status.SetDword(c.scripted);
        delay.SetDword(c.delay);
        DWORD calls = ReadDeviceDword(L"ConnMgrCalls");

        CONNMGR_CONNECTIONINFO info = {};
        info.cbSize = sizeof(info);
        // Marks guidDestNet as a filled-in field; ConnMgrMapURL() below supplies it.
        info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
        ASSERT_EQ(S_OK, ConnMgrMapURL(L"http://127.0.0.1/", &info.guidDestNet, NULL));
        HANDLE connection = NULL;
        DWORD reached = 0;
        ULONGLONG start = GetTickCount64();
        HRESULT hr = ConnMgrEstablishConnectionSync(&info, &connection, c.timeout, &reached);
        ULONGLONG took = GetTickCount64() - start;

        EXPECT_EQ(c.up, SUCCEEDED(hr)) << c.scripted;
        EXPECT_EQ(c.status, reached);
        EXPECT_LT(took, (ULONGLONG)c.timeout + 20000);   // far below the slow bring-up's delay
        EXPECT_EQ(calls + 1, ReadDeviceDword(L"ConnMgrCalls"));
        // Starts at a value that is neither 0 nor 1, so a failed read of the count cannot pass for
        // a result.
        DWORD now = 5;
        RegistryGetDWORD(HKEY_LOCAL_MACHINE, ConnectionsKey().c_str(), L"Count", &now);
        EXPECT_EQ(c.up ? 1u : 0u, now);
        DWORD queried = 0;
        // A failed or timed-out request has a handle too. It can be queried, and it must be
        // released just like a successful one.
        EXPECT_EQ(S_OK, ConnMgrConnectionStatus(connection, &queried));
        EXPECT_EQ(c.status, queried);
        EXPECT_EQ(S_OK, ConnMgrReleaseConnection(connection, 1));
        // The first release ends the handle, so a second one is refused.
        EXPECT_EQ(E_INVALIDARG, ConnMgrReleaseConnection(connection, 1));
    }
}

// Each test program steers a network count of its own; the device's key is the default.
TEST(ConnectionManager, NetworkCountKeyOfTheProcess)
{
    std::wstring own = ConnectionsKey();
    EXPECT_NE(L"System\\State\\Connections", own);
    // NULL removes the variable, which brings the default key back. It is restored right after the
    // check, because other tests in this process use the count under their own key.
    SetEnvironmentVariableW(CE_CONNECTIONS_KEY_ENV, NULL);
    EXPECT_EQ(L"System\\State\\Connections", ConnectionsKey());
    SetEnvironmentVariableW(CE_CONNECTIONS_KEY_ENV, own.c_str());
    EXPECT_EQ(own, ConnectionsKey());
}
