/*
 * Passes a workflow's document to the host's queue and deletes it either way; a NULL document
 * counts as refused.
 */
#include "app/WorkflowHost.h"
#include "messaging/XMLElement.h"
#include "resources/resource.h"
#include "ui/MessageBoxDlg.h"

BOOL QueueWorkflowDocument(CWorkflowHost* pHost, CXMLElement* pDocument)
{
    CString guid = pHost != NULL && pDocument != NULL ? pHost->Enqueue(pDocument) : CString();
    delete pDocument;
    if (guid.IsEmpty())
    {
        ShowMessageId(IDS_DOCUMENT_NOT_QUEUED);
        return FALSE;
    }
    return TRUE;
}
