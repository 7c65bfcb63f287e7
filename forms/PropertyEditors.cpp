// The property window's editors for text, e-mail, date and time, the choice lists and free
// text; the keypad editors are in PropertyKeypadEditors.cpp, and those that stand on the
// devices go through the installed CPropertyEditorHooks.
#include "forms/PropertyWnd.h"
#include "forms/DateTimePickerDlg.h"
#include "forms/FormsStrings.h"
#include "forms/GenericListDlg.h"
#include "forms/PropertyEditorHooks.h"
#include "forms/SelectListDlg.h"
#include "ui/Dpi.h"
#include "ui/TextEntryDlg.h"
#include "ui/VKOSoftKeyBar.h"
#include "aygshell.h"

namespace
{

// Changed means more than a change of letter case.
BOOL DiffersIgnoringCase(const CString& before, const CString& after)
{
    // The callers store the new value before they ask, so turning "abc" into "ABC" is kept in the
    // property but reported as no change.
    return lstrcmpi(before, after) != 0;
}

// Temporary options of a choice list, deleted with the list.
class COptionList
{
public:
    ~COptionList()
    {
        for (INT_PTR i = 0; i < m_owned.GetSize(); i++)
            delete (CPropertyOption*)m_owned.GetAt(i);
    }
    CPropertyOption* AddOwned(LPCTSTR pszValue, LPCTSTR pszText)
    {
        CPropertyOption* pOption = new CPropertyOption(pszValue, pszText);
        m_owned.Add(pOption);
        m_items.Add(pOption);
        return pOption;
    }
    // The options still belong to the property: they are listed but not deleted here, so they must
    // stay alive while the list is in use.
    void AddBorrowed(const CVKOProperty* pProperty)
    {
        for (int i = 0; i < pProperty->GetOptionCount(); i++)
            m_items.Add(pProperty->GetOption(i));
    }
    CPtrArray& Items() { return m_items; }

private:
    // Only the entries created by AddOwned; the destructor frees these and nothing else.
    CPtrArray m_owned;
    // Owned and borrowed entries together, in the order they were added, which is the order handed
    // to the dialog.
    CPtrArray m_items;
};

}

// Must run before DoModal. A configured back text and a Cancel item are alternatives: the item is
// added only when there is no back text. A dialog without a soft key bar gets neither.
void CPropertyWnd::AddConfirmKeys(CVKODialog& dlg)
{
    CVKOSoftKeyBar* pBar = dlg.GetSoftKeyBar();
    if (pBar == NULL)
        return;
    pBar->AddItem(m_strOkText, IDOK, TRUE);
    if (m_strBackText.IsEmpty())
        pBar->AddItem(FormsString(IDS_SOFTKEY_CANCEL), IDCANCEL, TRUE);
    else
        dlg.SetBackText(m_strBackText);
}

// For lists, where choosing a row confirms and no OK item is added. Unlike in AddConfirmKeys, the
// back text is set even when the dialog has no soft key bar, since only the Cancel item needs one.
void CPropertyWnd::AddCancelKey(CVKODialog& dlg)
{
    if (!m_strBackText.IsEmpty())
    {
        dlg.SetBackText(m_strBackText);
        return;
    }
    if (CVKOSoftKeyBar* pBar = dlg.GetSoftKeyBar())
        pBar->AddItem(FormsString(IDS_SOFTKEY_CANCEL), IDCANCEL, TRUE);
}

// Common ending of the text editors: adds the keys, runs the dialog and copies the text out. On
// anything but IDOK, text stays untouched and the caller must leave the property alone.
BOOL CPropertyWnd::RunTextEntry(CTextEntryDlg& dlg, CString& text)
{
    AddConfirmKeys(dlg);
    INT_PTR nResult = dlg.DoModal();
    // Done before the result is looked at, so that the input panel goes down after a cancel as
    // well.
    ForceSipDown();
    if (nResult != IDOK)
        return FALSE;
    text = dlg.GetText();
    return TRUE;
}

void CPropertyWnd::ForceSipDown()
{
    if (m_hWnd != NULL)
        SHSipPreference(m_hWnd, SIP_FORCEDOWN);
}

