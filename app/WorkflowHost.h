#pragma once
// What the inspection and driver-route workflows need of the controller that runs them: the
// program's image provider and the outgoing queue. The main controller implements it; a
// process finds it as its controller.
#include "afx.h"

class CImageProvider;
class CXMLElement;

class CWorkflowHost
{
public:
    // The images of the program's chain; NULL for none.
    virtual CImageProvider* GetImageProvider() const = 0;
    // The document's compact text queued under a new GUID, which is returned; the document
    // stays the caller's. Empty when the queue refused it.
    virtual CString Enqueue(const CXMLElement* pDocument) = 0;

protected:
    ~CWorkflowHost() {}
};

// Queues a workflow's document (deleted here) through the host; FALSE, with the user told,
// when there is no host or the queue refused it. A refused document is not lost: the
// workflow stays where it is, and Finish can be tried again.
BOOL QueueWorkflowDocument(CWorkflowHost* pHost, CXMLElement* pDocument);
