/*
 * Splits a time value into local calendar fields for a row of spin editors and puts the edited
 * fields together again. Each container adds its editors while its window is being created, from
 * the value stored by then, and subscribes to the change events that tie the fields to each other.
 * GetValue first takes in the typed text, then replaces its own half of the stored value. Before
 * the window exists there are no editors, and GetValue returns the stored value as it is.
 */
#include "forms/DateTimeEditors.h"

namespace
{

// An empty result on failure makes the container lay out its editors without separator labels.
CString LocaleSeparator(LCTYPE type)
{
    TCHAR text[11];
    if (::GetLocaleInfo(LOCALE_USER_DEFAULT, type, text, 11) == 0)
        text[0] = 0;
    return CString(text);
}

}

BOOL TimeToLocalFields(__int64 time, SYSTEMTIME& fields)
{
    ZeroMemory(&fields, sizeof(fields));
    SYSTEMTIME st;
    if (!CTime((__time64_t)time).GetAsSystemTime(st))
        return FALSE;
    fields = st;
    return TRUE;
}

BOOL LocalFieldsToTime(int nYear, int nMonth, int nDay, int nHour, int nMinute, int nSecond, __int64& time)
{
    // CTime throws when it refuses the fields, so time is assigned only on success and otherwise
    // keeps the caller's earlier value. An MFC exception caught by pointer has to be deleted here.
    try
    {
        time = CTime(nYear, nMonth, nDay, nHour, nMinute, nSecond).GetTime();
        return TRUE;
    }
    catch (CException* e)
    {
        e->Delete();
        return FALSE;
    }
}

__int64 CurrentTimeValue()
{
    return CTime::GetCurrentTime().GetTime();
}

// ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDateEditor, CNumberEditorContainer)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CDateEditor::CDateEditor()
    : m_pDay(NULL), m_pMonth(NULL), m_pYear(NULL), m_time(CurrentTimeValue())
{
}

int CDateEditor::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CNumberEditorContainer::OnCreate(lpCreateStruct) == -1)
        return -1;
    SYSTEMTIME st;
    // Fields of 0 wrap to the maximum: 31, 12 and 2050.
    TimeToLocalFields(m_time, st);
    // AddEditor sets the starting value before anything is subscribed, so building the row does
    // not call UpdateDayRange. The editors' own windows are made later, by the container's Create.
    m_pDay = AddEditor(1, 31, st.wDay);
    m_pDay->SetLeadingZeros();
    m_pMonth = AddEditor(1, 12, st.wMonth);
    m_pMonth->SetLeadingZeros();
    m_pMonth->m_changedEvent.Subscribe(new CDelegate(this, &CDateEditor::UpdateDayRange));
    m_pYear = AddEditor(1950, 2050, st.wYear);
    m_pYear->m_changedEvent.Subscribe(new CDelegate(this, &CDateEditor::UpdateDayRange));
    SetSeparator(LocaleSeparator(LOCALE_SDATE));
    return 0;
}

// Runs when the month or the year reports a value. SetMax pulls a day that is now too high down to
// the new maximum: going from 31 March to April leaves 30. A longer month raises only the limit,
// not the day.
void CDateEditor::UpdateDayRange()
{
    if (m_pDay == NULL || m_pMonth == NULL || m_pYear == NULL)
        return;
    int nMonth = m_pMonth->GetValue();
    int nYear = m_pYear->GetValue();
    int nDays = 31;
    // February 2000 gets 29 days, because 2000 divides by 400; February 2023 gets 28.
    if (nMonth == 4 || nMonth == 6 || nMonth == 9 || nMonth == 11)
        nDays = 30;
    else if (nMonth == 2)
        nDays = nYear % 4 == 0 && !(nYear % 100 == 0 && nYear % 400 != 0) ? 29 : 28;
    m_pDay->SetMax(nDays);
}

__int64 CDateEditor::GetValue()
{
    if (m_pDay == NULL || m_pMonth == NULL || m_pYear == NULL)
        return m_time;
    // Takes the text of a field that still has the focus, clamped to its range. This fires no
    // change events.
    UpdateValues();
    SYSTEMTIME st;
    TimeToLocalFields(m_time, st);
    __int64 time = 0;
    // Refused fields give 0, the value the date and time picker treats as not set.
    if (!LocalFieldsToTime(m_pYear->GetValue(), m_pMonth->GetValue(), m_pDay->GetValue(), st.wHour, st.wMinute,
                           st.wSecond, time))
        return 0;
    return time;
}

