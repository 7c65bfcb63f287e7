/*
 * Shows a coloured page with a title band, an icon, a message and up to three buttons, and ends
 * its dialog with the id of the button pressed. The setters only store values; CreateContent makes
 * the buttons from them without a position, and LayoutButtons places them. LayoutButtons also sets
 * m_nButtonsTop, which Paint needs as the lower edge of the message, so it has to run before each
 * Paint. A press goes from OnButton through m_buttonEvent to the dialog's OnButtonPressed, which
 * calls EndDialog.
 */
#include "ui/MessageChoiceDlg.h"
#include "ui/AlphaImage.h"
#include "ui/BufferedPaint.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/ImageProvider.h"
#include "ui/VKOSoftKeyBar.h"
#include "resources/resource.h"

#include <algorithm>

namespace
{

struct SeverityInfo
{
    LPCTSTR pszImage;
    COLORREF body;
    UINT nTitleId;
};

// Indexed by the icon type, so the rows must stay in the order of iconInformation, iconWarning and
// iconError.
const SeverityInfo kSeverities[] = {
    { _T("VKO_INFO"), RGB(0, 166, 30), IDS_INFORMATION },
    { _T("VKO_WARNING"), RGB(158, 123, 0), IDS_WARNING },
    { _T("VKO_ERROR"), RGB(151, 25, 20), IDS_ERROR },
};

const SeverityInfo& Severity(int nIconType)
{
    // An icon type outside the table, such as -1 or 3, is shown as information.
    if (nIconType < 0 || nIconType >= (int)(sizeof(kSeverities) / sizeof(kSeverities[0])))
        nIconType = 0;
    return kSeverities[nIconType];
}

const COLORREF kBandColor = RGB(56, 56, 56);

}

BEGIN_MESSAGE_MAP(CMessageChoiceWnd, CVKOWnd)
    ON_COMMAND_RANGE(CMessageChoiceWnd::idOk, CMessageChoiceWnd::idOption3, &CMessageChoiceWnd::OnButton)
END_MESSAGE_MAP()

CMessageChoiceWnd::CMessageChoiceWnd()
    : m_nTitleFontHeight(25),
      m_nTextFontHeight(20),
      m_nButtonsTop(0),
      m_nTextMargin(ScaleX(14)),
      m_nButtonType(buttonsOk),
      m_nIconType(iconInformation),
      m_bCreated(FALSE)
{
}

CMessageChoiceWnd::~CMessageChoiceWnd()
{
    m_buttonEvent.RemoveAll();
}

void CMessageChoiceWnd::SetTextId(UINT nId)
{
    m_strText.LoadString(nId);
}

// An id of 0 leaves its string empty. For the second and third button an empty caption means that
// the button is not made.
void CMessageChoiceWnd::SetOption(int nIndex, UINT nCaptionId, UINT nSecondLineId)
{
    CString caption, secondLine;
    if (nCaptionId != 0)
        caption.LoadString(nCaptionId);
    if (nSecondLineId != 0)
        secondLine.LoadString(nSecondLineId);
    SetOption(nIndex, caption, secondLine);
}

void CMessageChoiceWnd::SetOption(int nIndex, LPCTSTR pszCaption, LPCTSTR pszSecondLine)
{
    if (nIndex < 0 || nIndex >= 3)
        return;
    m_captions[nIndex] = pszCaption != NULL ? pszCaption : _T("");
    m_secondLines[nIndex] = pszSecondLine != NULL ? pszSecondLine : _T("");
}

CString CMessageChoiceWnd::GetShownTitle() const
{
    if (!m_strTitle.IsEmpty())
        return m_strTitle;
    CString title;
    title.LoadString(Severity(m_nIconType).nTitleId);
    return title;
}

COLORREF CMessageChoiceWnd::GetBodyColor() const
{
    return Severity(m_nIconType).body;
}

