/*
 * Checks time points and time spans against one fixed UTC instant, then against local calendar
 * parts that must come back unchanged in whatever zone the test runs. Conversions to system
 * structures, formatted text and arithmetic start from the same values, so they have to agree with
 * one another.
 */
#include <gtest/gtest.h>
#include "afx.h"

#include <time.h>

TEST(CTime, UtcConversionsAndArithmetic)
{
    // 2021-03-04 05:06:07 UTC
    const __time64_t t = 1614834367;
    FILETIME ft;
    ASSERT_TRUE(CTime(t).GetAsFileTime(ft));
    EXPECT_EQ(t, CTime(ft).GetTime());
    SYSTEMTIME st;
    ASSERT_TRUE(CTime(t).GetAsUniversalSystemTime(st));
    EXPECT_EQ(2021, st.wYear);
    EXPECT_EQ(3, st.wMonth);
    EXPECT_EQ(4, st.wDay);
    EXPECT_EQ(5, st.wHour);
    EXPECT_EQ(6, st.wMinute);
    EXPECT_EQ(7, st.wSecond);
    EXPECT_STREQ(L"2021-03-04 05:06:07 Thu Thursday Mar March 063 %", CTime(t).FormatGmt(L"%Y-%m-%d %H:%M:%S %a %A %b %B %j %%"));
    // The # flag drops leading zeros: 04 becomes 4 and 05 becomes 5.
    EXPECT_STREQ(L"4/3/21 5AM 03/04/21 05:06:07", CTime(t).FormatGmt(L"%#d/%#m/%y %#I%p %x %X"));
    struct tm gm;
    ASSERT_TRUE(CTime(t).GetGmtTm(&gm) != NULL);
    // The tm fields count differently: years from 1900, weekdays from Sunday as 0, and days of the
    // year from 0, so the 63rd day (31 + 28 + 4) is 62 here and 063 under %j.
    EXPECT_EQ(121, gm.tm_year);
    EXPECT_EQ(4, gm.tm_wday);
    EXPECT_EQ(62, gm.tm_yday);

    CTime a(t);
    CTimeSpan span(1, 2, 3, 4);
    // 86400 + 7200 + 180 + 4. GetHours gives the hours left after whole days, GetTotalHours all
    // 26.
    EXPECT_EQ(93784, span.GetTotalSeconds());
    EXPECT_EQ(1, span.GetDays());
    EXPECT_EQ(2, span.GetHours());
    EXPECT_EQ(26, span.GetTotalHours());
    EXPECT_EQ(3, span.GetMinutes());
    EXPECT_EQ(4, span.GetSeconds());
    EXPECT_STREQ(L"1 02:03:04 %", span.Format(L"%D %H:%M:%S %%"));
    CTime b = a + span;
    EXPECT_EQ(span, b - a);
    EXPECT_TRUE(b > a && a < b && a != b && a == b - span);
    b -= span;
    EXPECT_EQ(a, b);

    CTime now = CTime::GetCurrentTime();
    // The clock is read twice, so a few seconds of difference are allowed.
    EXPECT_LT(llabs(now.GetTime() - _time64(NULL)), 5);
}

TEST(CTime, LocalCalendarRoundTrips)
{
    // Whatever the zone: local parts given in are the parts read back.
    struct Case { int y, mo, d, h, mi, s; };
    // Covers a leap day, the end of a century's year and dates past the signed 32-bit range, which
    // in UTC ends one second before 2038-01-19 03:14:08.
    const Case cases[] = { { 2020, 2, 29, 23, 59, 59 }, { 1999, 12, 31, 0, 0, 0 }, { 2038, 1, 19, 3, 14, 8 },
                           { 2050, 7, 1, 12, 30, 0 } };
    for (const Case& c : cases)
    {
        CTime t(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(c.y, t.GetYear());
        EXPECT_EQ(c.mo, t.GetMonth());
        EXPECT_EQ(c.d, t.GetDay());
        EXPECT_EQ(c.h, t.GetHour());
        EXPECT_EQ(c.mi, t.GetMinute());
        EXPECT_EQ(c.s, t.GetSecond());
        SYSTEMTIME st;
        ASSERT_TRUE(t.GetAsSystemTime(st));
        EXPECT_EQ(t, CTime(st));
        CString text;
        text.Format(L"%04d%02d%02d%02d%02d%02d", c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_STREQ(text, t.Format(L"%Y%m%d%H%M%S"));
    }
    // Day overflow rolls into the next month, as mktime does.
    CTime feb30(2021, 2, 30, 12, 0, 0);
    // February 2021 has 28 days, so day 30 lies two days past its end and becomes 2 March.
    EXPECT_EQ(3, feb30.GetMonth());
    EXPECT_EQ(2, feb30.GetDay());
    // Days of the week count from Sunday as 1.
    EXPECT_EQ(CTime(2021, 3, 1, 0, 0, 0).GetDayOfWeek(), 2);   // a Monday

    bool threw = false;
    try
    {
        // Unlike a day that is too large, a month outside the year is refused.
        CTime bad(2021, 13, 1, 0, 0, 0);
    }
    catch (CException* e)
    {
        threw = e->IsKindOf(RUNTIME_CLASS(CInvalidArgException));
        e->Delete();
    }
    EXPECT_TRUE(threw);
}
