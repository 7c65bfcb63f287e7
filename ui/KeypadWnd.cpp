/*
 * Shows digit or letter keys under one edit field and turns key presses, typing, swipes and scans
 * into that field's text. Character keys normally post WM_CHAR to the field, so they meet the same
 * filter in PreTranslateMessage as the keyboard. The mode decides which keys RebuildKeys makes,
 * and with a mask a change of the text may switch the mode. m_keys holds the keys in grid order,
 * with NULL for a gap, and m_keyMap finds them by command id. OnOK stores the text in m_strValue
 * and tells the listener.
 */
#include "ui/KeypadWnd.h"
#include "ui/BufferedPaint.h"
#include "ui/Colors.h"
#include "ui/CustomButton.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/MessageBoxDlg.h"
#include "ui/StyleManager.h"
#include "foundation/ScanSource.h"
#include "foundation/Utils.h"
#include "foundation/WindowMessages.h"
#include "resources/resource.h"

#include <algorithm>
#include <cmath>
#include <cwctype>

namespace
{

const LPCTSTR kClassName = _T("VKO_KEYPAD_WND");
const LPCTSTR kLetterLabels = _T("A;B;%C;D;E;F;G;H;I;J;K;L;M;N;O;P;Q;R;S;T;U;V;W;X;Y;Z");
// Typed as a letter: a plain "C" among the labels is the clear key.
const LPCTSTR kLetterC = _T("%C");

// A COLORREF is 0x00BBGGRR, so 0xF8D5B3 is red B3, green D5, blue F8, a light blue. Read the same
// way, the clear key is a light orange and the OK key a light green.
const COLORREF kRoundKeyColor = 0xF8D5B3;
const COLORREF kClearKeyColor = 0xB3D5F8;
const COLORREF kOkKeyColor = 0xB3F8D5;
const COLORREF kSignRoundColor = 0xB3D5F8;
const COLORREF kSignThemedColor = 0xFFD6D5;
// Labels of this kind get the sign colour unless they have one of their own.
const LPCTSTR kSignCharacters = _T("-,.+");

// Dark blue for a text that fits the mask, dark grey while it is too short, red once it is too
// long.
const COLORREF kMaskMatchColor = 0x800000;
const COLORREF kMaskShortColor = 0x404040;
const COLORREF kMaskLongColor = 0x0000FF;

// Never empty: the callers replace this text or take its first character as a key's label.
CString LocaleSeparator()
{
    CString separator = GetDecimalSeparator();
    return separator.IsEmpty() ? CString(_T(".")) : separator;
}

// Everything that the keypad reads as the decimal point.
CString SeparatorCharacters()
{
    return CString(_T(",.")) + LocaleSeparator();
}

// Every ";"-separated token, empty ones included, trimmed.
void SplitLabels(const CString& list, CStringArray& labels)
{
    // "A;;B" gives "A", "" and "B", and an empty list gives one empty label. CreateLetterKeys
    // turns an empty label into a gap.
    labels.RemoveAll();
    int start = 0;
    for (;;)
    {
        int end = list.Find(_T(';'), start);
        CString label = end < 0 ? list.Mid(start) : list.Mid(start, end - start);
        label.Trim();
        labels.Add(label);
        if (end < 0)
            break;
        start = end + 1;
    }
}

// TRUE for an empty text; OnScanValue has dealt with that case before it asks.
BOOL IsAllDigits(const CString& text)
{
    for (int i = 0; i < text.GetLength(); i++)
    {
        if (text[i] < _T('0') || text[i] > _T('9'))
            return FALSE;
    }
    return TRUE;
}

// "<AA>99" becomes "AA99", so that each character left stands for one position of the text.
CString StripMaskMarks(const CString& mask)
{
    CString stripped(mask);
    stripped.Remove(_T('<'));
    stripped.Remove(_T('>'));
    return stripped;
}

}

UINT CKeypadWnd::s_nDefaultBackspaceIcon = 0;

IMPLEMENT_DYNAMIC(CKeypadWnd, CBaseWnd)

