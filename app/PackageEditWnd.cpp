/*
 * Shows the packages collected so far and turns taps, commands and scans into events for the
 * page's owner. CreateContent builds the list and buttons; OnRefresh rereads the lines and updates
 * the list, the header count and the Finish button. Scans reach OnScan by message, or from
 * PreTranslateMessage where the scanner types its codes, and leave as the barcode event. While
 * OnBack has its question open, m_bAsking makes OnScan park codes in m_heldScans. Drawing a row
 * records the marker's left edge, which OnTap reads to tell a marker tap from a row tap.
 */
#include "app/PackageEditWnd.h"
#include "app/PackageHeader.h"
#include "app/UserData.h"
#include "devices/CameraCapture.h"
#include "devices/ScannerWindow.h"
#include "foundation/DeviceModel.h"
#include "foundation/ScanSource.h"
#include "foundation/Utils.h"
#include "foundation/WindowMessages.h"
#include "resources/resource.h"
#include "ui/AlphaImage.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/ImageProvider.h"
#include "ui/MessageBoxDlg.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOHeader.h"
#include "ui/VKOSoftKeyBar.h"

namespace
{

// The terminator that the keyboard-wedge scanner types after a code.
const TCHAR kWedgeTerminator = _T(';');
const int kButtonWidth = 116;
const int kButtonHeight = 45;
const int kButtonImageSize = 24;
const int kMarkerImageSize = 24;
const int kMarkerCorner = 5;

}

// ---------------------------------------------------------------------------------------

CPackageLineRenderer::CPackageLineRenderer(CImageProvider* pImages, BOOL bPicturesEnabled)
    : m_pImages(pImages), m_bShowMarker(bPicturesEnabled && IsCameraPresent() ? 1 : 0), m_nActionLeft(-1)
{
}

// An empty result (no line, or neither weight nor value) tells DrawContent to centre the barcode
// alone. A weight of 2.5 with the value "A" gives "2.50 kg, A".
CString CPackageLineRenderer::SecondLine(const CPackageLine* pLine)
{
    CString text;
    if (pLine == NULL)
        return text;
    CString value;
    if (pLine->GetValue() != NULL)
        value = pLine->GetValue()->GetEfvt();
    BOOL bValue = pLine->GetValue() != NULL;
    if (pLine->GetWeight() > 0 && bValue)
        text.Format(LoadText(IDS_PACKAGE_WEIGHT_VALUE), pLine->GetWeight(), (LPCTSTR)value);
    else if (pLine->GetWeight() > 0)
        text.Format(LoadText(IDS_PACKAGE_WEIGHT), pLine->GetWeight());
    else if (bValue)
        text = value;
    return text;
}

