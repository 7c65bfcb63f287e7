/*
 * Checks dpi scaling, screen metrics, text conversion and the device model texts. Two environment
 * variables tell the first tests which dpi and screen size to expect, so the expectations don't
 * come from the functions under test. The platform tests write values to a registry key of their
 * own, name that key in an environment variable, and then read the values back through the device
 * functions. Each of them cleans up its values, but the platform kind is decided once per process,
 * so a change of platform text must come after the first question about it.
 */
#include <gtest/gtest.h>
#include "ui/Dpi.h"
#include "foundation/DeviceModel.h"
#include "foundation/Utils.h"
#include "aygshell.h"
#include "ceplatform.h"
#include <string>

namespace
{

// The dpi that the runner set up for this process (96 unless run-at-dpi.sh says otherwise).
int ExpectedDpi()
{
    wchar_t value[16];
    DWORD n = GetEnvironmentVariableW(L"TARVEL_EXPECT_DPI", value, 16);
    // On success n is the length without the terminator; for a longer text it is the size needed,
    // which is at least 16. The two bounds so turn away both an unset variable and one that didn't
    // fit: "192" gives n = 3 and 192.
    return n > 0 && n < 16 ? _wtoi(value) : 96;
}

BOOL ExpectedScreen(int& cx, int& cy)
{
    wchar_t value[32];
    DWORD n = GetEnvironmentVariableW(L"TARVEL_EXPECT_SCREEN", value, 32);
    // The text looks like 480x640. With "480" alone cx is already written when the result is
    // FALSE, so both values count only after TRUE.
    return n > 0 && n < 32 && swscanf(value, L"%dx%d", &cx, &cy) == 2;
}

}

TEST(Dpi, ScreenIsAtTheDpiTheRunnerSet)
{
    EXPECT_EQ(ExpectedDpi(), GetScreenDpiX());
    EXPECT_EQ(ExpectedDpi(), GetScreenDpiY());
    // The flag's sense is inverted: 0 means VGA and 1 means any other screen.
    EXPECT_EQ(ExpectedDpi() == 192 ? 0 : 1, GetVgaFlag());
}

