/*
 * Runs the signing dialog from its set-up to the values the caller reads afterwards. OnInitDialog
 * fills the pad and fields from the members set before DoModal, Clear and Reset empty them again,
 * and OnOK copies the fields back, checks them and writes the bitmap. The pad holds the samples
 * throughout; the dialog itself remembers only that Clear was used and which bitmap was saved. A
 * refused OK shows its message and leaves the dialog open for another try.
 */
#include "devices/SignatureDlg.h"
#include "foundation/Utils.h"
#include "resources/resource.h"
#include "ui/Dpi.h"
#include "ui/FileBitmap.h"
#include "ui/FontCache.h"
#include "ui/MessageBoxDlg.h"
#include "ui/VKOSoftKeyBar.h"

namespace
{

// The fields' text size, as the row labels and the text entry dialog.
const int kFieldFontHeight = 13;

// A field that was never created reads as empty, which is the case for the e-mail field when it is
// not shown.
CString FieldText(const CCustomEdit& field)
{
    CString text;
    if (field.GetSafeHwnd() != NULL)
        field.GetText(text);
    return text;
}

}

BEGIN_MESSAGE_MAP(CSignatureDlg, CVKOLayoutDlg)
    ON_COMMAND(CSignatureDlg::cmdClear, &CSignatureDlg::OnClear)
    ON_COMMAND(CSignatureDlg::cmdReset, &CSignatureDlg::OnReset)
END_MESSAGE_MAP()

CSignatureDlg::CSignatureDlg()
    : m_pSavedBitmap(NULL),
      m_bCleared(0),
      m_bKeepEmail(0),
      m_bShowEmail(1),
      m_bReadOnly(0),
      m_bNameRequired(0),
      m_bSignatureRequired(0),
      m_bSaveBitmap(1)
{
}

// The saved bitmap is deliberately not deleted here: after DoModal it belongs to the caller.
CSignatureDlg::~CSignatureDlg()
{
}

void CSignatureDlg::BuildSoftKeys()
{
    CVKOSoftKeyBar* pBar = GetSoftKeyBar();
    if (pBar == NULL)
        return;
    if (m_bReadOnly)
    {
        // With a back text set, no closing item is added here; the same test below leaves Cancel
        // out of the menu.
        if (!HasBackText())
            pBar->AddItem(LoadText(IDS_CLOSE), IDOK, TRUE);
    }
    else
    {
        pBar->AddItem(LoadText(IDS_SAVE), IDOK, TRUE);
        CVKOMenu* pMenu = pBar->AddSubMenu(LoadText(IDS_MENU));
        if (pMenu != NULL)
        {
            pMenu->AppendItem(LoadText(IDS_CLEAR_SIGNATURE), cmdClear);
            pMenu->AppendItem(LoadText(IDS_RESET), cmdReset);
            if (!HasBackText())
            {
                pMenu->AppendSeparator();
                pMenu->AppendItem(LoadText(IDS_SOFTKEY_CANCEL), IDCANCEL);
            }
        }
    }
    pBar->Recreate();
}

BOOL CSignatureDlg::OnInitDialog()
{
    CVKOLayoutDlg::OnInitDialog();
    BuildSoftKeys();

    DWORD fieldStyle = WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL;
    if (m_bReadOnly)
        fieldStyle |= ES_READONLY;
    CFont* pFont = GetCachedFont(kFieldFontHeight, FW_NORMAL, FALSE, FALSE);
    // The controls start with an empty rectangle; RecalcLayout at the end gives them their places,
    // so it has to follow the last AddRow and the margins.
    CRect empty(0, 0, 0, 0);

    m_pad.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, empty, this, idPad);
    m_pad.SetCaptionId(IDS_SIGNATURE_HINT);
    m_pad.SetShowBaseLine(TRUE);
    m_layout.AddRow(&m_pad, _T(""), ROW_FULL_WIDTH, 6);
    if (m_pSavedBitmap != NULL)
        m_pad.SetSignature(m_pSavedBitmap);
    // A signature that is there already is not drawn over until Clear or Reset; a read-only
    // dialog only shows.
    if (m_bReadOnly || m_pad.GetShownBitmap() != NULL || !m_pad.IsEmpty())
        m_pad.Disable();

    m_nameField.Create(fieldStyle, empty, this, idName);
    m_nameField.SetFont(pFont);
    m_nameField.SetText(m_strName);
    m_layout.AddRowId(&m_nameField, IDS_SIGNATURE_NAME, 0, 1);

    if (m_bShowEmail)
    {
        m_emailField.Create(fieldStyle, empty, this, idEmail);
        m_emailField.SetFont(pFont);
        m_emailField.SetText(m_strEmail);
        m_layout.AddRowId(&m_emailField, IDS_EMAIL_LABEL, 0, 1);
    }

    m_layout.SetBottomMargin(ScaleY(4));
    m_layout.SetRowSpacing(ScaleY(4));
    RecalcLayout();
    return TRUE;
}

