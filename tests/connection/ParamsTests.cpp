/*
 * Checks the connection parameters and the device data they carry, without any server. The cases
 * cover the defaults, the rule for a complete set, the conversion of wide text to the code page,
 * and the IMEI, device name and identifier. Device data is steered through registry values, which
 * have to be set before the parameters object under test reads them.
 */
#include <gtest/gtest.h>
#include <windows.h>
#include "messaging/Base64.h"
#include "messaging/XMLConnectionParams.h"
#include "ConnectionTestSupport.h"

TEST(XMLConnectionParams, Defaults)
{
    CXMLConnectionParams params;
    EXPECT_EQ((UINT)CXMLConnectionParams::PortNotSet, params.GetPort());
    EXPECT_EQ(8000u, params.GetReconnectDelay());
    EXPECT_EQ(0, params.GetKeepAliveInterval());
    EXPECT_EQ(0, params.GetClientRevision());
    EXPECT_FALSE(params.GetPlainPassword());
    EXPECT_EQ(NULL, params.GetHost());
    EXPECT_EQ(NULL, params.GetExtraLine());
    // These setters take seconds and the getters return milliseconds: 30 becomes 30000 and 8
    // becomes 8000.
    params.SetKeepAliveInterval(30);
    params.SetReconnectDelay(8);
    EXPECT_EQ(30000, params.GetKeepAliveInterval());
    EXPECT_EQ(8000u, params.GetReconnectDelay());
}

TEST(XMLConnectionParams, CompleteNeedsFourTextsAndAPort)
{
    // An empty text counts as missing, just like NULL. For the port only PortNotSet means missing,
    // which is why 0 passes.
    const struct { const wchar_t* host; const wchar_t* password; UINT port; bool complete; } cases[] = {
        { L"server", L"pw", CXMLConnectionParams::PortNotSet, false },
        { L"server", L"pw", 0, true },          // port 0 counts as set
        { L"server", L"pw", 4000, true },
        { L"server", L"", 4000, false },
        { L"", L"pw", 4000, false },
        { NULL, L"pw", 4000, false },
    };
    for (const auto& c : cases)
    {
        CXMLConnectionParams params;
        params.SetHost(c.host);
        params.SetUser(L"driver");
        params.SetPassword(c.password);
        params.SetAppName(L"TarvelMobile");
        params.SetPort(c.port);
        EXPECT_EQ(c.complete, params.IsComplete() != FALSE) << c.port;
    }
}

TEST(XMLConnectionParams, TextsInTheMultibyteCodePage)
{
    // The expected bytes hold only in code page 1252, where U+00C6 is C6 and U+00F8 is F8;
    // elsewhere the test stops here.
    ASSERT_EQ(1252u, GetACP());
    CXMLConnectionParams params;
    params.SetUser(L"\x00c6r\x00f8");
    EXPECT_STREQ("\xc6r\xf8", params.GetUser());
    params.SetUser(L"\x4e2d\x6587");   // not in the code page: kept empty, not as "??"
    ASSERT_TRUE(params.GetUser() != NULL);
    EXPECT_STREQ("", params.GetUser());
    // NULL stays NULL and is not turned into an empty text, so unset and unconvertible values
    // remain distinct.
    params.SetUser(NULL);
    EXPECT_EQ(NULL, params.GetUser());
}

TEST(XMLConnectionParams, ImeiComesFromTheCellularLineOnce)
{
    CRegistryValueGuard imei(HKEY_CURRENT_USER, DeviceKey(), L"IMEI");
    imei.Remove();
    {
        // In a block of its own: this object has met a missing IMEI, and later checks need objects
        // without that history.
        CXMLConnectionParams params;
        EXPECT_STREQ("", params.GetImei());
        wchar_t buffer[255];
        // ReadImei() reports failure but still leaves a terminated, empty buffer.
        EXPECT_FALSE(ReadImei(buffer));
        EXPECT_STREQ(L"", buffer);
    }
    imei.SetText(L"490154203237518");
    CXMLConnectionParams params;
    EXPECT_STREQ("490154203237518", params.GetImei());
    // Changing the value after the first read does not reach the existing object; only fresh,
    // created afterwards, sees the new number.
    imei.SetText(L"111111111111111");
    EXPECT_STREQ("490154203237518", params.GetImei());
    CXMLConnectionParams fresh;
    EXPECT_STREQ("111111111111111", fresh.GetImei());
}

TEST(XMLConnectionParams, DeviceNameAndIdentifier)
{
    CRegistryValueGuard oem(HKEY_CURRENT_USER, DeviceKey(), L"OemInfo");
    CRegistryValueGuard platform(HKEY_CURRENT_USER, DeviceKey(), L"PlatformType");
    oem.SetText(L"Test Handheld 7");
    platform.SetText(L"PocketPC");
    CXMLConnectionParams params;
    std::string name = params.GetDeviceName();
    // The name is put together as platform, version and build in brackets, then the OEM text. The
    // last check compares positions to prove that the name ends with that text.
    EXPECT_EQ(0u, name.find("PocketPC (v")) << name;
    EXPECT_NE(std::string::npos, name.find(" build ")) << name;
    EXPECT_EQ(name.size() - strlen(") Test Handheld 7"), name.rfind(") Test Handheld 7")) << name;

    char* id = GetDeviceId();
    char* again = GetDeviceId();
    ASSERT_TRUE(id != NULL && again != NULL);
    // 20 bytes make seven base64 groups, the last one padded: 28 characters. Decoding below
    // confirms the 20.
    EXPECT_EQ(28u, strlen(id));
    EXPECT_STREQ(id, again);
    int count = 0;
    BYTE* bytes = CTLBase64::Decode(Widen(id).c_str(), &count);
    EXPECT_EQ(20, count);
    // Decode() and GetDeviceId() both hand over arrays that the caller frees with delete[].
    delete[] bytes;
    delete[] id;
    delete[] again;
}
