// Dialogs: modeless and modal, from in-memory templates or dialog resources.

#include "afxwinimpl.h"

// Runs dialogs from templates, modal through DoModal and modeless through Create or
// CreateIndirect; both paths meet in CreateDlgIndirect. That method hooks window creation, so the
// object is already attached when WM_INITDIALOG reaches AfxDlgProc, which sizes the window if
// needed and calls OnInitDialog. A modal dialog is a window created the modeless way, plus a
// disabled parent and a RunModalLoop call. OK and Cancel end that loop through EndDialog, and
// DoModal then destroys the window itself.
IMPLEMENT_DYNAMIC(CDialog, CWnd)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog()
    : m_nIDHelp(0), m_lpszTemplateName(NULL), m_hDialogTemplate(NULL), m_lpDialogTemplate(NULL),
      m_lpDialogInit(NULL), m_pParentWnd(NULL), m_hWndTop(NULL), m_bNoTemplateSize(FALSE)
{
}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : CDialog()
{
    // Only the pointer is kept, so a string name must stay valid until DoModal loads the template.
    m_lpszTemplateName = lpszTemplateName;
    m_pParentWnd = pParentWnd;
    if (IS_INTRESOURCE(lpszTemplateName))
        m_nIDHelp = LOWORD((DWORD_PTR)lpszTemplateName);
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog()
{
    m_lpszTemplateName = MAKEINTRESOURCE(nIDTemplate);
    m_pParentWnd = pParentWnd;
    m_nIDHelp = nIDTemplate;
}

CDialog::~CDialog()
{
    // The window is destroyed only while the map still names this object. If that fails, Detach
    // keeps the map from pointing to a deleted object.
    if (m_hWnd != NULL && AfxLookupPermanent(AfxHandleWnd, m_hWnd) == this && !DestroyWindow())
        Detach();
}

namespace
{

// The size a template asks for, in dialog units; both forms of template are read.
BOOL TemplateHasNoSize(LPCDLGTEMPLATE lpTemplate)
{
    const WORD* pw = (const WORD*)lpTemplate;
    if (pw[0] == 1 && pw[1] == 0xFFFF)
    {
        // DLGTEMPLATEEX: dlgVer, signature, helpID, exStyle, style, cDlgItems, x, y, cx, cy
        const BYTE* p = (const BYTE*)lpTemplate;
        // The fields are packed: 2+2+4+4+4+2 bytes put x at 18 and y at 20, hence cx at 22 and cy
        // at 24.
        short cx = *(const short*)(p + 22);
        short cy = *(const short*)(p + 24);
        return cx == 0 && cy == 0;
    }
    return lpTemplate->cx == 0 && lpTemplate->cy == 0;
}

LPCDLGTEMPLATE LoadTemplate(HINSTANCE hInst, LPCTSTR lpszTemplateName)
{
    HRSRC hResource = ::FindResource(hInst, lpszTemplateName, RT_DIALOG);
    if (hResource == NULL)
        return NULL;
    HGLOBAL hTemplate = ::LoadResource(hInst, hResource);
    return hTemplate != NULL ? (LPCDLGTEMPLATE)::LockResource(hTemplate) : NULL;
}

} // namespace

BOOL CDialog::CreateDlgIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, HINSTANCE hInst)
{
    if (lpDialogTemplate == NULL || m_hWnd != NULL)
        return FALSE;
    if (hInst == NULL)
        hInst = AfxGetInstanceHandle();
    // Set before creation, because AfxDlgProc reads it while the create call is still running.
    m_bNoTemplateSize = TemplateHasNoSize(lpDialogTemplate);

    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParamW(hInst, lpDialogTemplate, pParentWnd->GetSafeHwnd(), AfxDlgProc, (LPARAM)this);
    HWND hWndAttached = AfxGetWinThreadState()->hWndInit;
    // No window was ever attached, so PostNcDestroy is called by hand to give a self-deleting
    // class its cleanup. The object may be gone afterwards, so no member is touched after it.
    if (!AfxUnhookWindowCreate())
    {
        PostNcDestroy();
        return FALSE;
    }
    if (hWnd == NULL)
    {
        // Creation failed after the hook had attached a window. The test uses the saved handle and
        // compares pointers without reading a member, so it holds even if the object has already
        // deleted itself.
        if (hWndAttached != NULL && AfxLookupPermanent(AfxHandleWnd, hWndAttached) == this)
        {
            Detach();
            PostNcDestroy();
        }
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
        m_nIDHelp = LOWORD((DWORD_PTR)lpszTemplateName);
    HINSTANCE hInst = AfxGetResourceHandle();
    LPCDLGTEMPLATE lpTemplate = LoadTemplate(hInst, lpszTemplateName);
    // This failure comes before CreateDlgIndirect, so PostNcDestroy is not called and the object
    // stays with the caller.
    if (lpTemplate == NULL)
        return FALSE;
    if (pParentWnd == NULL)
        pParentWnd = AfxGetMainWnd();
    m_pParentWnd = pParentWnd;
    return CreateDlgIndirect(lpTemplate, pParentWnd, hInst);
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit)
{
    m_lpDialogInit = lpDialogInit;
    m_pParentWnd = pParentWnd;
    return CreateDlgIndirect(lpDialogTemplate, pParentWnd, NULL);
}

BOOL CDialog::CreateIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd)
{
    if (hDialogTemplate == NULL)
        return FALSE;
    LPCDLGTEMPLATE lpTemplate = (LPCDLGTEMPLATE)::GlobalLock(hDialogTemplate);
    BOOL bResult = CreateIndirect(lpTemplate, pParentWnd, NULL);
    ::GlobalUnlock(hDialogTemplate);
    return bResult;
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd, void* lpDialogInit)
{
    // The other two template sources are cleared because DoModal prefers a name, then a memory
    // handle, then this pointer. The template is not copied and must outlive DoModal.
    m_lpDialogTemplate = lpDialogTemplate;
    m_hDialogTemplate = NULL;
    m_lpszTemplateName = NULL;
    m_pParentWnd = pParentWnd;
    m_lpDialogInit = lpDialogInit;
    return lpDialogTemplate != NULL;
}

