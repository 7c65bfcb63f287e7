#pragma once
// The CoPilot navigation program through its SDK library "alksdk.dll" of the program folder
// (taken only when it carries the maker's signature, as it is downloaded when missing): it
// starts CoPilot and waits for the connection, searches an address in three levels (city or
// postal code, street, house number), and sends a one-stop trip built from coordinates or
// from an address. It cannot show an address on the map. Every wait is bounded and ends
// early when the user presses the back key.
#include "afx.h"
#include "devices/GPSNavigator.h"
#include "foundation/LibraryLoader.h"
#include <utility>
#include <vector>

class CGPSCopilotNavigator : public CGPSNavigator
{
    DECLARE_DYNAMIC(CGPSCopilotNavigator)

public:
    CGPSCopilotNavigator();
    // Ends a running watcher thread.
    virtual ~CGPSCopilotNavigator();

    // CoPilot.exe lies in the install folder.
    virtual BOOL IsInstalled();
    virtual BOOL LoadInterface();
    virtual BOOL SupportsAddressSearch() { return TRUE; }
    virtual BOOL FindAddresses(CGPSAddress* pAddress, CPtrArray& candidates);
    virtual BOOL NavigateTo(CGPSAddress* pAddress);
    virtual BOOL ShowOnMap(CGPSAddress* pAddress);
    virtual BOOL CancelNavigation();
    // CoPilot has not reported the connection.
    virtual BOOL IsBusy() { return !m_bConnected; }

    // The first install folder that exists, with its trailing "\"; empty when none.
    static CString GetInstallFolder();
    static LPCTSTR GetSdkDllName() { return _T("alksdk.dll"); }

    BOOL Resolve();
    // Starts CoPilot and waits for its connection: up to 61 checks a poll interval apart.
    BOOL Connect();
    // Adds the socket-listener settings to CoPilot's own "user.cfg" when it has none.
    void ConfigureListener();
    BOOL PatchUserConfig(const CStringArray& lines);

    // How long Connect and a search wait between their checks (tests shorten them).
    static void SetPollIntervals(DWORD nConnectMs, DWORD nSearchMs);

    // Results of one search, in the order CoPilot gave them; an id given again replaces
    // the address it had.
    typedef std::vector<std::pair<LONG, CGPSAddress*> > CResultMap;
    BOOL WaitForSearchResult(CResultMap& results);
    void ParseSearchResult(CResultMap& results, const char* pBytes, LONG nSize);
    BOOL SendTrip(LONG_PTR trip);

    // The trip and send identifier, the search answer's message id, results a search.
    static const DWORD kTripId = 0xF1000284;
    static const DWORD kSearchAnswerId = 0xF1000E00;
    enum { kMaxResults = 25, kTextBuffer = 128 };

private:
    static DWORD WINAPI WatcherThread(LPVOID pParameter);
    void StopWatcher();
    void ShutDown();

    CString m_strCountry;
    BYTE m_bConnected;
    CLibraryLoader m_library;
    HANDLE m_hWatcher;
    HANDLE m_hStopWatcher;
};