CCustomButton* CMessageChoiceWnd::GetButton(UINT nId)
{
    for (int i = 0; i < 3; i++)
    {
        // The window is checked first because GetDlgCtrlID needs one, and slots without a button
        // have none.
        if (m_buttons[i].GetSafeHwnd() != NULL && (UINT)m_buttons[i].GetDlgCtrlID() == nId)
            return &m_buttons[i];
    }
    return NULL;
}

void CMessageChoiceWnd::StyleButton(CCustomButton& button, BOOL bCustom)
{
    button.SetGradientColors(RGB(67, 67, 67), 0, RGB(0, 82, 104));
    button.SetNormalColors(RGB(41, 41, 41), 0, RGB(0, 50, 62));
    button.SetDarkenFace(FALSE);
    button.SetBorderColors(RGB(194, 194, 194), RGB(1, 176, 223));
    button.SetTextColor(RGB(255, 255, 255));
    if (bCustom)
    {
        button.SetTextAlign(CCustomButton::alignLeft);
        button.SetFont(GetCachedFont(17, FW_BOLD, FALSE, FALSE));
        button.SetSubTextFont(GetCachedFont(14, FW_NORMAL, FALSE, FALSE));
    }
    else
    {
        button.SetFont(GetCachedFont(20, FW_BOLD, FALSE, FALSE));
    }
}

void CMessageChoiceWnd::CreateContent(const RECT& rect)
{
    (void)rect;
    // The device clips child windows always; the desktop only when asked.
    ModifyStyle(0, WS_CLIPCHILDREN);
    const DWORD style = WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON;
    CRect empty(0, 0, 0, 0);
    if (m_nButtonType == buttonsYesNo)
    {
        CString yes, no;
        yes.LoadString(IDS_CHOICE_YES);
        no.LoadString(IDS_CHOICE_NO);
        m_buttons[0].Create(yes, style, empty, this, idYes);
        m_buttons[1].Create(no, style, empty, this, idNo);
        StyleButton(m_buttons[0], FALSE);
        StyleButton(m_buttons[1], FALSE);
    }
    else if (m_nButtonType == buttonsCustom)
    {
        for (int i = 0; i < 3; i++)
        {
            // The first custom button is always there; the others only with a caption.
            if (i > 0 && m_captions[i].IsEmpty())
                continue;
            // The id follows the slot and not the number of buttons made: with only the first and
            // third captions set, the third button still reports idOption3.
            m_buttons[i].Create(m_captions[i], style, empty, this, idOption1 + i);
            m_buttons[i].SetSubText(m_secondLines[i]);
            StyleButton(m_buttons[i], TRUE);
        }
    }
    else
    {
        CString ok;
        ok.LoadString(IDS_CHOICE_OK);
        m_buttons[0].Create(ok, style, empty, this, idOk);
        StyleButton(m_buttons[0], FALSE);
    }
    m_pSoftKeyBar->EnableSip(FALSE);
    m_pSoftKeyBar->Hide(FALSE);
    m_bCreated = TRUE;
}

void CMessageChoiceWnd::OnShown()
{
    m_pSoftKeyBar->Hide(FALSE);
}

void CMessageChoiceWnd::RecalcLayout()
{
    if (m_hWnd == NULL)
        return;
    CRect client;
    GetClientRect(&client);
    LayoutButtons(client);
    Invalidate(FALSE);
}

