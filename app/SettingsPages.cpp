/*
 * Builds the server settings page and the scan policy page on top of the layout window. Each page
 * fills its controls from the process-wide settings when its content is created; once the user
 * confirms or picks, it updates those variables, calls SaveSettings and then closes. The server
 * page takes over its input only after ParsePort has accepted the port, while the scan page uses
 * the position of the chosen row as the scan mode itself.
 */
#include "app/SettingsPages.h"
#include "app/Settings.h"
#include "resources/resource.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/MessageBoxDlg.h"
#include "ui/ObjectListModel.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOListObject.h"
#include "ui/VKOSoftKeyBar.h"

IMPLEMENT_DYNAMIC(CServerSettingsWnd, CVKOLayoutWnd)

BEGIN_MESSAGE_MAP(CServerSettingsWnd, CVKOLayoutWnd)
    ON_COMMAND(IDOK, &CServerSettingsWnd::OnOK)
END_MESSAGE_MAP()

CServerSettingsWnd::CServerSettingsWnd()
{
}

CServerSettingsWnd::~CServerSettingsWnd()
{
    m_event.RemoveAll();
}

// After FALSE, nPort may hold a partial or too large number, so it is usable only after TRUE:
// "12a" leaves 12 and "70000" leaves 70000.
BOOL CServerSettingsWnd::ParsePort(const CString& text, int& nPort)
{
    nPort = 0;
    // Five digits reach 99999 at most, so the sum below can't overflow an int before the final
    // range test.
    if (text.GetLength() > 5)
        return FALSE;
    for (int i = 0; i < text.GetLength(); i++)
    {
        if (text[i] < _T('0') || text[i] > _T('9'))
            return FALSE;
        nPort = nPort * 10 + (text[i] - _T('0'));
    }
    return nPort <= MaxPort;
}

void CServerSettingsWnd::CreateContent(const RECT& rect)
{
    CString save;
    save.LoadString(IDS_SAVE);
    m_pSoftKeyBar->AddItem(save, IDOK, TRUE);
    CVKOLayoutWnd::CreateContent(rect);

    CRect empty(0, 0, 0, 0);
    m_server.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, empty, this, ServerId);
    m_server.SetWindowText(g_strServer);
    m_pLayout->AddRowId(&m_server, IDS_SERVER_IP, 0, 1);

    m_port.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_NUMBER, empty, this, PortId);
    m_port.LimitText(5);
    CString port;
    port.Format(_T("%d"), g_nPort);
    m_port.SetWindowText(port);
    m_pLayout->AddRowId(&m_port, IDS_SERVER_PORT, 0, 1);

    RecalcLayout();
}

void CServerSettingsWnd::OnOK()
{
    CString server, portText;
    m_server.GetWindowText(server);
    m_port.GetWindowText(portText);
    // The field takes digits only when typed; a pasted text or a number past the last port
    // would become a port that no connection can use.
    int nPort = 0;
    // Checked before either variable is assigned, so a refused port leaves the server address as
    // it was too, and the page stays open.
    if (!ParsePort(portText, nPort))
    {
        ShowMessageId(IDS_SERVER_PORT_INVALID);
        m_port.SetFocus();
        return;
    }
    g_strServer = server;
    g_nPort = nPort;
    SaveSettings();
    OnClose();
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CScanPolicyWnd, CVKOLayoutWnd)

BEGIN_MESSAGE_MAP(CScanPolicyWnd, CVKOLayoutWnd)
    ON_WM_PAINT()
END_MESSAGE_MAP()

CScanPolicyWnd::CScanPolicyWnd()
    : m_pChoices(NULL)
{
}

CScanPolicyWnd::~CScanPolicyWnd()
{
    // The list window goes while the rows it shows still exist; the page gives up its own
    // reference to them last.
    if (m_list.GetSafeHwnd() != NULL)
        m_list.DestroyWindow();
    m_list.m_selectionEvent.RemoveAll();
    if (m_pChoices != NULL)
        m_pChoices->Release();
    m_pChoices = NULL;
}

void CScanPolicyWnd::CreateContent(const RECT& rect)
{
    m_pSoftKeyBar->EnableSip(FALSE);
    CVKOLayoutWnd::CreateContent(rect);

    m_pChoices = new CVKOObjectList;
    // The order carries meaning: rows 0, 1 and 2 are the values of g_nScanMode, so reordering them
    // would change what a stored mode selects.
    const UINT texts[] = { IDS_SCAN_NO_WARNING, IDS_SCAN_ASK, IDS_SCAN_REFUSE };
    for (UINT nId : texts)
    {
        CString text;
        text.LoadString(nId);
        CVKOListObject* pRow = new CVKOListObject(text);
        m_pChoices->Add(pRow);
        pRow->Release();
    }
    m_list.SetModel(m_pChoices);
    m_list.SetAlternateRows(TRUE);
    m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(0, 0, 0, 0), this, 0);
    m_pLayout->AddRow(&m_list, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE, 1);

    // A mode outside the three rows would have nothing to select, so it falls back to the first.
    if (g_nScanMode < 0 || g_nScanMode > 2)
        g_nScanMode = 0;
    m_list.SelectIndex(g_nScanMode, TRUE);
    // Subscribed after the initial selection, so that showing the stored mode can't run OnChoice,
    // which would save and close the page.
    m_list.m_selectionEvent.Subscribe(new CDelegate(this, &CScanPolicyWnd::OnChoice));
    m_pLayout->SetTop(ScaleY(54));
}

void CScanPolicyWnd::OnChoice(CVKOObject* pRow)
{
    // The row is found by object identity, not by its text; a row that is not among the choices
    // leaves -1 and changes nothing.
    int nIndex = -1;
    for (int i = 0; m_pChoices != NULL && i < m_pChoices->GetCount(); i++)
    {
        if (m_pChoices->GetAt(i) == pRow)
            nIndex = i;
    }
    if (nIndex < 0)
        return;
    g_nScanMode = nIndex;
    SaveSettings();
    OnClose();
}

void CScanPolicyWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    // The same height as the layout's top in CreateContent; the two must change together or the
    // list and the question overlap.
    CRect band(client.left, client.top, client.right, client.top + ScaleY(54));
    dc.FillSolidRect(&band, ::GetSysColor(COLOR_WINDOW));
    CRect rest(client.left, band.bottom, client.right, client.bottom);
    if (!rest.IsRectEmpty())
        DrawBackground(rest, &dc);

    CString question;
    question.LoadString(IDS_SCAN_QUESTION);
    CRect text(band.left + ScaleX(4), band.top + ScaleX(4), band.right - ScaleX(4), band.bottom);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    CFont* pOldFont = dc.SelectObject(GetCachedFont(16, FW_BOLD, FALSE, FALSE));
    dc.DrawText(question, &text, DT_WORDBREAK | DT_NOPREFIX);
    dc.SelectObject(pOldFont);
}
