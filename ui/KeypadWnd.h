#pragma once
// The on-screen keypad for numbers, codes and short texts on a touch screen: an edit field
// with a backspace button above a grid of large keys. Three key sets: digits (mode 0),
// letters or the caller's labels (mode 1) and digits with the locale's decimal separator
// (mode 2). Under an input mask it offers digit keys where the mask wants a digit and letter
// keys elsewhere; it can limit the integer and decimal digits, takes a scanned value, and
// reports OK and every key to its listener. A right-to-left swipe deletes a character.
//
// Pages embed it directly; dialogs get it through CKeypadDlg. The host makes the object,
// configures it, calls Create, and reads the value after OnKeypadOk:
//
//     m_pKeypad = new CKeypadWnd(this, this);
//     m_pKeypad->SetMode(CKeypadWnd::modeDecimal);
//     m_pKeypad->SetMaxIntegerDigits(5);
//     m_pKeypad->SetMaxDecimalDigits(2);
//     m_pKeypad->Create(rect);
//     ...
//     void CWeightWnd::OnKeypadOk() { double kg = m_pKeypad->GetValueDouble(); ... }
//
// Keys exist only while the window does. Listener and parent are not owned. User-interface
// thread only.
#include "ui/BaseWnd.h"
#include "ui/CustomEdit.h"
#include "afxtempl.h"

class CAlphaImage;
class CCustomButton;

// What a keypad reports to its host.
class CKeypadListener
{
public:
    // Not called by the keypad itself: the host's own cancel (a back button) goes here.
    virtual void OnKeypadCancel() = 0;
    // The user confirmed; the keypad's value holds the text.
    virtual void OnKeypadOk() = 0;
    // A character key was pressed; text is its label.
    virtual void OnKeypadKey(const CString& text) = 0;

protected:
    // Hosts are not deleted through the interface.
    ~CKeypadListener() {}
};

class CKeypadWnd : public CBaseWnd
{
    DECLARE_DYNAMIC(CKeypadWnd)

public:
    enum
    {
        modeDigits = 0,
        modeLetters = 1,
        modeDecimal = 2
    };
    enum
    {
        idOk = IDOK,
        idClear = 1000,
        idEdit = 1006,
        idBackspace = 1999,
        idFirstKey = 2000,   // character keys get 2001 upwards
        idSign = 40013
    };

    // The key grid for a number of entries (blank cells included).
    struct CKeyGrid
    {
        int nWidth;
        int nHeight;
        int nGapX;
        int nGapY;
        int nColumns;
    };

    CKeypadWnd(CKeypadListener* pListener, CWnd* pParent);
    virtual ~CKeypadWnd();

    // A visible child of the parent over rect, of the class "VKO_KEYPAD_WND".
    BOOL Create(const RECT& rect);

    // Configuration, before or after Create; the keys are rebuilt when the window exists.
    void SetMode(int nMode);
    int GetMode() const { return m_nMode; }
    void SetThemedButtons(BOOL bThemed);
    BOOL IsThemedButtons() const { return m_bThemedKeys; }
    // A scan confirms by itself.
    void SetAutoOk(BOOL bAutoOk) { m_bAutoOk = bAutoOk ? 1 : 0; }
    // Above 0 limits the field to that many characters.
    void SetMaxLength(int nLength);
    // -1 for no limit.
    void SetMaxIntegerDigits(int nDigits) { m_nMaxIntegerDigits = nDigits; }
    void SetMaxDecimalDigits(int nDigits) { m_nMaxDecimalDigits = nDigits; }
    void SetBackgroundColor(COLORREF color);
    BOOL HasBackgroundColor() const { return m_bBackgroundColorSet; }
    COLORREF GetBackgroundColor() const { return m_clrBackground; }
    void SetMaskActive(BOOL bActive) { m_bMaskActive = bActive ? 1 : 0; }
    BOOL IsMaskActive() const { return m_bMaskActive; }
    // A non-empty mask also turns the mask and its key switching on. "9" stands for a digit,
    // "A" for a letter, "<" and ">" take no position, anything else for itself.
    void SetMask(LPCTSTR pszMask);
    const CString& GetMask() const { return m_strMask; }
    const CString& GetKeyPattern() const { return m_strKeyPattern; }
    BOOL IsMaskSwitching() const { return m_bMaskSwitching; }
    // Labels separated by ";" (each trimmed) switch to mode 1: "OK" the OK key, "C" the clear
    // key, "%C" a key that types C, an empty label a blank cell. An empty list changes nothing.
    void SetKeys(LPCTSTR pszKeys);
    const CStringArray& GetKeyLabels() const { return m_keyLabels; }
    // Only decimal digits are taken, typed or scanned: for counts, where anything else
    // would read as 0.
    void SetDigitsOnly(BOOL bDigitsOnly) { m_bDigitsOnly = bDigitsOnly ? 1 : 0; }
    // The keys of the other set (digits or letters); the mask no longer switches them.
    void ToggleLetters();
    // The PNG resource shown on every keypad's backspace button; 0 for no button.
    static void SetDefaultBackspaceIcon(UINT nId);
    static UINT GetDefaultBackspaceIcon();

