/*
 * Draws a picture scaled to fit its control, or a line of text when there is none or it can't be
 * shown, and fills a dialog with that control. WM_PAINT and WM_PRINTCLIENT both end in Draw, which
 * loads the image on first need, lets FitBox choose a box, asks the picture for a thumbnail of it
 * and centres the result. The thumbnail lives for one Draw, while the decoded image stays with the
 * picture.
 */
#include "devices/PictureView.h"
#include "ceimaging.h"
#include "devices/Picture.h"
#include "foundation/DeviceModel.h"
#include "resources/resource.h"
#include "ui/BufferedPaint.h"
#include "ui/FontCache.h"

namespace
{

const COLORREF kBackColor = RGB(196, 196, 196);
const COLORREF kTextColor = RGB(255, 255, 255);
const int kTextFontHeight = 22;

// The box to ask the thumbnail for, so that the thumbnail (as wide as the box for a picture
// at least as wide as high, else as high) fits the client area on both sides.
void FitBox(UINT imageWidth, UINT imageHeight, int clientWidth, int clientHeight, int& boxWidth, int& boxHeight)
{
    boxWidth = clientWidth;
    boxHeight = clientHeight;
    // Without a size there is no aspect to divide by; CreateThumbnail returns NULL for such a
    // picture whatever the box.
    if (imageWidth == 0 || imageHeight == 0)
        return;
    double aspect = (double)imageWidth / (double)imageHeight;
    // CreateThumbnail takes one side of the box as given and derives the other, so only that side
    // needs to shrink. A 400 x 200 picture in a 240 x 100 client would be 240 / 2 = 120 high, so
    // the box narrows to 100 * 2 = 200 and the thumbnail is 200 x 100.
    if (imageWidth >= imageHeight)
    {
        if ((int)(clientWidth / aspect) > clientHeight)
            boxWidth = (int)(clientHeight * aspect);
    }
    else if ((int)(clientHeight * aspect) > clientWidth)
        boxHeight = (int)(clientWidth / aspect);
    if (boxWidth < 1)
        boxWidth = 1;
    if (boxHeight < 1)
        boxHeight = 1;
}

}

IMPLEMENT_DYNAMIC(CPictureWnd, CWnd)

BEGIN_MESSAGE_MAP(CPictureWnd, CWnd)
    ON_WM_PAINT()
    ON_MESSAGE(WM_PRINTCLIENT, &CPictureWnd::OnPrintClient)
    ON_WM_ERASEBKGND()
    ON_WM_LBUTTONDOWN()
END_MESSAGE_MAP()

CPictureWnd::CPictureWnd()
    : m_pPicture(NULL)
{
}

CPictureWnd::~CPictureWnd()
{
    // Done here because the CPictureWnd handlers are already gone when the base destructor runs.
    if (m_hWnd != NULL)
        DestroyWindow();
}

BOOL CPictureWnd::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID)
{
    return CWnd::Create(NULL, _T("PictureWnd"), dwStyle, rect, pParentWnd, nID);
}

void CPictureWnd::SetPicture(CPicture* pPicture)
{
    m_pPicture = pPicture;
    if (m_hWnd != NULL)
    {
        // UpdateWindow paints only an invalid area, and does so before it returns, so a picture
        // not yet decoded is loaded inside this call.
        Invalidate();
        UpdateWindow();
    }
}

BOOL CPictureWnd::OnEraseBkgnd(CDC*)
{
    // Everything is painted in one go from the off-screen copy.
    return TRUE;
}

void CPictureWnd::OnPaint()
{
    // Needed even for an empty client: it validates the update region, without which WM_PAINT
    // would keep coming.
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty())
        return;
    PaintBuffered(dc.GetSafeHdc(), client, [this](HDC hdc, const CRect& rc) { Draw(hdc, rc); });
}

LRESULT CPictureWnd::OnPrintClient(WPARAM wParam, LPARAM)
{
    CRect client;
    GetClientRect(&client);
    // wParam is the caller's device context, drawn on directly without the off-screen copy.
    if (wParam != 0 && !client.IsRectEmpty())
        Draw((HDC)wParam, client);
    return 0;
}

