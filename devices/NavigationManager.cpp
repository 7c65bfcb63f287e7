/*
 * Finds out which navigation program is installed and hands addresses over to it. Detection runs
 * once, on the first request for a navigator, and the navigator made from its result is kept until
 * Reset. NavigateTo and ShowOnMap work on a copy of the caller's address prepared by PrepareCopy;
 * RunNavigationMenu asks the user first and then calls one of the two. A library that does not
 * load is fetched by a background thread, which shares the locked server name and an interlocked
 * count with the callers; the navigator and the detection result have no lock.
 */
#include "devices/NavigationManager.h"
#include "devices/CodeSignature.h"
#include "devices/DownloadFile.h"
#include "devices/GPSCopilotNavigator.h"
#include "devices/GPSAddressDlg.h"
#include "devices/GPSQueNavigator.h"
#include "devices/GPSTomTomNavigator.h"
#include "devices/NavigationWait.h"
#include "devices/WaitCursor.h"
#include "foundation/ObjectScope.h"
#include "foundation/Utils.h"
#include "messaging/AtomicFile.h"
#include "resources/resource.h"
#include "ui/MessageChoiceDlg.h"
#include "afxmt.h"

namespace
{

// A navigator that stays busy longer than this is left to itself.
const DWORD kDefaultBusyWaitMs = 60000;
const DWORD kBusyPollMs = 200;
const int kDownloadSeconds = 30;

CCriticalSection g_serverLock;
CString g_strServer;
DWORD g_nBusyWaitMs = kDefaultBusyWaitMs;
volatile LONG g_nDownloads = 0;

// Called on the download thread while the file still has its temporary name. Every result other
// than CodeSignatureValid refuses the library.
BOOL CheckDownloadedLibrary(LPCTSTR pszTempPath, CString& strError)
{
    if (CheckCodeSignature(pszTempPath) == CodeSignatureValid)
        return TRUE;
    strError = _T("The library is not signed by the maker.");
    return FALSE;
}

BOOL IsCoPilot(CGPSNavigator* pNavigator)
{
    return pNavigator != NULL && pNavigator->IsKindOf(RUNTIME_CLASS(CGPSCopilotNavigator));
}

}

CNavigationManager::CNavigationManager() : m_pNavigator(NULL), m_bDetected(0), m_nKind(kindNone)
{
}

CNavigationManager::~CNavigationManager()
{
    delete m_pNavigator;
}

CNavigationManager* CNavigationManager::GetInstance()
{
    // The static is initialised once, so if that allocation fails every later call returns NULL
    // too.
    static CNavigationManager* s_pInstance = new (std::nothrow) CNavigationManager();
    return s_pInstance;
}

void CNavigationManager::SetDistributionServer(LPCTSTR pszServer)
{
    CSingleLock lock(&g_serverLock, TRUE);
    g_strServer = pszServer != NULL ? pszServer : _T("");
}

CString CNavigationManager::GetDistributionServer()
{
    CSingleLock lock(&g_serverLock, TRUE);
    // Building the result from the characters gives the caller a buffer of its own, made under the
    // lock, instead of one shared with g_strServer across threads.
    return CString((LPCTSTR)g_strServer);
}

void CNavigationManager::SetBusyWaitLimit(DWORD nMilliseconds)
{
    g_nBusyWaitMs = nMilliseconds;
}

LONG CNavigationManager::GetRunningDownloads()
{
    // Exchanging 0 for 0 changes nothing and serves as an atomic read.
    return InterlockedCompareExchange(&g_nDownloads, 0, 0);
}

void CNavigationManager::Reset()
{
    // Pointers obtained from GetNavigator become invalid here. The next request detects again and
    // may start downloads again.
    delete m_pNavigator;
    m_pNavigator = NULL;
    m_bDetected = 0;
    m_nKind = kindNone;
}

void CNavigationManager::StartDownload(LPCTSTR pszFileName)
{
    CString* pName = new CString(pszFileName);
    // Counted before the thread exists, so a download that has been started is not missed and the
    // thread can't decrement first. The name belongs to the thread once it is created; if that
    // fails, both steps are undone here.
    InterlockedIncrement(&g_nDownloads);
    HANDLE hThread = CreateThread(NULL, 0, &CNavigationManager::DownloadDllThread, pName, 0, NULL);
    if (hThread == NULL)
    {
        InterlockedDecrement(&g_nDownloads);
        delete pName;
        return;
    }
    CloseHandle(hThread);
}

