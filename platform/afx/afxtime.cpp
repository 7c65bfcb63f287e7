/*
 * Turns a count of seconds since 1970 UTC into calendar fields and text, and back. Conversions go
 * through FILETIME, from which the system derives the SYSTEMTIME fields, using the machine's time
 * zone for local time. Formatting first breaks the time into fields, offset and daylight flag,
 * then walks the format string. The helpers answer false for a time out of range; the getters turn
 * that into 0, -1, false or NULL, and formatting into an empty string, while construction from
 * calendar fields throws.
 */
#include "afx.h"

#include <time.h>

namespace {

// 369 years with 89 leap days are 134774 days, times 86400 seconds.
const LONGLONG kEpochDifference = 11644473600LL;   // seconds from 1601 to 1970
const LONGLONG kTicksPerSecond = 10000000LL;

bool SecondsToFileTime(__time64_t t, FILETIME& ft)
{
    // The lower bound keeps the sum from going negative before the unsigned cast, and the upper
    // one keeps the product within 63 bits. Comparing t with constants means the test itself
    // cannot overflow.
    if (t < -kEpochDifference || t > (LONGLONG)0x7FFFFFFFFFFFFFFFLL / kTicksPerSecond - kEpochDifference)
        return false;
    ULONGLONG ticks = (ULONGLONG)(t + kEpochDifference) * (ULONGLONG)kTicksPerSecond;
    ft.dwLowDateTime = (DWORD)ticks;
    ft.dwHighDateTime = (DWORD)(ticks >> 32);
    return true;
}

__time64_t FileTimeToSeconds(const FILETIME& ft)
{
    ULONGLONG ticks = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    // Dividing while still counting from 1601 rounds down even before 1970: half a second before
    // 1970 gives -1, not 0.
    return (__time64_t)(ticks / (ULONGLONG)kTicksPerSecond) - kEpochDifference;
}

// Days since 1970-01-01 of a proleptic Gregorian date; months and days may overflow.
LONGLONG DaysFromCivil(LONGLONG y, LONGLONG m, LONGLONG d)
{
    // Surplus months move into the year: month 14 of 2023 becomes month 2 of 2024.
    y += (m - 1) / 12;
    m = (m - 1) % 12 + 1;
    // Division truncates toward zero, so month 0 is still 0 here; it becomes December of the year
    // before.
    if (m <= 0)
    {
        m += 12;
        y--;
    }
    // Years are counted from March, which puts the leap day last; January and February belong to
    // the previous year.
    y -= m <= 2;
    // The shift by 399 rounds down for negative years: y = -1 gives era -1 and yoe 399, so yoe
    // stays within 0 to 399.
    LONGLONG era = (y >= 0 ? y : y - 399) / 400;
    LONGLONG yoe = y - era * 400;
    // From March on, every five months span 153 days, which the division spreads over the months:
    // 1 March gives 0 and 1 April gives 155 / 5 = 31.
    LONGLONG doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    LONGLONG doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // A 400-year cycle has 146097 days. For 1970-01-01, era is 4 and doe 135080, so 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + doe - 719468;
}

bool UtcParts(__time64_t t, SYSTEMTIME& st)
{
    FILETIME ft;
    // The order matters: ft is filled only when the first call succeeds, and the second reads it.
    return SecondsToFileTime(t, ft) && FileTimeToSystemTime(&ft, &st);
}

bool LocalParts(__time64_t t, SYSTEMTIME& st)
{
    SYSTEMTIME utc;
    // NULL selects the machine's current time zone.
    return UtcParts(t, utc) && SystemTimeToTzSpecificLocalTime(NULL, &utc, &st);
}

// Seconds since 1970 UTC of a local calendar time.
__time64_t LocalToTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec)
{
    // The local clock reading is treated as if it were UTC, merely to get normalised calendar
    // fields; the time zone is applied in the next step.
    LONGLONG local = DaysFromCivil(nYear, nMonth, nDay) * 86400LL + nHour * 3600LL + nMin * 60LL + nSec;
    SYSTEMTIME stLocal, stUtc;
    if (!UtcParts(local, stLocal) || !TzSpecificLocalTimeToSystemTime(NULL, &stLocal, &stUtc))
        AfxThrowInvalidArgException();
    FILETIME ft;
    if (!SystemTimeToFileTime(&stUtc, &ft))
        AfxThrowInvalidArgException();
    return FileTimeToSeconds(ft);
}

int DayOfYear(const SYSTEMTIME& st)
{
    // Zero-based, as tm_yday wants it; 1 January gives 0.
    return (int)(DaysFromCivil(st.wYear, st.wMonth, st.wDay) - DaysFromCivil(st.wYear, 1, 1));
}