BEGIN_MESSAGE_MAP(CKeypadWnd, CBaseWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_ERASEBKGND()
    ON_WM_CTLCOLOR()
    ON_WM_SETFOCUS()
    ON_COMMAND(CKeypadWnd::idClear, &CKeypadWnd::OnClear)
    ON_COMMAND(CKeypadWnd::idSign, &CKeypadWnd::OnToggleSign)
    // Every character key reacts, however many the labels make.
    ON_COMMAND_RANGE(CKeypadWnd::idFirstKey, CKeypadWnd::idSign - 1, &CKeypadWnd::OnKeyButton)
    ON_COMMAND(CKeypadWnd::idBackspace, &CKeypadWnd::OnBackspace)
    ON_COMMAND(CKeypadWnd::idOk, &CKeypadWnd::OnOK)
    ON_EN_UPDATE(CKeypadWnd::idEdit, &CKeypadWnd::OnEditUpdate)
    ON_MESSAGE(WM_VKO_DIALOG_SCAN, &CKeypadWnd::OnScanValue)
    ON_MESSAGE(WM_KEYPAD_REBUILD, &CKeypadWnd::OnRebuildKeys)
END_MESSAGE_MAP()

CKeypadWnd::CKeypadWnd(CKeypadListener* pListener, CWnd* pParent)
    : m_bAutoOk(0),
      m_bScansHidden(0),
      m_bDirectEditing(0),
      m_bThemedKeys(0),
      m_bSignGrid(0),
      m_bDigitsOnly(0),
      m_nMode(modeDigits),
      m_pBackspace(NULL),
      m_nMaxLength(0),
      m_nConfirmLength(0),
      m_nMaxIntegerDigits(-1),
      m_nMaxDecimalDigits(-1),
      m_pParent(pParent),
      m_pListener(pListener),
      m_clrBackground(0),
      m_bBackgroundColorSet(0),
      m_bMaskActive(0),
      m_bMaskSwitching(0),
      m_pEditFont(NULL),
      m_strOkLabel(_T("OK")),
      m_strClearLabel(_T("C")),
      m_strSignLabel(_T("+/-")),
      m_pBackspaceImage(NULL),
      m_nButtonCommandDepth(0),
      m_bRebuildPosted(0)
{
}

CKeypadWnd::~CKeypadWnd()
{
    // Here, not in the base: the keypad's own WM_DESTROY must run.
    if (m_hWnd != NULL)
        DestroyWindow();
    // OnDestroy has already emptied the lists if there was a window; a second call finds nothing
    // to do.
    RemoveKeys();
    delete m_pBackspace;
    m_pBackspace = NULL;
    m_keyLabels.RemoveAll();
    m_strValue.Empty();
    m_strMask.Empty();
    m_strKeyPattern.Empty();
    m_strScanText.Empty();
    m_strScanExtra.Empty();
}

// WM_CREATE is handled before this returns, so after success the field and the keys exist. The
// parent must have its window by then.
BOOL CKeypadWnd::Create(const RECT& rect)
{
    if (m_pParent == NULL || m_pParent->GetSafeHwnd() == NULL)
        return FALSE;
    RegisterClass(kClassName, (HBRUSH)(COLOR_BACKGROUND + 1));
    return CWnd::Create(kClassName, _T(""), WS_CHILD | WS_VISIBLE, rect, m_pParent, 0);
}

// Before Create the mode is only stored; OnCreate builds the keys from it.
void CKeypadWnd::SetMode(int nMode)
{
    m_nMode = nMode;
    if (m_hWnd != NULL)
    {
        RebuildKeys();
        RecalcLayout();
    }
}

void CKeypadWnd::SetThemedButtons(BOOL bThemed)
{
    m_bThemedKeys = bThemed ? 1 : 0;
    if (m_hWnd != NULL)
    {
        RebuildKeys();
        RecalcLayout();
        Invalidate();
    }
}

void CKeypadWnd::SetMaxLength(int nLength)
{
    m_nMaxLength = nLength;
    // EM_LIMITTEXT holds back typing only: a text put in by ShowText or by a scan may be longer. A
    // length of 0 or less leaves the field's present limit as it is.
    if (m_edit.m_hWnd != NULL && nLength > 0)
        m_edit.SendMessage(EM_LIMITTEXT, (WPARAM)nLength, 0);
}

void CKeypadWnd::SetBackgroundColor(COLORREF color)
{
    m_clrBackground = color;
    m_bBackgroundColorSet = 1;
    if (m_hWnd != NULL)
        Invalidate();
}

void CKeypadWnd::SetMask(LPCTSTR pszMask)
{
    m_strMask = pszMask != NULL ? pszMask : _T("");
    m_strKeyPattern = MaskToKeyPattern(m_strMask);
    // An empty mask leaves both flags as they are. ApplyMaskMode then changes nothing, because the
    // pattern has no position left.
    if (!m_strMask.IsEmpty())
    {
        m_bMaskSwitching = 1;
        m_bMaskActive = 1;
    }
}

void CKeypadWnd::SetKeys(LPCTSTR pszKeys)
{
    CString list(pszKeys != NULL ? pszKeys : _T(""));
    if (list.IsEmpty())
        return;
    // Labels and mode are set together, since only CreateLetterKeys uses the list. An empty list
    // has returned above and keeps the earlier labels and mode.
    SplitLabels(list, m_keyLabels);
    m_nMode = modeLetters;
    if (m_hWnd != NULL)
    {
        RebuildKeys();
        RecalcLayout();
    }
}

void CKeypadWnd::ToggleLetters()
{
    // From here on the user's choice holds: with switching left on, the next change of the text
    // could bring the mask's mode back. In decimal mode neither branch applies and the mode stays.
    m_bMaskSwitching = 0;
    if (m_nMode == modeDigits)
        m_nMode = modeLetters;
    else if (m_nMode == modeLetters)
        m_nMode = modeDigits;
    RebuildKeys();
    RecalcLayout();
}

void CKeypadWnd::SetDefaultBackspaceIcon(UINT nId)
{
    s_nDefaultBackspaceIcon = nId;
}

UINT CKeypadWnd::GetDefaultBackspaceIcon()
{
    return s_nDefaultBackspaceIcon;
}

void CKeypadWnd::SetTitle(LPCTSTR pszTitle)
{
    CBaseWnd::SetTitle(pszTitle);
    if (m_hWnd != NULL)
    {
        // A title moves the field down and makes the keys lower, so everything is laid out again.
        RecalcLayout();
        Invalidate();
    }
}

// Before the field exists the text waits in m_strValue until OnCreate shows it.
void CKeypadWnd::SetValue(LPCTSTR pszText)
{
    m_strValue = pszText != NULL ? pszText : _T("");
    if (m_edit.m_hWnd != NULL)
        ShowText(m_strValue);
}

void CKeypadWnd::SetValueInt(int nValue)
{
    CString text;
    text.Format(_T("%d"), nValue);
    SetValue(text);
}

// m_strValue does not follow the typing. Read a value only after this call or after OnOK, which
// stores the field's text itself. Without a field the stored value stays.
void CKeypadWnd::UpdateValue()
{
    if (m_edit.m_hWnd != NULL)
        m_edit.GetText(m_strValue);
}

CString CKeypadWnd::GetValueText()
{
    if (m_nMode == modeDecimal)
    {
        // This rewrites the stored value itself: "12,5" is "12.5" from then on.
        m_strValue.Replace(_T(","), _T("."));
        m_strValue.Replace(LocaleSeparator(), _T("."));
    }
    return m_strValue;
}

double CKeypadWnd::GetValueDouble()
{
    // A copy: a text value stays as it was typed.
    CString number(m_strValue);
    number.Replace(_T(","), _T("."));
    number.Replace(LocaleSeparator(), _T("."));
    // wcstod reads as far as it can: "12,5 kg" gives 12.5, and a text that does not start with a
    // number gives 0.
    return wcstod(number, NULL);
}

long CKeypadWnd::GetValueLong()
{
    // Stops at the first character that is no digit, so "12,5" gives 12.
    return _wtol(m_strValue);
}

CButton* CKeypadWnd::FindKey(UINT nId) const
{
    CButton* pKey = NULL;
    return m_keyMap.Lookup(nId, pKey) ? pKey : NULL;
}

CKeypadWnd::CKeyGrid CKeypadWnd::GetKeyGrid(int nEntries, BOOL bPortrait, BOOL bSignGrid, BOOL bTitled)
{
    CKeyGrid grid;
    // The limits let the fixed layouts through: 12 entries without the sign grid, 16 with it. In
    // portrait at 96 dpi, 12 keys in 3 columns take 3 * 54 + 2 * 12 = 186 pixels across. The 26
    // letters with clear and OK make 28 entries, so 6 columns and 5 rows.
    int smallLimit = bSignGrid ? 17 : 13;
    if (nEntries < smallLimit)
    {
        if (bPortrait)
        {
            grid.nWidth = bSignGrid ? ScaleX(50) : ScaleX(54);
            grid.nHeight = ScaleY(44);
            grid.nGapX = bSignGrid ? ScaleX(8) : ScaleX(12);
            grid.nGapY = ScaleY(7);
        }
        else
        {
            grid.nWidth = ScaleX(45);
            grid.nHeight = ScaleY(30);
            grid.nGapX = ScaleX(8);
            grid.nGapY = ScaleY(2);
        }
        grid.nColumns = bSignGrid ? 4 : 3;
    }
    else if (nEntries <= 20)
    {
        grid.nWidth = ScaleX(40);
        grid.nHeight = ScaleX(38);
        grid.nGapX = ScaleX(4);
        grid.nGapY = ScaleX(4);
        grid.nColumns = bPortrait ? 4 : 7;
    }
    else
    {
        grid.nWidth = ScaleX(35);
        grid.nHeight = bPortrait ? ScaleX(38) : ScaleX(28);
        grid.nGapX = ScaleX(3);
        grid.nGapY = ScaleX(3);
        grid.nColumns = bPortrait ? 6 : 8;
    }
    // With four rows in portrait this wins back 4 * 2 = 8 of the 13 units by which a title pushes
    // the field down.
    if (bTitled)
        grid.nHeight -= bPortrait ? ScaleY(2) : ScaleY(4);
    return grid;
}

CString CKeypadWnd::MaskToKeyPattern(const CString& mask)
{
    CString pattern = StripMaskMarks(mask);
    // Every position other than '9' asks for the letter keys, literal characters included: "A9-9"
    // becomes "LNLN".
    for (int i = 0; i < pattern.GetLength(); i++)
        pattern.SetAt(i, pattern[i] == _T('9') ? _T('N') : _T('L'));
    return pattern;
}

// '9' takes a digit, 'A' a letter, and any other mask character only itself: "A9-9" accepts "B7-3"
// and refuses "B7/3". The lengths must agree, so a half-typed text does not match. An empty mask
// accepts everything.
BOOL CKeypadWnd::MatchesMask(const CString& text, const CString& mask)
{
    if (mask.IsEmpty())
        return TRUE;
    CString positions = StripMaskMarks(mask);
    if (text.GetLength() != positions.GetLength())
        return FALSE;
    for (int i = 0; i < positions.GetLength(); i++)
    {
        wchar_t want = positions[i];
        wchar_t have = text[i];
        if (want == _T('9'))
        {
            if (!iswctype(have, _DIGIT))
                return FALSE;
        }
        else if (want == _T('A'))
        {
            if (!iswctype(have, _ALPHA))
                return FALSE;
        }
        else if (want != have)
        {
            return FALSE;
        }
    }
    return TRUE;
}

// FALSE leaves color unset: the text has the right length but a wrong character, such as "12-3"
// for the mask "99-A". With that mask "12" is short and "12-34" is long.
BOOL CKeypadWnd::GetMaskTextColor(const CString& text, const CString& mask, COLORREF& color)
{
    if (MatchesMask(text, mask))
    {
        color = kMaskMatchColor;
        return TRUE;
    }
    // "<" and ">" take no position, so they do not make a text look short.
    int positions = StripMaskMarks(mask).GetLength();
    if (text.GetLength() < positions)
    {
        color = kMaskShortColor;
        return TRUE;
    }
    if (text.GetLength() > positions)
    {
        color = kMaskLongColor;
        return TRUE;
    }
    return FALSE;
}

// A negative limit means none, while 0 is a real limit. "123,45" with the limits 3 and 2 passes:
// the separator stands at 3, which is not above 3, and 6 - 3 - 1 = 2 characters follow it. "1234"
// fails with the same limits.
BOOL CKeypadWnd::CheckDigitLimits(const CString& text, int nMaxIntegerDigits, int nMaxDecimalDigits)
{
    if (text.IsEmpty())
        return TRUE;
    // The value is read with any of them as its point, so each one ends the integer digits.
    int separator = text.FindOneOf(SeparatorCharacters());
    if (separator >= 0)
    {
        if (nMaxIntegerDigits >= 0 && separator > nMaxIntegerDigits)
            return FALSE;
        return nMaxDecimalDigits < 0 || text.GetLength() - separator - 1 <= nMaxDecimalDigits;
    }
    return nMaxIntegerDigits < 0 || text.GetLength() <= nMaxIntegerDigits;
}

BOOL CKeypadWnd::CheckDigitLimits(const CString& text) const
{
    return CheckDigitLimits(text, m_nMaxIntegerDigits, m_nMaxDecimalDigits);
}

void CKeypadWnd::PressKey(const CString& label)
{
    if (m_edit.m_hWnd == NULL)
        return;
    // Posted, so that on-screen keys pass the same filter as the device's keyboard.
    for (int i = 0; i < label.GetLength(); i++)
        m_edit.PostMessage(WM_CHAR, (WPARAM)label[i], 1);
}

void CKeypadWnd::Backspace()
{
    if (m_edit.m_hWnd == NULL)
        return;
    CString text;
    m_edit.GetText(text);
    if (text.IsEmpty())
        return;
    // A single character is cleared wherever the caret stands. In a longer text the posted VK_BACK
    // lets the field delete at its caret or its selection.
    if (text.GetLength() == 1)
        ShowText(_T(""));
    else
        m_edit.PostMessage(WM_CHAR, VK_BACK, 1);
}

void CKeypadWnd::ShowText(LPCTSTR pszText)
{
    CString shown(pszText != NULL ? pszText : _T(""));
    // In decimal mode "1,5" is read as 1.5 and shown the way FormatDecimal writes it. "12abc"
    // stops at the 'a' and "-" holds no number, so both are shown unchanged.
    if (m_nMode == modeDecimal && !shown.IsEmpty())
    {
        CString number(shown);
        number.Replace(_T(","), _T("."));
        number.Replace(LocaleSeparator(), _T("."));
        LPCTSTR pszStart = number;
        LPTSTR pszEnd = NULL;
        double value = wcstod(pszStart, &pszEnd);
        while (pszEnd != NULL && *pszEnd != 0 && iswspace(*pszEnd))
            pszEnd++;
        // A text that is not wholly a number is shown as it is, not turned into 0.
        if (pszEnd != NULL && pszEnd != pszStart && *pszEnd == 0 && std::isfinite(value))
            shown = FormatDecimal(value);
    }
    if (m_edit.m_hWnd == NULL)
        return;
    m_edit.SetText(shown);
    // Everything is selected, so the next typed character replaces the text. Callers that want it
    // added instead move the caret afterwards.
    m_edit.SendMessage(EM_SETSEL, 0, -1);
    m_edit.SendMessage(EM_SCROLLCARET, 0, 0);
}

void CKeypadWnd::RemoveKeys()
{
    for (INT_PTR i = 0; i < m_keys.GetSize(); i++)
    {
        CButton* pKey = (CButton*)m_keys.GetAt(i);
        if (pKey == NULL)
            continue;
        if (pKey->GetSafeHwnd() != NULL)
            pKey->DestroyWindow();
        delete pKey;
    }
    m_keys.RemoveAll();
    // The map holds the same pointers as m_keys, so both must be emptied together.
    m_keyMap.RemoveAll();
}

void CKeypadWnd::RebuildKeys()
{
    // A key whose click is still being handled must not be deleted, so the rebuild is posted and
    // OnRebuildKeys does it later. Several requests share one message. If posting fails, the keys
    // are rebuilt at once.
    if (m_nButtonCommandDepth > 0 && m_hWnd != NULL)
    {
        if (!m_bRebuildPosted)
            m_bRebuildPosted = PostMessage(WM_KEYPAD_REBUILD, 0, 0) ? 1 : 0;
        if (m_bRebuildPosted)
            return;
    }
    RemoveKeys();
    if (m_hWnd == NULL)
        return;
    if (m_nMode == modeLetters)
    {
        // The alphabet is put in only for a mask and only when there are no labels yet, so a list
        // given to SetKeys is kept.
        if (m_bMaskActive && m_keyLabels.GetSize() == 0)
            SplitLabels(kLetterLabels, m_keyLabels);
        CreateLetterKeys();
    }
    else if (m_bSignGrid)
    {
        CreateSignGrid();
    }
    else
    {
        CreateNumericKeys(m_nMode == modeDecimal);
    }
}

// A color of 0 means that the key has none of its own, and the label decides between the sign
// colour and the default. Keys start with an empty rectangle and get their place in RecalcLayout.
// A key that can't be created takes no entry, so the ones after it move up by a cell.
void CKeypadWnd::AddKey(const CString& label, UINT nId, COLORREF color)
{
    BOOL bSignLabel = label.FindOneOf(kSignCharacters) >= 0;
    DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    CRect empty(0, 0, 0, 0);
    CButton* pKey = NULL;
    BOOL bCreated = FALSE;
    if (m_bThemedKeys)
    {
        CCustomButton* pButton = new CCustomButton;
        pButton->SetTextAlign(CCustomButton::alignCenter);
        if (color != 0)
            pButton->SetNormalColors(color, 0, 0);
        else if (bSignLabel)
            pButton->SetNormalColors(kSignThemedColor, 0, 0);
        bCreated = pButton->Create(label, dwStyle, empty, this, nId);
        pKey = pButton;
    }
    else
    {
        CVKORoundButton* pButton = new CVKORoundButton;
        pButton->SetColor(color != 0 ? color : (bSignLabel ? kSignRoundColor : kRoundKeyColor));
        bCreated = pButton->Create(label, dwStyle, empty, this, nId);
        pKey = pButton;
    }
    if (!bCreated)
    {
        delete pKey;
        return;
    }
    pKey->SetFont(GetCachedFont(19, FW_BOLD, FALSE, FALSE));
    m_keys.Add(pKey);
    m_keyMap[nId] = pKey;
}

// Makes twelve entries in reading order for three columns. The separator takes the clear key's
// cell and the id idFirstKey + 10, so 0 then gets + 11. The ids need only be distinct and within
// the key range, because OnKeyButton types the label and not the id.
void CKeypadWnd::CreateNumericKeys(BOOL bWithSeparator)
{
    for (int digit = 1; digit <= 9; digit++)
    {
        CString label;
        label.Format(_T("%d"), digit);
        AddKey(label, idFirstKey + digit, 0);
    }
    if (bWithSeparator)
        AddKey(LocaleSeparator().Left(1), idFirstKey + 10, kOkKeyColor);
    else
        AddKey(m_strClearLabel, idClear, kClearKeyColor);
    AddKey(_T("0"), idFirstKey + (bWithSeparator ? 11 : 10), 0);
    AddKey(m_strOkLabel, idOk, kOkKeyColor);
}

void CKeypadWnd::CreateSignGrid()
{
    // 1 2 3 _ / 4 5 6 _ / 7 8 9 C / 0 +/- (separator or _) OK
    BOOL bWithSeparator = m_nMode == modeDecimal;
    for (int row = 0; row < 3; row++)
    {
        for (int col = 1; col <= 3; col++)
        {
            // Row 1, column 2 is 1 * 3 + 2 = 5.
            int digit = row * 3 + col;
            CString label;
            label.Format(_T("%d"), digit);
            AddKey(label, idFirstKey + digit, 0);
        }
        // The NULL entries hold the fourth column open; without them all later keys would move up
        // by a cell.
        if (row < 2)
            m_keys.Add(NULL);
        else
            AddKey(m_strClearLabel, idClear, kClearKeyColor);
    }
    AddKey(_T("0"), idFirstKey + 10, 0);
    AddKey(m_strSignLabel, idSign, kClearKeyColor);
    if (bWithSeparator)
        AddKey(LocaleSeparator().Left(1), idFirstKey + 11, kOkKeyColor);
    else
        m_keys.Add(NULL);
    AddKey(m_strOkLabel, idOk, kOkKeyColor);
}

void CKeypadWnd::CreateLetterKeys()
{
    // Counted up before use, so the first key gets idFirstKey + 1. Ids stay below idSign, where
    // the command range in the message map ends; character labels beyond that get no key.
    UINT nNextId = idFirstKey;
    BOOL bMadeClear = FALSE, bMadeOk = FALSE;
    for (INT_PTR i = 0; i < m_keyLabels.GetSize(); i++)
    {
        const CString& label = m_keyLabels[i];
        // Case does not matter here or for the clear label: with the default labels "ok" makes the
        // OK key and "c" the clear key.
        if (label.CompareNoCase(m_strOkLabel) == 0)
        {
            AddKey(m_strOkLabel, idOk, kOkKeyColor);
            bMadeOk = TRUE;
        }
        else if (label == kLetterC)
        {
            if (nNextId + 1 < idSign)
                AddKey(_T("C"), ++nNextId, 0);
        }
        else if (label.CompareNoCase(m_strClearLabel) == 0)
        {
            AddKey(m_strClearLabel, idClear, kClearKeyColor);
            bMadeClear = TRUE;
        }
        else if (label.IsEmpty())
        {
            m_keys.Add(NULL);
        }
        else if (nNextId + 1 < idSign)
        {
            AddKey(label, ++nNextId, 0);
        }
    }
    // With a mask the user must be able to clear and confirm even when the labels name neither
    // key.
    if (m_bMaskActive)
    {
        if (!bMadeClear)
            AddKey(m_strClearLabel, idClear, kClearKeyColor);
        if (!bMadeOk)
            AddKey(m_strOkLabel, idOk, kOkKeyColor);
    }
}

CRect CKeypadWnd::GetEditRect() const
{
    // On a screen 240 pixels wide at 96 dpi the field runs from 240 / 2 - 145 / 2 = 48 to 193. Its
    // top is at 8, or at 21 under a title.
    int editWidth = ScaleX(145), editHeight = ScaleY(24);
    // Centred on the screen, so that every keypad of the program puts its field in one place.
    CRect edit(0, 0, editWidth, editHeight);
    edit.OffsetRect(GetScreenWidth() / 2 - editWidth / 2, ScaleY(8) + (m_strTitle.IsEmpty() ? 0 : ScaleY(13)));
    return edit;
}

void CKeypadWnd::RecalcLayout()
{
    if (m_edit.m_hWnd == NULL)
        return;
    CRect client;
    GetClientRect(&client);
    BOOL bTitled = !m_strTitle.IsEmpty();
    CRect edit = GetEditRect();
    int editHeight = edit.Height();
    m_edit.MoveWindow(&edit);

    if (m_pBackspace != NULL && m_pBackspace->GetSafeHwnd() != NULL)
    {
        // Only the size is taken from this rectangle, which is in screen coordinates; the place is
        // worked out from the field.
        CRect button;
        m_pBackspace->GetWindowRect(&button);
        int y = edit.top - (button.Height() - editHeight) / 2;
        m_pBackspace->MoveWindow(edit.right + ScaleX(4), y, button.Width(), button.Height());
    }

    int entries = (int)m_keys.GetSize();
    if (entries == 0)
        return;
    CKeyGrid grid = GetKeyGrid(entries, IsPortraitScreen(), m_bSignGrid, bTitled);
    // Centres the grid: in a width of 240, three columns of 54 with gaps of 12 start at (240 - 24
    // - 162) / 2 = 27.
    int x0 = (client.Width() - (grid.nColumns - 1) * grid.nGapX - grid.nColumns * grid.nWidth) / 2;
    int x = x0;
    int y = edit.bottom + ScaleY(4);
    for (int i = 0; i < entries; i++)
    {
        CButton* pKey = GetKey(i);
        if (pKey != NULL && pKey->GetSafeHwnd() != NULL)
            pKey->MoveWindow(x, y, grid.nWidth, grid.nHeight);
        // A NULL entry moves on by a cell as well, which is what makes it a gap.
        x += grid.nWidth + grid.nGapX;
        if ((i + 1) % grid.nColumns == 0)
        {
            x = x0;
            y += grid.nHeight + grid.nGapY;
        }
    }
}

// A swipe to the left works as a backspace. At 96 dpi, from (150, 100) to (80, 120) is 70 to the
// left and 20 down, so it counts; 50 to the left would not.
BOOL CKeypadWnd::OnGesture(const POINT& from, const POINT& to)
{
    if (abs(to.y - from.y) < ScaleY(50) && from.x - to.x > ScaleX(50))
    {
        Backspace();
        FocusEdit();
        return TRUE;
    }
    return FALSE;
}

BOOL CKeypadWnd::PreTranslateMessage(MSG* pMsg)
{
    // Checks characters on their way to the field, whether typed or posted by PressKey. Backspace
    // passes unchecked. Text set by ShowText or by a scan does not come through here.
    if (pMsg->message == WM_CHAR && pMsg->wParam != VK_BACK && m_edit.m_hWnd != NULL && pMsg->hwnd == m_edit.m_hWnd)
    {
        BOOL bLimited = m_nMaxIntegerDigits >= 0 || m_nMaxDecimalDigits >= 0;
        if (bLimited || m_bDigitsOnly)
        {
            TCHAR ch = (TCHAR)pMsg->wParam;
            CString text;
            m_edit.GetText(text);
            // The character replaces the selection, as the field will do with it.
            DWORD dwStart = 0, dwEnd = 0;
            // When the text reads as empty, the window may hold the placeholder, whose selection
            // says nothing about the value; start and end then stay 0.
            if (!text.IsEmpty())
                m_edit.SendMessage(EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
            int length = text.GetLength();
            int start = (int)std::min<DWORD>(dwStart, (DWORD)length);
            int end = (int)std::min<DWORD>(std::max<DWORD>(dwEnd, (DWORD)start), (DWORD)length);
            // With "1234", a selection from 1 to 3 and '9' typed, this is "1" + "9" + "4" = "194",
            // the text that the limits are checked against.
            CString after = text.Left(start) + ch + text.Mid(end);
            BOOL bRefused = (m_bDigitsOnly && (ch < _T('0') || ch > _T('9'))) || (bLimited && !CheckDigitLimits(after));
            if (bRefused)
            {
                ::MessageBeep(0);
                // TRUE ends the message here, so the character never reaches the field.
                return TRUE;
            }
        }
    }
    return CBaseWnd::PreTranslateMessage(pMsg);
}

BOOL CKeypadWnd::IsSeparatorLabel(const CString& label) const
{
    return label == _T(".") || label == _T(",") || label == LocaleSeparator();
}

// Works on the whole text and not at the caret. "-" switches a leading sign, so "5" becomes "-5"
// and then "5" again, while a lone "-" stays. A separator is added at the end only when the text
// has none yet.
void CKeypadWnd::EditDirectly(const CString& label)
{
    CString text;
    m_edit.GetText(text);
    if (label == _T("-"))
    {
        if (text.IsEmpty() || text[0] != _T('-'))
            text = _T("-") + text;
        else if (text.GetLength() > 1)
            text = text.Mid(1);
    }
    else if (text.FindOneOf(SeparatorCharacters()) < 0)
    {
        text += label;
    }
    ShowText(text);
    // ShowText has selected everything; without this the next digit would replace the text instead
    // of following it.
    int length = m_edit.GetWindowTextLength();
    m_edit.SendMessage(EM_SETSEL, (WPARAM)length, (LPARAM)length);
}

void CKeypadWnd::FocusEdit()
{
    if (m_edit.m_hWnd == NULL)
        return;
    // Only within the window in front: a paint under a message box must not take its focus.
    CWnd* pTop = GetTopLevelParent();
    if (pTop == NULL || ::GetActiveWindow() != pTop->m_hWnd)
        return;
    if (::GetFocus() != m_edit.m_hWnd)
        m_edit.SetFocus();
}

int CKeypadWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CBaseWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    // Set before Create, which puts the placeholder into the new field.
    m_edit.SetPlaceholder(m_strPlaceholder);
    // At its place from the start: a field scrolled to its caret while it had no width
    // would keep the start of its text out of view.
    if (!m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, GetEditRect(), this, idEdit))
        return -1;
    CFont* pFont = m_pEditFont != NULL ? m_pEditFont : GetCachedFont(16, FW_BOLD, FALSE, FALSE);
    m_edit.SendMessage(WM_SETFONT, (WPARAM)pFont->GetSafeHandle(), TRUE);

    DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    // The keypad's own image wins over the default icon. With neither there is no backspace
    // button, and the swipe still deletes.
    if (m_pBackspaceImage != NULL || s_nDefaultBackspaceIcon > 0)
    {
        m_pBackspace = new CCustomButton;
        BOOL bOwnImage = m_pBackspaceImage != NULL;
        CRect rect(0, 0, bOwnImage ? ScaleX(30) : ScaleX(24), ScaleY(24));
        if (m_pBackspace->Create(_T(""), dwStyle, rect, this, idBackspace))
        {
            if (bOwnImage)
                m_pBackspace->SetImage(m_pBackspaceImage, FALSE);
            else
                m_pBackspace->LoadImage(s_nDefaultBackspaceIcon);
        }
        else
        {
            delete m_pBackspace;
            m_pBackspace = NULL;
        }
    }

    // The keys that the mask wants for the first character, whether or not the field
    // reports its first text.
    ApplyMaskMode();
    ShowText(m_strValue);
    FocusEdit();
    m_edit.SendMessage(EM_SETSEL, 0, -1);
    m_edit.SendMessage(EM_SCROLLCARET, 0, 0);
    if (m_nMaxLength > 0)
        m_edit.SendMessage(EM_LIMITTEXT, (WPARAM)m_nMaxLength, 0);

    // The keys are made for the mode that ApplyMaskMode settled on. Its result could be passed
    // over above because they are built here in any case.
    RebuildKeys();
    FocusEdit();
    return 0;
}

