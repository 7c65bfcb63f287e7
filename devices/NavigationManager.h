#pragma once
// Hands an address or a position to the navigation program installed on the handheld. The
// manager finds out once which program is there (a later one found wins: TomTom, then Que,
// then CoPilot), creates the matching back end, fetches a missing bridge library from the
// distribution server in the background (taken only when it carries the maker's signature)
// and runs the hand-off: the address dialog, the back end's own address search with a choice
// of its matches, the unknown-address choice, and the call to navigate or to show on the map.
// User-interface thread only, but for the downloads.
//
//     CNavigationManager* pManager = CNavigationManager::GetInstance();
//     if (pManager->LoadInterface())
//         pManager->RunNavigationMenu(pAddress);
#include "afxwin.h"
#include "devices/GPSAddress.h"
#include "devices/GPSNavigator.h"

class CNavigationManager
{
public:
    enum
    {
        kindNone = 0,
        kindCoPilot = 1,
        kindTomTom = 2,
        kindQue = 3
    };
    enum
    {
        resultHandedOver = 1,
        resultNoNavigator = 0,
        resultCancelled = -1,
        resultFailed = -2
    };

    // Created on first use, never deleted; NULL only when memory runs out.
    static CNavigationManager* GetInstance();

    // Finds the installed program, once.
    void Detect();
    // Detects when not yet done; the back end of the detected kind, NULL when none.
    CGPSNavigator* GetNavigator();
    // Whether navigation can be offered: detects when not yet done, then asks the back end
    // to bind its library.
    BOOL LoadInterface();

    // resultHandedOver, resultNoNavigator, resultCancelled (the address dialog) or
    // resultFailed (the back end). bAsk shows the address dialog first.
    int NavigateTo(CGPSAddress* pAddress, BOOL bAsk);
    int ShowOnMap(CGPSAddress* pAddress, BOOL bAsk);
    // The address dialog with both actions; the chosen action's result, resultCancelled
    // when the dialog was cancelled.
    int RunNavigationMenu(CGPSAddress* pAddress);

    // The back end's NavigateTo, then a wait while it reports busy: bounded, and ended by
    // the back key.
    BOOL Navigate(CGPSAddress* pAddress);
    // FALSE when the back end knows no such address. Otherwise *ppChosen is the only match,
    // or the one the user picked among several, NULL when the user cancelled the choice.
    BOOL ResolveAddress(CGPSAddress* pAddress, CGPSAddress** ppChosen);
    // Fills in the name from street and house number when it is empty, and splits a house
    // number off the street when there is none.
    static void SplitHouseNumber(CGPSAddress* pAddress);

    // Downloads the library named by the string (which it deletes) into the program folder;
    // the file is kept only when its code signature is the maker's.
    static DWORD WINAPI DownloadDllThread(LPVOID pFileName);
    // CoPilot's connection settings file "user.cfg" of the program folder, written whole.
    static BOOL WriteCoPilotConfig();

    BOOL IsDetected() const { return m_bDetected != 0; }
    int GetKind() const { return m_nKind; }

    // The distribution server, scheme, host and port ("http://host:port"), shared with the
    // updater's download; empty: nothing is fetched.
    static void SetDistributionServer(LPCTSTR pszServer);
    static CString GetDistributionServer();
    // The longest wait for a busy navigator.
    static void SetBusyWaitLimit(DWORD nMilliseconds);
    // Downloads started and not yet ended.
    static LONG GetRunningDownloads();
    // Forgets the detection and the back end, as the next start of the program would.
    void Reset();

private:
    CNavigationManager();
    ~CNavigationManager();

    static void StartDownload(LPCTSTR pszFileName);
    // A copy of the address for the current release scope, checked by the user in the
    // address dialog when bAsk is set and with its house number split off; NULL, with the
    // result to give, when there is no navigator or the user cancelled.
    int PrepareCopy(CGPSNavigator* pNavigator, CGPSAddress* pAddress, BOOL bAsk, const CString& title,
                    CGPSAddress** ppCopy);
    void ShowUnknownAddress(CGPSAddress* pAddress, BOOL& bResult);

    CGPSNavigator* m_pNavigator;
    BYTE m_bDetected;
    int m_nKind;

    CNavigationManager(const CNavigationManager&) = delete;
    CNavigationManager& operator=(const CNavigationManager&) = delete;
};