struct BrokenDown
{
    SYSTEMTIME st;
    int offsetMinutes;   // local minus UTC
    bool dst;
    bool utc;
};

// When this returns false, b.st must not be used. For UTC the offset stays 0 and dst false.
bool BreakDown(__time64_t t, bool utc, BrokenDown& b)
{
    b.utc = utc;
    b.offsetMinutes = 0;
    b.dst = false;
    if (utc)
        return UtcParts(t, b.st);
    if (!LocalParts(t, b.st))
        return false;
    // The local fields are counted as if they were UTC, so the difference from t is the offset in
    // force at that moment: one hour east of UTC, t = 0 reads 01:00, giving 3600 seconds or 60
    // minutes.
    LONGLONG local = DaysFromCivil(b.st.wYear, b.st.wMonth, b.st.wDay) * 86400LL + b.st.wHour * 3600LL +
                     b.st.wMinute * 60LL + b.st.wSecond;
    b.offsetMinutes = (int)((local - t) / 60);
    TIME_ZONE_INFORMATION tzi;
    // Windows biases are UTC minus local, hence the minus sign. With Bias -60 and StandardBias 0,
    // an offset of 60 matches standard time and 120 does not, so it counts as daylight time. A
    // DaylightDate month of 0 means the zone has no daylight time.
    if (GetTimeZoneInformation(&tzi) != TIME_ZONE_ID_INVALID && tzi.DaylightDate.wMonth != 0)
        b.dst = -b.offsetMinutes != (int)(tzi.Bias + tzi.StandardBias);
    return true;
}

void FillTm(const BrokenDown& b, struct tm* ptm)
{
    // struct tm counts years from 1900 and months from 0, SYSTEMTIME uses the full year and months
    // from 1; both number Sunday as 0.
    ptm->tm_year = b.st.wYear - 1900;
    ptm->tm_mon = b.st.wMonth - 1;
    ptm->tm_mday = b.st.wDay;
    ptm->tm_hour = b.st.wHour;
    ptm->tm_min = b.st.wMinute;
    ptm->tm_sec = b.st.wSecond;
    ptm->tm_wday = b.st.wDayOfWeek;
    ptm->tm_yday = DayOfYear(b.st);
    ptm->tm_isdst = b.dst ? 1 : 0;
}

// Indexed by wDayOfWeek, so Sunday must come first; the short names are the first three letters of
// these.
const wchar_t* const kDayNames[] = { L"Sunday", L"Monday", L"Tuesday", L"Wednesday", L"Thursday", L"Friday", L"Saturday" };
const wchar_t* const kMonthNames[] = { L"January", L"February", L"March", L"April", L"May", L"June", L"July",
                                      L"August", L"September", L"October", L"November", L"December" };

void AppendNumber(CString& out, LONGLONG value, int width, bool pad)
{
    if (pad)
        out.AppendFormat(L"%0*I64d", width, value);
    else
        out.AppendFormat(L"%I64d", value);
}

