/*
 * Runs a child control's title strip, soft-key bar and pen and key input. PreTranslateMessage sees
 * messages before they are dispatched: it records where the pen went down, compares that with the
 * release and offers strokes and the Talk key to virtual hooks that decline by default. The bar
 * exists only between OnCreate and OnDestroy, so its other users check the pointer first. Title
 * setters just store values; DrawTitle reads them when the subclass paints, and InvalidateTitle
 * forces that paint.
 */
#include "ui/BaseWnd.h"
#include "ui/BufferedPaint.h"
#include "ui/Colors.h"
#include "ui/CustomEdit.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/VKOSoftKeyBar.h"
#include "foundation/DeviceModel.h"
#include "aygshell.h"

#ifndef MOD_KEYUP
#define MOD_KEYUP 0x1000
#endif

namespace
{

// The phone's Talk key.
const UINT kTalkKey = VK_F3;

}

IMPLEMENT_DYNAMIC(CBaseWnd, CWnd)

BEGIN_MESSAGE_MAP(CBaseWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_ACTIVATE()
    ON_MESSAGE(WM_HOTKEY, &CBaseWnd::OnHotKeyMessage)
END_MESSAGE_MAP()

CBaseWnd::CBaseWnd()
    : m_nMenuId(0),
      m_clrTitle(GetHalfHighlightColor()),
      m_clrLine(0),
      m_nTitleHeight(ScaleY(25)),
      m_pSoftKeyBar(NULL)
{
    m_rcTitle.left = 0;
    m_rcTitle.top = 0;
    // The rectangle spans the screen because no window exists yet; DrawTitle measures the client
    // width itself.
    m_rcTitle.right = ::GetSystemMetrics(SM_CXSCREEN);
    m_rcTitle.bottom = m_nTitleHeight;
    m_ptTapStart.x = 0;
    m_ptTapStart.y = 0;
}

CBaseWnd::~CBaseWnd()
{
    // Destroying the window here still reaches this class's OnDestroy, which frees the bar and
    // clears the pointer; the delete below then does nothing. Overrides in a subclass no longer
    // run at this point.
    if (m_hWnd != NULL)
        DestroyWindow();
    delete m_pSoftKeyBar;
    m_pSoftKeyBar = NULL;
    m_strTitle.Empty();
}

void CBaseWnd::SetTitleHeight(int nHeight)
{
    m_nTitleHeight = nHeight;
    m_rcTitle.bottom = m_rcTitle.top + nHeight;
}

int CBaseWnd::GetTitleHeight()
{
    return m_nTitleHeight;
}

void CBaseWnd::SetTitleIdSuffix(UINT nId, LPCTSTR pszSuffix)
{
    CString title;
    title.LoadString(nId);
    if (pszSuffix != NULL)
        title += pszSuffix;
    SetTitle(title);
}

void CBaseWnd::SetTitleId(UINT nId)
{
    CString title;
    title.LoadString(nId);
    SetTitle(title);
}

void CBaseWnd::SetTitle(LPCTSTR pszTitle)
{
    // NULL is stored as an empty title, for which DrawTitle paints nothing, not even the bottom
    // line.
    m_strTitle = pszTitle != NULL ? pszTitle : _T("");
}

void CBaseWnd::SetTitleTextColor(COLORREF color)
{
    m_clrTitle = color;
}

void CBaseWnd::InvalidateTitle()
{
    if (m_hWnd == NULL)
        return;
    InvalidateRect(&m_rcTitle, FALSE);
    UpdateWindow();
}

BOOL CBaseWnd::OnTalkKey(const MSG& msg)
{
    (void)msg;
    return FALSE;
}

void CBaseWnd::OnBack()
{
}

void CBaseWnd::RecalcLayout()
{
}

void CBaseWnd::SetSoftKeyText(UINT nCommand, const CString& text)
{
    if (m_pSoftKeyBar == NULL || !m_pSoftKeyBar->HasWindow())
        return;
    TBBUTTONINFO info;
    ZeroMemory(&info, sizeof(info));
    info.cbSize = sizeof(info);
    // Only the caption is marked as valid, so the button's other properties stay. Without
    // TBIF_BYINDEX the message takes nCommand as a command id, not a position.
    info.dwMask = TBIF_TEXT;
    info.pszText = const_cast<LPTSTR>((LPCTSTR)text);
    ::SendMessage(m_pSoftKeyBar->GetHwnd(), TB_SETBUTTONINFO, nCommand, (LPARAM)&info);
}

BOOL CBaseWnd::OnGesture(const POINT& from, const POINT& to)
{
    (void)from;
    (void)to;
    return FALSE;
}

void CBaseWnd::DrawTitle(CDC* pDC)
{
    if (m_strTitle.IsEmpty() || pDC == NULL || m_hWnd == NULL)
        return;
    CRect client;
    GetClientRect(&client);
    CRect strip(0, 0, client.Width(), m_nTitleHeight);
    if (strip.IsRectEmpty())
        return;
    // The strip is filled with the caller's current background colour, so set it on pDC before
    // calling DrawTitle.
    COLORREF background = pDC->GetBkColor();

    CBufferedPaint buffer(pDC->GetSafeHdc(), strip);
    HDC hdc = buffer.GetDC();
    COLORREF oldBk = ::SetBkColor(hdc, background);
    ::ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &strip, NULL, 0, NULL);

    CFont* pFont = GetCachedFont(16, FW_BOLD, FALSE, FALSE);
    HGDIOBJ oldFont = ::SelectObject(hdc, pFont->GetSafeHandle());
    int oldMode = ::SetBkMode(hdc, TRANSPARENT);
    COLORREF oldText = ::SetTextColor(hdc, m_clrTitle);
    CRect text(strip);
    text.DeflateRect(ScaleX(2), ScaleY(2));
    ::DrawText(hdc, m_strTitle, m_strTitle.GetLength(), &text, DT_NOPREFIX | DT_END_ELLIPSIS);

    // A pen is created only for a nonzero colour, so a black line comes from the stock pen, which
    // must not be deleted.
    HPEN hPen = m_clrLine != 0 ? ::CreatePen(PS_SOLID, ScaleX(1), m_clrLine) : NULL;
    HGDIOBJ oldPen = ::SelectObject(hdc, hPen != NULL ? (HGDIOBJ)hPen : ::GetStockObject(BLACK_PEN));
    int y = strip.bottom - ScaleY(1);
    ::MoveToEx(hdc, strip.left, y, NULL);
    ::LineTo(hdc, strip.right, y);
    ::SelectObject(hdc, oldPen);
    if (hPen != NULL)
        ::DeleteObject(hPen);

    ::SetTextColor(hdc, oldText);
    ::SetBkMode(hdc, oldMode);
    ::SelectObject(hdc, oldFont);
    ::SetBkColor(hdc, oldBk);
}

