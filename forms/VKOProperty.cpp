/*
 * Keeps a property's value as plain text and works out from the type code, on each request, what
 * the row shows and whether it is valid. SetType and SetValue pass through Normalise, so GetText
 * can parse a decimal or amount written with a comma; SetValueText and SetBool store directly. The
 * display text is separate state that the option types depend on. Options order themselves with
 * the none option in front.
 */
#include "forms/VKOProperty.h"
#include "forms/FormsStrings.h"
#include "foundation/Utils.h"
#include "messaging/DateTimeText.h"
#include "ui/AlphaImage.h"

#include <cwchar>

IMPLEMENT_DYNAMIC(CVKOProperty, CVKOListObject)
IMPLEMENT_DYNAMIC(CPropertyOption, CVKOListObject)

CVKOProperty::CVKOProperty(LPCTSTR pszId, LPCTSTR pszCaption, LPCTSTR pszValue)
    : m_strId(pszId != NULL ? pszId : _T("")),
      m_nType(typeText),
      m_strValue(pszValue != NULL ? pszValue : _T("")),
      m_strCaption(pszCaption != NULL ? pszCaption : _T("")),
      m_nMaxLength(255),
      m_nMinLength(1),
      m_bRequired(0),
      m_bEditable(1),
      m_bMarkedInvalid(0),
      m_pAttachedObject(NULL),
      m_bOwnsAttachedObject(0),
      m_pIcon(NULL),
      m_bOwnsIcon(0)
{
}

CVKOProperty::~CVKOProperty()
{
    // Passing NULL deletes the old object only if it is owned; an object the property does not own
    // stays with its owner.
    SetAttachedObject(NULL, false);
    SetIcon(NULL, false);
    // Options belong to this property alone: deleted, not released.
    for (INT_PTR i = 0; i < m_options.GetSize(); i++)
        delete (CPropertyOption*)m_options.GetAt(i);
    m_options.RemoveAll();
}

void CVKOProperty::SetType(int nType)
{
    // Normalise looks at m_nType, so the type goes in first. A value given to the constructor as
    // "12,5" becomes "12.5" when the type turns decimal.
    m_nType = nType;
    Normalise();
}

void CVKOProperty::SetValue(const CString& value)
{
    m_strValue = value;
    Normalise();
}

void CVKOProperty::SetValueText(LPCTSTR pszText)
{
    m_strValue = pszText != NULL ? pszText : _T("");
}

void CVKOProperty::Normalise()
{
    if (m_nType != typeDecimal && m_nType != typeAmount)
        return;
    m_strValue.Remove(_T(' '));
    m_strValue.Replace(_T(','), _T('.'));
}

void CVKOProperty::SetBool(bool bValue)
{
    m_strValue.Format(_T("%d"), bValue ? 1 : 0);
}

bool CVKOProperty::IsTrue() const
{
    return m_strValue == _T("1") || m_strValue.CompareNoCase(_T("true")) == 0;
}

bool CVKOProperty::IsEmpty() const
{
    // Trim works in place, so a copy is cut and the stored value keeps its spaces.
    CString trimmed(m_strValue);
    trimmed.Trim();
    return trimmed.IsEmpty();
}

bool CVKOProperty::IsInvalid() const
{
    if (m_bMarkedInvalid)
        return true;
    if (!m_bRequired)
        return false;
    if (m_strValue.GetLength() < m_nMinLength)
        return true;
    // An unticked box holding "0" has length 1 and passes the default minimum, so the tick needs
    // its own test.
    return m_nType == typeCheckBox && !IsTrue();
}

CPropertyOption* CVKOProperty::GetOption(int nIndex) const
{
    if (nIndex < 0 || nIndex >= m_options.GetSize())
        return NULL;
    return (CPropertyOption*)m_options.GetAt(nIndex);
}

void CVKOProperty::SetAttachedObject(CObject* pObject, bool bOwned)
{
    // Setting the same pointer again must not delete it; then only the ownership flag changes.
    if (m_pAttachedObject != pObject && m_bOwnsAttachedObject)
        delete m_pAttachedObject;
    m_pAttachedObject = pObject;
    m_bOwnsAttachedObject = pObject != NULL && bOwned ? 1 : 0;
}

