#include "ui/TextEntryDlg.h"
#include "ui/FontCache.h"
#include "ui/VKOHeader.h"
#include "foundation/ScanSource.h"
#include "aygshell.h"

namespace
{

// The edit's and the list's text size, as the row labels.
const int kFieldFontHeight = 13;

}

BEGIN_MESSAGE_MAP(CTextEntryDlg, CVKOLayoutDlg)
    ON_CBN_CLOSEUP(CTextEntryDlg::idChoiceList, &CTextEntryDlg::OnChoiceCloseUp)
    ON_MESSAGE(WM_VKO_DIALOG_SCAN, &CTextEntryDlg::OnScan)
    ON_WM_DESTROY()
    ON_WM_SETFOCUS()
    ON_WM_SETTINGCHANGE()
END_MESSAGE_MAP()

CTextEntryDlg::CTextEntryDlg()
    : m_nMaxLength(-1), m_bReadOnly(FALSE), m_bOkOnScan(FALSE)
{
}

CTextEntryDlg::~CTextEntryDlg()
{
    m_strChoicePrompt.Empty();
    if (m_choiceList.GetSafeHwnd() != NULL)
        m_choiceList.DestroyWindow();
    m_choices.RemoveAll();
    m_strText.Empty();
    if (m_edit.GetSafeHwnd() != NULL)
        m_edit.DestroyWindow();
}

void CTextEntryDlg::SetText(LPCTSTR pszText)
{
    m_strText = pszText != NULL ? pszText : _T("");
    m_strText.Replace(_T("\n"), _T("\r\n"));
    m_strText.Replace(_T("\r\r\n"), _T("\r\n"));
}

CString CTextEntryDlg::GetText() const
{
    CString text(m_strText);
    text.Replace(_T("\r\n"), _T("\n"));
    return text;
}

void CTextEntryDlg::SetChoicePrompt(LPCTSTR pszPrompt)
{
    m_strChoicePrompt = pszPrompt != NULL ? pszPrompt : _T("");
}

void CTextEntryDlg::AddChoice(LPCTSTR pszChoice)
{
    m_choices.Add(pszChoice != NULL ? pszChoice : _T(""));
}

BOOL CTextEntryDlg::OnInitDialog()
{
    CVKOLayoutDlg::OnInitDialog();
    if (CScanSource* pScanner = CScanSource::GetActive())
        pScanner->AddListener(m_hWnd, WM_VKO_DIALOG_SCAN, 0);

    CFont* pFont = GetCachedFont(kFieldFontHeight, FW_NORMAL, FALSE, FALSE);
    CRect empty(0, 0, 0, 0);
    int spacing = 2;
    if (m_choices.GetSize() > 0)
    {
        m_choiceList.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | WS_BORDER | CBS_DROPDOWNLIST, empty, this, idChoiceList);
        m_choiceList.SetFont(pFont);
        if (!m_strChoicePrompt.IsEmpty())
        {
            m_choiceList.AddString(m_strChoicePrompt);
            m_choiceList.SetCurSel(0);
        }
        for (INT_PTR i = 0; i < m_choices.GetSize(); i++)
            m_choiceList.AddString(m_choices[i]);
        m_layout.AddRow(&m_choiceList, _T(""), ROW_EDGE_TO_EDGE, 1);
        SetHeaderFrame(FALSE);
        spacing = 0;
    }

    DWORD dwStyle = WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL | ES_WANTRETURN;
    if (m_bReadOnly)
        dwStyle |= ES_READONLY;
    m_edit.Create(dwStyle, empty, this, idEdit);
    m_edit.SetFont(pFont);
    m_layout.AddRow(&m_edit, _T(""), ROW_FILL | ROW_FULL_WIDTH, 1);
    if (m_nMaxLength > 0)
        m_edit.SendMessage(EM_LIMITTEXT, (WPARAM)m_nMaxLength, 0);
    if (!m_strText.IsEmpty())
        m_edit.SetText(m_strText);
    if (!m_bReadOnly)
    {
        m_edit.SetFocus();
        m_edit.SendMessage(EM_SETSEL, 0, -1);
        m_edit.SendMessage(EM_SCROLLCARET, 0, 0);
    }

    // Device pixels, as on the device.
    m_layout.SetMargins(2, m_layout.GetTop(), 2, 0);
    m_layout.SetMinRowSpacing(spacing);
    m_layout.SetMaxRowSpacing(spacing);
    RecalcLayout();

    if (!m_bReadOnly)
    {
        ShowSip();
        // The panel tells only the window in front, which this dialog is not yet.
        RecalcLayout();
    }
    // The focus is set above, or deliberately left off a read-only field.
    return FALSE;
}

