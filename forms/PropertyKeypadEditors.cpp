// The property window's keypad editors: integers, decimal numbers and amounts, and phone
// numbers. The keypad dialog is not in this program yet: the rows say so and keep their
// values.
#include "forms/PropertyWnd.h"
#include "ui/MessageBoxDlg.h"
#include "resources/resource.h"

BOOL CPropertyWnd::EditInteger(CVKOProperty* pProperty)
{
    (void)pProperty;
    ShowMessageId(IDS_EDITOR_NOT_AVAILABLE);
    return FALSE;
}

BOOL CPropertyWnd::EditDecimal(CVKOProperty* pProperty)
{
    (void)pProperty;
    ShowMessageId(IDS_EDITOR_NOT_AVAILABLE);
    return FALSE;
}

BOOL CPropertyWnd::EditPhone(CVKOProperty* pProperty)
{
    (void)pProperty;
    ShowMessageId(IDS_EDITOR_NOT_AVAILABLE);
    return FALSE;
}
