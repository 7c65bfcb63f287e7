#pragma once
// Program times are signed 64-bit seconds since 1970-01-01 00:00:00 UTC; 0 means "not set".
// The date and time texts follow the device's locale and time zone.
#include "afx.h"

// The SYSTEMTIME is taken as UTC. One that the platform refuses gives -11644473600.
__int64 SystemTimeToUnixTime(const SYSTEMTIME& time);

// The user locale's short date, with or without the year; empty for time 0.
CString FormatDate(__int64 time, BOOL withYear);
// The system locale's time of day, with or without seconds; "-" for time 0.
CString FormatTime(__int64 time, BOOL withSeconds);
// Date and time without seconds; a local midnight gives the date alone unless keepMidnight
// is set. "-" for time 0.
CString FormatDateTime(__int64 time, BOOL withYear, BOOL keepMidnight);

// The same with the locales named: patternLocale gives the short-date pattern, its
// separator and language, formatLocale formats the text. The forms above use
// LOCALE_USER_DEFAULT and LOCALE_SYSTEM_DEFAULT.
CString FormatDate(__int64 time, BOOL withYear, LCID patternLocale, LCID formatLocale);
CString FormatTime(__int64 time, BOOL withSeconds, LCID formatLocale);
CString FormatDateTime(__int64 time, BOOL withYear, BOOL keepMidnight, LCID patternLocale, LCID formatLocale);

// The date pattern that FormatDate uses, made from a locale's short-date pattern, date
// separator and language ("041d" puts "yy" in front when the year is wanted). Without the
// year the first "yy" (or else the first "y") goes and separators are trimmed from both ends.
CString ShortDatePattern(LPCTSTR pattern, LPCTSTR separator, LPCTSTR language, BOOL withYear);
