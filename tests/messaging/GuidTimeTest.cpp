/*
 * Pins the texts made for new GUIDs and for program times, down to the exact characters. Calendar
 * fields become a program time by the run-time's own zone rules, and the formatting functions turn
 * it back into local text, so the expected strings do not depend on the machine's time zone. The
 * Russian and Swedish tests assert the system's locale data first, because their expected texts
 * are built on those patterns. Under the default locales only fragments of the result are
 * compared.
 */
#include <gtest/gtest.h>
#include "messaging/GuidText.h"
#include "messaging/DateTimeText.h"
#include <set>
#include <string>
#include <time.h>

namespace
{

const LCID Russian = MAKELCID(MAKELANGID(LANG_RUSSIAN, SUBLANG_RUSSIAN_RUSSIA), SORT_DEFAULT);
const LCID Swedish = MAKELCID(MAKELANGID(LANG_SWEDISH, SUBLANG_SWEDISH), SORT_DEFAULT);

CString LocaleText(LCID locale, LCTYPE type)
{
    WCHAR text[81];
    // On failure the text is made empty, so the caller's comparison fails on a defined value
    // instead of reading an unset buffer.
    if (GetLocaleInfoW(locale, type, text, 81) == 0)
        text[0] = 0;
    return CString(text);
}

// The program time of a local calendar time, by the run-time's own zone rules.
__int64 LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    // The year counts from 1900 and the month from 0, so 31 July 2013 is stored as 113, 6 and 31.
    struct tm fields = {};
    fields.tm_year = year - 1900;
    fields.tm_mon = month - 1;
    fields.tm_mday = day;
    fields.tm_hour = hour;
    fields.tm_min = minute;
    fields.tm_sec = second;
    // -1 lets the run-time decide whether summer time applies on that date. With 0, a July time
    // would come out an hour off in a zone that has summer time.
    fields.tm_isdst = -1;
    return (__int64)_mktime64(&fields);
}

// The values are stored unchecked, which lets a test build an impossible date such as month 13.
SYSTEMTIME MakeSystemTime(int year, int month, int day, int hour, int minute, int second, int ms)
{
    SYSTEMTIME st = {};
    st.wYear = (WORD)year;
    st.wMonth = (WORD)month;
    st.wDay = (WORD)day;
    st.wHour = (WORD)hour;
    st.wMinute = (WORD)minute;
    st.wSecond = (WORD)second;
    st.wMilliseconds = (WORD)ms;
    return st;
}

}

TEST(GuidText, NewTextsAreUniqueLowerCaseAndHyphenated)
{
    // Both functions feed one set, so all 4000 texts must differ, also across the two functions.
    std::set<std::wstring> seen;
    for (int i = 0; i < 2000; i++)
    {
        CString text;
        NewGuidText(text);
        // Must hold before the loop, which indexes characters 0 to 35.
        ASSERT_EQ(36, text.GetLength());
        for (int k = 0; k < 36; k++)
        {
            wchar_t c = text[k];
            if (k == 8 || k == 13 || k == 18 || k == 23)
                ASSERT_EQ(L'-', c) << (LPCTSTR)text;
            else
                ASSERT_TRUE((c >= L'0' && c <= L'9') || (c >= L'a' && c <= L'f')) << (LPCTSTR)text;
        }
        EXPECT_TRUE(seen.insert((LPCTSTR)text).second);
        EXPECT_TRUE(seen.insert((LPCTSTR)CreateGuidText()).second);
    }
}

TEST(DateTimeText, SystemTimeToUnixTime)
{
    EXPECT_EQ(0, SystemTimeToUnixTime(MakeSystemTime(1970, 1, 1, 0, 0, 0, 0)));
    // 4 January 2013 is day 15709 after 1970: 15709 * 86400 + 8 * 3600 + 55 * 60 + 57 =
    // 1357289757. The fields are taken as UTC, with no zone shift.
    EXPECT_EQ(1357289757LL, SystemTimeToUnixTime(MakeSystemTime(2013, 1, 4, 8, 55, 57, 0)));
    EXPECT_EQ(1357289757LL, SystemTimeToUnixTime(MakeSystemTime(2013, 1, 4, 8, 55, 57, 999)));
    EXPECT_EQ(-1, SystemTimeToUnixTime(MakeSystemTime(1969, 12, 31, 23, 59, 59, 0)));
    EXPECT_EQ(0, SystemTimeToUnixTime(MakeSystemTime(1969, 12, 31, 23, 59, 59, 500)));   // toward zero
    // Month 13 is no date. The result is that of a zero FILETIME, 1 January 1601, which lies
    // 11644473600 seconds before 1970.
    EXPECT_EQ(-11644473600LL, SystemTimeToUnixTime(MakeSystemTime(2013, 13, 1, 0, 0, 0, 0)));
}