void CVKOProperty::SetIcon(CAlphaImage* pIcon, bool bOwned)
{
    if (m_pIcon != pIcon && m_bOwnsIcon)
        delete m_pIcon;
    m_pIcon = pIcon;
    m_bOwnsIcon = pIcon != NULL && bOwned ? 1 : 0;
}

__int64 CVKOProperty::ReadTimeValue(const CString& value)
{
    // 64 bits: the picker offers dates up to 2050, past what 32-bit seconds can hold.
    return _wtoi64(value);
}

CString CVKOProperty::ValueWithSpaces() const
{
    CString text(m_strValue);
    // The pair goes first: "a\r\nb" gives "a b", while the other order would leave the '\r'
    // behind.
    text.Replace(_T("\r\n"), _T(" "));
    text.Replace(_T("\n"), _T(" "));
    return text;
}

CString CVKOProperty::GetText() const
{
    switch (m_nType)
    {
    case typeDecimal:
    case typeAmount:
        // wcstod would read an empty text as 0, and the row would show a number nobody entered.
        if (m_strValue.IsEmpty())
            return CString();
        return m_nType == typeDecimal ? FormatDecimal(wcstod(m_strValue, NULL)) : FormatAmount(wcstod(m_strValue, NULL));
    case typeDate:
        // An empty value would read as 0, the start of 1970.
        return m_strValue.IsEmpty() ? CString() : FormatDate(ReadTimeValue(m_strValue), TRUE);
    case typeTime:
        return m_strValue.IsEmpty() ? CString() : FormatTime(ReadTimeValue(m_strValue), FALSE);
    case typeDateTime:
        return m_strValue.IsEmpty() ? CString() : FormatDateTime(ReadTimeValue(m_strValue), TRUE, FALSE);
    case typeCustom:
    case typeUnderlined:
        // Falls back to the value when there is no display text, unlike the option types below.
        if (!m_strValue.IsEmpty() && !m_strDisplayText.IsEmpty())
            return m_strDisplayText;
        break;
    case typeOption:
    case typeOptionOrText:
        return m_strValue.IsEmpty() ? CString() : m_strDisplayText;
    case typeYesNo:
    case typeCheckBox:
        // Text other than "1" or "0", such as an empty value, shows blank rather than as a No.
        if (m_strValue == _T("1"))
            return FormsString(IDS_YES);
        if (m_strValue == _T("0"))
            return FormsString(IDS_NO);
        return CString();
    case typeSignature:
        return m_strValue.IsEmpty() ? CString() : FormsString(IDS_SIGNED);
    case typePicture:
        return m_strValue.IsEmpty() ? CString() : FormsString(IDS_PICTURE_TAKEN);
    default:
        break;
    }
    return ValueWithSpaces();
}

// ---------------------------------------------------------------------------------------

CPropertyOption::CPropertyOption(LPCTSTR pszValue, LPCTSTR pszText)
    : m_strValue(pszValue != NULL ? pszValue : _T("")), m_strText(pszText != NULL ? pszText : _T(""))
{
}

CPropertyOption::~CPropertyOption()
{
}

CString CPropertyOption::GetText() const
{
    return m_strText.IsEmpty() ? m_strValue : m_strText;
}

BOOL CPropertyOption::IsNoneOption() const
{
    // Both parts must match: an empty value with another text is an ordinary option.
    return m_strValue.IsEmpty() && m_strText == FormsString(IDS_NONE);
}

int CPropertyOption::Compare(const CVKOObject* pOther) const
{
    if (pOther != NULL && pOther->IsKindOf(RUNTIME_CLASS(CPropertyOption)))
    {
        if (IsNoneOption())
            return -1;
        if (((const CPropertyOption*)pOther)->IsNoneOption())
            return 1;
    }
    return CVKOListObject::Compare(pOther);
}