BOOL CPropertyWnd::EditText(CVKOProperty* pProperty)
{
    CString before = pProperty->GetValue();
    CTextEntryDlg dlg;
    dlg.SetOkOnScan(!m_bKeepEntryOpenOnScan);
    if (pProperty->GetOptionCount() > 0)
    {
        // Lower-cased in a copy, for use inside the prompt; the title set further down takes the
        // caption unchanged.
        CString caption = pProperty->GetCaption();
        caption.MakeLower();
        CString prompt;
        prompt.Format(FormsString(IDS_SELECT_PROMPT), (LPCTSTR)caption);
        dlg.SetChoicePrompt(prompt);
        // Only the texts of the options are passed on, not their values. Whatever text the dialog
        // returns is stored as the value.
        for (int i = 0; i < pProperty->GetOptionCount(); i++)
            dlg.AddChoice(pProperty->GetOption(i)->GetText());
    }
    dlg.SetText(before);
    dlg.SetTitle(pProperty->GetCaption());
    dlg.SetMaxLength(pProperty->GetMaxLength());
    dlg.SetReadOnly(!pProperty->IsEditable());
    dlg.SetOwnBackground(m_bOwnBackground);
    CString after;
    if (!RunTextEntry(dlg, after))
        return FALSE;
    pProperty->SetValue(after);
    return DiffersIgnoringCase(before, after);
}

BOOL CPropertyWnd::IsAcceptableEmail(const CString& text)
{
    return !text.IsEmpty() && text.Find(_T('@')) > 0 && text.Find(_T('.')) > 0;
}

BOOL CPropertyWnd::EditEmail(CVKOProperty* pProperty)
{
    CString before = pProperty->GetValue();
    CTextEntryDlg dlg;
    // An empty property starts with "@" already typed. Confirming that unchanged is refused by
    // IsAcceptableEmail, as position 0 is not above 0, so the bare prefill isn't stored.
    dlg.SetText(before.IsEmpty() ? CString(_T("@")) : before);
    dlg.SetTitle(pProperty->GetCaption());
    dlg.SetReadOnly(!pProperty->IsEditable());
    dlg.SetOwnBackground(m_bOwnBackground);
    CString after;
    if (!RunTextEntry(dlg, after))
        return FALSE;
    // Checked before SetValue, so a refused address leaves the old value in place; the typed text
    // is dropped and the editor does not reopen.
    if (!IsAcceptableEmail(after))
    {
        AfxMessageBox(FormsString(IDS_INVALID_EMAIL), MB_OK);
        return FALSE;
    }
    pProperty->SetValue(after);
    return DiffersIgnoringCase(before, after);
}

BOOL CPropertyWnd::EditDateTime(CVKOProperty* pProperty)
{
    int nType = pProperty->GetType();
    // Kept as a number, so that the comparison after the dialog is between times and not between
    // two spellings of the same time.
    __int64 before = CVKOProperty::ReadTimeValue(pProperty->GetValue());
    CDateTimePickerDlg dlg;
    dlg.SetTime(before);
    dlg.SetTitle(pProperty->GetCaption());
    // The standard menu is switched off because the soft keys and the menu are built below.
    dlg.SetStandardMenu(FALSE);
    dlg.SetOwnBackground(m_bOwnBackground);
    // Any type other than date or time gets the combined picker.
    dlg.SetMode(nType == CVKOProperty::typeDate ? CDateTimePickerDlg::modeDate
                : nType == CVKOProperty::typeTime ? CDateTimePickerDlg::modeTime
                                                  : CDateTimePickerDlg::modeDateTime);
    if (CVKOSoftKeyBar* pBar = dlg.GetSoftKeyBar())
    {
        pBar->AddItem(m_strOkText, IDOK, TRUE);
        if (CVKOMenu* pMenu = pBar->AddSubMenu(FormsString(IDS_MENU)))
        {
            pMenu->AppendItem(FormsString(IDS_CLEAR), CDateTimePickerDlg::cmdClear);
            pMenu->AppendItem(FormsString(nType == CVKOProperty::typeDate ? IDS_TODAY : IDS_NOW),
                              CDateTimePickerDlg::cmdNow);
            pMenu->AppendSeparator();
            pMenu->AppendItem(FormsString(IDS_SOFTKEY_CANCEL), IDCANCEL);
        }
    }
    INT_PTR nResult = dlg.DoModal();
    ForceSipDown();
    if (nResult == IDOK)
    {
        // All 64 bits: dates after January 2038 would otherwise come back wrong.
        CString value;
        value.Format(_T("%I64d"), dlg.GetTime());
        pProperty->SetValue(value);
        return dlg.GetTime() != before;
    }
    // Clearing ends the dialog with a result of its own, apart from IDOK and cancel. It counts as
    // a change even when the value was already empty.
    if (nResult == CDateTimePickerDlg::resultClear)
    {
        pProperty->SetValueText(_T(""));
        return TRUE;
    }
    return FALSE;
}

// Stores the value and the text shown for it separately. For an empty value the display text is
// emptied too, so that choosing "none" leaves a blank row and not the entry's caption.
BOOL CPropertyWnd::TakeOption(CVKOProperty* pProperty, const CPropertyOption* pOption)
{
    CString before = pProperty->GetValue();
    pProperty->SetValue(pOption->GetValue());
    pProperty->SetDisplayText(pOption->GetValue().IsEmpty() ? CString() : pOption->GetOptionText());
    return DiffersIgnoringCase(before, pOption->GetValue());
}