TEST(Dpi, ScaleByDpiRoundsSymmetricallyAboutZero)
{
    struct Case { int v; int dpi; int expected; };
    // The expected value is v * dpi / 96, rounded to nearest: 10 at 128 dpi is 13.33, so 13, and 1
    // at 47 dpi is 0.49, so 0. The negative rows catch an implementation that adds a half before
    // truncating whatever the sign.
    const Case cases[] = {
        { 0, 96, 0 }, { 0, 192, 0 }, { 0, 128, 0 },
        { 1, 96, 1 }, { 1, 192, 2 }, { -1, 96, -1 }, { -1, 192, -2 },
        { 30, 192, 60 }, { -30, 192, -60 },
        { 10, 128, 13 }, { -10, 128, -13 },
        { 1, 120, 1 }, { 2, 120, 3 }, { -2, 120, -3 },   // 2.5 rounds away from zero
        { 3, 131, 4 }, { 1, 72, 1 }, { -1, 72, -1 }, { 1, 47, 0 },
        { 1000000, 192, 2000000 }, { -1000000, 192, -2000000 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, ScaleByDpi(c.v, c.dpi)) << c.v << " at " << c.dpi << " dpi";
}

TEST(Dpi, ScaleXAndScaleYFollowTheScreen)
{
    struct Case { int v; int at96; int at192; };
    const Case cases[] = {
        { 0, 0, 0 }, { 1, 1, 2 }, { -1, -1, -2 }, { 30, 30, 60 }, { -12, -12, -24 },
        { 11, 11, 22 }, { 45, 45, 90 }, { 135, 135, 270 },
    };
    // The table has columns for 96 and 192 dpi only; a run at another dpi would need a column of
    // its own.
    bool vga = ExpectedDpi() == 192;
    for (const Case& c : cases)
    {
        EXPECT_EQ(vga ? c.at192 : c.at96, ScaleX(c.v)) << c.v;
        EXPECT_EQ(vga ? c.at192 : c.at96, ScaleY(c.v)) << c.v;
    }
}

TEST(Dpi, OnlyExactly192DpiIsVga)
{
    struct Case { int dpi; BYTE flag; };
    // The neighbours 191 and 193 show that the test is for equality, not for a threshold.
    const Case cases[] = { { 192, 0 }, { 191, 1 }, { 193, 1 }, { 200, 1 }, { 131, 1 }, { 96, 1 }, { 0, 1 } };
    for (const Case& c : cases)
        EXPECT_EQ(c.flag, VgaFlagForDpi(c.dpi)) << c.dpi;
}

TEST(Screen, MetricsOfTheDeviceScreen)
{
    int cx = 0, cy = 0;
    if (!ExpectedScreen(cx, cy))
        GTEST_SKIP() << "not run in a virtual desktop of known size";
    EXPECT_EQ(cx, GetScreenWidth());
    EXPECT_EQ(cy > cx, IsPortraitScreen() != FALSE);
    EXPECT_EQ(cy - CeGetMenuBarHeight(), GetWorkHeight());
    // These two bounds rule out a menu bar that is as high as the screen or has no height at all,
    // which the equality above would accept.
    EXPECT_GT(GetWorkHeight(), 0);
    EXPECT_LT(GetWorkHeight(), cy);
}

TEST(Dpi, StringToMultiByte)
{
    struct Case { const wchar_t* text; const char* expected; };
    // The last text is split into two literals because \x takes every hex digit that follows, and
    // the b would be one of them.
    const Case cases[] = {
        { L"", "" },
        { NULL, "" },
        { L"Hoofdstraat 12", "Hoofdstraat 12" },
        { L"a\x4E2D" L"b", "a?b" },        // not in the C runtime's encoding
    };
    for (const Case& c : cases)
    {
        char* p = StringToMultiByte(c.text);
        // Even a NULL text gives an allocated string, which the caller frees with delete[].
        ASSERT_TRUE(p != NULL);
        EXPECT_STREQ(c.expected, p);
        delete[] p;
    }
}

// The platform texts come from the device key of the registry; each test process uses a
// key of its own so that programs running at the same time don't meet.
class PlatformTexts : public testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        wchar_t key[128];
        // Process ids are reused, so the tick count is added to tell apart two runs that get the
        // same id.
        wsprintfW(key, L"Software\\TarvelTest\\Device-%lu-%lu", GetCurrentProcessId(), GetTickCount());
        gKey = key;
        SetEnvironmentVariableW(CE_DEVICE_KEY_ENV, key);
    }
    static void TearDownTestSuite()
    {
        RegDeleteKeyW(HKEY_CURRENT_USER, gKey.c_str());
        SetEnvironmentVariableW(CE_DEVICE_KEY_ENV, NULL);
    }
    void TearDown() override
    {
        // The next test then starts from the defaults again. SetValue creates the key if a test
        // wrote nothing, and removing an absent value does no harm.
        SetValue(L"OemInfo", NULL);
        SetValue(L"PlatformType", NULL);
    }

    // NULL removes the value.
    static void SetValue(const wchar_t* name, const wchar_t* text)
    {
        HKEY hKey;
        // A failed ASSERT leaves this helper only; the calling test goes on.
        ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, gKey.c_str(), 0, NULL, 0,
                                                 KEY_SET_VALUE, NULL, &hKey, NULL));
        // The size is in bytes and includes the terminator: "OPTICON H2" has 10 characters and is
        // stored as 22 bytes.
        if (text == NULL)
            RegDeleteValueW(hKey, name);
        else
            EXPECT_EQ(ERROR_SUCCESS, RegSetValueExW(hKey, name, 0, REG_SZ, (const BYTE*)text,
                                                    (DWORD)((wcslen(text) + 1) * sizeof(wchar_t))));
        RegCloseKey(hKey);
    }

    static std::wstring gKey;
};

std::wstring PlatformTexts::gKey;