void CKeypadWnd::OnDestroy()
{
    // Scans still on their way belong to the keypad.
    CScanEvent::DiscardPosted(m_hWnd, WM_VKO_DIALOG_SCAN);
    // The object can outlive its window: the stored value stays readable, while the keys and the
    // backspace button go now.
    RemoveKeys();
    if (m_pBackspace != NULL)
    {
        if (m_pBackspace->GetSafeHwnd() != NULL)
            m_pBackspace->DestroyWindow();
        delete m_pBackspace;
        m_pBackspace = NULL;
    }
    CBaseWnd::OnDestroy();
}

void CKeypadWnd::OnSize(UINT nType, int cx, int cy)
{
    CBaseWnd::OnSize(nType, cx, cy);
    if (m_edit.m_hWnd != NULL)
        RecalcLayout();
}

void CKeypadWnd::OnPaint()
{
    CPaintDC paintDC(this);
    CRect client;
    GetClientRect(&client);
    if (!client.IsRectEmpty())
    {
        CBufferedPaint buffer(paintDC.GetSafeHdc(), client);
        CDC* pDC = buffer.GetCDC();
        // One of three backgrounds: a gloss for themed keys, a plain fill when a colour was set,
        // else the page style. The separate flag is needed because a colour value of 0 is black
        // and not "none".
        if (m_bThemedKeys)
        {
            FillGlossGradient(pDC, client, m_bBackgroundColorSet ? m_clrBackground : ::GetSysColor(COLOR_BTNFACE));
            pDC->SetBkMode(TRANSPARENT);
        }
        else if (m_bBackgroundColorSet)
        {
            pDC->FillSolidRect(&client, m_clrBackground);
        }
        else
        {
            CStyleManager* pStyles = CStyleManager::GetInstance();
            int state = GetControlState(this);
            const CThemeStyle* pStyle = pStyles->GetStyle(state, STYLE_KIND_PAGE, 0);
            pStyles->DrawBackground(pDC, client, pStyle, state, STYLE_KIND_PAGE, 0);
            pStyles->DrawFrame(pDC, client, pStyle, state, STYLE_KIND_PAGE, 0);
            pStyles->ApplyTextColor(pDC, client, pStyle, state, STYLE_KIND_PAGE, 0);
        }
        if (!m_strTitle.IsEmpty())
        {
            // At 96 dpi this is the strip from 3 to 18, above the field, which starts at 21 under
            // a title.
            CRect title(client.left + ScaleX(5), ScaleY(3), client.right - ScaleX(5), ScaleY(3) + ScaleY(15));
            CFont* pOldFont = pDC->SelectObject(GetCachedFont(14, FW_NORMAL, FALSE, FALSE));
            int oldMode = pDC->SetBkMode(TRANSPARENT);
            pDC->DrawText(m_strTitle, &title, DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE);
            pDC->SetBkMode(oldMode);
            pDC->SelectObject(pOldFont);
        }
    }
    FocusEdit();
}