BOOL CDialog::InitModalIndirect(HGLOBAL hDialogTemplate, CWnd* pParentWnd)
{
    m_hDialogTemplate = hDialogTemplate;
    m_lpDialogTemplate = NULL;
    m_lpszTemplateName = NULL;
    m_pParentWnd = pParentWnd;
    return hDialogTemplate != NULL;
}

HWND CDialog::PreModal()
{
    CWnd* pWnd = CWnd::GetSafeOwner(m_pParentWnd, &m_hWndTop);
    return pWnd != NULL ? pWnd->m_hWnd : NULL;
}

void CDialog::PostModal()
{
    if (m_hWndTop != NULL)
        ::EnableWindow(m_hWndTop, TRUE);
    m_hWndTop = NULL;
}

INT_PTR CDialog::DoModal()
{
    HINSTANCE hInst = AfxGetResourceHandle();
    LPCDLGTEMPLATE lpTemplate = m_lpDialogTemplate;
    BOOL bUnlock = FALSE;
    if (m_lpszTemplateName != NULL)
        lpTemplate = LoadTemplate(hInst, m_lpszTemplateName);
    else if (m_hDialogTemplate != NULL)
    {
        lpTemplate = (LPCDLGTEMPLATE)::GlobalLock(m_hDialogTemplate);
        bUnlock = lpTemplate != NULL;
    }
    // Leaving here needs no undoing: nothing is locked, and PreModal has not run yet.
    if (lpTemplate == NULL)
        return -1;

    HWND hWndParent = PreModal();
    BOOL bEnableParent = FALSE;
    // Only a parent that was enabled is disabled and later enabled again; one already disabled,
    // say by an outer modal dialog, stays so.
    if (hWndParent != NULL && hWndParent != ::GetDesktopWindow() && ::IsWindowEnabled(hWndParent))
    {
        ::EnableWindow(hWndParent, FALSE);
        bEnableParent = TRUE;
    }

    // Stays the result if creation fails.
    m_nModalResult = -1;
    // Set before creation so that EndDialog called from OnInitDialog takes the modal path; the
    // loop below is skipped if the flag is gone by then.
    m_nFlags |= WF_CONTINUEMODAL;
    if (CreateDlgIndirect(lpTemplate, CWnd::FromHandle(hWndParent), hInst))
    {
        if (m_nFlags & WF_CONTINUEMODAL)
        {
            DWORD dwFlags = MLF_SHOWONIDLE;
            if (GetStyle() & DS_NOIDLEMSG)
                dwFlags |= MLF_NOIDLEMSG;
            RunModalLoop(dwFlags);
        }
    }
    m_nFlags &= ~(WF_CONTINUEMODAL | WF_MODALLOOP);
    if (bUnlock)
        ::GlobalUnlock(m_hDialogTemplate);

    // The owner is enabled and activated before the dialog goes, so that activation
    // returns to it rather than to some other program.
    if (bEnableParent)
        ::EnableWindow(hWndParent, TRUE);
    if (m_hWnd != NULL)
    {
        // Activation moves to the parent only if the dialog has it, so focus is not taken from
        // another window.
        if (hWndParent != NULL && ::GetActiveWindow() == m_hWnd)
            ::SetActiveWindow(hWndParent);
        ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
        DestroyWindow();
    }
    PostModal();
    // Members are still read after DestroyWindow, so a dialog run by DoModal must not delete
    // itself in PostNcDestroy.
    return m_nModalResult;
}