TEST_F(PlatformTexts, APocketPCWithANeutralOemTextByDefault)
{
    EXPECT_STREQ(L"PocketPC", (LPCTSTR)GetPlatformType());
    EXPECT_STREQ(CE_DEFAULT_OEM_INFO, (LPCTSTR)GetOemInfo());
    EXPECT_TRUE(IsPocketPC());
    EXPECT_FALSE(IsSmartphone());
    EXPECT_FALSE(IsMotorolaMC75());
    EXPECT_FALSE(IsOpticonH2());
    EXPECT_FALSE(IsOpticonH21());
}

TEST_F(PlatformTexts, DeviceModelsByTheStartOfTheOemText)
{
    struct Case { const wchar_t* oem; bool mc75; bool h2; bool h21; };
    // The match ignores case and is on the beginning only, so a leading space defeats it, and the
    // hyphen keeps H-21 from counting as H2.
    const Case cases[] = {
        { L"OPTICON H2", false, true, false },
        { L"opticon h2 scanner rev 3", false, true, false },
        { L"OPTICON H-21", false, false, true },
        { L"Opticon H-21B", false, false, true },
        { L"OPTICON", false, false, false },            // shorter than every model
        { L"OPTICON H", false, false, false },
        { L"MOTOROLA MC75A0", true, false, false },
        { L"Motorola MC7", false, false, false },
        { L"SYMBOL MC70", false, false, false },
        { L" OPTICON H2", false, false, false },
        { L"", false, false, false },                   // empty: the neutral default
    };
    for (const Case& c : cases)
    {
        SetValue(L"OemInfo", c.oem);
        EXPECT_EQ(c.mc75, IsMotorolaMC75() != FALSE) << c.oem;
        EXPECT_EQ(c.h2, IsOpticonH2() != FALSE) << c.oem;
        EXPECT_EQ(c.h21, IsOpticonH21() != FALSE) << c.oem;
        EXPECT_STREQ(c.oem[0] ? c.oem : CE_DEFAULT_OEM_INFO, (LPCTSTR)GetOemInfo());
    }
}

TEST_F(PlatformTexts, CeSystemParametersInfoChecksTheBuffer)
{
    SetValue(L"OemInfo", L"OPTICON H2");
    // The text needs 11 characters with its terminator, 22 bytes, and this buffer has 20. The x's
    // show afterwards that a failed call empties the buffer.
    wchar_t small[10] = L"xxxxxxxxx";          // one character short
    SetLastError(0);
    EXPECT_FALSE(CeSystemParametersInfo(SPI_GETOEMINFO, sizeof(small), small, 0));
    EXPECT_EQ((DWORD)ERROR_INSUFFICIENT_BUFFER, GetLastError());
    EXPECT_EQ(0, small[0]);

    wchar_t exact[11];
    EXPECT_TRUE(CeSystemParametersInfo(SPI_GETOEMINFO, sizeof(exact), exact, 0));
    EXPECT_STREQ(L"OPTICON H2", exact);

    SetLastError(0);
    EXPECT_FALSE(CeSystemParametersInfo(SPI_GETPLATFORMTYPE, 100, NULL, 0));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());

    // Other requests are the desktop's.
    RECT mine = {}, desktop = {};
    EXPECT_TRUE(CeSystemParametersInfo(SPI_GETWORKAREA, 0, &mine, 0));
    EXPECT_TRUE(SystemParametersInfoW(SPI_GETWORKAREA, 0, &desktop, 0));
    EXPECT_TRUE(EqualRect(&mine, &desktop));
}

TEST_F(PlatformTexts, AnOemTextTooLongForTheBufferReadsAsEmpty)
{
    std::wstring longText(300, L'M');
    SetValue(L"OemInfo", longText.c_str());
    EXPECT_TRUE(GetOemInfo().IsEmpty());
    EXPECT_FALSE(IsMotorolaMC75());
}

TEST_F(PlatformTexts, ThePlatformKindIsDecidedOnceAndKept)
{
    // This call fixes the kind if no earlier test did. Without it, a run of this test alone would
    // first ask after the value had become SmartPhone.
    EXPECT_TRUE(IsPocketPC());
    SetValue(L"PlatformType", L"SmartPhone");
    EXPECT_STREQ(L"SmartPhone", (LPCTSTR)GetPlatformType());
    EXPECT_TRUE(IsPocketPC());
    EXPECT_FALSE(IsSmartphone());
}