BOOL CKeypadWnd::OnEraseBkgnd(CDC* pDC)
{
    (void)pDC;
    // WM_PAINT covers the whole client area.
    return TRUE;
}

HBRUSH CKeypadWnd::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    HBRUSH hBrush = CBaseWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    if (pWnd == NULL || pWnd->GetSafeHwnd() != m_edit.m_hWnd || m_edit.m_hWnd == NULL)
        return hBrush;
    CString text;
    m_edit.GetText(text);
    // Grey is for an empty value, so also for the placeholder. An active mask sets its own colour
    // afterwards, and the grey is then not seen.
    if (text.IsEmpty())
        pDC->SetTextColor(::GetSysColor(COLOR_GRAYTEXT));
    COLORREF color;
    if (m_bMaskActive && GetMaskTextColor(text, m_strMask, color))
        pDC->SetTextColor(color);
    return hBrush;
}

void CKeypadWnd::OnSetFocus(CWnd* pOldWnd)
{
    CBaseWnd::OnSetFocus(pOldWnd);
    FocusEdit();
}

void CKeypadWnd::OnClear()
{
    ShowText(_T(""));
    FocusEdit();
}

void CKeypadWnd::OnToggleSign()
{
    CString text;
    m_edit.GetText(text);
    text.Trim();
    // Every leading '-' goes, so "--5" becomes "5" and a lone "-" becomes empty. An empty text
    // becomes "-", ready for digits to follow.
    if (!text.IsEmpty() && text[0] == _T('-'))
        text.TrimLeft(_T('-'));
    else
        text = _T("-") + text;
    ShowText(text);
    int length = m_edit.GetWindowTextLength();
    m_edit.SendMessage(EM_SETSEL, (WPARAM)length, (LPARAM)length);
    FocusEdit();
}

