/*
 * Converts second counts into local date and time texts, and a SYSTEMTIME into a second count.
 * FormatDateTime joins the results of FormatTime and FormatDate, which both get their calendar
 * fields from ToLocalSystemTime; FormatDate also has ShortDatePattern build its pattern. The short
 * overloads at the end only supply default locales. Nothing is kept between calls.
 */
#include "messaging/DateTimeText.h"
#include <time.h>

namespace
{

// The FILETIME of 1970-01-01 UTC, in 100-nanosecond ticks since 1601.
const __int64 FileTimeOf1970 = 116444736000000000LL;

// Local calendar fields of a program time; FALSE when the run-time refuses the value.
BOOL ToLocalSystemTime(__int64 time, SYSTEMTIME& st)
{
    __time64_t t = (__time64_t)time;
    struct tm fields;
    if (_localtime64_s(&fields, &t) != 0)
        return FALSE;
    // The run-time counts years from 1900 and months from 0: March 2024 arrives as 124 and 2.
    st.wYear = (WORD)(fields.tm_year + 1900);
    st.wMonth = (WORD)(fields.tm_mon + 1);
    st.wDayOfWeek = (WORD)fields.tm_wday;
    st.wDay = (WORD)fields.tm_mday;
    st.wHour = (WORD)fields.tm_hour;
    st.wMinute = (WORD)fields.tm_min;
    st.wSecond = (WORD)fields.tm_sec;
    st.wMilliseconds = 0;
    return TRUE;
}

CString LocaleText(LCID locale, LCTYPE type)
{
    // The short-date pattern is at most 64 characters; the rest are shorter.
    WCHAR text[81];
    // A failed query reads as empty text; an empty separator then makes ShortDatePattern skip its
    // trimming.
    if (GetLocaleInfoW(locale, type, text, 81) == 0)
        text[0] = 0;
    return CString(text);
}

}

__int64 SystemTimeToUnixTime(const SYSTEMTIME& time)
{
    FILETIME ft = { 0, 0 };
    if (!SystemTimeToFileTime(&time, &ft))
    {
        ft.dwLowDateTime = 0;
        ft.dwHighDateTime = 0;
    }
    __int64 ticks = ((__int64)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    // Ticks become whole seconds, cut toward zero: 1.9 s after 1970 gives 1, 1.9 s before it gives
    // -1.
    return (ticks - FileTimeOf1970) / 10000000;
}

CString ShortDatePattern(LPCTSTR pattern, LPCTSTR separator, LPCTSTR language, BOOL withYear)
{
    CString result(pattern != NULL ? pattern : _T(""));
    if (withYear)
    {
        if (language != NULL && CString(language).CompareNoCase(_T("041d")) == 0)
            result = _T("yy") + result;
        return result;
    }
    int at = result.Find(_T("yy"));
    if (at >= 0)
        result.Delete(at, 2);
    else if ((at = result.Find(_T('y'))) >= 0)
        result.Delete(at, 1);
    // Removing the year can leave its separator hanging: "dd.MM.yy" has become "dd.MM." and ends
    // as "dd.MM".
    if (separator != NULL && separator[0] != 0)
        result.Trim(separator);
    return result;
}

CString FormatDate(__int64 time, BOOL withYear, LCID patternLocale, LCID formatLocale)
{
    if (time == 0)
        return CString();
    SYSTEMTIME st;
    if (!ToLocalSystemTime(time, st))
        return CString();
    CString pattern = ShortDatePattern(LocaleText(patternLocale, LOCALE_SSHORTDATE),
                                       LocaleText(patternLocale, LOCALE_SDATE),
                                       LocaleText(patternLocale, LOCALE_ILANGUAGE), withYear);
    // The first call only measures, and its count includes the terminating zero: "24.12.2024"
    // reports 11, so ReleaseBuffer keeps 10.
    int length = GetDateFormatW(formatLocale, 0, &st, pattern, NULL, 0);
    if (length <= 0)
        return CString();
    CString text;
    LPWSTR p = text.GetBuffer(length);
    length = GetDateFormatW(formatLocale, 0, &st, pattern, p, length);
    text.ReleaseBuffer(length > 0 ? length - 1 : 0);
    return text;
}

CString FormatTime(__int64 time, BOOL withSeconds, LCID formatLocale)
{
    if (time == 0)
        return CString(_T("-"));
    SYSTEMTIME st;
    if (!ToLocalSystemTime(time, st))
        return CString();
    // LOCALE_NOUSEROVERRIDE ignores the user's own changes to the locale's time format.
    DWORD flags = LOCALE_NOUSEROVERRIDE | (withSeconds ? 0 : TIME_NOSECONDS);
    int length = GetTimeFormatW(formatLocale, flags, &st, NULL, NULL, 0);
    if (length <= 0)
        return CString();
    CString text;
    LPWSTR p = text.GetBuffer(length);
    length = GetTimeFormatW(formatLocale, flags, &st, NULL, p, length);
    text.ReleaseBuffer(length > 0 ? length - 1 : 0);
    return text;
}

CString FormatDateTime(__int64 time, BOOL withYear, BOOL keepMidnight, LCID patternLocale, LCID formatLocale)
{
    if (time == 0)
        return CString(_T("-"));
    CString timePart = FormatTime(time, FALSE, formatLocale);
    // The test works on the formatted text without seconds, so 00:00:00 to 00:00:59 all count as
    // midnight, where the locale writes that as "00:00".
    if (!keepMidnight && timePart == _T("00:00"))
        timePart.Empty();
    CString text = FormatDate(time, withYear, patternLocale, formatLocale) + _T(" ") + timePart;
    // Removes the joining space when either part is empty.
    text.Trim();
    return text;
}

CString FormatDate(__int64 time, BOOL withYear)
{
    return FormatDate(time, withYear, LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT);
}

CString FormatTime(__int64 time, BOOL withSeconds)
{
    return FormatTime(time, withSeconds, LOCALE_SYSTEM_DEFAULT);
}

CString FormatDateTime(__int64 time, BOOL withYear, BOOL keepMidnight)
{
    return FormatDateTime(time, withYear, keepMidnight, LOCALE_USER_DEFAULT, LOCALE_SYSTEM_DEFAULT);
}