// Works out where each button belongs and moves those that are elsewhere. It runs from
// RecalcLayout and again from each DrawBackground, so it must cost nothing when the buttons are in
// place.
void CMessageChoiceWnd::LayoutButtons(const CRect& client)
{
    const UINT flags = SWP_NOZORDER | SWP_NOACTIVATE;
    int m = ScaleY(10);
    int h = ScaleY(55);
    CRect wanted[3];
    if (m_nButtonType == buttonsCustom)
    {
        // Below the band, with room for the message above the first button when there is
        // one.
        int bodyTop = client.top + ScaleY(69) + ScaleY(2);
        // Unscaled, the body starts at 71; with a message the buttons start at 137, 189 and 241,
        // without one the first is at 85. A button that was not made takes no room, as y moves on
        // only past existing ones.
        int y = bodyTop + (m_strText.IsEmpty() ? ScaleY(14) : ScaleY(66));
        m_nButtonsTop = y;
        for (int i = 0; i < 3; i++)
        {
            if (m_buttons[i].GetSafeHwnd() == NULL)
                continue;
            wanted[i].SetRect(ScaleX(8), y, ScaleX(8) + ScaleY(225), y + ScaleY(45));
            y += ScaleY(52);
        }
    }
    else if (m_nButtonType == buttonsYesNo)
    {
        // One margin at each side and two between the buttons: for a width of 240 and m = 10, w is
        // 100 and the buttons span 10 to 110 and 130 to 230.
        int w = (client.Width() - 4 * m) / 2;
        m_nButtonsTop = client.bottom - m - h;
        wanted[0].SetRect(m, m_nButtonsTop, m + w, m_nButtonsTop + h);
        wanted[1].SetRect(3 * m + w, m_nButtonsTop, 3 * m + 2 * w, m_nButtonsTop + h);
    }
    else
    {
        // A single button takes half the width inside the margins, centred: for a width of 240 and
        // m = 10, w is 110 and it spans 65 to 175.
        int w = (client.Width() - 2 * m) / 2;
        m_nButtonsTop = client.bottom - m - h;
        wanted[0].SetRect(m + w / 2, m_nButtonsTop, m + w / 2 + w, m_nButtonsTop + h);
    }
    for (int i = 0; i < 3; i++)
    {
        if (m_buttons[i].GetSafeHwnd() == NULL)
            continue;
        CRect now;
        m_buttons[i].GetWindowRect(&now);
        // GetWindowRect gives screen coordinates while the wanted rectangles are in client ones;
        // without the conversion they would hardly ever match, and each paint would move the
        // buttons again.
        ScreenToClient(&now);
        if (now != wanted[i])
            m_buttons[i].SetWindowPos(NULL, wanted[i].left, wanted[i].top, wanted[i].Width(), wanted[i].Height(), flags);
    }
}

void CMessageChoiceWnd::DrawBackground(const RECT& rect, CDC* pDC)
{
    CRect client(rect);
    if (client.IsRectEmpty())
        return;
    // Before the painting, as Paint takes the lower edge of the message from m_nButtonsTop.
    LayoutButtons(client);

    CBufferedPaint buffer(pDC->GetSafeHdc(), client);
    Paint(buffer.GetCDC(), client);
}