DWORD WINAPI CNavigationManager::DownloadDllThread(LPVOID pFileName)
{
    CString* pName = (CString*)pFileName;
    CString server = GetDistributionServer();
    CString folder = GetAppDirectory();
    // Only a bare file name: the name becomes part of a path and of a URL.
    if (pName != NULL && !pName->IsEmpty() && pName->FindOneOf(_T("\\/:?#%")) < 0 && !server.IsEmpty()
        && !folder.IsEmpty())
    {
        // Without its trailing slashes the server joins the fixed path with exactly one. The
        // folder and the name are joined with no separator, so the folder must end in a backslash.
        server.TrimRight(_T('/'));
        CString url = server + _T("/dist/dll/") + *pName;
        CString path = folder + *pName;
        CConnMgrConnection connection;
        // A library that fails its check never lands in the program folder: the download
        // keeps no file that its check refused.
        DownloadFile(&connection, url, path, kDownloadSeconds, NULL, CheckDownloadedLibrary);
    }
    delete pName;
    // Comes after the transfer and the release of the name, so a count of 0 means that no download
    // is still at work.
    InterlockedDecrement(&g_nDownloads);
    return 0;
}

BOOL CNavigationManager::WriteCoPilotConfig()
{
    CString folder = GetAppDirectory();
    if (folder.IsEmpty())
        return FALSE;
    static const char kText[] = "[ConnectionInfo1]\r\n\"Enabled\"=1\r\n\"ListenForSockets\"=0\r\n\"ListenerIP\"=\"localhost\"";
    CAtomicFile file;
    if (!file.Open(folder + _T("user.cfg")))
        return FALSE;
    // The size of the array includes the terminating zero, which does not belong in the file.
    if (!file.Write(kText, (DWORD)(sizeof(kText) - 1)))
        return FALSE;
    return file.Commit();
}

// A later match overrides an earlier one, so CoPilot goes before Que and Que before TomTom. With
// TomTom and CoPilot both installed the result is kindCoPilot, though a download of the TomTom
// library may have been started on the way. Each trial navigator lives in its own block and is
// gone before the next program is tried.
void CNavigationManager::Detect()
{
    if (m_bDetected)
        return;
    int nKind = kindNone;
    {
        CGPSTomTomNavigator tomtom;
        if (tomtom.IsInstalled())
        {
            // A library that does not load leaves the kind as it is: the program counts as
            // installed while the file is fetched in the background.
            if (!tomtom.LoadInterface())
                StartDownload(CGPSTomTomNavigator::GetBridgeDllName());
            nKind = kindTomTom;
        }
    }
    {
        CGPSQueNavigator que;
        if (que.IsInstalled())
            nKind = kindQue;
    }
    {
        CGPSCopilotNavigator copilot;
        if (copilot.IsInstalled())
        {
            if (!copilot.LoadInterface())
                StartDownload(CGPSCopilotNavigator::GetSdkDllName());
            WriteCoPilotConfig();
            CGPSCopilotNavigator listener;
            listener.ConfigureListener();
            nKind = kindCoPilot;
        }
    }
    m_nKind = nKind;
    m_bDetected = 1;
}

CGPSNavigator* CNavigationManager::GetNavigator()
{
    Detect();
    // Created on demand and kept, so callers share one navigator and must not delete it. With
    // kindNone this stays NULL.
    if (m_pNavigator == NULL)
    {
        switch (m_nKind)
        {
        case kindTomTom:
            m_pNavigator = new CGPSTomTomNavigator();
            break;
        case kindQue:
            m_pNavigator = new CGPSQueNavigator();
            break;
        case kindCoPilot:
            m_pNavigator = new CGPSCopilotNavigator();
            break;
        default:
            break;
        }
    }
    return m_pNavigator;
}

BOOL CNavigationManager::LoadInterface()
{
    CGPSNavigator* pNavigator = GetNavigator();
    return pNavigator != NULL && pNavigator->LoadInterface();
}

