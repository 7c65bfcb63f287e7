/*
 * Runs a keypad as a modal dialog and carries scans and the result between the keypad and the
 * caller. The setters write into the keypad object, which lives from the constructor to the
 * destructor, so a value can be set before there is a window and read after it is gone.
 * OnInitDialog gives the keypad its window and registers for scans, which OnScan passes on. The
 * keypad's OK comes back through OnKeypadOk to OnOK.
 */
#include "ui/KeypadDlg.h"
#include "ui/VKOHeader.h"
#include "ui/VKOSoftKeyBar.h"
#include "foundation/ScanSource.h"
#include "resources/resource.h"

IMPLEMENT_DYNAMIC(CKeypadDlg, CVKOLayoutDlg)

BEGIN_MESSAGE_MAP(CKeypadDlg, CVKOLayoutDlg)
    ON_WM_SIZE()
    ON_COMMAND(ID_KEYPAD_TOGGLE_LETTERS, &CKeypadDlg::OnToggleLetters)
    ON_MESSAGE(WM_VKO_DIALOG_SCAN, &CKeypadDlg::OnScan)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CKeypadDlg::CKeypadDlg()
    : m_pKeypad(NULL), m_bInputRequired(0)
{
    // Only the object is made here; its Create needs the dialog's window and so waits for
    // OnInitDialog.
    m_pKeypad = new CKeypadWnd(static_cast<CKeypadListener*>(this), this);
}

CKeypadDlg::~CKeypadDlg()
{
    // The window goes first, while the keypad that its message handlers use still exists.
    if (m_hWnd != NULL)
        DestroyWindow();
    delete m_pKeypad;
    m_pKeypad = NULL;
}

void CKeypadDlg::SetValue(LPCTSTR pszText)
{
    m_pKeypad->SetValue(pszText);
}

void CKeypadDlg::SetMode(int nMode)
{
    m_pKeypad->SetMode(nMode);
}

void CKeypadDlg::SetMaxLength(int nLength)
{
    m_pKeypad->SetMaxLength(nLength);
}

void CKeypadDlg::SetAutoOk(BOOL bAutoOk)
{
    m_pKeypad->SetAutoOk(bAutoOk);
}

void CKeypadDlg::SetKeys(LPCTSTR pszKeys)
{
    m_pKeypad->SetKeys(pszKeys);
}

void CKeypadDlg::SetMaskActive(BOOL bActive)
{
    m_pKeypad->SetMaskActive(bActive);
}

void CKeypadDlg::SetMask(LPCTSTR pszMask)
{
    m_pKeypad->SetMask(pszMask);
}

void CKeypadDlg::SetOwnBackground(BOOL bOwn)
{
    // FALSE changes only the style of the keys; a background colour set earlier stays set.
    if (bOwn)
        m_pKeypad->SetBackgroundColor(RGB(255, 255, 255));
    m_pKeypad->SetThemedButtons(bOwn);
}

void CKeypadDlg::SetThemed(BOOL bThemed)
{
    SetOwnBackground(bThemed);
}

CString CKeypadDlg::GetValueText()
{
    return m_pKeypad->GetValueText();
}

long CKeypadDlg::GetValueLong()
{
    return m_pKeypad->GetValueLong();
}

double CKeypadDlg::GetValueDouble()
{
    return m_pKeypad->GetValueDouble();
}

BOOL CKeypadDlg::OnInitDialog()
{
    if (m_pKeypad->IsMaskActive())
        SetSoftKeyMenuId(IDR_MENU_KEYPAD);
    CVKOLayoutDlg::OnInitDialog();

    CRect client;
    GetClientRect(&client);
    m_pKeypad->Create(client);
    // The keypad made a soft-key bar of its own, which would cover the dialog's keys.
    if (m_pKeypad->GetSoftKeyBar() != NULL)
        m_pKeypad->GetSoftKeyBar()->Hide(FALSE);
    if (GetHeader() != NULL)
        GetHeader()->SetDrawFrame(FALSE);
    m_layout.AddRow(m_pKeypad, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE, 1);

    if (CScanSource* pScanner = CScanSource::GetActive())
        pScanner->AddListener(m_hWnd, WM_VKO_DIALOG_SCAN, 0);
    if (m_pKeypad->IsMaskActive())
        SetSoftKeyMenu(IDR_MENU_KEYPAD);
    RecalcLayout();
    return TRUE;
}

void CKeypadDlg::StopListening()
{
    if (m_hWnd == NULL)
        return;
    if (CScanSource* pScanner = CScanSource::GetActive())
        pScanner->RemoveListener(m_hWnd);
}

void CKeypadDlg::OnOK()
{
    // Takes the text over now, because the field is gone when the caller reads the value after
    // DoModal.
    m_pKeypad->UpdateValue();
    if (m_bInputRequired && m_pKeypad->GetValueText().IsEmpty())
    {
        ::MessageBeep(0);
        return;
    }
    StopListening();
    CDialog::OnOK();
}

void CKeypadDlg::OnCancel()
{
    StopListening();
    EndDialog(IDCANCEL);
}

void CKeypadDlg::OnKeypadCancel()
{
    OnCancel();
}

void CKeypadDlg::OnKeypadOk()
{
    OnOK();
}

void CKeypadDlg::OnKeypadKey(const CString& text)
{
    (void)text;
}

void CKeypadDlg::OnSize(UINT nType, int cx, int cy)
{
    CVKOLayoutDlg::OnSize(nType, cx, cy);
    // WM_SIZE can arrive before OnInitDialog has created the keypad's window.
    if (m_pKeypad->GetSafeHwnd() != NULL)
        RecalcLayout();
}

void CKeypadDlg::OnToggleLetters()
{
    m_pKeypad->ToggleLetters();
}

LRESULT CKeypadDlg::OnScan(WPARAM wParam, LPARAM lParam)
{
    // The keypad takes the event over; without its window nobody would free it.
    if (m_pKeypad->GetSafeHwnd() == NULL || !m_pKeypad->PostMessage(WM_VKO_DIALOG_SCAN, wParam, lParam))
        delete (CScanEvent*)lParam;
    return 0;
}

void CKeypadDlg::OnDestroy()
{
    // A dialog closed from its header's back button never ran OnCancel.
    StopListening();
    // Comes after StopListening, so that no new scan is posted behind it. Events still queued
    // would otherwise be lost with the window and never freed.
    CScanEvent::DiscardPosted(m_hWnd, WM_VKO_DIALOG_SCAN);
    CVKOLayoutDlg::OnDestroy();
}
