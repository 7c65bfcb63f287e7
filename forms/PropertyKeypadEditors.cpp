// The property window's keypad editors: integers, decimal numbers and amounts, and phone
// numbers, each in the keypad dialog, where a scanned value confirms by itself.
#include "forms/PropertyWnd.h"
#include "foundation/Utils.h"
#include "ui/KeypadDlg.h"

namespace
{

// The keypad as every row opens it: titled with the caption, showing the value, a scan
// confirming by itself.
void PrepareKeypad(CKeypadDlg& dlg, CVKOProperty* pProperty, const CString& shown, BOOL bOwnBackground)
{
    dlg.SetTitle(pProperty->GetCaption());
    dlg.SetValue(shown);
    dlg.SetAutoOk(TRUE);
    dlg.SetOwnBackground(bOwnBackground);
}

// The keypad's text after OK, white space trimmed at both ends.
CString TrimmedText(CKeypadDlg& dlg)
{
    CString typed = dlg.GetValueText();
    typed.Trim();
    return typed;
}

}

BOOL CPropertyWnd::EditInteger(CVKOProperty* pProperty)
{
    CString before = pProperty->GetValue();
    CKeypadDlg dlg;
    PrepareKeypad(dlg, pProperty, before, m_bOwnBackground);
    dlg.SetMaxLength(pProperty->GetMaxLength());
    INT_PTR nResult = dlg.DoModal();
    ForceSipDown();
    if (nResult != IDOK)
        return FALSE;
    CString after;
    if (!TrimmedText(dlg).IsEmpty())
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
    PrepareKeypad(dlg, pProperty, shown, m_bOwnBackground);
    dlg.SetMaxLength(pProperty->GetMaxLength());
    dlg.SetMode(CKeypadWnd::modeDecimal);
    INT_PTR nResult = dlg.DoModal();
    ForceSipDown();
    if (nResult != IDOK)
        return FALSE;
    CString after;
    if (!TrimmedText(dlg).IsEmpty())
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
    PrepareKeypad(dlg, pProperty, before, m_bOwnBackground);
    dlg.SetKeys(_T("1;2;3;4;5;6;7;8;9;+;0;OK"));
    AddConfirmKeys(dlg);
    INT_PTR nResult = dlg.DoModal();
    ForceSipDown();
    if (nResult != IDOK)
        return FALSE;
    CString after = dlg.GetValueText();
    pProperty->SetValue(after);
    return after != before;
}