BOOL CNavigationManager::Navigate(CGPSAddress* pAddress)
{
    CGPSNavigator* pNavigator = GetNavigator();
    if (pNavigator == NULL || !pNavigator->NavigateTo(pAddress))
        return FALSE;
    DWORD start = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFF00 to 0x00000100
    // it is 512 ms. A limit of 0 skips the wait altogether.
    while (pNavigator->IsBusy() && GetTickCount() - start < g_nBusyWaitMs)
    {
        if (!NavigationPause(kBusyPollMs))
            break;
    }
    // Success means that the navigator accepted the address. Running out of time or a pause that
    // ends the wait does not turn it into a failure.
    return TRUE;
}

// TRUE means that the search found something, not that an address was chosen: when the user leaves
// the list without choosing, *ppChosen is NULL. FALSE stands for no navigator, a failed search or
// no candidates. A single candidate is taken without asking.
BOOL CNavigationManager::ResolveAddress(CGPSAddress* pAddress, CGPSAddress** ppChosen)
{
    if (ppChosen != NULL)
        *ppChosen = NULL;
    CGPSNavigator* pNavigator = GetNavigator();
    CPtrArray candidates;
    if (pNavigator == NULL || !pNavigator->FindAddresses(pAddress, candidates) || candidates.GetSize() == 0)
        return FALSE;
    CGPSAddress* pChosen = NULL;
    if (candidates.GetSize() == 1)
    {
        pChosen = (CGPSAddress*)candidates[0];
    }
    else
    {
        // The wait cursor is the caller's; the user chooses with the normal one.
        HCURSOR hWait = SetCursor(LoadCursor(NULL, IDC_ARROW));
        CAddressSelectDlg dlg;
        for (INT_PTR i = 0; i < candidates.GetSize(); i++)
            dlg.SetAddresses((CGPSAddress*)candidates[i]);
        if (dlg.DoModal() == IDOK)
            pChosen = dlg.GetChosen();
        SetCursor(hWait);
    }
    if (ppChosen != NULL)
        *ppChosen = pChosen;
    return TRUE;
}

void CNavigationManager::SplitHouseNumber(CGPSAddress* pAddress)
{
    if (pAddress == NULL)
        return;
    // Done before the street is split, from a house number that was given separately: street "Main
    // Street" and number " 12 " give the name "Main Street 12". If the number is still part of the
    // street, the empty name stays empty.
    if (pAddress->GetName().IsEmpty() && !pAddress->GetStreet().IsEmpty())
    {
        CString number = pAddress->GetHouseNumber();
        number.Trim();
        if (!number.IsEmpty())
            pAddress->SetName(pAddress->GetStreet() + _T(" ") + number);
    }
    if (!pAddress->GetHouseNumber().IsEmpty())
        return;
    CString street = pAddress->GetStreet();
    street.Trim();
    // Everything from the first digit on becomes the house number: "Main Street 12a" has its first
    // digit at index 12 and yields the number "12a" and the street "Main Street".
    int nDigit = street.FindOneOf(_T("0123456789"));
    if (nDigit < 0)
    {
        pAddress->SetStreet(street);
        return;
    }
    CString number = street.Mid(nDigit);
    CString rest = street.Left(nDigit);
    rest.TrimRight();
    pAddress->SetHouseNumber(number);
    pAddress->SetStreet(rest);
}

// The first option hands the address to the navigator as it stands, without another search. Any
// other answer leaves bResult as the caller set it.
void CNavigationManager::ShowUnknownAddress(CGPSAddress* pAddress, BOOL& bResult)
{
    CMessageChoiceDlg dlg;
    dlg.SetButtonType(CMessageChoiceWnd::buttonsCustom);
    dlg.SetIconType(CMessageChoiceWnd::iconWarning);
    dlg.SetTextId(IDS_UNKNOWN_ADDRESS);
    dlg.SetOption1(IDS_EDIT_ADDRESS, 0);
    dlg.SetOption2(IDS_CANCEL_NAVIGATION, 0);
    if (dlg.DoModal() == CMessageChoiceWnd::idOption1)
    {
        CWaitCursorScope wait;
        bResult = Navigate(pAddress);
    }
}