TEST(DateTimeText, ShortDatePatternDropsOrAddsTheYear)
{
    // Without the year, a two-digit or one-digit year goes together with the separator beside it,
    // in front or behind, while a four-digit year only shrinks to "yy". With the year, "yy" grows
    // to "yyyy" for language 041d in either letter case, but the 0407 pattern stays as it is. A
    // pattern with no year passes through unchanged.
    struct Case { LPCTSTR pattern; LPCTSTR separator; LPCTSTR language; BOOL withYear; LPCWSTR expected; } cases[] = {
        { _T("dd.MM.yy"), _T("."), _T("0407"), FALSE, L"dd.MM" },
        { _T("dd.MM.yyyy"), _T("."), _T("0407"), FALSE, L"dd.MM.yy" },
        { _T("yyyy-MM-dd"), _T("-"), _T("041d"), FALSE, L"yy-MM-dd" },
        { _T("yy-MM-dd"), _T("-"), _T("041d"), FALSE, L"MM-dd" },
        { _T("d.M.y"), _T("."), _T("0407"), FALSE, L"d.M" },
        { _T("M/d/yyyy"), _T("/"), _T("0409"), TRUE, L"M/d/yyyy" },
        { _T("yy-MM-dd"), _T("-"), _T("041D"), TRUE, L"yyyy-MM-dd" },
        { _T("dd.MM.yy"), _T("."), _T("0407"), TRUE, L"dd.MM.yy" },
        { _T("dd/MM"), _T("/"), _T("0407"), FALSE, L"dd/MM" },
    };
    for (const Case& c : cases)
        EXPECT_STREQ(c.expected, ShortDatePattern(c.pattern, c.separator, c.language, c.withYear)) << c.pattern;
}

TEST(DateTimeText, TimeZeroMeansNotSet)
{
    // A date alone becomes empty, while a time or a date with time becomes a single "-", whatever
    // the flags and locales.
    EXPECT_STREQ(L"", FormatDate(0, TRUE));
    EXPECT_STREQ(L"-", FormatTime(0, TRUE));
    EXPECT_STREQ(L"-", FormatDateTime(0, TRUE, TRUE));
    EXPECT_STREQ(L"", FormatDate(0, FALSE, Russian, Russian));
    EXPECT_STREQ(L"-", FormatTime(0, FALSE, Russian));
    EXPECT_STREQ(L"-", FormatDateTime(0, FALSE, FALSE, Russian, Russian));
}

TEST(DateTimeText, RussianTexts)
{
    // Short date dd.MM.yyyy with "." between, 24-hour times.
    ASSERT_STREQ(L"dd.MM.yyyy", LocaleText(Russian, LOCALE_SSHORTDATE));
    // The system may hand out a user's own settings for the current locale, so a changed separator
    // stops the test here.
    ASSERT_STREQ(L".", LocaleText(Russian, LOCALE_SDATE));

    __int64 morning = LocalTime(2013, 1, 4, 8, 5, 7);
    EXPECT_STREQ(L"04.01.2013", FormatDate(morning, TRUE, Russian, Russian));
    EXPECT_STREQ(L"04.01.13", FormatDate(morning, FALSE, Russian, Russian));
    EXPECT_STREQ(L"08:05:07", FormatTime(morning, TRUE, Russian));
    EXPECT_STREQ(L"08:05", FormatTime(morning, FALSE, Russian));
    // The combined text leaves out the seconds: 08:05:07 is shown as 08:05.
    EXPECT_STREQ(L"04.01.2013 08:05", FormatDateTime(morning, TRUE, FALSE, Russian, Russian));
    EXPECT_STREQ(L"04.01.13 08:05", FormatDateTime(morning, FALSE, TRUE, Russian, Russian));

    // The third argument decides about midnight only: with FALSE a time of 00:00 is left off, with
    // TRUE it is written. One minute later the time appears even with FALSE.
    __int64 midnight = LocalTime(2013, 7, 31, 0, 0, 0);
    EXPECT_STREQ(L"31.07.2013", FormatDateTime(midnight, TRUE, FALSE, Russian, Russian));
    EXPECT_STREQ(L"31.07.2013 00:00", FormatDateTime(midnight, TRUE, TRUE, Russian, Russian));
    EXPECT_STREQ(L"31.07.2013 00:01", FormatDateTime(midnight + 60, TRUE, FALSE, Russian, Russian));
}

TEST(DateTimeText, SwedishTexts)
{
    ASSERT_STREQ(L"yyyy-MM-dd", LocaleText(Swedish, LOCALE_SSHORTDATE));
    ASSERT_STREQ(L"041d", LocaleText(Swedish, LOCALE_ILANGUAGE));

    __int64 evening = LocalTime(2013, 12, 24, 18, 30, 0);
    // "yy" goes in front of yyyy-MM-dd; six y still give the full year.
    EXPECT_STREQ(L"2013-12-24", FormatDate(evening, TRUE, Swedish, Swedish));
    // The locale's own pattern has a four-digit year, so the short form keeps the year and cuts it
    // to two digits.
    EXPECT_STREQ(L"13-12-24", FormatDate(evening, FALSE, Swedish, Swedish));
    EXPECT_STREQ(L"13-12-24 18:30", FormatDateTime(evening, FALSE, FALSE, Swedish, Swedish));
}

TEST(DateTimeText, DefaultLocalesFormatToo)
{
    __int64 time = LocalTime(2013, 1, 4, 8, 5, 7);
    // The machine's locale decides order and separators. "13" is found in both 2013 and 13, and
    // "05" is the minute.
    EXPECT_TRUE(FormatDate(time, TRUE).Find(_T("13")) >= 0);
    EXPECT_TRUE(FormatTime(time, FALSE).Find(_T("05")) >= 0);
    EXPECT_TRUE(FormatDateTime(time, TRUE, FALSE).Find(_T("05")) >= 0);
}