void CTextEntryDlg::RecalcLayout()
{
    // The field ends above a raised input panel, so that the line being typed stays in sight.
    m_layout.SetBottomReserve(GetPanelOverlap());
    CVKOLayoutDlg::RecalcLayout();
    if (m_edit.GetSafeHwnd() != NULL && !m_bReadOnly)
        m_edit.SendMessage(EM_SCROLLCARET, 0, 0);
}

int CTextEntryDlg::GetPanelOverlap()
{
    SIPINFO info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    if (m_hWnd == NULL || !SHSipInfo(SPI_GETSIPINFO, 0, &info, 0) || !(info.fdwFlags & SIPF_ON))
        return 0;
    CRect client, covered;
    GetClientRect(&client);
    ClientToScreen(&client);
    if (!covered.IntersectRect(&client, &info.rcSipRect))
        return 0;
    return client.bottom - covered.top;
}

void CTextEntryDlg::OnSettingChange(UINT uFlags, LPCTSTR lpszSection)
{
    CVKOLayoutDlg::OnSettingChange(uFlags, lpszSection);
    if (uFlags == SPI_SETSIPINFO)
        RecalcLayout();
}

void CTextEntryDlg::StopListening()
{
    if (CScanSource* pScanner = CScanSource::GetActive())
        pScanner->RemoveListener(m_hWnd);
}

void CTextEntryDlg::OnOK()
{
    StopListening();
    m_edit.GetText(m_strText);
    CDialog::OnOK();
}

void CTextEntryDlg::OnCancel()
{
    StopListening();
    EndDialog(IDCANCEL);
}

void CTextEntryDlg::OnChoiceCloseUp()
{
    int nSel = m_choiceList.GetCurSel();
    if (nSel == CB_ERR || (!m_strChoicePrompt.IsEmpty() && nSel == 0))
        return;
    CString current;
    m_edit.GetText(current);
    CString phrase;
    m_choiceList.GetLBText(nSel, phrase);
    // The separator counts as well.
    UINT nLimit = (UINT)m_edit.SendMessage(EM_GETLIMITTEXT, 0, 0);
    if ((UINT)(current.GetLength() + phrase.GetLength() + 1) > nLimit)
    {
        ::MessageBeep(MB_ICONHAND);
        return;
    }
    CString text(current);
    if (!current.IsEmpty())
        text += _T(" ");
    text += phrase;
    m_edit.SetText(text);
    m_choiceList.SetCurSel(0);
    m_edit.SendMessage(EM_SETSEL, 0, -1);
    m_edit.SendMessage(EM_SCROLLCARET, 0, 0);
    m_edit.SetFocus();
}

LRESULT CTextEntryDlg::OnScan(WPARAM, LPARAM lParam)
{
    CScanEvent* pEvent = (CScanEvent*)lParam;
    if (pEvent != NULL)
    {
        CString text = pEvent->GetText();
        if (!text.IsEmpty())
        {
            // Codes that end in "#%#" are taken without their trailing marks, in lower case.
            if (text.GetLength() >= 3 && text.Right(3) == _T("#%#"))
            {
                text.TrimRight(_T("#%"));
                text.MakeLower();
            }
            m_edit.SetText(text);
        }
        delete pEvent;
    }
    if (m_bOkOnScan)
        OnOK();
    return 0;
}

void CTextEntryDlg::OnDestroy()
{
    StopListening();
    // Scans that arrived while the dialog was closing belong to it as well.
    CScanEvent::DiscardPosted(m_hWnd, WM_VKO_DIALOG_SCAN);
    CVKOLayoutDlg::OnDestroy();
}

void CTextEntryDlg::OnSetFocus(CWnd* pOldWnd)
{
    // The dialog manager would hand the focus on to the field, selecting its text; a
    // read-only field is only looked at, so the dialog keeps the focus (and its keys).
    if (m_bReadOnly)
        return;
    CVKOLayoutDlg::OnSetFocus(pOldWnd);
}
