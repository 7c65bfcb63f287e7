#pragma once
// Spin editors for the two halves of a time value (64-bit seconds since 1970 UTC, shown and
// edited in local time): CDateEditor is day, month and year, always in that order, between
// the locale's date separators; CTimeEditor is hour and minute (and second), where a minute
// or second that wraps carries into the next field. The stored value is read when the window
// is made; GetValue combines the edited fields with the other half of the stored value.
#include "forms/NumberEditor.h"

class CDateEditor : public CNumberEditorContainer
{
public:
    CDateEditor();

    // Read when the window is created.
    void SetValue(__int64 time) { m_time = time; }
    // The typed fields are taken first; the time of day comes from the stored value.
    __int64 GetValue();

    CNumberEditor* GetDayEditor() const { return m_pDay; }
    CNumberEditor* GetMonthEditor() const { return m_pMonth; }
    CNumberEditor* GetYearEditor() const { return m_pYear; }

    // The day's maximum follows the month and the year.
    void UpdateDayRange();

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()

    CNumberEditor* m_pDay;
    CNumberEditor* m_pMonth;
    CNumberEditor* m_pYear;
    __int64 m_time;
};

class CTimeEditor : public CNumberEditorContainer
{
public:
    explicit CTimeEditor(BOOL bWithSeconds);

    void SetValue(__int64 time) { m_time = time; }
    // The typed fields are taken first; the date comes from the stored value, and the
    // seconds are 0 without a seconds field.
    __int64 GetValue();

    CNumberEditor* GetHourEditor() const { return m_pHour; }
    CNumberEditor* GetMinuteEditor() const { return m_pMinute; }
    CNumberEditor* GetSecondEditor() const { return m_pSecond; }

    void OnMinuteChanged(int nMinute);
    void OnSecondChanged(int nSecond);

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    DECLARE_MESSAGE_MAP()

    CNumberEditor* m_pHour;
    CNumberEditor* m_pMinute;
    CNumberEditor* m_pSecond;
    int m_nPreviousMinute;
    int m_nPreviousSecond;
    BYTE m_bWithSeconds;
    __int64 m_time;
};

// Local calendar fields of a time value; FALSE (and every field 0) when it has none.
BOOL TimeToLocalFields(__int64 time, SYSTEMTIME& fields);
// The time value of local calendar fields; FALSE when the framework's time refuses them.
BOOL LocalFieldsToTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, __int64& time);
// The current time in seconds since 1970 UTC.
__int64 CurrentTimeValue();
