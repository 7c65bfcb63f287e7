#pragma once
// The road of one event registration: the location (none, one, several or typed), the
// status value, the packages scanned or typed with their weights, values and pictures, the
// signature, and on Finish the registration queued through the main controller that runs
// the process. The standard kind asks each package's value after its scan (and its weight
// first when the event code asks for weights); the "spe" kind asks one value for the whole
// registration before the package page and never a weight.
//
//     CEventRegistrationProcess* pProcess = NewEventRegistrationProcess(pCode, pTracker);
//     pProcess->SetBackText(_T("Cancel"));
//     pController->Push(pProcess);
//
// Scans that arrive while one of the process's questions or dialogs is open are held and
// handled in their order once the package page is on top again; none is lost and none is
// handled inside the dialog. A registration is released, and its picture and signature
// files deleted, only after its documents are in the queue, or when the user leaves it.
// User-interface thread only.
#include "ui/VKOProcess.h"

class CEventCode;
class CEventFieldValue;
class CGPSTracker;
class CLocation;
class CMainController;
class CPackageEditWnd;
class CPackageHeader;
class CPackageLine;

class CEventRegistrationProcess : public CVKOStackProcess
{
    DECLARE_DYNAMIC(CEventRegistrationProcess)

public:
    // Takes a reference on the event code; the tracker is not owned (NULL: no position).
    CEventRegistrationProcess(CEventCode* pEventCode, CGPSTracker* pTracker);
    // Releases the event code, the registration and the current package and stops the
    // scanner.
    virtual ~CEventRegistrationProcess();

    virtual void Start(const RECT& client);
    virtual void OnPageActivated(CVKOWnd* pPage);

    // The next step once the location is settled.
    virtual void OnLocationSelected() = 0;
    // The next step once a package was accepted.
    virtual void OnPackageAdded() = 0;
    // A value was chosen or typed.
    virtual void OnValueSelected(CEventFieldValue* pValue) = 0;
    // A weight was confirmed.
    virtual void OnWeightEntered(double weight);

    void SetLocation(CLocation* pLocation);
    void ShowPackageList();
    void ShowValueStep();
    void ShowItemEntryPage();
    // Applies the duplicate-barcode policy to a new package and accepts or drops it.
    void OnBarcode(CPackageLine* pLine);

    CPackageHeader* GetRegistration() const { return m_pRegistration; }
    CPackageLine* GetCurrentPackage() const { return m_pCurrent; }
    CEventCode* GetEventCode() const { return m_pEventCode; }
    // Scans waiting for a question or dialog to close.
    INT_PTR GetHeldScanCount() const { return m_heldScans.GetSize(); }

protected:
    // The event status is there and its flag "esiu" is set.
    BOOL StatusesUsed();

    void OnLocationChosen(WPARAM wLocation, LPARAM);
    void ShowPackageNumberPage();
    void OnBarcodeText(CString text);
    void OnWeightPageOk(WPARAM a, LPARAM b);
    void OnValuePageChoice(WPARAM wValue, LPARAM);
    void OnEntryCancelled();
    void OnDeletePackage(WPARAM wLine, LPARAM);
    void OnTakePicture(WPARAM wLine, LPARAM);
    void OnFinish();

    // What the free-text value dialog does when it is cancelled (the standard kind goes on
    // with the package as it is).
    virtual void OnValueTextCancelled() {}

    // Questions and dialogs of the process go through these, so that scans wait for them.
    BOOL Ask(const CString& question);
    void Tell(const CString& message);
    INT_PTR RunModal(CDialog& dialog);
    // Ends what Ask, Tell, RunModal or the camera began; the scans held meanwhile go on.
    void EndModal();
    // The held scans, when nothing is open and the package page is on top.
    void HandleHeldScans();
    BOOL IsReadyForScans();
    // Nothing left to read would make a document unreadable: every picture and the
    // signature file can be opened. FALSE, with the user told, otherwise.
    BOOL CheckFilesReadable();
    CPackageEditWnd* GetPackagePage();

    afx_msg LRESULT OnHeldScans(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

    CMainController* m_pController;
    CGPSTracker* m_pTracker;
    CEventCode* m_pEventCode;
    CPackageHeader* m_pRegistration;
    CPackageLine* m_pCurrent;
    int m_nModalDepth;
    BOOL m_bHandlingHeld;
    CStringArray m_heldScans;
};

class CStandardRegistrationProcess : public CEventRegistrationProcess
{
    DECLARE_DYNAMIC(CStandardRegistrationProcess)

public:
    CStandardRegistrationProcess(CEventCode* pEventCode, CGPSTracker* pTracker);

    virtual void OnLocationSelected();
    virtual void OnPackageAdded();
    virtual void OnValueSelected(CEventFieldValue* pValue);
    virtual void OnWeightEntered(double weight);

protected:
    virtual void OnValueTextCancelled();
};

class CSpeRegistrationProcess : public CEventRegistrationProcess
{
    DECLARE_DYNAMIC(CSpeRegistrationProcess)

public:
    CSpeRegistrationProcess(CEventCode* pEventCode, CGPSTracker* pTracker);
    // Releases the chosen value.
    virtual ~CSpeRegistrationProcess();

    virtual void OnLocationSelected();
    virtual void OnPackageAdded();
    virtual void OnValueSelected(CEventFieldValue* pValue);

    CEventFieldValue* GetChosenValue() const { return m_pChosenValue; }

protected:
    virtual void OnValueTextCancelled();

    CEventFieldValue* m_pChosenValue;
};

// The kind the event code asks for: "spe" set gives the one-value kind.
CEventRegistrationProcess* NewEventRegistrationProcess(CEventCode* pEventCode, CGPSTracker* pTracker);
