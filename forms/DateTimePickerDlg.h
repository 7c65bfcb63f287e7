#pragma once
// The modal dialog that picks a date, a time of day or both with spin editors and returns a
// time value (64-bit seconds since 1970 UTC), or asks for the value to be cleared. Results:
// IDOK with GetTime holding the choice (also from "Now" or "Today", which take the current
// time at once), resultClear for Clear, IDCANCEL. Invalid typed fields are refused with a
// message and the dialog stays open.
//
//     CDateTimePickerDlg dlg;
//     dlg.SetTitle(_T("Delivered"));
//     dlg.SetMode(CDateTimePickerDlg::modeDateTime);
//     dlg.SetTime(stored);
//     if (dlg.DoModal() == IDOK) stored = dlg.GetTime();
#include "forms/DateTimeEditors.h"
#include "ui/VKODialog.h"

class CDateTimePickerDlg : public CVKOLayoutDlg
{
public:
    enum
    {
        modeDate = 0,
        modeTime = 1,
        modeDateTime = 2
    };
    enum
    {
        cmdClear = 929,
        cmdNow = 40030,
        resultClear = 10
    };

    CDateTimePickerDlg();
    virtual ~CDateTimePickerDlg();

    // 0 (or a value the editors can't show) opens on the current date and time.
    void SetTime(__int64 time) { m_time = time; }
    __int64 GetTime() const { return m_time; }
    void SetMode(int nMode) { m_nMode = nMode; }
    int GetMode() const { return m_nMode; }
    // FALSE: the caller fills the soft-key bar itself.
    void SetStandardMenu(BOOL bStandard) { m_bStandardMenu = bStandard ? 1 : 0; }

    CDateEditor& GetDateEditor() { return m_dateEditor; }
    CTimeEditor& GetTimeEditor() { return m_timeEditor; }

    virtual BOOL OnInitDialog();
    virtual void OnOK();

protected:
    afx_msg void OnClear();
    afx_msg void OnNow();
    DECLARE_MESSAGE_MAP()

    __int64 m_time;
    int m_nMode;
    CDateEditor m_dateEditor;
    CTimeEditor m_timeEditor;
    BYTE m_bStandardMenu;
};
