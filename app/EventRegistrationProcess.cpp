/*
 * Leads one registration from its location through its packages to the queue. Start settles the
 * location and creates the record; OnLocationSelected, OnPackageAdded, OnValueSelected and
 * OnWeightEntered are the points where the derived kinds choose the next step, while the base runs
 * the pages and dialogs. m_pCurrent is the package last accepted, already in the record while its
 * weight and value are asked. Scans go through OnBarcodeText, which passes them to OnBarcode or
 * holds them; EndModal and OnPageActivated post the message that takes up the held ones.
 */
#include "app/EventRegistrationProcess.h"
#include "app/DataStore.h"
#include "app/MainController.h"
#include "app/PackageEditWnd.h"
#include "app/PackageHeader.h"
#include "app/PackageNumberWnd.h"
#include "app/ProgramFolders.h"
#include "app/SelectLocationWnd.h"
#include "app/Settings.h"
#include "app/UserData.h"
#include "app/ValueSelectWnd.h"
#include "app/WeightWnd.h"
#include "devices/CameraCapture.h"
#include "devices/GPSTracker.h"
#include "devices/Picture.h"
#include "devices/ScannerWindow.h"
#include "devices/SignatureDlg.h"
#include "foundation/Utils.h"
#include "resources/resource.h"
#include "ui/FileBitmap.h"
#include "ui/MessageBoxDlg.h"
#include "ui/TextEntryDlg.h"