void CPictureWnd::Draw(HDC hdc, const CRect& client)
{
    // ExtTextOut with ETO_OPAQUE and no text fills the rectangle with the background colour,
    // without a brush.
    CRect rc(client);
    ::SetBkColor(hdc, RGB(255, 255, 255));
    ::ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &rc, NULL, 0, NULL);
    if (m_pPicture == NULL)
    {
        ::SetBkColor(hdc, kBackColor);
        ::ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &rc, NULL, 0, NULL);
        CString caption = m_strCaption;
        // The prompt has to agree with OnLButtonDown, which ignores taps on the MC75.
        if (caption.IsEmpty())
            caption.LoadString(IsMotorolaMC75() ? IDS_NO_PICTURE : IDS_TAP_TO_TAKE_PICTURE);
        DrawCentredText(hdc, rc, caption);
        return;
    }

    // A file that can't be decoded is tried again at each Draw.
    if (!m_pPicture->HasImage())
        m_pPicture->Load();
    IImage* pThumb = NULL;
    UINT imageWidth = 0, imageHeight = 0;
    if (m_pPicture->GetImageSize(imageWidth, imageHeight))
    {
        int boxWidth = 0, boxHeight = 0;
        FitBox(imageWidth, imageHeight, rc.Width(), rc.Height(), boxWidth, boxHeight);
        pThumb = m_pPicture->CreateThumbnail(boxWidth, boxHeight);
    }
    ::SetBkColor(hdc, kBackColor);
    ::ExtTextOut(hdc, 0, 0, ETO_OPAQUE, &rc, NULL, 0, NULL);
    ImageInfo info;
    if (pThumb == NULL || FAILED(pThumb->GetImageInfo(&info)))
    {
        if (pThumb != NULL)
            pThumb->Release();
        CString text;
        text.LoadString(IDS_PICTURE_ERROR);
        DrawCentredText(hdc, rc, text);
        return;
    }
    CRect target(rc);
    // The thumbnail reaches the client on one side, so only the other is centred: 200 wide in 240
    // gives left 20 and right 220.
    if ((int)info.Width < rc.Width())
    {
        target.left = rc.left + (rc.Width() - (int)info.Width) / 2;
        target.right = target.left + (int)info.Width;
    }
    else if ((int)info.Height < rc.Height())
    {
        target.top = rc.top + (rc.Height() - (int)info.Height) / 2;
        target.bottom = target.top + (int)info.Height;
    }
    pThumb->Draw(hdc, &target, NULL);
    pThumb->Release();
}

void CPictureWnd::DrawCentredText(HDC hdc, const CRect& client, const CString& text)
{
    CRect rc(client);
    CFont* pFont = GetCachedFont(kTextFontHeight, FW_BOLD, FALSE, FALSE);
    // The font comes from the cache and the context from the caller, so the old font is selected
    // back and nothing is deleted.
    HGDIOBJ hOld = pFont != NULL ? ::SelectObject(hdc, pFont->GetSafeHandle()) : NULL;
    int oldMode = ::SetBkMode(hdc, TRANSPARENT);
    COLORREF oldColor = ::SetTextColor(hdc, kTextColor);
    ::DrawText(hdc, text, text.GetLength(), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    ::SetTextColor(hdc, oldColor);
    ::SetBkMode(hdc, oldMode);
    if (hOld != NULL)
        ::SelectObject(hdc, hOld);
}

void CPictureWnd::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (!IsMotorolaMC75())
    {
        CWnd* pParent = GetParent();
        UINT nId = (UINT)GetDlgCtrlID();
        // Posted, so the parent acts only after this handler has returned.
        if (pParent != NULL && nId != 0)
            pParent->PostMessage(WM_COMMAND, nId, 0);
    }
    CWnd::OnLButtonDown(nFlags, point);
}

// ---------------------------------------------------------------------------------------

CPictureViewDlg::CPictureViewDlg(CPicture* pPicture, LPCTSTR pszCaption)
    : m_pPicture(pPicture)
{
    m_pictureWnd.SetCaption(pszCaption);
}

CPictureViewDlg::~CPictureViewDlg()
{
}

BOOL CPictureViewDlg::OnInitDialog()
{
    CVKOLayoutDlg::OnInitDialog();
    CRect empty(0, 0, 0, 0);
    // The rectangle is empty because the layout places the control; id 0 keeps taps from being
    // posted.
    m_pictureWnd.Create(WS_CHILD | WS_VISIBLE, empty, this, 0);
    m_pictureWnd.SetPicture(m_pPicture);
    m_layout.AddRow(&m_pictureWnd, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE, 1);
    RecalcLayout();
    // FALSE leaves the focus where it is instead of on the first control.
    return FALSE;
}
