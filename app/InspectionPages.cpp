/*
 * Shows an inspection and collects the user's input without changing which articles the inspection
 * holds: taps and buttons become events, and the subscriber does the work. The two list pages keep
 * a separate object list as the model of their list view and refill it in OnRefresh, so a change
 * to the inspection becomes visible only after a refresh. The count page writes the new count into
 * its article before it fires, because the receiver reads it from there. The destructors destroy
 * the window first, while the controls and models it uses still exist, and only then drop
 * delegates and references.
 */
#include "app/InspectionPages.h"
#include "app/DataStore.h"
#include "app/Inspection.h"
#include "app/RecordLists.h"
#include "app/RowPainters.h"
#include "app/UserData.h"
#include "ui/Dpi.h"
#include "ui/FontCache.h"
#include "ui/ImageProvider.h"
#include "ui/MessageBoxDlg.h"
#include "ui/ObjectListModel.h"
#include "ui/VKOFormLayout.h"
#include "ui/VKOHeader.h"
#include "ui/VKOSoftKeyBar.h"
#include "resources/resource.h"

namespace
{

// A button that can't be created is left without font and image. The rectangle only gives the
// size, 116 by 45 before scaling; the layout places the button later.
void MakeButton(CCustomButton& button, UINT nTextId, LPCTSTR pszImage, CImageProvider* pImages, CWnd* pParent,
                UINT nId)
{
    CRect rect(0, 0, ScaleX(116), ScaleY(45));
    if (!button.Create(CString(MAKEINTRESOURCE(nTextId)), WS_CHILD | WS_VISIBLE, rect, pParent, nId))
        return;
    button.SetFont(GetCachedFont(17, FW_BOLD, FALSE, FALSE));
    if (pImages != NULL)
        button.SetImage(pImages->GetImage(pszImage, 24), FALSE);
}

// The article lists of both pages: the article painter, shaded rows, "No articles" when empty.
BOOL CreateArticleList(CVKOListView& list, CVKOObjectList* pModel, DWORD dwStyle, const RECT& rect, CWnd* pParent)
{
    CArticleRenderer* pRenderer = new CArticleRenderer;
    list.SetRenderer(pRenderer);
    // The list has been given the painter, so the reference from new is dropped here; otherwise
    // the painter would outlive the list.
    pRenderer->Release();
    list.SetModel(pModel);
    list.SetAlternateRows(TRUE);
    list.SetEmptyText(CString(MAKEINTRESOURCE(IDS_INSPECTION_NO_ARTICLES)));
    // Only the size of the page's rectangle is used, moved to the origin, because a child window
    // is placed in its parent's client coordinates.
    CRect client(0, 0, rect.right - rect.left, rect.bottom - rect.top);
    return list.Create(dwStyle, client, pParent, 0);
}

} // namespace

// ---- Inspection page --------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CInspectionWnd, CVKOLayoutWnd)

BEGIN_MESSAGE_MAP(CInspectionWnd, CVKOLayoutWnd)
    ON_CONTROL(EN_SETFOCUS, CInspectionWnd::RouteFieldId, &CInspectionWnd::OnRouteFieldFocus)
END_MESSAGE_MAP()

CInspectionWnd::CInspectionWnd(CInspection* pInspection, CImageProvider* pImages)
    : m_pImages(pImages), m_pInspection(pInspection), m_pArticles(new CVKOObjectList)
{
    if (m_pInspection != NULL)
        m_pInspection->AddRef();
    // The page shows the articles sorted by text, while the inspection keeps them in the order
    // they were set.
    m_pArticles->SetCompare(CompareByText);
}

CInspectionWnd::~CInspectionWnd()
{
    // This has to happen here and not in a base destructor: by then the edit field, buttons and
    // list of this class would already be gone.
    if (m_hWnd != NULL)
        DestroyWindow();
    m_list.m_selectionEvent.RemoveAll();
    m_addButton.GetClickEvent().RemoveAll();
    m_finishButton.GetClickEvent().RemoveAll();
    m_pArticles->Release();
    m_pArticles = NULL;
    if (m_pInspection != NULL)
        m_pInspection->Release();
    m_pInspection = NULL;
    m_routeNumberEvent.RemoveAll();
    m_addArticleEvent.RemoveAll();
    m_articleEvent.RemoveAll();
    m_finishEvent.RemoveAll();
}

