/*
 * Keeps one process-wide pointer to the hooks in use and supplies the fallback answers. Callers
 * fetch the object through GetInstalled and make a virtual call; a method that the installed class
 * doesn't override lands here, shows the message and reports no change. The pointer is neither
 * owned nor locked.
 */
#include "forms/PropertyEditorHooks.h"
#include "forms/FormsStrings.h"
#include "ui/MessageBoxDlg.h"

namespace
{

CPropertyEditorHooks g_baseHooks;
CPropertyEditorHooks* g_pInstalledHooks = NULL;

}

CPropertyEditorHooks* CPropertyEditorHooks::GetInstalled()
{
    return g_pInstalledHooks != NULL ? g_pInstalledHooks : &g_baseHooks;
}

void CPropertyEditorHooks::Install(CPropertyEditorHooks* pHooks)
{
    g_pInstalledHooks = pHooks;
}

void CPropertyEditorHooks::ShowNotAvailable()
{
    ShowMessageId(IDS_EDITOR_NOT_AVAILABLE);
}

BOOL CPropertyEditorHooks::EditSignature(CPropertyWnd* pWnd, CVKOProperty* pProperty, BOOL bReadOnly)
{
    (void)pWnd;
    (void)pProperty;
    (void)bReadOnly;
    ShowNotAvailable();
    return FALSE;
}

BOOL CPropertyEditorHooks::EditPicture(CPropertyWnd* pWnd, CVKOProperty* pProperty, BOOL bReadOnly)
{
    (void)pWnd;
    (void)pProperty;
    (void)bReadOnly;
    ShowNotAvailable();
    return FALSE;
}

BOOL CPropertyEditorHooks::CanNavigate(CVKOProperty* pProperty)
{
    (void)pProperty;
    // Answers without a message: this is a question about the row, not an attempt to open it.
    // Navigate is what tells the user.
    return FALSE;
}

void CPropertyEditorHooks::Navigate(CPropertyWnd* pWnd, CVKOProperty* pProperty)
{
    (void)pWnd;
    (void)pProperty;
    ShowNotAvailable();
}

void CPropertyEditorHooks::ShowHtml(CPropertyWnd* pWnd, CVKOProperty* pProperty)
{
    (void)pWnd;
    (void)pProperty;
    ShowNotAvailable();
}

void CPropertyEditorHooks::OpenLink(CPropertyWnd* pWnd, CVKOProperty* pProperty)
{
    (void)pWnd;
    (void)pProperty;
    ShowNotAvailable();
}