void CPackageLineRenderer::DrawContent(CDC* pDC, CCountedPtr row)
{
    CVKOObject* pObject = row.GetObject();
    // The row's object is cast without a check below, so other classes must be turned away here.
    if (pDC == NULL || pObject == NULL || !pObject->IsKindOf(RUNTIME_CLASS(CPackageLine)))
        return;
    const CPackageLine* pLine = (const CPackageLine*)pObject;
    CRect rect(row->m_rect);
    CRect text(rect);
    text.left += ScaleX(4);

    if (m_bShowMarker)
    {
        CAlphaImage* pImage = m_pImages != NULL ? m_pImages->GetImage(_T("camera"), kMarkerImageSize) : NULL;
        int nImageWidth = pImage != NULL ? pImage->GetWidth() : ScaleX(kMarkerImageSize);
        int nImageHeight = pImage != NULL ? pImage->GetHeight() : ScaleY(kMarkerImageSize);
        int nMargin = (rect.Height() - nImageHeight) / 2;
        // An image as tall as the row or taller would leave a zero or negative margin; the
        // fallback keeps the box inside the row.
        if (nMargin < ScaleY(1))
            nMargin = ScaleY(2);
        int nBoxHeight = rect.Height() - 2 * nMargin;
        // At scale 1, a row 40 high with a 24 by 24 image has a margin of 8 and a box 28 wide and
        // 24 high, ending 4 before the row's right edge. The frame is drawn 2 larger on each side,
        // then the box shrinks back to place the image.
        CRect box(rect.right - ScaleX(4) - (nBoxHeight + ScaleX(4)), rect.top + nMargin, rect.right - ScaleX(4),
                  rect.top + nMargin + nBoxHeight);
        box.InflateRect(ScaleX(2), ScaleY(2));
        CBrush brush(::GetSysColor(COLOR_SCROLLBAR));
        CBrush* pOldBrush = pDC->SelectObject(&brush);
        pDC->RoundRect(&box, CPoint(kMarkerCorner, kMarkerCorner));
        // The brush must leave the device context before its destructor deletes it at the end of
        // this block.
        pDC->SelectObject(pOldBrush);
        box.DeflateRect(ScaleX(2), ScaleY(2));
        if (pImage != NULL)
            pImage->DrawAt(pDC, box.left + (box.Width() - nImageWidth) / 2, box.top, 255);
        CRect action(box);
        // The tap zone reaches one image width further left than the box, for an easier hit. In
        // the example above it is 52 wide, and the text ends where it begins.
        action.left -= nImageWidth;
        row->m_rcAction = action;
        m_nActionLeft = action.left;
        text.right = action.left;
    }

    pDC->SetBkMode(TRANSPARENT);
    CString second = SecondLine(pLine);
    CFont* pOldFont = pDC->SelectObject(GetCachedFont(14, FW_BOLD, FALSE, FALSE));
    CRect barcode(text);
    if (!second.IsEmpty())
    {
        barcode.top += ScaleY(4);
        pDC->DrawText(pLine->GetBarcode(), &barcode, DT_NOPREFIX | DT_SINGLELINE | DT_END_ELLIPSIS);
        // The font returned here is the bold one, so it is dropped; pOldFont must keep the
        // original for the restore at the end.
        pDC->SelectObject(GetCachedFont(14, FW_NORMAL, FALSE, FALSE));
        CRect below(text);
        below.top = barcode.top + ScaleY(2) + ScaleY(14);
        pDC->DrawText(second, &below, DT_NOPREFIX | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    else
    {
        pDC->DrawText(pLine->GetBarcode(), &barcode, DT_NOPREFIX | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    }
    pDC->SelectObject(pOldFont);
}

// Compares x with the edge recorded by the last drawing, so a marker tap works on rows that are
// not selected. It fires the action event and skips the base class, which leaves the selection
// alone. A tap beside the marker, or where there is no row object, takes the normal path.
void CPackageListView::OnTap(int x, int y)
{
    CPackageLineRenderer* pRenderer = (CPackageLineRenderer*)GetRenderer();
    if (pRenderer != NULL && pRenderer->ShowsMarker() && pRenderer->GetActionLeft() >= 0 &&
        x > pRenderer->GetActionLeft())
    {
        CCountedPtr row = GetItem(IndexFromPoint(x, y));
        if (row.GetObject() != NULL)
        {
            FireEvent(m_actionEvent, (WPARAM)row.GetObject(), (LPARAM)row.Get());
            return;
        }
    }
    CVKOListView::OnTap(x, y);
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPackageEditWnd, CVKOLayoutWnd)

BEGIN_MESSAGE_MAP(CPackageEditWnd, CVKOLayoutWnd)
    ON_COMMAND(IDC_PACKAGES_MANUAL, &CPackageEditWnd::OnManual)
    ON_COMMAND(IDOK, &CPackageEditWnd::OnFinish)
    ON_COMMAND(IDCANCEL, &CPackageEditWnd::OnCancelCommand)
    ON_MESSAGE(WM_VKO_PAGE_SCAN, &CPackageEditWnd::OnScan)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CPackageEditWnd::CPackageEditWnd(CPackageHeader* pRegistration, BOOL bPicturesEnabled, CImageProvider* pImages)
    : m_pLines(new CPackageLineList(pRegistration)),
      m_pRegistration(pRegistration),
      m_bPicturesEnabled(bPicturesEnabled ? 1 : 0),
      m_bTypedMode(IsOpticonH21() ? 1 : 0),
      m_pImages(pImages),
      m_pOwnImages(NULL),
      m_nDiscardQuestionId(0),
      m_bAsking(0)
{
    if (m_pRegistration != NULL)
        m_pRegistration->AddRef();
    // m_pOwnImages is set only for a provider made here; the destructor deletes that one and
    // leaves a caller's provider alone.
    if (m_pImages == NULL)
        m_pImages = m_pOwnImages = NewImageProviderChain(FALSE);
}

CPackageEditWnd::CPackageEditWnd(CDriverRoute* pRoute, CImageProvider* pImages)
    : m_pLines(new CPackageLineList(pRoute)),
      m_pRegistration(NULL),
      m_bPicturesEnabled(0),
      m_bTypedMode(IsOpticonH21() ? 1 : 0),
      m_pImages(pImages),
      m_pOwnImages(NULL),
      m_nDiscardQuestionId(0),
      m_bAsking(0)
{
    if (m_pImages == NULL)
        m_pImages = m_pOwnImages = NewImageProviderChain(FALSE);
}

CPackageEditWnd::~CPackageEditWnd()
{
    // Destroying the window here, while this class is still whole, lets OnDestroy run with its
    // members intact.
    if (m_hWnd != NULL)
        DestroyWindow();
    m_list.m_selectionEvent.RemoveAll();
    m_list.m_actionEvent.RemoveAll();
    // The list and the buttons draw from the provider until their windows are gone.
    m_list.SetModel(NULL);
    m_manualButton.SetImage(NULL, FALSE);
    m_finishButton.SetImage(NULL, FALSE);
    m_pLines->Release();
    m_pLines = NULL;
    if (m_pRegistration != NULL)
        m_pRegistration->Release();
    m_pRegistration = NULL;
    if (CScannerWindow::IsActive())
        CScannerWindow::GetInstance()->Stop();
    m_manualEvent.RemoveAll();
    m_packageTappedEvent.RemoveAll();
    m_markerTappedEvent.RemoveAll();
    m_barcodeEvent.RemoveAll();
    m_finishEvent.RemoveAll();
    delete m_pOwnImages;
    m_pOwnImages = NULL;
}

void CPackageEditWnd::CreateContent(const RECT& rect)
{
    CString title;
    title.Format(LoadText(IDS_PACKAGES_TITLE), 0);
    CVKOHeader* pHeader = GetOrCreateHeader(title, ScaleY(25));
    // GetOrCreateHeader may hand back an existing header; a second subscription would run OnBack
    // twice for one press.
    if (pHeader->m_buttonCallbacks.IsEmpty())
        pHeader->m_buttonCallbacks.Subscribe(new CMemberDelegate(this, &CPackageEditWnd::OnBack));

    m_pSoftKeyBar->EnableSip(FALSE);
    CVKOLayoutWnd::CreateContent(rect);

    CPackageLineRenderer* pRenderer = new CPackageLineRenderer(m_pImages, m_bPicturesEnabled);
    m_list.SetRenderer(pRenderer);
    // The list holds the renderer from here on; this gives up the reference that came with new.
    pRenderer->Release();
    m_list.SetModel(m_pLines);
    m_list.SetAlternateRows(TRUE);
    m_list.SetEmptyText(LoadText(IDS_PACKAGES_EMPTY));
    CRect client(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    if (m_list.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, client, this, 0))
        m_pLayout->AddRow(&m_list, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE, 1);
    m_list.SetItemHeight(ScaleY(40));
    m_list.m_selectionEvent.Subscribe(new CDelegate(this, &CPackageEditWnd::OnRowSelected));
    m_list.m_actionEvent.Subscribe(new CDelegate(this, &CPackageEditWnd::OnRowAction));

    CRect button(0, 0, ScaleX(kButtonWidth), ScaleY(kButtonHeight));
    if (m_manualButton.Create(LoadText(IDS_PACKAGES_MANUAL), WS_CHILD | WS_VISIBLE, button, this, IDC_PACKAGES_MANUAL))
    {
        // Without a font of its own the button draws in the narrow system font.
        m_manualButton.SetFont(GetCachedFont(17, FW_BOLD, FALSE, FALSE));
        m_manualButton.SetImage(m_pImages->GetImage(_T("package_edit"), kButtonImageSize), FALSE);
        m_pLayout->AddBottomControl(&m_manualButton);
    }
    if (m_finishButton.Create(LoadText(IDS_PACKAGES_FINISH), WS_CHILD | WS_VISIBLE, button, this, IDOK))
    {
        m_finishButton.SetFont(GetCachedFont(17, FW_BOLD, FALSE, FALSE));
        m_finishButton.SetImage(m_pImages->GetImage(_T("acked"), kButtonImageSize), FALSE);
        // Finish stays disabled until OnRefresh has counted at least one package.
        m_finishButton.EnableWindow(FALSE);
        m_pLayout->AddBottomControl(&m_finishButton);
    }
}

// The line list is reloaded first, because the list view, the title and the Finish button all
// depend on its new content. The window checks let a refresh come before the controls exist.
void CPackageEditWnd::OnRefresh()
{
    m_pLines->Reload();
    if (m_list.GetSafeHwnd() != NULL)
        m_list.Reload();
    int nCount = m_pLines->GetCount();
    if (CVKOHeader* pHeader = GetHeader())
    {
        CString title;
        title.Format(LoadText(IDS_PACKAGES_TITLE), nCount);
        pHeader->SetTitle(title);
        if (pHeader->GetSafeHwnd() != NULL)
            pHeader->Invalidate();
    }
    if (m_finishButton.GetSafeHwnd() != NULL)
        m_finishButton.EnableWindow(nCount > 0);
    m_pSoftKeyBar->Hide(FALSE);
}

void CPackageEditWnd::OnShown()
{
    CScannerWindow::GetInstance()->Start();
    // In typed mode the codes arrive as WM_CHAR in PreTranslateMessage, so the page does not
    // listen for scan messages.
    if (!m_bTypedMode)
        m_scanner.Start(m_hWnd);
}

void CPackageEditWnd::OnHidden()
{
    // The scanner keeps running for the page above.
    m_scanner.Stop();
}

// Takes over the event passed in lParam: the text is copied out, then the event is deleted on both
// the empty and the normal path. Callers must pass one made with new and not touch it afterwards.
LRESULT CPackageEditWnd::OnScan(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    CScanEvent* pEvent = (CScanEvent*)lParam;
    if (pEvent == NULL)
        return 0;
    // A scanner's group separator or a trailing blank is no part of the package number.
    CString code = StripControlChars(pEvent->GetText());
    delete pEvent;
    if (code.IsEmpty())
        return 0;
    // The question box runs its own message loop, so scans can get here while OnBack is still
    // waiting for the answer.
    if (m_bAsking)
        m_heldScans.Add(code);
    else
        FireStringEvent(m_barcodeEvent, code);
    return 0;
}

// Typing "123;" collects "123" and hands it to OnScan, which cleans it and holds or fires it like
// a scanned code. A lone ";" yields an empty code, which OnScan ignores. The terminator is
// swallowed, while the other characters also go on to the base class.
BOOL CPackageEditWnd::PreTranslateMessage(MSG* pMsg)
{
    if (m_bTypedMode && pMsg->message == WM_CHAR)
    {
        if ((TCHAR)pMsg->wParam == kWedgeTerminator)
        {
            CString code = m_typed;
            // Emptied before the handlers run: if one of them opens a dialog, characters typed
            // meanwhile start a new code.
            m_typed.Empty();
            OnScan(0, (LPARAM) new CScanEvent(0, code));
            return TRUE;
        }
        m_typed += (TCHAR)pMsg->wParam;
    }
    return CVKOLayoutWnd::PreTranslateMessage(pMsg);
}

void CPackageEditWnd::OnRowSelected(WPARAM wObject, LPARAM lRow)
{
    (void)lRow;
    CVKOObject* pObject = (CVKOObject*)wObject;
    if (pObject != NULL && pObject->IsKindOf(RUNTIME_CLASS(CPackageLine)))
        FireEvent(m_packageTappedEvent, wObject, 0);
}

void CPackageEditWnd::OnRowAction(WPARAM wObject, LPARAM lRow)
{
    (void)lRow;
    CVKOObject* pObject = (CVKOObject*)wObject;
    CPackageLineRenderer* pRenderer = (CPackageLineRenderer*)m_list.GetRenderer();
    // The base list view can raise the action event as well, so the marker is checked again here
    // and not just in OnTap.
    if (pObject == NULL || !pObject->IsKindOf(RUNTIME_CLASS(CPackageLine)) || pRenderer == NULL ||
        !pRenderer->ShowsMarker())
        return;
    FireEvent(m_markerTappedEvent, wObject, 0);
}

void CPackageEditWnd::OnManual()
{
    FireEvent(m_manualEvent);
}

void CPackageEditWnd::OnFinish()
{
    FireEvent(m_finishEvent);
}

void CPackageEditWnd::OnBack()
{
    // A second back or cancel command can arrive through the question's message loop; it must not
    // open another question or close the page under the first.
    if (m_bAsking)
        return;
    // A driver route page has no registration, so it counts as having no work and closes without a
    // question.
    BOOL bWork = m_pRegistration != NULL
                 && (m_pRegistration->GetLineCount() > 0 || m_pRegistration->GetPictures().GetSize() > 0);
    if (bWork && m_nDiscardQuestionId != 0)
    {
        m_bAsking = 1;
        BOOL bLeave = AskYesNo(LoadText(m_nDiscardQuestionId));
        m_bAsking = 0;
        if (!bLeave)
        {
            CStringArray held;
            // The codes are moved to a local copy first, since a handler may show the question
            // again and add to m_heldScans during the loop. m_bAsking is already 0, so scans
            // arriving now are fired directly.
            held.Copy(m_heldScans);
            m_heldScans.RemoveAll();
            for (INT_PTR i = 0; i < held.GetSize(); i++)
                FireStringEvent(m_barcodeEvent, held.GetAt(i));
            return;
        }
        // They were meant for the registration that the user has just discarded.
        m_heldScans.RemoveAll();
    }
    if (m_pRegistration != NULL)
        m_pRegistration->RemoveAllPictures();
    OnClose();
}

void CPackageEditWnd::OnCancelCommand()
{
    OnBack();
}

void CPackageEditWnd::OnDestroy()
{
    // The listener stops first so that it posts nothing more to this window. Scan events still in
    // the queue own heap memory that only OnScan would free, so they are discarded while the
    // window handle is valid.
    m_scanner.Stop();
    CScanEvent::DiscardPosted(m_hWnd, WM_VKO_PAGE_SCAN);
    CVKOLayoutWnd::OnDestroy();
}