    // Options that the program's own screens leave at their defaults.
    // A title above the field, in small type.
    virtual void SetTitle(LPCTSTR pszTitle);
    void SetPlaceholder(LPCTSTR pszText) { m_strPlaceholder = pszText != NULL ? pszText : _T(""); }
    // Above 0: a longer value is confirmed only after a Yes to its question.
    void SetConfirmLength(int nLength) { m_nConfirmLength = nLength; }
    // Scans are kept but not put into the field.
    void SetShowScans(BOOL bShow) { m_bScansHidden = bShow ? 0 : 1; }
    // The "-" and separator keys edit the sign and the separator instead of typing.
    void SetDirectSignEditing(BOOL bDirect) { m_bDirectEditing = bDirect ? 1 : 0; }
    // The four-column digit grid with a "+/-" key; set before Create.
    void SetSignKey(BOOL bSignKey) { m_bSignGrid = bSignKey ? 1 : 0; }
    // Not owned; shown on a wider backspace button. Set before Create.
    void SetBackspaceImage(CAlphaImage* pImage) { m_pBackspaceImage = pImage; }
    // Not owned; NULL takes Tahoma 16 bold. Set before Create.
    void SetEditFont(CFont* pFont) { m_pEditFont = pFont; }

    // The value, and the field showing it (mode 2: as a number, the locale's separator).
    void SetValue(LPCTSTR pszText);
    void SetValueInt(int nValue);
    // value := the field's text.
    void UpdateValue();
    // Mode 2 turns every "," and locale separator of the value into ".".
    CString GetValueText();
    double GetValueDouble();
    long GetValueLong();
    // The last scan handed to the keypad.
    const CString& GetScanText() const { return m_strScanText; }
    const CString& GetScanExtra() const { return m_strScanExtra; }

    CCustomEdit& GetEdit() { return m_edit; }
    CCustomButton* GetBackspaceButton() const { return m_pBackspace; }
    // The keys in grid order; NULL for a blank cell.
    int GetKeyCount() const { return (int)m_keys.GetSize(); }
    CButton* GetKey(int nIndex) const { return (CButton*)m_keys.GetAt(nIndex); }
    CButton* FindKey(UINT nId) const;

    // What the grid and the colours follow; static so that they can be asked for any case.
    static CKeyGrid GetKeyGrid(int nEntries, BOOL bPortrait, BOOL bSignGrid, BOOL bTitled);
    static CString MaskToKeyPattern(const CString& mask);
    static BOOL MatchesMask(const CString& text, const CString& mask);
    // The edit field's text colour for text under the mask; FALSE keeps the default colour.
    static BOOL GetMaskTextColor(const CString& text, const CString& mask, COLORREF& color);
    // Within the digit limits (-1 for none) with separators ",", "." and the locale's.
    static BOOL CheckDigitLimits(const CString& text, int nMaxIntegerDigits, int nMaxDecimalDigits);
    BOOL CheckDigitLimits(const CString& text) const;

    // Types the label's characters into the field, as its key does.
    void PressKey(const CString& label);
    void Backspace();
    void ShowText(LPCTSTR pszText);
    void RebuildKeys();

    virtual void RecalcLayout();
    virtual BOOL OnGesture(const POINT& from, const POINT& to);
    virtual BOOL PreTranslateMessage(MSG* pMsg);

protected:
    void AddKey(const CString& label, UINT nId, COLORREF color);
    void CreateNumericKeys(BOOL bWithSeparator);
    void CreateSignGrid();
    void CreateLetterKeys();
    void RemoveKeys();
    // The mode that the mask wants at the caret's position; TRUE when it changed.
    BOOL ApplyMaskMode();
    BOOL IsSeparatorLabel(const CString& label) const;
    void EditDirectly(const CString& label);
    void FocusEdit();
    CRect GetEditRect() const;

    afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnClear();
    afx_msg void OnToggleSign();
    afx_msg void OnKeyButton(UINT nId);
    afx_msg void OnBackspace();
    afx_msg void OnOK();
    afx_msg void OnEditUpdate();
    afx_msg LRESULT OnScanValue(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnRebuildKeys(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CString m_strScanText;
    CString m_strScanExtra;
    BYTE m_bAutoOk;
    BYTE m_bScansHidden;
    BYTE m_bDirectEditing;
    BYTE m_bThemedKeys;
    BYTE m_bSignGrid;
    BYTE m_bDigitsOnly;
    CMap<UINT, UINT, CButton*, CButton*> m_keyMap;
    CPtrArray m_keys;
    CString m_strValue;
    int m_nMode;
    CStringArray m_keyLabels;
    CCustomEdit m_edit;
    CCustomButton* m_pBackspace;
    int m_nMaxLength;
    int m_nConfirmLength;
    int m_nMaxIntegerDigits;
    int m_nMaxDecimalDigits;
    CWnd* m_pParent;
    CKeypadListener* m_pListener;
    COLORREF m_clrBackground;
    BYTE m_bBackgroundColorSet;
    CString m_strMask;
    BYTE m_bMaskActive;
    CString m_strKeyPattern;
    BYTE m_bMaskSwitching;
    CFont* m_pEditFont;
    CString m_strOkLabel;
    CString m_strClearLabel;
    CString m_strSignLabel;
    CAlphaImage* m_pBackspaceImage;
    CString m_strPlaceholder;
    // Inside the command of one of the keypad's own buttons, which must not be deleted
    // under it: a rebuild then waits for WM_KEYPAD_REBUILD.
    int m_nButtonCommandDepth;
    BYTE m_bRebuildPosted;

    static UINT s_nDefaultBackspaceIcon;
};
