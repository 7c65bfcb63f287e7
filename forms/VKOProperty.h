#pragma once
// One row of a property page: a typed value kept as text, with its caption, limits, flags,
// choices, an optional attached object and an optional icon; and CPropertyOption, one choice
// of a property. The type code decides how the row is drawn, which editor changes it and what
// it shows. Its owner (the page or window that made it) deletes it directly, and it deletes
// its options, and the attached object and icon when it owns them. User-interface thread only.
//
//     CVKOProperty* pKind = new CVKOProperty(_T("kind"), _T("Kind"), _T(""));
//     pKind->SetType(CVKOProperty::typeOption);
//     pKind->GetOptions().Add(new CPropertyOption(_T("A"), _T("Return")));
#include "afx.h"
#include "afxcoll.h"
#include "ui/VKOListObject.h"

class CAlphaImage;
class CPropertyOption;

class CVKOProperty : public CVKOListObject
{
    DECLARE_DYNAMIC(CVKOProperty)

public:
    enum
    {
        typeHeading = 0,
        typeText = 1,
        typeInteger = 2,
        typeDecimal = 3,
        typeDate = 4,
        typeTime = 5,
        typeDateTime = 6,
        typePhone = 7,
        typeEmail = 8,
        typeSeparator = 9,
        typeCustom = 10,
        typeYesNo = 11,
        typeOption = 12,
        typeAddress = 13,
        typeAmount = 14,
        typeOptionOrText = 15,
        typePlain = 16,
        typeUnderlined = 17,
        typeMultiLine = 18,
        typeSignature = 19,
        typePicture = 20,
        typeLink = 21,
        typeCheckBox = 22,
        typeHtml = 23
    };

    CVKOProperty(LPCTSTR pszId, LPCTSTR pszCaption, LPCTSTR pszValue);
    virtual ~CVKOProperty();

    // Types 3 and 14 normalise the value at once.
    void SetType(int nType);
    int GetType() const { return m_nType; }

    // Types 3 and 14: every space removed, then every ',' turned into '.'.
    void SetValue(const CString& value);
    // Stored as given, never normalised.
    void SetValueText(LPCTSTR pszText);
    const CString& GetValue() const { return m_strValue; }
    // "1" or "0".
    void SetBool(bool bValue);

    void SetDisplayText(const CString& text) { m_strDisplayText = text; }
    const CString& GetDisplayText() const { return m_strDisplayText; }
    void SetId(LPCTSTR pszId) { m_strId = pszId != NULL ? pszId : _T(""); }
    const CString& GetId() const { return m_strId; }
    void SetCaption(LPCTSTR pszCaption) { m_strCaption = pszCaption != NULL ? pszCaption : _T(""); }
    const CString& GetCaption() const { return m_strCaption; }
    void SetMaxLength(int nLength) { m_nMaxLength = nLength; }
    int GetMaxLength() const { return m_nMaxLength; }
    void SetMinLength(int nLength) { m_nMinLength = nLength; }
    int GetMinLength() const { return m_nMinLength; }
    void SetRequired(bool bRequired) { m_bRequired = bRequired ? 1 : 0; }
    bool IsRequired() const { return m_bRequired != 0; }
    void SetEditable(bool bEditable) { m_bEditable = bEditable ? 1 : 0; }
    bool IsEditable() const { return m_bEditable != 0; }
    void SetMarkedInvalid(bool bMarked) { m_bMarkedInvalid = bMarked ? 1 : 0; }
    bool IsMarkedInvalid() const { return m_bMarkedInvalid != 0; }

    // The value is exactly "1", or "true" in any letter case.
    bool IsTrue() const;
    // Nothing but white space.
    bool IsEmpty() const;
    // Marked invalid; or required and shorter than the min length (a check box: not ticked).
    bool IsInvalid() const;

    // CPropertyOption pointers, owned: the creator appends to the array.
    CPtrArray& GetOptions() { return m_options; }
    const CPtrArray& GetOptions() const { return m_options; }
    int GetOptionCount() const { return (int)m_options.GetSize(); }
    CPropertyOption* GetOption(int nIndex) const;

    // An object kept beside the value; with bOwned the property deletes it.
    void SetAttachedObject(CObject* pObject, bool bOwned);
    CObject* GetAttachedObject() const { return m_pAttachedObject; }
    bool OwnsAttachedObject() const { return m_bOwnsAttachedObject != 0; }
    // The row's icon; with bOwned the property deletes it.
    void SetIcon(CAlphaImage* pIcon, bool bOwned);
    CAlphaImage* GetIcon() const { return m_pIcon; }
    bool OwnsIcon() const { return m_bOwnsIcon != 0; }

    // What the row shows, by type.
    virtual CString GetText() const;

    // A time value (types 4 to 6) as stored: decimal seconds since 1970 UTC; 0 for text that
    // is not a number.
    static __int64 ReadTimeValue(const CString& value);

private:
    CString ValueWithSpaces() const;
    void Normalise();

    CString m_strId;
    int m_nType;
    CString m_strValue;
    CString m_strDisplayText;
    CString m_strCaption;
    int m_nMaxLength;
    int m_nMinLength;
    BYTE m_bRequired;
    BYTE m_bEditable;
    BYTE m_bMarkedInvalid;
    CPtrArray m_options;
    CObject* m_pAttachedObject;
    BYTE m_bOwnsAttachedObject;
    CAlphaImage* m_pIcon;
    BYTE m_bOwnsIcon;
};

class CPropertyOption : public CVKOListObject
{
    DECLARE_DYNAMIC(CPropertyOption)

public:
    // NULL gives an empty text.
    CPropertyOption(LPCTSTR pszValue, LPCTSTR pszText);
    virtual ~CPropertyOption();

    const CString& GetValue() const { return m_strValue; }
    const CString& GetOptionText() const { return m_strText; }
    // The text, or the value when the text is empty.
    virtual CString GetText() const;
    // The none option ("<None>" with an empty value) sorts before every other option; the
    // rest by text.
    virtual int Compare(const CVKOObject* pOther) const;
    BOOL IsNoneOption() const;

private:
    CString m_strValue;
    CString m_strText;
};
