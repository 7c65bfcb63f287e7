/*
 * Keeps one inspection for the whole workflow and lets the pages edit it through events that the
 * methods here subscribe to. An article reaches the inspection by two paths, as a copy from the
 * catalogue or as the inspection's own object tapped in the list; both go through ShowArticleCount
 * and end in OnArticleCount. Start has to run before any page is shown, because it finds the host
 * that supplies the images and takes the finished document.
 */
#include "app/InspectionProcess.h"
#include "app/Inspection.h"
#include "app/InspectionPages.h"
#include "app/RouteNumberWnd.h"
#include "app/UserData.h"
#include "app/WorkflowHost.h"
#include "messaging/XMLElement.h"
#include "ui/MessageBoxDlg.h"
#include "ui/VKOProcessController.h"
#include "resources/resource.h"

IMPLEMENT_DYNAMIC(CInspectionProcess, CVKOStackProcess)

CInspectionProcess::CInspectionProcess(CDataStore* pStore)
    : m_pInspection(new CInspection), m_pHost(NULL), m_pSelectPage(NULL), m_pStore(pStore)
{
}

CInspectionProcess::~CInspectionProcess()
{
    m_pInspection->Release();
    m_pInspection = NULL;
}

void CInspectionProcess::Start(const RECT& client)
{
    (void)client;
    // NULL when the controller is not a CWorkflowHost; the inspection page is then made without
    // images.
    m_pHost = dynamic_cast<CWorkflowHost*>(GetController());
    ShowInspectionPage();
}

void CInspectionProcess::ShowInspectionPage()
{
    CInspectionWnd* pPage = new CInspectionWnd(m_pInspection, m_pHost != NULL ? m_pHost->GetImageProvider() : NULL);
    pPage->m_routeNumberEvent.Subscribe(new CMemberDelegate(this, &CInspectionProcess::ShowRouteNumberPage));
    pPage->m_addArticleEvent.Subscribe(new CMemberDelegate(this, &CInspectionProcess::ShowSelectArticlePage));
    pPage->m_articleEvent.Subscribe(new CDelegate(this, &CInspectionProcess::OnArticleTapped));
    pPage->m_finishEvent.Subscribe(new CMemberDelegate(this, &CInspectionProcess::OnFinish));
    PushAndShowPage(pPage);
}

void CInspectionProcess::ShowRouteNumberPage()
{
    CRouteNumberWnd* pPage = new CRouteNumberWnd(m_pInspection->GetRouteNumber());
    pPage->m_routeNumberEvent.Subscribe(new CStringDelegate(this, &CInspectionProcess::OnRouteNumber));
    PushAndShowPage(pPage);
}

void CInspectionProcess::OnRouteNumber(CString text)
{
    m_pInspection->SetRouteNumber(text);
    RefreshTopPage();
}

void CInspectionProcess::ShowSelectArticlePage()
{
    CSelectArticleWnd* pPage = new CSelectArticleWnd(m_pStore, m_pInspection);
    pPage->m_articleEvent.Subscribe(new CDelegate(this, &CInspectionProcess::OnCatalogueArticle));
    pPage->m_backHandlers.Subscribe(new CMemberDelegate(this, &CInspectionProcess::OnSelectionClosed));
    // Remembered so that OnArticleCount can close this page from the count page above it.
    // OnSelectionClosed clears it again, or the pointer would dangle once the page is gone.
    m_pSelectPage = pPage;
    PushAndShowPage(pPage);
}

void CInspectionProcess::OnSelectionClosed()
{
    m_pSelectPage = NULL;
}

void CInspectionProcess::OnCatalogueArticle(WPARAM wArticle, LPARAM)
{
    CArticle* pArticle = (CArticle*)wArticle;
    if (pArticle == NULL)
        return;
    // The catalogue's own article stays as it is; the count goes on a copy.
    CArticle* pCopy = pArticle->Clone();
    ShowArticleCount(pCopy);
    // The count page holds its own reference. If the user cancels, the copy goes away with that
    // page and the inspection never sees it.
    pCopy->Release();
}

void CInspectionProcess::OnArticleTapped(WPARAM wArticle, LPARAM)
{
    // No copy here: the count page sets the new count directly on the article the inspection
    // holds.
    ShowArticleCount((CArticle*)wArticle);
}

void CInspectionProcess::ShowArticleCount(CArticle* pArticle)
{
    if (pArticle == NULL)
        return;
    CArticleCountWnd* pPage = new CArticleCountWnd(pArticle);
    pPage->m_countEvent.Subscribe(new CDelegate(this, &CInspectionProcess::OnArticleCount));
    PushAndShowPage(pPage);
}

void CInspectionProcess::OnArticleCount(WPARAM wArticle, LPARAM)
{
    CArticle* pArticle = (CArticle*)wArticle;
    if (pArticle == NULL)
        return;
    // A typed 0 takes the article out; for a catalogue copy, which is not in the inspection yet,
    // that does nothing. Other counts add the article or replace the one with the same id.
    if (pArticle->GetCount() == 0)
        m_pInspection->RemoveArticle(pArticle->GetId());
    else
        m_pInspection->SetArticle(pArticle);
    // Set only when the article came from the catalogue. Closing the selection page too brings the
    // user back to the inspection page, as the count page closes itself after this event. A
    // cancelled count fires no event, so the selection page then stays for another choice.
    if (m_pSelectPage != NULL)
        m_pSelectPage->OnClose();
}

void CInspectionProcess::OnFinish()
{
    // Each missing part gets its own message and the process goes on; ValidOk matches no case and
    // falls through to the question.
    switch (m_pInspection->Validate())
    {
    case CInspection::ValidNoRouteNumber:
        ShowMessageId(IDS_INSPECTION_NEED_ROUTE);
        return;
    case CInspection::ValidNoArticle:
        ShowMessageId(IDS_INSPECTION_NEED_ARTICLE);
        return;
    }
    CString question;
    question.LoadString(IDS_INSPECTION_ASK_FINISH);
    if (!AskYesNo(question))
        return;
    // The process ends only once the document is queued. If that fails, the inspection and its
    // counts are kept and Finish can be pressed again.
    if (QueueWorkflowDocument(m_pHost, m_pInspection->ToXml()))
        Finish();
}