// The strftime conversions with the C locale's names; '#' drops leading zeros (and makes
// %c and %x long).
void FormatTime(CString& out, const BrokenDown& b, LPCWSTR pszFormat)
{
    const SYSTEMTIME& st = b.st;
    for (const wchar_t* p = pszFormat; *p; p++)
    {
        if (*p != L'%')
        {
            out.AppendChar(*p);
            continue;
        }
        // start keeps the position of the percent sign, so an unknown or cut-off conversion can be
        // copied out as written.
        const wchar_t* start = p++;
        bool alt = false;
        if (*p == L'#')
        {
            alt = true;
            p++;
        }
        bool pad = !alt;
        // Hours 0 and 12 both show as 12, and 13 shows as 1.
        int hour12 = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
        switch (*p)
        {
        case L'a': out.Append(kDayNames[st.wDayOfWeek], 3); break;
        case L'A': out += kDayNames[st.wDayOfWeek]; break;
        case L'b':
        case L'h': out.Append(kMonthNames[st.wMonth - 1], 3); break;
        case L'B': out += kMonthNames[st.wMonth - 1]; break;
        case L'c':
            if (alt)
            {
                out.AppendFormat(L"%s, %s %d, %d ", kDayNames[st.wDayOfWeek], kMonthNames[st.wMonth - 1],
                                 st.wDay, st.wYear);
                out.AppendFormat(L"%02d:%02d:%02d", st.wHour, st.wMinute, st.wSecond);
            }
            else
            {
                out.AppendFormat(L"%02d/%02d/%02d %02d:%02d:%02d", st.wMonth, st.wDay, st.wYear % 100, st.wHour,
                                 st.wMinute, st.wSecond);
            }
            break;
        case L'd': AppendNumber(out, st.wDay, 2, pad); break;
        case L'e': out.AppendFormat(L"%2d", st.wDay); break;
        case L'H': AppendNumber(out, st.wHour, 2, pad); break;
        case L'I': AppendNumber(out, hour12, 2, pad); break;
        case L'j': AppendNumber(out, DayOfYear(st) + 1, 3, pad); break;
        case L'm': AppendNumber(out, st.wMonth, 2, pad); break;
        case L'M': AppendNumber(out, st.wMinute, 2, pad); break;
        case L'p': out += st.wHour < 12 ? L"AM" : L"PM"; break;
        case L'S': AppendNumber(out, st.wSecond, 2, pad); break;
        case L'U':
            // Weeks start on Sunday, and days before the first Sunday are week 0: 1 January on a
            // Monday gives (0 + 7 - 1) / 7 = 0, and the Sunday after it (6 + 7 - 0) / 7 = 1.
            AppendNumber(out, (DayOfYear(st) + 7 - st.wDayOfWeek) / 7, 2, pad);
            break;
        case L'W':
            // The same count with Monday first: (wDayOfWeek + 6) % 7 makes Monday 0 and Sunday 6.
            AppendNumber(out, (DayOfYear(st) + 7 - (st.wDayOfWeek + 6) % 7) / 7, 2, pad);
            break;
        case L'w': AppendNumber(out, st.wDayOfWeek, 1, false); break;
        case L'x':
            if (alt)
                out.AppendFormat(L"%s, %s %d, %d", kDayNames[st.wDayOfWeek], kMonthNames[st.wMonth - 1], st.wDay,
                                 st.wYear);
            else
                out.AppendFormat(L"%02d/%02d/%02d", st.wMonth, st.wDay, st.wYear % 100);
            break;
        case L'X': out.AppendFormat(L"%02d:%02d:%02d", st.wHour, st.wMinute, st.wSecond); break;
        case L'y': AppendNumber(out, st.wYear % 100, 2, pad); break;
        case L'Y': AppendNumber(out, st.wYear, 4, false); break;
        case L'z':
        {
            int offset = b.offsetMinutes;
            // The sign is printed apart from the digits, so -210 minutes gives -0330.
            out.AppendFormat(L"%c%02d%02d", offset < 0 ? L'-' : L'+', abs(offset) / 60, abs(offset) % 60);
            break;
        }
        case L'Z':
            if (b.utc)
            {
                out += L"UTC";
            }
            else
            {
                TIME_ZONE_INFORMATION tzi;
                if (GetTimeZoneInformation(&tzi) != TIME_ZONE_ID_INVALID)
                    out += b.dst ? tzi.DaylightName : tzi.StandardName;
            }
            break;
        case L'%': out.AppendChar(L'%'); break;
        // The format ended right after the percent sign or the '#'. Returning is necessary, as the
        // loop's p++ would step past the terminator.
        case 0:
            out.Append(start, (int)(p - start));
            return;
        default:
            out.Append(start, (int)(p - start) + 1);
            break;
        }
    }
}

CString FormatTimeOrEmpty(__time64_t t, bool utc, LPCWSTR pszFormat)
{
    if (pszFormat == NULL)
        AfxThrowInvalidArgException();
    CString out;
    BrokenDown b;
    // A time that cannot be broken down leaves the result empty; only a null format throws.
    if (BreakDown(t, utc, b))
        FormatTime(out, b, pszFormat);
    return out;
}

} // namespace

CTime WINAPI CTime::GetCurrentTime()
{
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    return CTime(FileTimeToSeconds(ft));
}

BOOL WINAPI CTime::IsValidFILETIME(const FILETIME& ft)
{
    SYSTEMTIME st;
    // Times before 1970 count as invalid here, even if they convert.
    return FileTimeToSystemTime(&ft, &st) && FileTimeToSeconds(ft) >= 0;
}

CTime::CTime(int nYear, int nMonth, int nDay, int nHour, int nMin, int nSec, int nDST)
{
    (void)nDST;
    // The day is checked against 31 and not against the month's length; DaysFromCivil carries the
    // surplus, so 31 April becomes 1 May.
    if (nYear < 1900 || nMonth < 1 || nMonth > 12 || nDay < 1 || nDay > 31 || nHour < 0 || nHour > 23 ||
        nMin < 0 || nMin > 59 || nSec < 0 || nSec > 59)
        AfxThrowInvalidArgException();
    m_time = LocalToTime(nYear, nMonth, nDay, nHour, nMin, nSec);
}

