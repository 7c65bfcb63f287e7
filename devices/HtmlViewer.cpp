/*
 * Loads the HTML display library on first demand, hosts its display window inside an MFC child
 * window and shows that child in a dialog. The dialog obtains the library, creates the viewer at
 * zero size, feeds it the stored text and lets the layout size it; WM_SIZE then carries the size
 * on to the display control. Notifications climb the other way, from the control through the
 * viewer and the dialog to the dialog's parent. The loader is one process-wide object without a
 * lock, so its users must share a thread.
 */
#include "devices/HtmlViewer.h"
#include "devices/HtmlViewApi.h"
#include "foundation/LibraryLoader.h"
#include "resources/resource.h"
#include "ui/AlphaImage.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"

namespace
{

const int kCloseButtonWidth = 232;
const int kCloseButtonHeight = 40;
const int kCloseFontHeight = 16;
const TCHAR kCloseImage[] = _T("IDR_PNG_VKO_ARROW_LEFT_BLUE_32");

struct HtmlViewEntryPoints
{
    PFN_InitHTMLControl InitHTMLControl;
};

// The control initialisation is known by its ordinal, not by a name.
const CLibraryEntry kHtmlViewEntries[] = {
    LIBRARY_ENTRY(HtmlViewEntryPoints, InitHTMLControl, MAKEINTRESOURCEA(HTMLVIEW_INIT_ORDINAL)),
};

// Kept for the life of the process: display windows of its classes may live anywhere.
CLibraryLoader*& HtmlViewLoader()
{
    // Handed out by reference, so a caller that assigns to it creates or clears the one shared
    // loader.
    static CLibraryLoader* s_pLoader = NULL;
    return s_pLoader;
}

}

HMODULE GetHtmlViewLibrary()
{
    CLibraryLoader*& pLoader = HtmlViewLoader();
    if (pLoader != NULL && pLoader->IsLoaded())
        return pLoader->GetModule();
    // A loader left over from a failed attempt is used again; a new one is made only on the first
    // call or after a release.
    if (pLoader == NULL)
        pLoader = new CLibraryLoader();
    HtmlViewEntryPoints entries;
    if (!pLoader->Load(HTMLVIEW_LIBRARY_NAME, kHtmlViewEntries, &entries))
        return NULL;
    if (!entries.InitHTMLControl(AfxGetInstanceHandle()))
    {
        // Unloading here makes the next call repeat both the load and the registration. Otherwise
        // that call would find the library loaded and return it although its window classes were
        // not registered.
        pLoader->Free();
        return NULL;
    }
    return pLoader->GetModule();
}

void ReleaseHtmlViewLibrary()
{
    CLibraryLoader*& pLoader = HtmlViewLoader();
    delete pLoader;
    pLoader = NULL;
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CHtmlViewerWnd, CWnd)

BEGIN_MESSAGE_MAP(CHtmlViewerWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_PAINT()
    ON_WM_SETFOCUS()
END_MESSAGE_MAP()

CHtmlViewerWnd::CHtmlViewerWnd(HMODULE hModule)
    : m_hControl(NULL), m_hModule(hModule)
{
}

CHtmlViewerWnd::~CHtmlViewerWnd()
{
    // The window has to go while this class's handlers are still in force, so that OnDestroy can
    // end the control; once CWnd's destructor runs they are no longer reached.
    if (m_hWnd != NULL)
        DestroyWindow();
}

BOOL CHtmlViewerWnd::Create(const RECT& rect, CWnd* pParentWnd)
{
    if (m_hModule == NULL)
        return FALSE;
    return CWnd::Create(NULL, _T("HtmlViewerWnd"), WS_CHILD | WS_VISIBLE, rect, pParentWnd, 0);
}

int CHtmlViewerWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    CRect client;
    GetClientRect(&client);
    m_hControl = ::CreateWindowEx(0, HTMLVIEW_DISPLAY_CLASS, NULL, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS, 0, 0,
                                  client.Width(), client.Height(), m_hWnd, NULL, (HINSTANCE)m_hModule, NULL);
    if (m_hControl != NULL)
        ::SetWindowLongPtr(m_hControl, GWLP_ID, ControlId);
    // A control that could not be created does not fail the window: m_hControl stays NULL, the
    // window remains a white pane, and the other methods test for NULL before using the control.
    return 0;
}

void CHtmlViewerWnd::OnDestroy()
{
    if (m_hControl != NULL)
        ::DestroyWindow(m_hControl);
    m_hControl = NULL;
    CWnd::OnDestroy();
}

void CHtmlViewerWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (m_hControl != NULL)
        ::MoveWindow(m_hControl, 0, 0, cx, cy, TRUE);
}

void CHtmlViewerWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    dc.FillSolidRect(&client, RGB(255, 255, 255));
}

void CHtmlViewerWnd::OnSetFocus(CWnd* pOldWnd)
{
    CWnd::OnSetFocus(pOldWnd);
    if (m_hControl != NULL)
        ::SetFocus(m_hControl);
}

BOOL CHtmlViewerWnd::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pHeader = (NMHDR*)lParam;
    CWnd* pParent = GetParent();
    // Without a control both handles could be NULL and compare equal, hence the separate test. The
    // header is passed on unchanged, so the dialog can still recognise the control by hwndFrom,
    // and the parent's answer travels back through pResult.
    if (pHeader != NULL && pHeader->hwndFrom == m_hControl && m_hControl != NULL && pParent != NULL)
    {
        *pResult = pParent->SendMessage(WM_NOTIFY, wParam, lParam);
        return TRUE;
    }
    return CWnd::OnNotify(wParam, lParam, pResult);
}

// The old document is cleared with an empty WM_SETTEXT because DTM_ADDTEXTW only appends. Without
// a control the text is dropped, not kept for later, which is why the dialog holds its own copy
// until the viewer exists.
void CHtmlViewerWnd::SetHtml(LPCTSTR pszHtml)
{
    if (m_hControl == NULL)
        return;
    ::SendMessage(m_hControl, WM_SETTEXT, 0, (LPARAM)_T(""));
    ::SendMessage(m_hControl, DTM_ADDTEXTW, 0, (LPARAM)(pszHtml != NULL ? pszHtml : _T("")));
    ::SendMessage(m_hControl, DTM_ENDOFSOURCE, 0, 0);
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CHtmlViewerDlg, CVKOLayoutDlg)

BEGIN_MESSAGE_MAP(CHtmlViewerDlg, CVKOLayoutDlg)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CHtmlViewerDlg::CHtmlViewerDlg(HMODULE hModule)
    : m_viewer(hModule), m_bShowClose(0)
{
}

CHtmlViewerDlg::~CHtmlViewerDlg()
{
}

BOOL CHtmlViewerDlg::OnInitDialog()
{
    CVKOLayoutDlg::OnInitDialog();
    BeginWaitCursor();
    if (!m_viewer.HasModule())
        m_viewer.SetModule(GetHtmlViewLibrary());

    CRect empty(0, 0, 0, 0);
    if (m_viewer.Create(empty, this))
    {
        if (!m_strHtml.IsEmpty())
            m_viewer.SetHtml(m_strHtml);
        m_layout.AddRow(&m_viewer, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE, 1);
    }

    if (m_bShowClose)
    {
        CString text;
        text.LoadString(IDS_CLOSE);
        CRect rect(0, 0, ScaleX(kCloseButtonWidth), ScaleY(kCloseButtonHeight));
        // With the id IDCANCEL the button closes the dialog through the ordinary cancel handling
        // and needs no handler here.
        if (m_closeButton.Create(text, WS_CHILD | WS_VISIBLE, rect, this, IDCANCEL))
        {
            m_closeButton.SetFont(GetCachedFont(kCloseFontHeight, FW_BOLD, FALSE, FALSE));
            m_closeButton.SetImage(GetCachedImage(kCloseImage, TRUE), FALSE);
            m_layout.AddBottomControl(&m_closeButton);
        }
    }

    if (m_viewer.GetSafeHwnd() != NULL)
        m_viewer.SetFocus();
    EndWaitCursor();
    RecalcLayout();
    // FALSE tells the dialog manager that the focus has been set already; TRUE would let it move
    // the focus to a control of its own choice, away from the viewer.
    return FALSE;
}

void CHtmlViewerDlg::OnDestroy()
{
    if (m_viewer.GetSafeHwnd() != NULL)
        m_viewer.DestroyWindow();
    CVKOLayoutDlg::OnDestroy();
}

BOOL CHtmlViewerDlg::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pHeader = (NMHDR*)lParam;
    CWnd* pParent = GetParent();
    if (pHeader != NULL && pHeader->hwndFrom != NULL && pHeader->hwndFrom == m_viewer.GetControl() && pParent != NULL)
    {
        *pResult = pParent->SendMessage(WM_NOTIFY, wParam, lParam);
        return TRUE;
    }
    return CVKOLayoutDlg::OnNotify(wParam, lParam, pResult);
}
