/*
 * Lets the user log on and reports success upwards. CLogOnWnd reads and writes the global settings
 * directly: it fills its fields from them, puts the typed values back in OnOK, saves them and then
 * has the controller log on. CLogOnProcess owns no data of its own; it pushes the settings pages
 * above the log-on page when asked and passes the page's success on as its done event.
 */
#include "app/LogOnProcess.h"
#include "app/MainController.h"
#include "app/SettingsPages.h"
#include "app/Settings.h"
#include "messaging/LogOnWaiter.h"
#include "resources/resource.h"
#include "ui/AlphaImage.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/ImageProvider.h"
#include "ui/MessageBoxDlg.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOSoftKeyBar.h"

LPCTSTR GetProgramVersion()
{
    return _T("2.3.0");
}

IMPLEMENT_DYNAMIC(CLogOnWnd, CVKOLayoutWnd)

BEGIN_MESSAGE_MAP(CLogOnWnd, CVKOLayoutWnd)
    ON_WM_PAINT()
    ON_COMMAND(IDOK, &CLogOnWnd::OnOK)
    ON_COMMAND(ID_SERVER_SETTINGS, &CLogOnWnd::OnServerSettings)
    ON_COMMAND(ID_OPTIONS, &CLogOnWnd::OnOptions)
END_MESSAGE_MAP()

CLogOnWnd::CLogOnWnd(CMainController* pController)
    : m_pController(pController), m_bFocusPassword(FALSE)
{
}

CLogOnWnd::~CLogOnWnd()
{
    m_loggedOnEvent.RemoveAll();
    m_serverSettingsEvent.RemoveAll();
    m_optionsEvent.RemoveAll();
}

void CLogOnWnd::CreateContent(const RECT& rect)
{
    m_nMenuId = IDM_LOGON;
    CVKOLayoutWnd::CreateContent(rect);
    // Leaves the upper part free for OnPaint, which draws the logo and the caption there; the
    // caption's rectangle ends at the same 80.
    m_pLayout->SetTop(ScaleY(80));
    m_pLayout->SetRowSpacing(ScaleY(8));

    CRect empty(0, 0, 0, 0);
    // Names and passwords may be longer than the field is wide.
    m_userName.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, empty, this, UserNameId);
    m_userName.SetWindowText(g_strUser);
    m_pLayout->AddRowId(&m_userName, IDS_LOGON_USERNAME, 0, 1);

    m_password.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL | ES_PASSWORD, empty, this, PasswordId);
    m_pLayout->AddRowId(&m_password, IDS_LOGON_PASSWORD, 0, 1);

    CString caption;
    caption.LoadString(IDS_LOGON_SAVE_PASSWORD);
    m_savePassword.Create(caption, WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, empty, this, SavePasswordId);
    m_pLayout->AddRow(&m_savePassword, _T(""), 0, 1);

    // A password that was not to be saved stays in memory for the session only: it is
    // never shown to whoever takes the device next.
    if (!g_strPassword.IsEmpty() && g_bSavePassword)
    {
        m_savePassword.SetCheck(BST_CHECKED);
        m_password.SetWindowText(g_strPassword);
    }
    else
    {
        // Without a password to show, typing it is the next step, so OnShown puts the focus there.
        // The focus is not set here because the page is not on the screen yet.
        m_bFocusPassword = TRUE;
    }
    m_pSoftKeyBar->ShowSip();
}

void CLogOnWnd::OnShown()
{
    CVKOLayoutWnd::OnShown();
    if (m_bFocusPassword && m_password.GetSafeHwnd() != NULL)
        m_password.SetFocus();
}