void CInspectionWnd::CreateContent(const RECT& rect)
{
    GetOrCreateHeader(CString(MAKEINTRESOURCE(IDS_INSPECTION_TITLE)), ScaleY(25));
    SetBackText(CString(MAKEINTRESOURCE(IDS_CANCEL)));
    m_pSoftKeyBar->EnableSip(FALSE);
    m_pLayout->SetRowSpacing(ScaleY(4));
    m_pLayout->SetMargins(ScaleX(4), 0, ScaleX(4), 0);
    CVKOLayoutWnd::CreateContent(rect);

    CRect none(0, 0, 0, 0);
    // A control whose window can't be made gets no row, and the page still works with the rest;
    // OnRefresh tests the window handles for the same reason.
    if (m_routeField.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, none, this, RouteFieldId))
    {
        m_routeField.SetFont(GetCachedFont(16, FW_BOLD, FALSE, FALSE));
        m_pLayout->AddRow(&m_routeField, CString(MAKEINTRESOURCE(IDS_INSPECTION_ROUTE_LABEL)), 0, 1);
    }

    if (CreateArticleList(m_list, m_pArticles, WS_CHILD | WS_VISIBLE | WS_BORDER, rect, this))
    {
        m_list.m_selectionEvent.Subscribe(new CDelegate(this, &CInspectionWnd::OnArticleSelected));
        m_pLayout->AddRow(&m_list, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE, 1);
    }

    MakeButton(m_addButton, IDS_INSPECTION_ADD_ARTICLE, _T("add"), m_pImages, this, AddArticleId);
    m_addButton.GetClickEvent().Subscribe(new CDelegate(this, &CInspectionWnd::OnAddClicked));
    m_pLayout->AddBottomControl(&m_addButton);
    MakeButton(m_finishButton, IDS_INSPECTION_FINISH, _T("acked"), m_pImages, this, FinishId);
    m_finishButton.GetClickEvent().Subscribe(new CDelegate(this, &CInspectionWnd::OnFinishClicked));
    m_pLayout->AddBottomControl(&m_finishButton);
}

// Rebuilds the page from the inspection: the route number goes into the field, and the article
// model is emptied, refilled and sorted before the list reloads. The inspection's own array is
// only read, so its order, which ToXml uses, is not touched by the sort.
void CInspectionWnd::OnRefresh()
{
    if (m_pInspection == NULL)
        return;
    if (m_routeField.GetSafeHwnd() != NULL)
        m_routeField.SetText(m_pInspection->GetRouteNumber());
    m_pArticles->RemoveAll();
    const CPtrArray& articles = m_pInspection->GetArticles();
    for (INT_PTR i = 0; i < articles.GetSize(); i++)
        m_pArticles->Add((CArticle*)articles.GetAt(i));
    m_pArticles->Sort();
    if (m_list.GetSafeHwnd() != NULL)
        m_list.Reload();
}

void CInspectionWnd::OnClose()
{
    // Either one counts as work: a route number without articles asks, and so does an article
    // without a route number. With neither, the page closes at once.
    BOOL bStarted = m_pInspection != NULL
                    && (!m_pInspection->GetRouteNumber().IsEmpty() || m_pInspection->GetArticleCount() > 0);
    if (bStarted && !AskYesNo(CString(MAKEINTRESOURCE(IDS_INSPECTION_ASK_DISCARD))))
        return;
    CVKOLayoutWnd::OnClose();
}

void CInspectionWnd::OnArticleSelected(WPARAM wObject, LPARAM lRow)
{
    (void)lRow;
    // The row's object arrives as a bare CVKOObject, so its runtime class is checked before the
    // cast.
    CVKOObject* pObject = (CVKOObject*)wObject;
    if (pObject == NULL || !pObject->IsKindOf(RUNTIME_CLASS(CArticle)))
        return;
    // The pointer is converted to CArticle before it becomes a WPARAM, since the receiver casts
    // the number straight back to a CArticle pointer.
    FireEvent(m_articleEvent, (WPARAM)(CArticle*)pObject, 0);
}

void CInspectionWnd::OnAddClicked(WPARAM, LPARAM)
{
    FireEvent(m_addArticleEvent);
}

void CInspectionWnd::OnFinishClicked(WPARAM, LPARAM)
{
    FireEvent(m_finishEvent);
}

void CInspectionWnd::OnRouteFieldFocus()
{
    // The number is typed on the route number page, never in the field itself.
    FireEvent(m_routeNumberEvent);
    // The focus leaves the field so that a later tap gives it the focus again. If it stayed there,
    // no new EN_SETFOCUS would come and the route number page could not be opened a second time.
    if (m_finishButton.GetSafeHwnd() != NULL)
        m_finishButton.SetFocus();
}

// ---- Article count ----------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CArticleCountWnd, CKeypadPage)

CArticleCountWnd::CArticleCountWnd(CArticle* pArticle)
    : CKeypadPage(IDS_ARTICLE_COUNT_TITLE), m_pArticle(pArticle)
{
    // The page keeps the article alive by itself: the caller may release its own reference right
    // after making the page, and the inspection may drop the article while the count event runs.
    if (m_pArticle != NULL)
        m_pArticle->AddRef();
}

CArticleCountWnd::~CArticleCountWnd()
{
    if (m_hWnd != NULL)
        DestroyWindow();
    m_countEvent.RemoveAll();
    if (m_pArticle != NULL)
        m_pArticle->Release();
    m_pArticle = NULL;
}

void CArticleCountWnd::CreateContent(const RECT& rect)
{
    SetBackText(CString(MAKEINTRESOURCE(IDS_CANCEL)));
    CKeypadPage::CreateContent(rect);
}