void CKeypadWnd::OnKeyButton(UINT nId)
{
    CButton* pKey = FindKey(nId);
    if (pKey == NULL || pKey->GetSafeHwnd() == NULL)
        return;
    // The button's text is what gets typed: the "%C" label made a button with the text "C", so it
    // types a C.
    CString label;
    pKey->GetWindowText(label);
    if (m_bDirectEditing && (label == _T("-") || IsSeparatorLabel(label)))
        EditDirectly(label);
    else
        PressKey(label);
    FocusEdit();
    // PressKey has only posted the characters, so they are not in the field yet when the listener
    // hears of the key; it gets the label instead.
    if (m_pListener != NULL)
        m_pListener->OnKeypadKey(label);
}

void CKeypadWnd::OnBackspace()
{
    Backspace();
    FocusEdit();
}

void CKeypadWnd::OnOK()
{
    CString text;
    if (m_edit.m_hWnd != NULL)
        m_edit.GetText(text);
    else
        text = m_strValue;
    // A long entry must be confirmed: with m_nConfirmLength at 4, "12345" asks and "1234" does
    // not. Unless the user agrees, the keypad stays open and m_strValue is as it was.
    if (m_nConfirmLength > 0 && text.GetLength() > m_nConfirmLength)
    {
        CString question;
        question.LoadString(IDS_CONFIRM_QUANTITY);
        if (!AskYesNo(text + _T("\r\n") + question))
            return;
    }
    // Stored before the call, since the listener may read the value and close the dialog.
    m_strValue = text;
    if (m_pListener != NULL)
        m_pListener->OnKeypadOk();
}