CTime::CTime(WORD wDosDate, WORD wDosTime, int nDST)
{
    (void)nDST;
    // The date packs 7 bits of year from 1980, 4 of month and 5 of day: 0x5821 holds 44, 1 and 1,
    // which is 1 January 2024.
    int year = ((wDosDate >> 9) & 0x7F) + 1980;
    int month = (wDosDate >> 5) & 0x0F;
    int day = wDosDate & 0x1F;
    int hour = (wDosTime >> 11) & 0x1F;
    int minute = (wDosTime >> 5) & 0x3F;
    // Seconds are stored in steps of two. The values 30 and 31 would give 60 and 62, which the
    // constructor below rejects.
    int second = (wDosTime & 0x1F) * 2;
    *this = CTime(year, month, day, hour, minute, second);
}

CTime::CTime(const SYSTEMTIME& st, int nDST)
{
    // A year before 1900, as in a zeroed structure, gives time 0 and not an exception.
    if (st.wYear < 1900)
        m_time = 0;
    else
        *this = CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, nDST);
}

CTime::CTime(const FILETIME& ft, int nDST)
{
    (void)nDST;
    // A FILETIME is taken as UTC, so no time zone is applied; fractions of a second are dropped.
    m_time = FileTimeToSeconds(ft);
}

struct tm* CTime::GetGmtTm(struct tm* ptm) const
{
    BrokenDown b;
    // On failure the caller's structure is left untouched.
    if (ptm == NULL || !BreakDown(m_time, true, b))
        return NULL;
    FillTm(b, ptm);
    return ptm;
}

struct tm* CTime::GetLocalTm(struct tm* ptm) const
{
    BrokenDown b;
    if (ptm == NULL || !BreakDown(m_time, false, b))
        return NULL;
    FillTm(b, ptm);
    return ptm;
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    return LocalParts(m_time, st);
}

bool CTime::GetAsUniversalSystemTime(SYSTEMTIME& st) const
{
    return UtcParts(m_time, st);
}

bool CTime::GetAsFileTime(FILETIME& ft) const
{
    return SecondsToFileTime(m_time, ft);
}

int CTime::GetYear() const
{
    SYSTEMTIME st;
    return LocalParts(m_time, st) ? st.wYear : 0;
}

int CTime::GetMonth() const
{
    SYSTEMTIME st;
    return LocalParts(m_time, st) ? st.wMonth : 0;
}

int CTime::GetDay() const
{
    SYSTEMTIME st;
    return LocalParts(m_time, st) ? st.wDay : 0;
}

int CTime::GetHour() const
{
    SYSTEMTIME st;
    // Midnight is hour 0, so failure needs -1 here, while year, month and day can use 0.
    return LocalParts(m_time, st) ? st.wHour : -1;
}

int CTime::GetMinute() const
{
    SYSTEMTIME st;
    return LocalParts(m_time, st) ? st.wMinute : -1;
}

int CTime::GetSecond() const
{
    SYSTEMTIME st;
    return LocalParts(m_time, st) ? st.wSecond : -1;
}

int CTime::GetDayOfWeek() const
{
    SYSTEMTIME st;
    // Shifted by one so that Sunday is 1 and 0 stays free for failure.
    return LocalParts(m_time, st) ? st.wDayOfWeek + 1 : 0;
}

CString CTime::Format(LPCTSTR pszFormat) const
{
    return FormatTimeOrEmpty(m_time, false, pszFormat);
}

CString CTime::Format(UINT nFormatID) const
{
    CString fmt;
    fmt.LoadString(nFormatID);
    return Format(fmt);
}

CString CTime::FormatGmt(LPCTSTR pszFormat) const
{
    return FormatTimeOrEmpty(m_time, true, pszFormat);
}

CString CTime::FormatGmt(UINT nFormatID) const
{
    CString fmt;
    fmt.LoadString(nFormatID);
    return FormatGmt(fmt);
}

CString CTimeSpan::Format(LPCTSTR pFormat) const
{
    if (pFormat == NULL)
        AfxThrowInvalidArgException();
    CString out;
    for (LPCTSTR p = pFormat; *p; p++)
    {
        if (*p != L'%')
        {
            out.AppendChar(*p);
            continue;
        }
        // Looking one character ahead stays in bounds, because *p is not the terminator; at worst
        // p[1] is.
        switch (p[1])
        {
        case L'D': out.AppendFormat(L"%I64d", GetDays()); p++; break;
        case L'H': out.AppendFormat(L"%02ld", GetHours()); p++; break;
        case L'M': out.AppendFormat(L"%02ld", GetMinutes()); p++; break;
        case L'S': out.AppendFormat(L"%02ld", GetSeconds()); p++; break;
        case L'%': out.AppendChar(L'%'); p++; break;
        // p is not advanced here, so the loop's own p++ lands on the terminator and ends the loop.
        case 0: out.AppendChar(L'%'); break;
        default: out.AppendChar(L'%'); out.AppendChar(p[1]); p++; break;
        }
    }
    return out;
}

CString CTimeSpan::Format(UINT nID) const
{
    CString fmt;
    fmt.LoadString(nID);
    return Format(fmt);
}