BOOL CBaseWnd::RegisterClass(LPCTSTR pszClassName, HBRUSH hBackground)
{
    HINSTANCE hInstance = AfxGetInstanceHandle();
    WNDCLASS wc;
    // A class already registered under this name is accepted as it is; hBackground is then
    // ignored.
    if (::GetClassInfo(hInstance, pszClassName, &wc))
        return TRUE;
    ZeroMemory(&wc, sizeof(wc));
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    // MFC puts its own window procedure in place when a CWnd creates the window, so the class
    // needs only the default one.
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = hInstance;
    wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = hBackground;
    wc.lpszClassName = pszClassName;
    if (!AfxRegisterClass(&wc))
        AfxThrowResourceException();
    return TRUE;
}

BOOL CBaseWnd::PreTranslateMessage(MSG* pMsg)
{
    switch (pMsg->message)
    {
    case WM_LBUTTONDOWN:
        m_ptTapStart.x = GET_X_LPARAM(pMsg->lParam);
        m_ptTapStart.y = GET_Y_LPARAM(pMsg->lParam);
        break;
    case WM_LBUTTONUP:
    {
        POINT release = { GET_X_LPARAM(pMsg->lParam), GET_Y_LPARAM(pMsg->lParam) };
        // There is no tolerance: down at (10, 10) and up at (11, 10) already counts as a stroke.
        // If OnGesture returns FALSE the release goes on as a normal tap.
        if ((release.x != m_ptTapStart.x || release.y != m_ptTapStart.y) && OnGesture(m_ptTapStart, release))
        {
            // The window that had the pen (a key, say) never sees the release: taking the pen
            // from it ends its press, so that nothing stays captured or pushed.
            if (::GetCapture() == pMsg->hwnd)
                ::ReleaseCapture();
            return TRUE;
        }
        break;
    }
    case WM_KEYUP:
        // A handled Talk key is dispatched here because returning TRUE makes the message loop skip
        // both its translation and its dispatch.
        if (pMsg->wParam == kTalkKey && OnTalkKey(*pMsg))
        {
            ::DispatchMessage(pMsg);
            return TRUE;
        }
        break;
    default:
        break;
    }
    // Lets MFC handle dialog-style input such as Tab and the arrow keys before the base class sees
    // the message.
    if (PreTranslateInput(pMsg))
        return TRUE;
    return CWnd::PreTranslateMessage(pMsg);
}

int CBaseWnd::OnCreate(LPCREATESTRUCT lpCreateStruct)
{
    if (CWnd::OnCreate(lpCreateStruct) == -1)
        return -1;
    delete m_pSoftKeyBar;
    m_pSoftKeyBar = new CVKOSoftKeyBar(this);
    m_pSoftKeyBar->Show();
    return 0;
}

void CBaseWnd::OnDestroy()
{
    if (m_pSoftKeyBar != NULL)
    {
        // The bar is hidden while its window still exists, then its windows are destroyed, and
        // only then is the object deleted. Clearing the pointer makes later calls such as
        // SetSoftKeyText return early.
        if (m_pSoftKeyBar->HasWindow())
            m_pSoftKeyBar->Hide(FALSE);
        m_pSoftKeyBar->Destroy();
        m_pSoftKeyBar->DestroyMenuBar();
        delete m_pSoftKeyBar;
        m_pSoftKeyBar = NULL;
    }
    CWnd::OnDestroy();
}

void CBaseWnd::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CWnd::OnActivate(nState, pWndOther, bMinimized);
    // SetSoftKeyMenuId only stores the id, so a change reaches the bar with the next WM_ACTIVATE.
    if (m_nMenuId != 0 && m_pSoftKeyBar != NULL)
        m_pSoftKeyBar->SetMenuId(m_nMenuId);
}

LRESULT CBaseWnd::OnHotKeyMessage(WPARAM wParam, LPARAM lParam)
{
    // The high word of lParam holds the virtual key and the low word the modifier flags.
    if (!IsSmartphone() || HIWORD(lParam) != VK_ESCAPE)
        return 0;
    // An edit control gets both press and release, so that the back key can erase text there.
    // Elsewhere only the release counts, which gives one OnBack per key press.
    if (IsEditWindow(::GetFocus()))
        SHSendBackToFocusWindow(WM_HOTKEY, wParam, lParam);
    else if (LOWORD(lParam) & MOD_KEYUP)
        OnBack();
    return 0;
}