BOOL CKeypadWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    HWND hControl = (HWND)lParam;
    // Only the keypad's own buttons count. The field's notifications carry idEdit, so a change of
    // keys caused by typing is done at once, and menu commands have no control handle.
    BOOL bOwnButton = hControl != NULL && ::GetParent(hControl) == m_hWnd && LOWORD(wParam) != idEdit;
    // A count and not a flag, because another command can arrive while a message box opened by the
    // first one is running.
    if (bOwnButton)
        m_nButtonCommandDepth++;
    BOOL bHandled = CBaseWnd::OnCommand(wParam, lParam);
    if (bOwnButton)
        m_nButtonCommandDepth--;
    return bHandled;
}

LRESULT CKeypadWnd::OnRebuildKeys(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    // Cleared before the rebuild: left set, a later request during a button's command would pass
    // for one already posted and would never be carried out.
    m_bRebuildPosted = 0;
    RebuildKeys();
    RecalcLayout();
    Invalidate();
    return 0;
}

BOOL CKeypadWnd::ApplyMaskMode()
{
    if (!m_bMaskSwitching || m_edit.m_hWnd == NULL)
        return FALSE;
    CString text;
    m_edit.GetText(text);
    if (text.GetLength() >= m_strKeyPattern.GetLength())
        return FALSE;
    // The text's length is the index of the character to come. The mask "AA99" has the pattern
    // "LLNN", so after "AB" index 2 is 'N' and the digit keys are wanted. A full text has returned
    // above and keeps its keys.
    int nMode = m_strKeyPattern[text.GetLength()] == _T('L') ? modeLetters : modeDigits;
    // TRUE is kept for a real change, so that OnEditUpdate does not rebuild the keys at each
    // character.
    if (nMode == m_nMode)
        return FALSE;
    m_nMode = nMode;
    return TRUE;
}

