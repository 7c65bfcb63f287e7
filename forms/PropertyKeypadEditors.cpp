// The property window's keypad editors: integers, decimal numbers and amounts, and phone
// numbers, each in the keypad dialog, where a scanned value confirms by itself.
#include "forms/PropertyWnd.h"
#include "foundation/Utils.h"
#include "ui/KeypadDlg.h"

BOOL CPropertyWnd::EditInteger(CVKOProperty* pProperty)
{
    CString before = pProperty->GetValue();
    CKeypadDlg dlg;
    dlg.SetTitle(pProperty->GetCaption());
    dlg.SetValue(before);
    dlg.SetMaxLength(pProperty->GetMaxLength());
    dlg.SetAutoOk(TRUE);
    dlg.SetOwnBackground(m_bOwnBackground);
    INT_PTR nResult = dlg.DoModal();
    ForceSipDown();
    if (nResult != IDOK)
        return FALSE;
    CString typed = dlg.GetValueText();
    typed.Trim();
    CString after;
    if (!typed.IsEmpty())
        after.Format(_T("%d"), (int)dlg.GetValueLong());
    pProperty->SetValue(after);
    return after != before;
}

BOOL CPropertyWnd::EditDecimal(CVKOProperty* pProperty)
{
    CString before = pProperty->GetValue();
    CString shown = before;
    shown.Remove(_T(' '));
    CKeypadDlg dlg;
    dlg.SetTitle(pProperty->GetCaption());
    dlg.SetMaxLength(pProperty->GetMaxLength());
    dlg.SetAutoOk(TRUE);
    dlg.SetValue(shown);
    dlg.SetMode(CKeypadWnd::modeDecimal);
    dlg.SetOwnBackground(m_bOwnBackground);
    INT_PTR nResult = dlg.DoModal();
    ForceSipDown();
    if (nResult != IDOK)
        return FALSE;
    CString typed = dlg.GetValueText();
    typed.Trim();
    CString after;
    if (!typed.IsEmpty())
        after = pProperty->GetType() == CVKOProperty::typeAmount ? FormatAmount(dlg.GetValueDouble())
                                                                 : FormatDecimal(dlg.GetValueDouble());
    pProperty->SetValue(after);
    // The stored (normalised) value decides: an amount shown with group spaces, or a number
    // with a comma, is no change when it was confirmed as it stood.
    return pProperty->GetValue() != before;
}

BOOL CPropertyWnd::EditPhone(CVKOProperty* pProperty)
{
    CString before = pProperty->GetValue();
    CKeypadDlg dlg;
    dlg.SetTitle(pProperty->GetCaption());
    dlg.SetValue(before);
    dlg.SetKeys(_T("1;2;3;4;5;6;7;8;9;+;0;OK"));
    dlg.SetAutoOk(TRUE);
    dlg.SetOwnBackground(m_bOwnBackground);
    AddConfirmKeys(dlg);
    INT_PTR nResult = dlg.DoModal();
    ForceSipDown();
    if (nResult != IDOK)
        return FALSE;
    CString after = dlg.GetValueText();
    pProperty->SetValue(after);
    return after != before;
}