// Paints the whole background itself and draws the logo, caption and version on it; the input
// fields are child windows and paint themselves. Without a controller, an image provider or a logo
// image, only the logo is left out.
void CLogOnWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));

    CImageProvider* pImages = m_pController != NULL ? m_pController->GetImageProvider() : NULL;
    CAlphaImage* pLogo = pImages != NULL ? pImages->GetImage(_T("logo"), 48) : NULL;
    if (pLogo != NULL)
        pLogo->DrawAt(&dc, ScaleX(23), ScaleY(18), 255);

    CString caption;
    caption.LoadString(IDS_LOGON_CAPTION);
    // Only this first SelectObject returns the font the device context came with. It is kept until
    // the end and selected back, so that no cached font is still selected when the context is
    // released.
    CFont* pOldFont = dc.SelectObject(GetCachedFont(15, FW_BOLD, FALSE, FALSE));
    CRect captionRect(ScaleX(76), ScaleY(25), ScaleX(220), ScaleY(80));
    dc.DrawText(caption, &captionRect, DT_WORDBREAK | DT_NOPREFIX);

    CString format, version;
    format.LoadString(IDS_LOGON_VERSION);
    version.Format(format, GetProgramVersion());
    dc.SelectObject(GetCachedFont(13, FW_NORMAL, FALSE, FALSE));
    CRect versionRect(client);
    // Moves the whole rectangle 2 units left and 2 down, which keeps the right-aligned text off
    // the edges: at a scale of 1 and a client width of 240 the text ends at 238.
    versionRect.OffsetRect(-ScaleX(2), ScaleY(2));
    dc.DrawText(version, &versionRect, DT_RIGHT | DT_NOCLIP | DT_NOPREFIX);
    dc.SelectObject(pOldFont);
}

// Checks in a fixed order: server and port, user name, password. The first one missing stops the
// log-on and leads the user to the place to enter it. Without a server or port the fields are not
// even read, and the server settings page is opened instead.
void CLogOnWnd::OnOK()
{
    if (g_strServer.IsEmpty() || g_nPort == 0)
    {
        FireEvent(m_serverSettingsEvent);
        return;
    }
    m_userName.GetWindowText(g_strUser);
    if (g_strUser.IsEmpty())
    {
        ShowMessageId(IDS_USERNAME_EMPTY);
        m_userName.SetFocus();
        return;
    }
    CString typed;
    m_password.GetWindowText(typed);
    g_strPassword = typed;
    if (g_strPassword.IsEmpty())
    {
        ShowMessageId(IDS_PASSWORD_EMPTY);
        m_password.SetFocus();
        return;
    }
    g_bSavePassword = m_savePassword.GetCheck() == BST_CHECKED;
    SaveSettings();
    // Set again after the save, so that the log-on works with what was typed whatever SaveSettings
    // leaves in the global, for instance when the password is not to be kept.
    g_strPassword = typed;

    CLogOnResult* pResult = m_pController != NULL ? m_pController->LogOn() : NULL;
    // No result at all means there was no answer to show, which is different from a refusal. The
    // page stays open, and the settings are already saved.
    if (pResult == NULL)
    {
        ShowMessageId(IDS_LOGON_NO_CONNECTION);
        return;
    }
    // The text is shown for a success as well as for a refusal, before the page closes.
    if (!pResult->GetMessageText().IsEmpty())
        ShowMessage(pResult->GetMessageText());
    if (pResult->IsOk())
    {
        // The event goes out before the page closes itself. After a refusal neither happens, and
        // the user can correct the fields and try again.
        FireEvent(m_loggedOnEvent);
        OnClose();
    }
    // LogOn hands over a reference, which is given back on both outcomes.
    pResult->Release();
}

void CLogOnWnd::OnServerSettings()
{
    FireEvent(m_serverSettingsEvent);
}

void CLogOnWnd::OnOptions()
{
    FireEvent(m_optionsEvent);
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CLogOnProcess, CVKOStackProcess)

CLogOnProcess::CLogOnProcess(CMainController* pController)
    : m_pController(pController)
{
}

CLogOnProcess::~CLogOnProcess()
{
    m_doneEvent.RemoveAll();
}

void CLogOnProcess::Start(const RECT& client)
{
    (void)client;
    CLogOnWnd* pPage = new CLogOnWnd(m_pController);
    pPage->m_serverSettingsEvent.Subscribe(new CDelegate(this, &CLogOnProcess::OnServerSettings));
    pPage->m_optionsEvent.Subscribe(new CDelegate(this, &CLogOnProcess::OnOptions));
    pPage->m_loggedOnEvent.Subscribe(new CDelegate(this, &CLogOnProcess::OnLoggedOn));
    PushAndShowPage(pPage);
}

void CLogOnProcess::OnServerSettings()
{
    // The log-on page stays below, so the user returns to it and can press OK again with the new
    // settings.
    PushAndShowPage(new CServerSettingsWnd);
}

void CLogOnProcess::OnOptions()
{
    PushAndShowPage(new CScanPolicyWnd);
}

void CLogOnProcess::OnLoggedOn()
{
    // Runs inside the page's OnOK, which still uses the page and the result after this returns.
    FireEvent(m_doneEvent);
}