BOOL CPropertyWnd::PickOption(CVKOProperty* pProperty, CPtrArray& items, BOOL bSorted)
{
    CSelectListDlg dlg;
    dlg.SetSorted(bSorted);
    dlg.SetItems(items);
    dlg.SetCustomMatch(FALSE);
    dlg.SetContainsMatch(TRUE);
    dlg.SetOwnBackground(m_bOwnBackground);
    dlg.SetTitle(pProperty->GetCaption());
    dlg.SetRowHeight(ScaleY(30));
    AddCancelKey(dlg);
    // Closing with OK but without a selected row is treated like a cancel.
    if (dlg.DoModal() != IDOK || dlg.GetSelected() == NULL)
        return FALSE;
    CVKOObject* pChosen = dlg.GetSelected();
    // The dialog hands back a general object, so its class is checked before the cast.
    if (!pChosen->IsKindOf(RUNTIME_CLASS(CPropertyOption)))
        return FALSE;
    return TakeOption(pProperty, (const CPropertyOption*)pChosen);
}

BOOL CPropertyWnd::EditYesNo(CVKOProperty* pProperty)
{
    // Three states: an empty value means not answered and is distinct from "0". The entries live
    // until this method returns, after PickOption has copied what it needs from the chosen one.
    COptionList options;
    options.AddOwned(_T(""), FormsString(IDS_NONE));
    options.AddOwned(_T("1"), FormsString(IDS_YES));
    options.AddOwned(_T("0"), FormsString(IDS_NO));
    return PickOption(pProperty, options.Items(), TRUE);
}

BOOL CPropertyWnd::EditOption(CVKOProperty* pProperty)
{
    COptionList options;
    // A required property gets no empty entry, so a value once chosen can be replaced here but not
    // removed.
    if (!pProperty->IsRequired())
        options.AddOwned(_T(""), FormsString(IDS_NONE));
    options.AddBorrowed(pProperty);
    return PickOption(pProperty, options.Items(), FALSE);
}

BOOL CPropertyWnd::EditOptionOrText(CVKOProperty* pProperty)
{
    COptionList options;
    // The pointer is kept to recognise this entry later. Its value is empty, and an option of the
    // property could have an empty value as well, so comparing values would not tell them apart.
    CPropertyOption* pEnterText = options.AddOwned(_T(""), FormsString(IDS_ENTER_TEXT));
    options.AddBorrowed(pProperty);
    CGenericListDlg dlg(&options.Items());
    dlg.SetTitle(pProperty->GetCaption());
    dlg.SetRowHeight(ScaleY(30));
    AddCancelKey(dlg);
    if (dlg.DoModal() != IDOK)
        return FALSE;
    CVKOObject* pChosen = dlg.GetSelected();
    if (pChosen == NULL || !pChosen->IsKindOf(RUNTIME_CLASS(CPropertyOption)))
        return FALSE;
    if (pChosen == pEnterText)
        return EnterFreeText(pProperty);
    CString before = pProperty->GetValue();
    const CPropertyOption* pOption = (const CPropertyOption*)pChosen;
    pProperty->SetValue(pOption->GetValue());
    // Set without the test for an empty value that TakeOption makes: an option with an empty value
    // still shows its text.
    pProperty->SetDisplayText(pOption->GetOptionText());
    return DiffersIgnoringCase(before, pOption->GetValue());
}

BOOL CPropertyWnd::EnterFreeText(CVKOProperty* pProperty)
{
    CString before = pProperty->GetValue();
    CTextEntryDlg dlg;
    dlg.SetTitle(pProperty->GetCaption());
    dlg.SetOwnBackground(m_bOwnBackground);
    dlg.SetText(before);
    dlg.SetMaxLength(pProperty->GetMaxLength());
    CString after;
    if (!RunTextEntry(dlg, after))
        return FALSE;
    pProperty->SetValue(after);
    // Free text has no option behind it to supply a caption, so the same text serves as value and
    // as display text.
    pProperty->SetDisplayText(after);
    return DiffersIgnoringCase(before, after);
}

BOOL CPropertyWnd::EditSignature(CVKOProperty* pProperty)
{
    // Either the window or the property can make the row read-only. The hook is called in both
    // cases, so that an existing signature can still be viewed.
    return CPropertyEditorHooks::GetInstalled()->EditSignature(this, pProperty,
                                                               m_bReadOnly || !pProperty->IsEditable());
}

BOOL CPropertyWnd::EditPicture(CVKOProperty* pProperty)
{
    return CPropertyEditorHooks::GetInstalled()->EditPicture(this, pProperty,
                                                             m_bReadOnly || !pProperty->IsEditable());
}