namespace
{

// Posted to the process when held scans may be handled.
const UINT WM_REGISTRATION_HELD_SCANS = WM_APP + 1;
const int kMaxValueTextLength = 500;

void StartScanner()
{
    CScannerWindow::GetInstance()->Start();
}

void StopScanner()
{
    if (CScannerWindow::IsActive())
        CScannerWindow::GetInstance()->Stop();
}

// Tests by really opening the file, so a missing file and one that denies reading both count as
// unreadable.
BOOL CanReadFile(const CString& path)
{
    if (path.IsEmpty())
        return FALSE;
    HANDLE hFile = ::CreateFile(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    ::CloseHandle(hFile);
    return TRUE;
}

// The text dialogs of the process: the soft-key menu with its one "OK" and a "Cancel" back.
void ConfigureTextDialog(CTextEntryDlg& dlg, LPCTSTR pszTitle)
{
    dlg.SetTitle(pszTitle);
    dlg.SetSoftKeyMenuId(IDM_OK);
    dlg.SetBackText(LoadText(IDS_CANCEL));
}

}

IMPLEMENT_DYNAMIC(CEventRegistrationProcess, CVKOStackProcess)

BEGIN_MESSAGE_MAP(CEventRegistrationProcess, CVKOStackProcess)
    ON_MESSAGE(WM_REGISTRATION_HELD_SCANS, &CEventRegistrationProcess::OnHeldScans)
END_MESSAGE_MAP()

CEventRegistrationProcess::CEventRegistrationProcess(CEventCode* pEventCode, CGPSTracker* pTracker)
    : m_pController(NULL),
      m_pTracker(pTracker),
      m_pEventCode(pEventCode),
      m_pRegistration(NULL),
      m_pCurrent(NULL),
      m_nModalDepth(0),
      m_bHandlingHeld(FALSE)
{
    if (m_pEventCode != NULL)
        m_pEventCode->AddRef();
}

CEventRegistrationProcess::~CEventRegistrationProcess()
{
    if (m_pCurrent != NULL)
        m_pCurrent->Release();
    m_pCurrent = NULL;
    if (m_pRegistration != NULL)
        m_pRegistration->Release();
    m_pRegistration = NULL;
    if (m_pEventCode != NULL)
        m_pEventCode->Release();
    m_pEventCode = NULL;
    StopScanner();
}

void CEventRegistrationProcess::Start(const RECT& client)
{
    (void)client;
    CVKOProcessController* pController = GetController();
    // Another kind of controller counts as none: statuses are then unused, the package page gets
    // no image provider and a finish queues nothing.
    m_pController = pController != NULL && pController->IsKindOf(RUNTIME_CLASS(CMainController))
                        ? (CMainController*)pController
                        : NULL;
    // No event code counts as no location. Zero locations create the record at once, one is taken
    // without asking, and two or more open the choice page, whose event leads to SetLocation.
    int nLocations = m_pEventCode != NULL ? m_pEventCode->GetLocationCount() : 0;
    if (nLocations == 0)
    {
        m_pRegistration = CPackageHeader::CreateForEventCode(m_pEventCode);
        OnLocationSelected();
    }
    else if (nLocations == 1)
    {
        SetLocation(m_pEventCode->GetLocation(0));
    }
    else
    {
        CSelectLocationWnd* pPage = new CSelectLocationWnd(m_pEventCode);
        pPage->m_locationEvent.Subscribe(new CDelegate(this, &CEventRegistrationProcess::OnLocationChosen));
        PushAndShowPage(pPage);
    }
}

BOOL CEventRegistrationProcess::StatusesUsed()
{
    CDataStore* pStore = m_pController != NULL ? m_pController->GetDataStore() : NULL;
    return pStore != NULL && pStore->HasEventStatusFlag();
}

void CEventRegistrationProcess::OnLocationChosen(WPARAM wLocation, LPARAM)
{
    CLocation* pLocation = (CLocation*)wLocation;
    if (pLocation != NULL)
        SetLocation(pLocation);
}

void CEventRegistrationProcess::SetLocation(CLocation* pLocation)
{
    if (pLocation == NULL)
        return;
    // Coming back to the location page starts a new record.
    if (m_pCurrent != NULL)
        m_pCurrent->Release();
    m_pCurrent = NULL;
    if (m_pRegistration != NULL)
        m_pRegistration->Release();
    // Made before the location is asked, since the typed text goes straight into it; packages of
    // an earlier record do not carry over.
    m_pRegistration = CPackageHeader::CreateForEventCode(m_pEventCode);

    if (pLocation->IsCustom())
    {
        // The dialog accepts a scan as its answer, so the scanner is started before it opens.
        StartScanner();
        CTextEntryDlg dlg;
        ConfigureTextDialog(dlg, LoadText(IDS_REG_LOCATION_TITLE));
        dlg.SetOkOnScan(TRUE);
        // Cancel ends the whole process, even when the choice page lies below; the return keeps it
        // from moving on to the packages.
        if (RunModal(dlg) != IDOK)
        {
            Finish();
            return;
        }
        m_pRegistration->SetLocationText(StripControlChars(dlg.GetText()));
    }
    m_pRegistration->SetLocationId(pLocation->GetId());
    m_pRegistration->SetLocationName(pLocation->GetName());
    OnLocationSelected();
}

void CEventRegistrationProcess::ShowPackageList()
{
    CImageProvider* pImages = m_pController != NULL ? m_pController->GetImageProvider() : NULL;
    CPackageEditWnd* pPage =
        new CPackageEditWnd(m_pRegistration, m_pEventCode != NULL && m_pEventCode->GetEp(), pImages);
    pPage->m_manualEvent.Subscribe(new CMemberDelegate(this, &CEventRegistrationProcess::ShowPackageNumberPage));
    pPage->m_packageTappedEvent.Subscribe(new CDelegate(this, &CEventRegistrationProcess::OnDeletePackage));
    pPage->m_markerTappedEvent.Subscribe(new CDelegate(this, &CEventRegistrationProcess::OnTakePicture));
    pPage->m_barcodeEvent.Subscribe(new CStringDelegate(this, &CEventRegistrationProcess::OnBarcodeText));
    pPage->m_finishEvent.Subscribe(new CMemberDelegate(this, &CEventRegistrationProcess::OnFinish));
    pPage->SetDiscardQuestion(IDS_REG_ASK_DISCARD);
    pPage->SetBackText(LoadText(IDS_CANCEL));
    PushAndShowPage(pPage);
}

void CEventRegistrationProcess::ShowPackageNumberPage()
{
    CPackageNumberWnd* pPage = new CPackageNumberWnd();
    pPage->m_numberEvent.Subscribe(new CStringDelegate(this, &CEventRegistrationProcess::OnBarcodeText));
    pPage->SetBackText(LoadText(IDS_CANCEL));
    PushAndShowPage(pPage);
}

void CEventRegistrationProcess::OnBarcodeText(CString text)
{
    // In their order: a scan that comes after held ones waits behind them.
    if (m_nModalDepth > 0 || m_heldScans.GetSize() > 0)
    {
        // Scans can be held with no dialog open, while the posted message still waits. With A and
        // B held, C becomes the third and a second message is posted; if the first message handles
        // all three, the second finds an empty list and does nothing.
        m_heldScans.Add(text);
        if (IsReadyForScans())
            PostMessage(WM_REGISTRATION_HELD_SCANS);
        return;
    }
    // The creation reference passes to OnBarcode, which keeps it in m_pCurrent or releases it.
    CPackageLine* pLine = new CPackageLine();
    pLine->SetBarcode(text);
    OnBarcode(pLine);
}

void CEventRegistrationProcess::OnBarcode(CPackageLine* pLine)
{
    if (pLine == NULL)
        return;
    if (m_pRegistration == NULL)
    {
        pLine->Release();
        return;
    }
    // Asked before AddLine, or the new line would be found as its own duplicate. With g_nScanMode
    // 1 the user decides, with 2 the line is refused, and with another value such as 0 the second
    // line is accepted without a question.
    if (m_pRegistration->HasBarcode(pLine))
    {
        if (g_nScanMode == 1)
        {
            if (!Ask(LoadText(IDS_REG_ASK_DUPLICATE)))
            {
                pLine->Release();
                return;
            }
        }
        else if (g_nScanMode == 2)
        {
            Tell(LoadText(IDS_REG_DUPLICATE_REFUSED));
            pLine->Release();
            return;
        }
    }
    if (m_pCurrent != NULL)
        m_pCurrent->Release();
    m_pCurrent = pLine;
    // The line enters the record before its weight or value is known; the later steps fill it in
    // through m_pCurrent, and OnEntryCancelled can take it out again.
    m_pRegistration->AddLine(pLine);
    OnPackageAdded();
}

// Asks on a page when the status lists values, otherwise in a text dialog, whose title is empty
// without a status. Both answers end in OnValueSelected, but cancelling differs: the page takes
// the current package back through OnEntryCancelled, while the dialog leaves the outcome to
// OnValueTextCancelled.
void CEventRegistrationProcess::ShowValueStep()
{
    CDataStore* pStore = m_pController != NULL ? m_pController->GetDataStore() : NULL;
    CEventStatus* pStatus = pStore != NULL ? pStore->GetEventStatus() : NULL;
    if (pStatus != NULL && pStatus->GetValueCount() > 0)
    {
        CValueSelectWnd* pPage = new CValueSelectWnd(pStatus);
        pStatus->Release();
        pPage->SetBackText(LoadText(IDS_CANCEL));
        pPage->m_valueEvent.Subscribe(new CDelegate(this, &CEventRegistrationProcess::OnValuePageChoice));
        pPage->m_cancelEvent.Subscribe(new CMemberDelegate(this, &CEventRegistrationProcess::OnEntryCancelled));
        PushAndShowPage(pPage);
        return;
    }
    CTextEntryDlg dlg;
    ConfigureTextDialog(dlg, pStatus != NULL ? (LPCTSTR)pStatus->GetEslc() : _T(""));
    dlg.SetMaxLength(kMaxValueTextLength);
    if (pStatus != NULL)
        pStatus->Release();
    if (RunModal(dlg) == IDOK)
    {
        CEventFieldValue* pValue = new CEventFieldValue();
        pValue->SetEfvt(StripControlChars(dlg.GetText()));
        StartScanner();
        OnValueSelected(pValue);
        // The handler must hold its own reference by now, as CSpeRegistrationProcess does with
        // AddRef.
        pValue->Release();
    }
    else
    {
        StartScanner();
        OnValueTextCancelled();
    }
}

void CEventRegistrationProcess::OnValuePageChoice(WPARAM wValue, LPARAM)
{
    StartScanner();
    OnValueSelected((CEventFieldValue*)wValue);
}

// Each way out has to start the scanner again: OnEntryCancelled does so on cancel, and after a
// weight either OnWeightEntered or the value step that follows it.
void CEventRegistrationProcess::ShowItemEntryPage()
{
    // No scans while the weight is typed.
    StopScanner();
    CWeightWnd* pPage = new CWeightWnd();
    pPage->SetBackText(LoadText(IDS_CANCEL));
    pPage->m_weightEvent.Subscribe(new CDelegate(this, &CEventRegistrationProcess::OnWeightPageOk));
    pPage->m_cancelEvent.Subscribe(new CMemberDelegate(this, &CEventRegistrationProcess::OnEntryCancelled));
    PushAndShowPage(pPage);
}

// The weight is a double spread over both parameters. It is stored in the package before
// OnWeightEntered, because that step may already open the value question.
void CEventRegistrationProcess::OnWeightPageOk(WPARAM a, LPARAM b)
{
    double weight = CWeightWnd::WeightFromWords(a, b);
    if (m_pCurrent != NULL)
        m_pCurrent->SetWeight(weight);
    OnWeightEntered(weight);
}

void CEventRegistrationProcess::OnWeightEntered(double weight)
{
    (void)weight;
}

void CEventRegistrationProcess::OnEntryCancelled()
{
    // The spe kind asks its value before any package: there is nothing to take back.
    if (m_pCurrent != NULL)
    {
        // The record lets go of the line first, while the reference in m_pCurrent still keeps the
        // pointer valid.
        if (m_pRegistration != NULL)
            m_pRegistration->DeleteLine(m_pCurrent);
        m_pCurrent->Release();
        m_pCurrent = NULL;
    }
    StartScanner();
}

void CEventRegistrationProcess::OnDeletePackage(WPARAM wLine, LPARAM)
{
    CPackageLine* pLine = (CPackageLine*)wLine;
    if (pLine == NULL || m_pRegistration == NULL)
        return;
    // The line may go with the list's reload; it is needed until the question is answered.
    pLine->AddRef();
    CString question;
    question.Format(LoadText(IDS_REG_ASK_DELETE), (LPCTSTR)pLine->GetBarcode());
    if (Ask(question))
    {
        // Cleared, or a later weight or value could be written to a line that is no longer in the
        // record.
        if (pLine == m_pCurrent)
        {
            m_pCurrent->Release();
            m_pCurrent = NULL;
        }
        m_pRegistration->DeleteLine(pLine);
        RefreshTopPage();
    }
    pLine->Release();
}

void CEventRegistrationProcess::OnTakePicture(WPARAM wLine, LPARAM)
{
    CPackageLine* pLine = (CPackageLine*)wLine;
    if (pLine == NULL || m_pRegistration == NULL)
        return;
    CDataStore* pStore = m_pController != NULL ? m_pController->GetDataStore() : NULL;
    CString folder = pStore != NULL ? pStore->GetFilePath(_T("img")) : CString();
    if (!folder.IsEmpty())
        ::CreateDirectory(folder, NULL);
    pLine->AddRef();
    CPictureTaker taker;
    taker.SetFolder(folder);
    CPicture* pPicture = NULL;
    // Counted by hand, as the camera has its own call and does not go through RunModal. If saving
    // fails, Tell raises the depth from 1 to 2 and back to 1, and only EndModal below brings it to
    // 0, so scans stay held throughout.
    m_nModalDepth++;
    try
    {
        pPicture = taker.TakePicture();
    }
    catch (CFileException* pError)
    {
        pError->Delete();
        pPicture = NULL;
        Tell(LoadText(IDS_REG_PICTURE_NOT_SAVED));
    }
    EndModal();
    if (pPicture != NULL)
    {
        CPictureAttachment* pAttachment = new CPictureAttachment();
        pAttachment->SetLine(pLine);
        pAttachment->SetFilePath(pPicture->GetPath());
        m_pRegistration->AddPicture(pAttachment);
        pAttachment->Release();
        pPicture->Release();
    }
    pLine->Release();
    RefreshTopPage();
}

// Needs a record, which OnFinish has checked. The first picture that cannot be opened ends the
// test, so the user gets one message per finish.
BOOL CEventRegistrationProcess::CheckFilesReadable()
{
    const CPtrArray& pictures = m_pRegistration->GetPictures();
    for (INT_PTR i = 0; i < pictures.GetSize(); i++)
    {
        const CPictureAttachment* pPicture = (const CPictureAttachment*)pictures.GetAt(i);
        if (!CanReadFile(pPicture->GetFilePath()))
        {
            CString message;
            message.Format(LoadText(IDS_REG_PICTURE_UNREADABLE), (LPCTSTR)pPicture->GetBarcode());
            Tell(message);
            return FALSE;
        }
    }
    CFileBitmap* pSignature = m_pRegistration->GetSignature();
    if (pSignature != NULL && !CanReadFile(pSignature->GetPath()))
    {
        // Signed again at the next finish.
        m_pRegistration->SetSignature(NULL);
        Tell(LoadText(IDS_REG_SIGNATURE_UNREADABLE));
        return FALSE;
    }
    return TRUE;
}

void CEventRegistrationProcess::OnFinish()
{
    // Without packages the process ends with no signature asked and no empty record queued.
    if (m_pRegistration == NULL || m_pRegistration->GetLineCount() == 0)
    {
        Finish();
        return;
    }
    if (m_pEventCode != NULL && m_pEventCode->GetUs())
    {
        CSignatureDlg dlg;
        // The program folder is the controller's: the program's own beside its file.
        dlg.SetSavePath(m_pController != NULL ? GetProgramSubfolder(m_pController->GetAppFolder(), _T("img"))
                                              : GetImageFolder());
        dlg.SetShowEmail(FALSE);
        dlg.SetSignatureRequired(TRUE);
        dlg.SetNameRequired(TRUE);
        dlg.SetTitle(LoadText(IDS_REG_SIGNATURE_TITLE));
        dlg.SetBackText(LoadText(IDS_CANCEL));
        INT_PTR nResult = RunModal(dlg);
        if (nResult == IDOK)
        {
            // From here the record has the bitmap. On cancel it is not handed on, so its file and
            // then the object, which supplies the path, are deleted below.
            m_pRegistration->SetSignature(dlg.GetSavedBitmap());
            m_pRegistration->SetSignerName(dlg.GetName());
        }
        else if (CFileBitmap* pUnused = dlg.GetSavedBitmap())
        {
            DeleteFileSafe(pUnused->GetPath());
            delete pUnused;
        }
        // Packages scanned while the receiver signed were not seen by the receiver: they
        // join the open registration, and the next finish asks for a signature again.
        if (nResult != IDOK || m_heldScans.GetSize() > 0)
            return;
    }
    // Taken after signing, so that the time spent signing does not age it, and taken again at each
    // further finish. Mode 0 leaves the position alone; without a tracker it is set to NULL.
    if (GetGpsMode() != 0)
        m_pRegistration->SetPosition(m_pTracker != NULL ? m_pTracker->GetRecentPosition() : NULL);
    if (!CheckFilesReadable())
        return;
    // A refused registration stays open with its files: the user has been told and may
    // finish again.
    if (m_pController == NULL || !m_pController->EnqueueRegistration(m_pRegistration))
        return;
    Finish();
}

// The depth goes up before the question opens, since scans can arrive as soon as its message loop
// runs.
BOOL CEventRegistrationProcess::Ask(const CString& question)
{
    m_nModalDepth++;
    BOOL bYes = AskYesNo(question);
    EndModal();
    return bYes;
}

void CEventRegistrationProcess::Tell(const CString& message)
{
    m_nModalDepth++;
    ShowMessage(message);
    EndModal();
}

INT_PTR CEventRegistrationProcess::RunModal(CDialog& dialog)
{
    m_nModalDepth++;
    INT_PTR nResult = dialog.DoModal();
    EndModal();
    return nResult;
}

// Posts instead of handling the scans directly, because the caller is still in the middle of its
// work: after the question in OnBarcode, for example, the line has not yet become m_pCurrent. If
// the message comes while another page is on top it does nothing, and OnPageActivated posts again.
void CEventRegistrationProcess::EndModal()
{
    m_nModalDepth--;
    // What came in meanwhile is taken once the package page is on top again.
    if (m_heldScans.GetSize() > 0 && m_hWnd != NULL)
        PostMessage(WM_REGISTRATION_HELD_SCANS);
}

CPackageEditWnd* CEventRegistrationProcess::GetPackagePage()
{
    CVKOWnd* pTop = GetTopPage();
    return pTop != NULL && pTop->IsKindOf(RUNTIME_CLASS(CPackageEditWnd)) ? (CPackageEditWnd*)pTop : NULL;
}

// Only the top page counts, so a package page covered by a weight or value page is not ready.
// m_bHandlingHeld keeps a message that arrives inside OnBarcode from starting a second round.
BOOL CEventRegistrationProcess::IsReadyForScans()
{
    CPackageEditWnd* pPage = GetPackagePage();
    return m_nModalDepth == 0 && !m_bHandlingHeld && pPage != NULL && pPage->GetSafeHwnd() != NULL
           && pPage->IsWindowVisible();
}

void CEventRegistrationProcess::OnPageActivated(CVKOWnd* pPage)
{
    CVKOStackProcess::OnPageActivated(pPage);
    if (m_heldScans.GetSize() > 0 && m_hWnd != NULL)
        PostMessage(WM_REGISTRATION_HELD_SCANS);
}

LRESULT CEventRegistrationProcess::OnHeldScans(WPARAM, LPARAM)
{
    HandleHeldScans();
    return 0;
}

void CEventRegistrationProcess::HandleHeldScans()
{
    // One at a time: a scan may ask a question or open the weight page, and the rest wait
    // for that to close.
    while (m_heldScans.GetSize() > 0 && IsReadyForScans())
    {
        // Taken out before it is handled, so it cannot be handled twice. OnBarcode is called
        // directly, because OnBarcodeText would put the scan behind the rest. With A and B held,
        // an A that opens the weight page ends the loop with B still waiting, and B follows when
        // the package page is active again.
        CString text = m_heldScans.GetAt(0);
        m_heldScans.RemoveAt(0);
        m_bHandlingHeld = TRUE;
        CPackageLine* pLine = new CPackageLine();
        pLine->SetBarcode(text);
        OnBarcode(pLine);
        m_bHandlingHeld = FALSE;
    }
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CStandardRegistrationProcess, CEventRegistrationProcess)

CStandardRegistrationProcess::CStandardRegistrationProcess(CEventCode* pEventCode, CGPSTracker* pTracker)
    : CEventRegistrationProcess(pEventCode, pTracker)
{
}

void CStandardRegistrationProcess::OnLocationSelected()
{
    ShowPackageList();
}

// Starts a chain of at most two questions. With weights and statuses both on, the weight page
// opens here, OnWeightEntered goes on to the value step and OnValueSelected refreshes the list;
// with neither, the list is refreshed at once.
void CStandardRegistrationProcess::OnPackageAdded()
{
    if (m_pEventCode != NULL && m_pEventCode->GetRw())
        ShowItemEntryPage();
    else if (StatusesUsed())
        ShowValueStep();
    else
        RefreshTopPage();
}

void CStandardRegistrationProcess::OnValueSelected(CEventFieldValue* pValue)
{
    if (m_pCurrent != NULL)
        m_pCurrent->SetValue(pValue);
    RefreshTopPage();
}

// The scanner, stopped for the weight page, is started here only when no value step follows;
// otherwise that step starts it after the answer.
void CStandardRegistrationProcess::OnWeightEntered(double weight)
{
    (void)weight;
    if (StatusesUsed())
    {
        ShowValueStep();
        return;
    }
    RefreshTopPage();
    StartScanner();
}

void CStandardRegistrationProcess::OnValueTextCancelled()
{
    // The package stays without a value: the list must show it, or the user would send a
    // package that the page never listed.
    RefreshTopPage();
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CSpeRegistrationProcess, CEventRegistrationProcess)

CSpeRegistrationProcess::CSpeRegistrationProcess(CEventCode* pEventCode, CGPSTracker* pTracker)
    : CEventRegistrationProcess(pEventCode, pTracker), m_pChosenValue(NULL)
{
}

CSpeRegistrationProcess::~CSpeRegistrationProcess()
{
    if (m_pChosenValue != NULL)
        m_pChosenValue->Release();
    m_pChosenValue = NULL;
}

// Without statuses m_pChosenValue stays NULL, and OnPackageAdded then sets no value on the
// packages.
void CSpeRegistrationProcess::OnLocationSelected()
{
    if (StatusesUsed())
        ShowValueStep();
    else
        ShowPackageList();
}

void CSpeRegistrationProcess::OnPackageAdded()
{
    if (m_pCurrent != NULL)
        m_pCurrent->SetValue(m_pChosenValue);
    RefreshTopPage();
}

void CSpeRegistrationProcess::OnValueSelected(CEventFieldValue* pValue)
{
    // The new reference is taken before the old one goes: if the same object is chosen again and
    // this was its last reference, releasing first would destroy it.
    if (pValue != NULL)
        pValue->AddRef();
    if (m_pChosenValue != NULL)
        m_pChosenValue->Release();
    m_pChosenValue = pValue;
    ShowPackageList();
}

// No page lies below when the event code has no location or one, since only the choice among
// several pushes a page before the value step. With several, the location page stays, and another
// choice there starts a new record.
void CSpeRegistrationProcess::OnValueTextCancelled()
{
    // Without a page below there is nothing left to show: the registration ends unqueued.
    if (GetPageCount() == 0)
        Finish();
}

// ---------------------------------------------------------------------------------------

CEventRegistrationProcess* NewEventRegistrationProcess(CEventCode* pEventCode, CGPSTracker* pTracker)
{
    // Without an event code the standard kind is made.
    if (pEventCode != NULL && pEventCode->GetSpe())
        return new CSpeRegistrationProcess(pEventCode, pTracker);
    return new CStandardRegistrationProcess(pEventCode, pTracker);
}
