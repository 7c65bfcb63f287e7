/*
 * Shows the date editor, the time editor or both, as the mode asks, and turns the edited fields
 * into one time value. The mode and the time have to be set before the dialog opens, because
 * OnInitDialog builds the rows from them. Save goes through OnOK, which validates and combines;
 * the Clear and Now commands end the dialog directly and skip the editors.
 */
#include "forms/DateTimePickerDlg.h"
#include "forms/FormsStrings.h"
#include "ui/Dpi.h"
#include "ui/MessageBoxDlg.h"
#include "ui/VKOSoftKeyBar.h"

BEGIN_MESSAGE_MAP(CDateTimePickerDlg, CVKOLayoutDlg)
    ON_COMMAND(CDateTimePickerDlg::cmdClear, &CDateTimePickerDlg::OnClear)
    ON_COMMAND(CDateTimePickerDlg::cmdNow, &CDateTimePickerDlg::OnNow)
END_MESSAGE_MAP()

CDateTimePickerDlg::CDateTimePickerDlg()
    : m_time(0), m_nMode(modeDate), m_timeEditor(FALSE), m_bStandardMenu(1)
{
}

CDateTimePickerDlg::~CDateTimePickerDlg()
{
    if (m_timeEditor.GetSafeHwnd() != NULL)
        m_timeEditor.DestroyWindow();
    if (m_dateEditor.GetSafeHwnd() != NULL)
        m_dateEditor.DestroyWindow();
}

BOOL CDateTimePickerDlg::OnInitDialog()
{
    m_bOwnBackground = FALSE;
    CVKOLayoutDlg::OnInitDialog();
    // The rows start a little below the header.
    m_layout.SetRowSpacing(ScaleY(4));

    // A time of 0 is "not set": the editors keep the current time they were made with.
    // Times before 1970 are negative and are shown as they are.
    BOOL bHasTime = m_time != 0;
    CRect empty(0, 0, 0, 0);
    DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    if (m_nMode == modeDate || m_nMode == modeDateTime)
    {
        // The value must be stored before Create, since the editor reads it only while its window
        // is being made.
        if (bHasTime)
            m_dateEditor.SetValue(m_time);
        m_dateEditor.Create(dwStyle, empty, this, 0);
        m_layout.AddRow(&m_dateEditor, _T(""), ROW_EDGE_TO_EDGE, m_nMode == modeDate ? 6 : 5);
    }
    if (m_nMode == modeTime || m_nMode == modeDateTime)
    {
        if (bHasTime)
            m_timeEditor.SetValue(m_time);
        m_timeEditor.Create(dwStyle, empty, this, 0);
        m_layout.AddRow(&m_timeEditor, _T(""), ROW_EDGE_TO_EDGE, m_nMode == modeTime ? 6 : 5);
    }

    CVKOSoftKeyBar* pBar = GetSoftKeyBar();
    if (m_bStandardMenu && pBar != NULL)
    {
        pBar->AddItem(FormsString(IDS_SAVE), IDOK, TRUE);
        CVKOMenu* pMenu = pBar->AddSubMenu(FormsString(IDS_MENU));
        if (pMenu != NULL)
        {
            pMenu->AppendItem(FormsString(IDS_CLEAR), cmdClear);
            pMenu->AppendItem(FormsString(m_nMode == modeDate ? IDS_TODAY : IDS_NOW), cmdNow);
        }
        pBar->Recreate();
    }

    RecalcLayout();
    if (pBar != NULL)
        pBar->HideSip(TRUE);
    return TRUE;
}

void CDateTimePickerDlg::OnOK()
{
    CString message;
    // Both editors can be asked in every mode: one whose window was not created has no fields and
    // counts as valid. The check has to come before GetValue, which clamps typed numbers into
    // range and would hide the error.
    if (!m_dateEditor.IsValid())
        message = FormsString(IDS_INVALID_DATE) + _T("\n");
    if (!m_timeEditor.IsValid())
        message += FormsString(IDS_INVALID_TIME);
    if (!message.IsEmpty())
    {
        ShowMessage(message);
        return;
    }

    switch (m_nMode)
    {
    case modeDate:
        m_time = m_dateEditor.GetValue();
        break;
    case modeTime:
        m_time = m_timeEditor.GetValue();
        break;
    // Each editor returns a full time value of which only its own half was edited. With 5 March
    // 08:00 stored and 6 March 09:30 entered, they return 6 March 08:00 and 5 March 09:30; the day
    // of the first and the clock of the second are joined. If a conversion fails, the result stays
    // 0.
    default:
    {
        __int64 date = m_dateEditor.GetValue();
        __int64 time = m_timeEditor.GetValue();
        SYSTEMTIME day, clock;
        __int64 combined = 0;
        if (TimeToLocalFields(date, day) && TimeToLocalFields(time, clock))
            LocalFieldsToTime(day.wYear, day.wMonth, day.wDay, clock.wHour, clock.wMinute, clock.wSecond, combined);
        m_time = combined;
        break;
    }
    }
    CVKOLayoutDlg::OnOK();
}

void CDateTimePickerDlg::OnClear()
{
    EndDialog(resultClear);
}

// Ends the dialog without OnOK, which would overwrite the current time with the values in the
// editors.
void CDateTimePickerDlg::OnNow()
{
    m_time = CurrentTimeValue();
    EndDialog(IDOK);
}