void CSignatureDlg::OnClear()
{
    if (m_bReadOnly)
        return;
    // The pad was given the saved bitmap in OnInitDialog, so it is cleared before that record is
    // deleted. Enable lets the pen in again after the Disable done there.
    m_pad.Clear();
    m_pad.Enable();
    if (m_pSavedBitmap != NULL)
    {
        m_pSavedBitmap->DeleteFile();
        delete m_pSavedBitmap;
        m_pSavedBitmap = NULL;
    }
    // Stays set for the rest of the dialog. IsCleared also asks whether the pad is empty, so
    // drawing after Clear makes it false again without touching this flag.
    m_bCleared = 1;
}

void CSignatureDlg::OnReset()
{
    if (m_bReadOnly)
        return;
    OnClear();
    m_nameField.SetText(_T(""));
    if (m_bShowEmail && m_emailField.GetSafeHwnd() != NULL)
        m_emailField.SetText(_T(""));
}

// An empty pad passes only when the signature is optional and the user cleared it on purpose; a
// pad that was never touched does not.
BOOL CSignatureDlg::IsEmptyAccepted() const
{
    return !m_bSignatureRequired && IsCleared();
}

void CSignatureDlg::Refuse(UINT nTextId)
{
    ShowMessageId(nTextId);
}

// The name is checked first, then the signature, and the base class closes the dialog only after
// both have passed. The name and e-mail members are already updated when a signature check
// refuses; the next OK reads the fields afresh.
void CSignatureDlg::OnOK()
{
    CString name = FieldText(m_nameField);
    // Blanks alone name nobody.
    name.Trim();
    if (m_bNameRequired && !m_bReadOnly && name.IsEmpty())
    {
        Refuse(IDS_NAME_REQUIRED);
        m_nameField.SetFocus();
        return;
    }
    m_strName = name;
    if (m_bKeepEmail && m_bShowEmail)
        m_strEmail = FieldText(m_emailField);
    else
        m_strEmail.Empty();

    // A read-only dialog changes nothing, so it has nothing to refuse either: it always closes.
    BOOL bCheck = !m_bReadOnly;
    if (m_bSaveBitmap && m_pSavedBitmap == NULL)
    {
        if (m_strSavePath.IsEmpty())
        {
            Refuse(IDS_SIGNATURE_NO_SAVE_PATH);
            return;
        }
        if (m_pad.IsSigned())
        {
            // Once this succeeds m_pSavedBitmap is set, and a later OK does not write the file
            // again unless Clear has dropped it.
            m_pSavedBitmap = m_pad.SaveAs(m_strSavePath);
            if (m_pSavedBitmap == NULL)
            {
                Refuse(IDS_SIGNATURE_NOT_SAVED);
                return;
            }
        }
        else if (bCheck && !IsEmptyAccepted())
        {
            // Example: with an optional signature, OK on an untouched pad ends here, but after
            // Clear IsEmptyAccepted is true and the dialog closes with no bitmap.
            Refuse(IDS_SIGNATURE_INVALID);
            return;
        }
    }
    else if (bCheck && !m_pad.IsSigned() && !IsEmptyAccepted())
    {
        Refuse(IDS_SIGNATURE_INVALID);
        return;
    }
    CVKOLayoutDlg::OnOK();
}
