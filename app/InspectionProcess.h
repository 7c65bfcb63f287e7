#pragma once
// The inspection control workflow: the inspection page first, the route number, article
// selection and article count pages above it; Finish queues the "inspection" document
// through the controller that runs the process (a CWorkflowHost) and ends the process.
// Leaving the inspection page ends it without queuing. User-interface thread only.
//
//     pController->Push(new CInspectionProcess(pStore));
#include "ui/VKOProcess.h"

class CArticle;
class CDataStore;
class CInspection;
class CSelectArticleWnd;
class CWorkflowHost;

class CInspectionProcess : public CVKOStackProcess
{
    DECLARE_DYNAMIC(CInspectionProcess)

public:
    // The store is not owned and must outlive the process.
    explicit CInspectionProcess(CDataStore* pStore);
    virtual ~CInspectionProcess();

    virtual void Start(const RECT& client);

    CInspection* GetInspection() const { return m_pInspection; }

protected:
    void ShowInspectionPage();
    void ShowRouteNumberPage();
    void OnRouteNumber(CString text);
    void ShowSelectArticlePage();
    void OnSelectionClosed();
    void OnCatalogueArticle(WPARAM wArticle, LPARAM);
    void ShowArticleCount(CArticle* pArticle);
    void OnArticleTapped(WPARAM wArticle, LPARAM);
    void OnArticleCount(WPARAM wArticle, LPARAM);
    void OnFinish();

    CInspection* m_pInspection;
    CWorkflowHost* m_pHost;
    CSelectArticleWnd* m_pSelectPage;   // not owned; NULL while none is open
    CDataStore* m_pStore;
};