void CArticleCountWnd::ConfigureKeypad(CKeypadWnd* pKeypad)
{
    pKeypad->SetMode(CKeypadWnd::modeDigits);
    pKeypad->SetDigitsOnly(TRUE);
    pKeypad->SetMaxLength(MaxCountDigits);
    // A count of 0 is not shown. The field then starts empty, so pressing OK without typing beeps
    // instead of reporting 0 and removing the article.
    if (m_pArticle != NULL && m_pArticle->GetCount() > 0)
        pKeypad->SetValueInt(m_pArticle->GetCount());
}

// Checks the text first and marks the page as answered only when it is valid, so a beep leaves the
// page open for another try. An OK that arrives after the answer is ignored.
void CArticleCountWnd::OnKeypadOk()
{
    if (m_bAnswered || m_pKeypad == NULL || m_pArticle == NULL)
        return;
    // Brings the keypad's value up to date with what was typed before it is read.
    m_pKeypad->UpdateValue();
    CString text = m_pKeypad->GetValueText();
    // One to nine characters, each from 0 to 9: "12" passes, while an empty text, "1,5" or ten
    // digits beep. The largest accepted value, 999999999, is below the int limit of 2147483647.
    BOOL bDigits = !text.IsEmpty() && text.GetLength() <= MaxCountDigits;
    for (int i = 0; bDigits && i < text.GetLength(); i++)
        bDigits = text[i] >= _T('0') && text[i] <= _T('9');
    if (!bDigits)
    {
        ::MessageBeep(0);
        return;
    }
    // Marked before the event fires, so that a key or tap handled while the subscribers run can't
    // answer a second time. The result needs no test, as m_bAnswered was checked at the top.
    Answer();
    m_pArticle->SetCount((int)m_pKeypad->GetValueLong());
    FireEvent(m_countEvent, (WPARAM)m_pArticle, 0);
    OnClose();
}

void CArticleCountWnd::OnKeypadCancel()
{
    // After OK or an earlier cancel the page is already closing, and a second OnClose is avoided.
    if (!Answer())
        return;
    OnClose();
}

// ---- Article selection ------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSelectArticleWnd, CVKOLayoutWnd)

CSelectArticleWnd::CSelectArticleWnd(CDataStore* pStore, CInspection* pInspection)
    : m_pStore(pStore), m_pArticles(new CVKOObjectList), m_pInspection(pInspection)
{
    if (m_pInspection != NULL)
        m_pInspection->AddRef();
}

CSelectArticleWnd::~CSelectArticleWnd()
{
    if (m_hWnd != NULL)
        DestroyWindow();
    m_list.m_selectionEvent.RemoveAll();
    m_pArticles->Release();
    m_pArticles = NULL;
    if (m_pInspection != NULL)
        m_pInspection->Release();
    m_pInspection = NULL;
    m_articleEvent.RemoveAll();
}

void CSelectArticleWnd::CreateContent(const RECT& rect)
{
    GetOrCreateHeader(CString(MAKEINTRESOURCE(IDS_SELECT_ARTICLE_TITLE)), ScaleY(25));
    SetBackText(CString(MAKEINTRESOURCE(IDS_CANCEL)));
    m_pSoftKeyBar->EnableSip(FALSE);
    CVKOLayoutWnd::CreateContent(rect);

    if (CreateArticleList(m_list, m_pArticles, WS_CHILD | WS_VISIBLE, rect, this))
    {
        m_list.m_selectionEvent.Subscribe(new CDelegate(this, &CSelectArticleWnd::OnArticleSelected));
        m_pLayout->AddRow(&m_list, _T(""), ROW_FILL_ALONE | ROW_EDGE_TO_EDGE, 1);
    }
}

// Lists what can still be added. With articles 1, 2 and 3 in the catalogue and 2 in the
// inspection, the list shows 1 and 3. Without an inspection the whole catalogue is shown, and
// without a store the list stays empty.
void CSelectArticleWnd::OnRefresh()
{
    m_pArticles->RemoveAll();
    if (m_pStore != NULL)
    {
        CPtrArray catalogue;
        m_pStore->CopyArticles(catalogue);
        for (INT_PTR i = 0; i < catalogue.GetSize(); i++)
        {
            CArticle* pArticle = (CArticle*)catalogue.GetAt(i);
            if (m_pInspection == NULL || !m_pInspection->HasArticle(pArticle->GetId()))
                m_pArticles->Add(pArticle);
            // CopyArticles hands out one reference per article. It is given back for the articles
            // that were left out as well as for those added, or they would leak.
            pArticle->Release();
        }
    }
    if (m_list.GetSafeHwnd() != NULL)
        m_list.Reload();
}

void CSelectArticleWnd::OnArticleSelected(WPARAM wObject, LPARAM lRow)
{
    (void)lRow;
    CVKOObject* pObject = (CVKOObject*)wObject;
    if (pObject == NULL || !pObject->IsKindOf(RUNTIME_CLASS(CArticle)))
        return;
    FireEvent(m_articleEvent, (WPARAM)(CArticle*)pObject, 0);
}