// Callers go by *ppCopy: NULL means stop and return the result, while resultHandedOver here says
// only that the copy is ready. The copy is autoreleased, so the caller needs an open CObjectScope
// that lasts as long as it uses the copy.
int CNavigationManager::PrepareCopy(CGPSNavigator* pNavigator, CGPSAddress* pAddress, BOOL bAsk, const CString& title,
                                    CGPSAddress** ppCopy)
{
    *ppCopy = NULL;
    if (pNavigator == NULL)
        return resultNoNavigator;
    if (pAddress == NULL)
        return resultFailed;
    CGPSAddress* pCopy = new CGPSAddress(*pAddress);
    pCopy->Autorelease();
    if (bAsk)
    {
        CGPSAddressDlg dlg(pCopy, NULL, FALSE);
        dlg.SetHideShowOnMap(IsCoPilot(pNavigator));
        dlg.SetTitle(title);
        if (dlg.DoModal() != IDOK)
            return resultCancelled;
    }
    // Split after the dialog, so that a street the user has just edited is covered as well.
    SplitHouseNumber(pCopy);
    *ppCopy = pCopy;
    return resultHandedOver;
}

int CNavigationManager::NavigateTo(CGPSAddress* pAddress, BOOL bAsk)
{
    // Candidates of a search live until the hand-off is over.
    CObjectScope scope;
    CGPSNavigator* pNavigator = GetNavigator();
    CGPSAddress* pCopy = NULL;
    int nResult = PrepareCopy(pNavigator, pAddress, bAsk,
                              pAddress != NULL && !pAddress->GetName().IsEmpty() ? pAddress->GetName()
                                                                                 : LoadText(IDS_NAVIGATE_TO),
                              &pCopy);
    if (pCopy == NULL)
        return nResult;
    // Reset once the dialog is closed and before any waiting begins, so that the new hand-off
    // starts without an earlier cancel.
    ResetNavigationCancel();

    BOOL bResult = FALSE;
    BOOL bUnknown = FALSE;
    {
        CWaitCursorScope wait;
        // Coordinates need no search and go straight to the navigator. Otherwise the address is
        // searched where the navigator supports it, and handed over as text where it does not.
        if (pCopy->UsesCoordinates())
        {
            bResult = Navigate(pCopy);
        }
        else if (pNavigator->SupportsAddressSearch())
        {
            CGPSAddress* pChosen = NULL;
            if (ResolveAddress(pCopy, &pChosen))
            {
                // Leaving the list without a choice keeps bResult FALSE and ends as resultFailed,
                // without the question for unknown addresses.
                if (pChosen != NULL)
                    bResult = Navigate(pChosen);
            }
            else
            {
                bUnknown = TRUE;
            }
        }
        else
        {
            bResult = Navigate(pCopy);
        }
    }
    // Asked outside the block above, so that the wait cursor is over before the message appears.
    if (bUnknown)
        ShowUnknownAddress(pCopy, bResult);
    return bResult ? resultHandedOver : resultFailed;
}

int CNavigationManager::ShowOnMap(CGPSAddress* pAddress, BOOL bAsk)
{
    // Declared first and so destroyed last: the copy outlives everything below that uses it.
    CObjectScope scope;
    CGPSNavigator* pNavigator = GetNavigator();
    CGPSAddress* pCopy = NULL;
    int nResult = PrepareCopy(pNavigator, pAddress, bAsk, LoadText(IDS_SHOW_ON_MAP), &pCopy);
    if (pCopy == NULL)
        return nResult;
    CWaitCursorScope wait;
    return pNavigator->ShowOnMap(pCopy) ? resultHandedOver : resultFailed;
}

int CNavigationManager::RunNavigationMenu(CGPSAddress* pAddress)
{
    CObjectScope scope;
    CGPSNavigator* pNavigator = GetNavigator();
    if (pNavigator == NULL)
        return resultNoNavigator;
    if (pAddress == NULL)
        return resultFailed;
    CGPSAddress* pCopy = new CGPSAddress(*pAddress);
    pCopy->Autorelease();
    CGPSAddressDlg dlg(pCopy, NULL, TRUE);
    dlg.SetHideShowOnMap(IsCoPilot(pNavigator));
    dlg.SetTitleId(IDS_NAVIGATION);
    if (dlg.DoModal() != IDOK)
        return resultCancelled;
    // The user has already confirmed the address, so bAsk is FALSE and no second dialog appears.
    // The called method makes its own copy, and this one lives until the scope here ends.
    if (dlg.GetAction() == CGPSAddressDlg::actionNavigateTo)
        return NavigateTo(pCopy, FALSE);
    return ShowOnMap(pCopy, FALSE);
}