void CKeypadWnd::OnEditUpdate()
{
    if (ApplyMaskMode())
    {
        RebuildKeys();
        RecalcLayout();
    }
}

// Takes over the posted event and frees it as soon as its texts are copied, before any check can
// return. m_strScanText and m_strScanExtra therefore hold the last scan even when it is refused
// below.
LRESULT CKeypadWnd::OnScanValue(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    CScanEvent* pEvent = (CScanEvent*)lParam;
    if (pEvent == NULL)
        return 0;
    CString text = pEvent->GetText();
    m_strScanText = text;
    m_strScanExtra = pEvent->GetExtra();
    delete pEvent;
    // An empty read takes nothing away from what was typed.
    if (text.IsEmpty())
        return 0;
    if (m_bDigitsOnly && !IsAllDigits(text))
    {
        ::MessageBeep(0);
        return 0;
    }
    if (!m_bScansHidden && m_edit.m_hWnd != NULL)
    {
        // Set directly and not through ShowText, so a scan appears as it was read, even in decimal
        // mode.
        m_edit.SetText(text);
        m_edit.SendMessage(EM_SETSEL, 0, -1);
        m_edit.SendMessage(EM_SCROLLCARET, 0, 0);
    }
    // OnOK takes its text from the field. With m_bScansHidden set it therefore confirms what was
    // typed, and the scan is found only in m_strScanText.
    if (m_bAutoOk)
        OnOK();
    return 0;
}