// In the modal case this only ends the loop; the window exists until DoModal destroys it.
void CDialog::EndDialog(int nResult)
{
    if (m_nFlags & (WF_MODALLOOP | WF_CONTINUEMODAL))
        EndModalLoop(nResult);
    else if (m_hWnd != NULL)
        ::EndDialog(m_hWnd, nResult);
}

BOOL CDialog::OnInitDialog()
{
    return TRUE;
}

void CDialog::OnOK()
{
    // Failed data exchange or validation keeps the dialog open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// Gives the primary monitor's area without the taskbar: on a 1920x1080 screen with a 40-pixel bar
// at the bottom, 0,0 to 1920,1040. AfxDlgProc uses it for templates whose width and height are
// both 0.
BOOL CDialog::GetDefaultPosition(CRect& rect)
{
    return ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rect, 0);
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;

    // Escape in a multi-line edit cancels the dialog rather than being eaten by the edit.
    if (pMsg->message == WM_KEYDOWN && (pMsg->wParam == VK_ESCAPE || pMsg->wParam == VK_CANCEL) &&
        (::GetWindowLong(pMsg->hwnd, GWL_STYLE) & ES_MULTILINE))
    {
        WCHAR szClass[16];
        // The class is checked because style bits are class-specific: the ES_MULTILINE bit means
        // something else in a button, for example.
        if (::GetClassNameW(pMsg->hwnd, szClass, _countof(szClass)) && lstrcmpiW(szClass, L"Edit") == 0 &&
            ::IsChild(m_hWnd, pMsg->hwnd))
        {
            HWND hItem = ::GetDlgItem(m_hWnd, IDCANCEL);
            // A dialog without a Cancel button can still be cancelled, but a disabled button
            // blocks it and the key goes on to PreTranslateInput.
            if (hItem == NULL || ::IsWindowEnabled(hItem))
            {
                SendMessage(WM_COMMAND, IDCANCEL, 0);
                return TRUE;
            }
        }
    }
    return PreTranslateInput(pMsg);
}

INT_PTR CALLBACK AfxDlgProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    // FALSE leaves every other message to the system's default dialog handling.
    if (message != WM_INITDIALOG)
        return FALSE;
    CDialog* pDlg = dynamic_cast<CDialog*>(CWnd::FromHandlePermanent(hWnd));
    if (pDlg == NULL)
        return TRUE;
    // An exception must not unwind through the system code that called this procedure, so it is
    // reported and released here, and the dialog stays open.
    try
    {
        if (pDlg->m_bNoTemplateSize)
        {
            CRect rect;
            if (pDlg->GetDefaultPosition(rect))
                ::SetWindowPos(hWnd, NULL, rect.left, rect.top, rect.Width(), rect.Height(), SWP_NOZORDER | SWP_NOACTIVATE);
        }
        return pDlg->OnInitDialog();
    }
    catch (CException* e)
    {
        AfxReportHandlerException(e);
        e->Delete();
        return TRUE;
    }
}