void CMessageChoiceWnd::Paint(CDC* pDC, const CRect& client)
{
    const SeverityInfo& severity = Severity(m_nIconType);
    int band = ScaleY(69);
    int line = ScaleY(1);
    pDC->FillSolidRect(&client, kBandColor);
    pDC->FillSolidRect(client.left, client.top + band, client.Width(), line, RGB(255, 255, 255));
    pDC->FillSolidRect(client.left, client.top + band + line, client.Width(), line, RGB(0, 0, 0));
    // The band and its two lines add up to the same 69 + 2 that LayoutButtons uses for the body's
    // top; change both together.
    CRect body(client.left, client.top + band + ScaleY(2), client.right, client.bottom);
    pDC->FillSolidRect(&body, severity.body);

    CImageProvider* pImages = NewImageProviderChain(FALSE);
    CAlphaImage* pIcon = pImages->GetImage(severity.pszImage, 48);
    // Without an image the band just stays without an icon. The drawing has to come before the
    // provider chain that gave the icon is deleted.
    if (pIcon != NULL)
        pIcon->DrawAt(pDC, ScaleX(10), ScaleY(10), 255);
    delete pImages;

    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(RGB(255, 255, 255));

    CString title = GetShownTitle();
    CFont* pOldFont = pDC->SelectObject(GetCachedFont(m_nTitleFontHeight, FW_BOLD, FALSE, FALSE));
    CRect titleRect(client.left + ScaleX(68), client.top, client.right - ScaleY(14), client.top + band);
    CRect measured(titleRect);
    pDC->DrawText(title, &measured, DT_CALCRECT | DT_NOPREFIX | DT_SINGLELINE);
    // DT_SINGLELINE ignores line breaks, so a title that contains one is wrapped even if it is
    // narrow enough.
    if (title.Find(_T('\n')) < 0 && measured.Width() <= titleRect.Width())
    {
        pDC->DrawText(title, &titleRect, DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER);
    }
    else
    {
        CRect wrapped(titleRect);
        pDC->DrawText(title, &wrapped, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
        CRect rc(titleRect);
        // Only the top moves to centre the block; a title taller than the band starts at the
        // band's top.
        if (wrapped.Height() < rc.Height())
            rc.top += (rc.Height() - wrapped.Height()) / 2;
        pDC->DrawText(title, &rc, DT_NOPREFIX | DT_WORDBREAK);
    }

    if (!m_strText.IsEmpty())
    {
        // The font returned here is ignored on purpose: pOldFont already holds the context's own,
        // which is put back at the end.
        pDC->SelectObject(GetCachedFont(m_nTextFontHeight, FW_NORMAL, FALSE, FALSE));
        CRect space(client.left + m_nTextMargin, body.top, client.right - m_nTextMargin, m_nButtonsTop);
        if (space.Width() > 0 && space.Height() > 0)
        {
            CRect block(space);
            pDC->DrawText(m_strText, &block, DT_CALCRECT | DT_NOPREFIX | DT_WORDBREAK);
            // A single word wider than the space makes DT_CALCRECT widen the block; the limit
            // keeps the left edge from moving out of the space. Otherwise the block is centred:
            // 150 wide in 212 starts 31 further in.
            int width = (std::min)((int)block.Width(), (int)space.Width());
            int height = block.Height();
            CRect rc(space);
            rc.left += (space.Width() - width) / 2;
            rc.right = rc.left + width;
            if (height < space.Height())
            {
                rc.top += (space.Height() - height) / 2;
                rc.bottom = rc.top + height;
            }
            pDC->DrawText(m_strText, &rc, DT_NOPREFIX | DT_WORDBREAK);
        }
    }
    pDC->SelectObject(pOldFont);
}

void CMessageChoiceWnd::OnButton(UINT nId)
{
    // Subscribers get the id before the page closes itself.
    FireWordEvent(m_buttonEvent, nId);
    OnClose();
}

// ---------------------------------------------------------------------------------------

CMessageChoiceDlg::CMessageChoiceDlg()
{
}

CMessageChoiceDlg::~CMessageChoiceDlg()
{
}

BOOL CMessageChoiceDlg::OnInitDialog()
{
    if (m_pSoftKeyBar != NULL)
        m_pSoftKeyBar->EnableSip(FALSE);
    SetKeepDoneButton(FALSE);
    CVKOLayoutDlg::OnInitDialog();

    CRect client;
    GetClientRect(&client);
    m_wnd.Create(client, this);
    m_wnd.ShowPage();
    m_layout.AddRow(&m_wnd, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE, 1);
    // A caller who subscribed through GetMessageWnd before DoModal keeps the event to itself, and
    // then a press does not reach OnButtonPressed. The check also keeps a second DoModal from
    // subscribing the dialog twice.
    if (m_wnd.m_buttonEvent.IsEmpty())
        m_wnd.m_buttonEvent.Subscribe(new CDelegate(this, &CMessageChoiceDlg::OnButtonPressed));
    RecalcLayout();
    return TRUE;
}

void CMessageChoiceDlg::OnButtonPressed(UINT nId)
{
    // The button ids start at 10001, so they cannot be mistaken for the IDCANCEL of Back and
    // Escape.
    EndDialog((int)nId);
}