// ---------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTimeEditor, CNumberEditorContainer)
    ON_WM_CREATE()
END_MESSAGE_MAP()

CTimeEditor::CTimeEditor(BOOL bWithSeconds)
    : m_pHour(NULL), m_pMinute(NULL), m_pSecond(NULL), m_nPreviousMinute(0), m_nPreviousSecond(0),
      m_bWithSeconds(bWithSeconds ? 1 : 0), m_time(CurrentTimeValue())
{
}

int CTimeEditor::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CNumberEditorContainer::OnCreate(lpCreateStruct) == -1)
        return -1;
    SYSTEMTIME st;
    // 0 is a real hour, minute and second, so -1 marks the missing value here, unlike in the date
    // editor.
    int nHour = -1, nMinute = -1, nSecond = -1;
    // Fields of -1 wrap to the maximum: 23 and 59.
    if (TimeToLocalFields(m_time, st))
    {
        nHour = st.wHour;
        nMinute = st.wMinute;
        nSecond = st.wSecond;
    }
    m_pHour = AddEditor(0, 23, nHour);
    m_pHour->SetLeadingZeros();
    m_pMinute = AddEditor(0, 59, nMinute);
    m_pMinute->m_changedEvent.Subscribe(new CDelegate(this, &CTimeEditor::OnMinuteChanged));
    m_pMinute->SetLeadingZeros();
    if (m_bWithSeconds)
    {
        m_pSecond = AddEditor(0, 59, nSecond);
        m_pSecond->m_changedEvent.Subscribe(new CDelegate(this, &CTimeEditor::OnSecondChanged));
        m_pSecond->SetLeadingZeros();
    }
    // The carry handlers compare with these values, so they must match the editors before the
    // first change. Left at 0, a first step from 58 to 59 would look like a step down from 0 and
    // take an hour off.
    m_nPreviousMinute = m_pMinute->GetValue();
    m_nPreviousSecond = m_pSecond != NULL ? m_pSecond->GetValue() : 0;
    SetSeparator(LocaleSeparator(LOCALE_STIME));
    return 0;
}

// Detects a wrap from the values alone: minimum after maximum is a step up, maximum after minimum
// a step down. At 10:59 a plus on the minute wraps it to 0 and makes the hour 11. The hour itself
// wraps from 23 to 0 without touching the date.
void CTimeEditor::OnMinuteChanged(int nMinute)
{
    if (m_pHour == NULL || m_pMinute == NULL)
        return;
    if (nMinute == m_pMinute->GetMin() && m_nPreviousMinute == m_pMinute->GetMax())
        m_pHour->SetValue(m_pHour->GetValue() + 1);
    else if (nMinute == m_pMinute->GetMax() && m_nPreviousMinute == m_pMinute->GetMin())
        m_pHour->SetValue(m_pHour->GetValue() - 1);
    // Must be updated on every change, or the next one is compared with an outdated minute.
    m_nPreviousMinute = nMinute;
}

// Setting the minute fires the minute's own event, so a carry can run through both fields:
// 10:59:59 becomes 11:00:00.
void CTimeEditor::OnSecondChanged(int nSecond)
{
    if (m_pMinute == NULL || m_pSecond == NULL)
        return;
    if (nSecond == m_pSecond->GetMin() && m_nPreviousSecond == m_pSecond->GetMax())
        m_pMinute->SetValue(m_pMinute->GetValue() + 1);
    else if (nSecond == m_pSecond->GetMax() && m_nPreviousSecond == m_pSecond->GetMin())
        m_pMinute->SetValue(m_pMinute->GetValue() - 1);
    m_nPreviousSecond = nSecond;
}

__int64 CTimeEditor::GetValue()
{
    if (m_pHour == NULL || m_pMinute == NULL)
        return m_time;
    UpdateValues();
    SYSTEMTIME st;
    TimeToLocalFields(m_time, st);
    int nSecond = m_pSecond != NULL ? m_pSecond->GetValue() : 0;
    __int64 time = 0;
    if (!LocalFieldsToTime(st.wYear, st.wMonth, st.wDay, m_pHour->GetValue(), m_pMinute->GetValue(), nSecond, time))
        return 0;
    return time;
}
