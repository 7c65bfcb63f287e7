/*
 * Drives the CoPilot program through function pointers bound from its SDK library. NavigateTo and
 * FindAddresses go through Connect, which binds the library, starts CoPilot and polls for the
 * connection. A search request is answered by a message in the SDK's queue, which
 * WaitForSearchResult finds by its id and ParseSearchResult turns into addresses keyed by the ids
 * that the next search level needs. A trip is loaded, given one stop, sent and released, and a
 * watcher thread then runs until the next trip or the destructor. The function table and the poll
 * intervals are shared by the whole process.
 */
#include "devices/GPSCopilotNavigator.h"
#include "devices/NavigationWait.h"
#include "devices/SignedLibrary.h"
#include "foundation/Utils.h"
#include "messaging/AtomicFile.h"
#include "cepaths.h"
#include <shlobj.h>
#include <string.h>

namespace
{

// Nothing checks these signatures against the library, so they have to match its exports exactly:
// a wrong parameter list or calling convention would upset the stack or the arguments. Texts go
// over as 8-bit strings, which is why the callers wrap each CString in a CNarrow.
typedef LONG_PTR (WINAPI* PFN_TripLoad)(DWORD, LONG, DWORD);
typedef LONG (WINAPI* PFN_TripAddStopWithHouseNum)(LONG_PTR, LONG, const char*, const char*, const char*, const char*,
                                                   const char*, LONG, LONG, LONG, DWORD, LONG, LONG, LONG, LONG);
typedef void (WINAPI* PFN_ParserDelete)(LONG_PTR);
typedef LONG (WINAPI* PFN_ShowGUI)(LONG, LONG, LONG, LONG, LONG);
typedef LONG (WINAPI* PFN_SendWindowMode)(LONG, LONG, LONG);
typedef LONG (WINAPI* PFN_SendTrip)(LONG_PTR, LONG, LONG, DWORD);
typedef LONG (WINAPI* PFN_ExitCoPilot)(LONG);
typedef LONG (WINAPI* PFN_ShutDown)();
typedef LONG (WINAPI* PFN_StartUp)(LONG, LONG, LONG, LONG, LONG, LONG);
typedef LONG (WINAPI* PFN_StartCoPilot)(const char*, LONG, LONG, LONG);
typedef LONG (WINAPI* PFN_IsConnected)();
typedef LONG (WINAPI* PFN_SearchStreet)(const char*, const char*, const char*, const char*, LONG, LONG, LONG, LONG,
                                        LONG, LONG, LONG, LONG, LONG, LONG);
typedef LONG (WINAPI* PFN_SearchExtendedStreet)(LONG, const char*, LONG, LONG, LONG, LONG);
typedef LONG_PTR (WINAPI* PFN_SearchParse)(const char*, LONG);
typedef LONG (WINAPI* PFN_SearchGetHeader)(LONG_PTR, LONG*, LONG*, LONG*, LONG*);
typedef LONG (WINAPI* PFN_SearchGetDetails)(LONG_PTR, LONG, char*, LONG, char*, LONG, char*, LONG, char*, LONG, char*,
                                            LONG, LONG*, LONG*, LONG*, LONG*, LONG*, LONG*);
typedef LONG (WINAPI* PFN_ClearSearchResults)(LONG, LONG, LONG);
typedef DWORD (WINAPI* PFN_QueID)(LONG);
typedef LONG (WINAPI* PFN_QueCount)();
typedef LONG (WINAPI* PFN_QueAllocAndCopy)(LONG, char**, LONG);
typedef LONG (WINAPI* PFN_SearchCity)(const char*, const char*, LONG, LONG, LONG);
typedef LONG (WINAPI* PFN_SearchPostcode)(const char*, const char*, LONG, LONG, LONG);
typedef HWND (WINAPI* PFN_GetCoPilotWindow)();

// Invalid until LoadInterface has succeeded. Connect and CancelNavigation see to that themselves
// through Resolve; SendTrip, ShutDown and the search helpers call straight through the table and
// rely on one of those having run before.
struct SdkEntries
{
    PFN_TripLoad pTripLoad;
    PFN_TripAddStopWithHouseNum pTripAddStopWithHouseNum;
    PFN_ParserDelete pParserDelete;
    PFN_ShowGUI pShowGUI;
    PFN_SendWindowMode pSendWindowMode;
    PFN_SendTrip pSendTrip;
    PFN_ExitCoPilot pExitCoPilot;
    PFN_ShutDown pShutDown;
    PFN_StartUp pStartUp;
    PFN_StartCoPilot pStartCoPilot;
    PFN_IsConnected pIsConnected;
    PFN_SearchStreet pSearchStreet;
    PFN_SearchExtendedStreet pSearchExtendedStreet;
    PFN_SearchParse pSearchParse;
    PFN_SearchGetHeader pSearchGetHeader;
    PFN_SearchGetDetails pSearchGetDetails;
    PFN_ClearSearchResults pClearSearchResults;
    PFN_QueID pQueID;
    PFN_QueCount pQueCount;
    PFN_QueAllocAndCopy pQueAllocAndCopy;
    PFN_SearchCity pSearchCity;
    PFN_SearchPostcode pSearchPostcode;
    PFN_GetCoPilotWindow pGetCoPilotWindow;
};

// One process-wide table; every navigator that loaded the library fills it with the same
// addresses.
SdkEntries g_sdk;

// Pairs each field of SdkEntries with the name under which the library exports it. A new entry
// needs its typedef, its field and its line here, or the pointer stays unset.
const CLibraryEntry kSdkEntries[] = {
    LIBRARY_ENTRY(SdkEntries, pTripLoad, "Msg_TripLoad"),
    LIBRARY_ENTRY(SdkEntries, pTripAddStopWithHouseNum, "Msg_TripAddStopWithHouseNum"),
    LIBRARY_ENTRY(SdkEntries, pParserDelete, "Msg_ParserDelete"),
    LIBRARY_ENTRY(SdkEntries, pShowGUI, "Msg_ShowGUI"),
    LIBRARY_ENTRY(SdkEntries, pSendWindowMode, "Msg_SendWindowMode"),
    LIBRARY_ENTRY(SdkEntries, pSendTrip, "Msg_SendTrip"),
    LIBRARY_ENTRY(SdkEntries, pExitCoPilot, "ALK_ExitCoPilot"),
    LIBRARY_ENTRY(SdkEntries, pShutDown, "Msg_ShutDown"),
    LIBRARY_ENTRY(SdkEntries, pStartUp, "Msg_StartUp"),
    LIBRARY_ENTRY(SdkEntries, pStartCoPilot, "ALK_StartCoPilot"),
    LIBRARY_ENTRY(SdkEntries, pIsConnected, "Msg_IsConnected"),
    LIBRARY_ENTRY(SdkEntries, pSearchStreet, "Msg_SearchStreet"),
    LIBRARY_ENTRY(SdkEntries, pSearchExtendedStreet, "Msg_SearchExtendedStreet"),
    LIBRARY_ENTRY(SdkEntries, pSearchParse, "Msg_SearchParse"),
    LIBRARY_ENTRY(SdkEntries, pSearchGetHeader, "Msg_SearchGetHeader"),
    LIBRARY_ENTRY(SdkEntries, pSearchGetDetails, "Msg_SearchGetDetails"),
    LIBRARY_ENTRY(SdkEntries, pClearSearchResults, "Msg_ClearSearchResults"),
    LIBRARY_ENTRY(SdkEntries, pQueID, "Msg_QueID"),
    LIBRARY_ENTRY(SdkEntries, pQueCount, "Msg_QueCount"),
    LIBRARY_ENTRY(SdkEntries, pQueAllocAndCopy, "Msg_QueAllocAndCopy"),
    LIBRARY_ENTRY(SdkEntries, pSearchCity, "Msg_SearchCity"),
    LIBRARY_ENTRY(SdkEntries, pSearchPostcode, "Msg_SearchPostcode"),
    LIBRARY_ENTRY(SdkEntries, pGetCoPilotWindow, "ALK_GetCoPilotWindow"),
};

// 61 checks have 60 pauses between them, so with the default 1000 ms Connect waits about 60
// seconds before it gives up.
const int kConnectChecks = 61;
// With the default 200 ms a search waits at most about 100 x 200 ms = 20 seconds for its answer.
// FindAddresses makes one such wait for each city and each street, so its total can be much
// longer.
const int kSearchPasses = 100;
DWORD g_nConnectPollMs = 1000;
DWORD g_nSearchPollMs = 200;
const DWORD kWatcherStepMs = 1000;

// An 8-bit text for the SDK, NULL for an empty one; freed with delete[].
class CNarrow
{
public:
    // The pointer handed to the SDK lives only as long as this object, so the object must be a
    // named local or otherwise outlast the call.
    explicit CNarrow(const CString& text) : m_psz(text.IsEmpty() ? NULL : StringToMultiByte(text)) {}
    ~CNarrow() { delete[] m_psz; }
    operator const char*() const { return m_psz; }

private:
    // A copy would free the same buffer a second time.
    CNarrow(const CNarrow&) = delete;
    CNarrow& operator=(const CNarrow&) = delete;
    char* m_psz;
};

// A text buffer of the SDK: UTF-8, ended by a zero or by the buffer's end.
CString BufferText(const char* pBuffer)
{
    return Utf8ToString(pBuffer, (int)strnlen(pBuffer, CGPSCopilotNavigator::kTextBuffer));
}

// Replaces the address of a known id in place, so the entry keeps its position, and appends an
// unknown one. With ids 7, 9, 7 the list ends as 7, 9, and 7 holds the third address. The search
// is linear, which is enough for the few results asked for.
void Store(CGPSCopilotNavigator::CResultMap& results, LONG id, CGPSAddress* pAddress)
{
    for (auto& entry : results)
    {
        if (entry.first == id)
        {
            entry.second = pAddress;
            return;
        }
    }
    results.push_back(std::make_pair(id, pAddress));
}

}

IMPLEMENT_DYNAMIC(CGPSCopilotNavigator, CGPSNavigator)

CGPSCopilotNavigator::CGPSCopilotNavigator()
    : m_strCountry(_T("no")), m_bConnected(0), m_hWatcher(NULL), m_hStopWatcher(NULL)
{
}

// The thread has to end before the object goes. CoPilot itself is left running, as a route may
// still be in use.
CGPSCopilotNavigator::~CGPSCopilotNavigator()
{
    StopWatcher();
}

// The intervals are process-wide, so they change the waits of every navigator, not just of one.
void CGPSCopilotNavigator::SetPollIntervals(DWORD nConnectMs, DWORD nSearchMs)
{
    g_nConnectPollMs = nConnectMs;
    g_nSearchPollMs = nSearchMs;
}

// The order of the list decides when several folders exist. Without a program folder from the
// system the answer is empty and the fixed paths are not tried either.
CString CGPSCopilotNavigator::GetInstallFolder()
{
    CString programs = CeGetSpecialFolder(CSIDL_PROGRAM_FILES);
    if (programs.IsEmpty())
        return CString();
    const CString folders[] = { programs + _T("\\CoPilot\\"), CeDevicePath(_T("\\Program files\\Copilot\\")),
                                CeDevicePath(_T("\\Storage Card\\Program files\\Copilot\\")) };
    for (const CString& folder : folders)
    {
        if (PathExists(folder))
            return folder;
    }
    return CString();
}

BOOL CGPSCopilotNavigator::IsInstalled()
{
    CString folder = GetInstallFolder();
    return !folder.IsEmpty() && FileExists(folder + _T("CoPilot.exe"));
}

BOOL CGPSCopilotNavigator::LoadInterface()
{
    return LoadSignedLibrary(m_library, GetSdkDllName(), kSdkEntries, &g_sdk);
}

BOOL CGPSCopilotNavigator::Resolve()
{
    return LoadInterface();
}

// Binds the library first because each later step goes through g_sdk. The start-up calls are made
// on every call, also when an earlier one has connected. FALSE covers a missing program, a library
// that does not load, a wait that ran out and a user who broke it off.
BOOL CGPSCopilotNavigator::Connect()
{
    if (!IsInstalled() || !Resolve())
        return FALSE;
    g_sdk.pStartUp(0, 0, 1, 1, 1, 0);
    // A named object keeps the folder text alive during the start call.
    CNarrow folder(GetInstallFolder());
    g_sdk.pStartCoPilot(folder, 0, 0, 0);
    for (int nCheck = 1;; nCheck++)
    {
        // The check comes before the pause, so a CoPilot that is already connected costs no
        // waiting.
        if (g_sdk.pIsConnected() > 0)
        {
            m_bConnected = 1;
            return TRUE;
        }
        // The count is tested first, so no pause follows the last check.
        if (nCheck >= kConnectChecks || !NavigationPause(g_nConnectPollMs))
            return FALSE;
    }
}

// Takes one answer message apart: the parser handle gives the number of entries, and each entry
// becomes an address stored under its id. The handle must be released at the end, whatever the
// count was. The bytes stay the caller's.
void CGPSCopilotNavigator::ParseSearchResult(CResultMap& results, const char* pBytes, LONG nSize)
{
    LONG_PTR parser = g_sdk.pSearchParse(pBytes, nSize);
    LONG header1 = 0, header2 = 0, count = 0, header4 = 0;
    g_sdk.pSearchGetHeader(parser, &header1, &header2, &count, &header4);
    for (LONG i = 0; i < count; i++)
    {
        char texts[5][kTextBuffer];
        // The buffers are cleared for each entry, so a text that the SDK leaves unfilled reads as
        // empty instead of carrying over stack contents.
        ZeroMemory(texts, sizeof(texts));
        LONG numbers[6] = {};
        g_sdk.pSearchGetDetails(parser, i, texts[0], kTextBuffer, texts[1], kTextBuffer, texts[2], kTextBuffer,
                                texts[3], kTextBuffer, texts[4], kTextBuffer, &numbers[0], &numbers[1], &numbers[2],
                                &numbers[3], &numbers[4], &numbers[5]);
        CGPSAddress* pAddress = new CGPSAddress();
        pAddress->SetStreet(BufferText(texts[0]));
        pAddress->SetCity(BufferText(texts[1]));
        pAddress->SetPostalCode(BufferText(texts[2]));
        // The release scope owns the address from here on; the result list and the candidates only
        // point to it. They must not be used after that scope has ended.
        pAddress->Autorelease();
        // The last number is the entry's id, which FindAddresses passes to the next, finer search.
        Store(results, numbers[5], pAddress);
    }
    g_sdk.pParserDelete(parser);
}

// Looks through the whole queue on each pass, as other messages can lie before the answer. The
// first answer found ends the wait, even when it holds no entry. FALSE therefore means no results,
// whether the answer was empty, did not come in time or the user broke off the wait.
BOOL CGPSCopilotNavigator::WaitForSearchResult(CResultMap& results)
{
    for (int nPass = 0; nPass < kSearchPasses; nPass++)
    {
        LONG nCount = g_sdk.pQueCount();
        LONG i = 0;
        // Stops with i equal to nCount when no message has the id, which the next test takes as
        // not yet there.
        while (i < nCount && g_sdk.pQueID(i) != kSearchAnswerId)
            i++;
        if (i < nCount)
        {
            char* pBuffer = NULL;
            LONG nSize = g_sdk.pQueAllocAndCopy(i, &pBuffer, 1);
            if (nSize > 0 && pBuffer != NULL)
                ParseSearchResult(results, pBuffer, nSize);
            // The copy belongs to this side and is freed even when its size was reported as zero
            // or less.
            if (pBuffer != NULL)
                LocalFree(pBuffer);
            break;
        }
        if (!NavigationPause(g_nSearchPollMs))
            break;
    }
    return !results.empty();
}

// Narrows down in three levels: cities, then the streets of each city, then the houses of each
// street, each level using the ids from the one above. Two cities with three streets each make 2 +
// 6 = 8 further searches after the first. Only the house level goes into candidates. A request
// that the SDK refuses ends the whole search with FALSE, and candidates found before it stay in
// the list.
BOOL CGPSCopilotNavigator::FindAddresses(CGPSAddress* pAddress, CPtrArray& candidates)
{
    if (pAddress == NULL || !Connect())
        return FALSE;
    CNarrow country(m_strCountry);
    CNarrow street(pAddress->GetStreet());
    CNarrow city(pAddress->GetCity());
    CNarrow code(pAddress->GetPostalCode());

    CResultMap cities;
    if (g_sdk.pSearchCity(city, country, kMaxResults, -1, -1) < 0)
        return FALSE;
    // The postal code is tried only when the city name brought nothing. Its results fill the same
    // list and are handled like cities.
    if (!WaitForSearchResult(cities))
    {
        if (g_sdk.pSearchPostcode(code, country, kMaxResults, -1, -1) < 0)
            return FALSE;
        if (!WaitForSearchResult(cities))
            return FALSE;
    }
    // The number is read up to the first character that is no digit: "12a" gives 12, and an empty
    // text gives 0.
    LONG nHouse = _wtol(pAddress->GetHouseNumber());
    for (const auto& cityResult : cities)
    {
        // The street search uses the city and postal code as CoPilot spelled them, not as the
        // caller did.
        CNarrow resultCity(cityResult.second->GetCity());
        CNarrow resultCode(cityResult.second->GetPostalCode());
        if (g_sdk.pSearchStreet(street, resultCity, resultCode, country, 0, 0, 0, 0, 0, 0, cityResult.first,
                                kMaxResults, -1, -1) < 0)
            return FALSE;
        CResultMap streets;
        // The result is not tested because a city without a matching street is no error: the list
        // stays empty and the loop goes on with the next city.
        WaitForSearchResult(streets);
        for (const auto& streetResult : streets)
        {
            CNarrow resultStreet(streetResult.second->GetStreet());
            if (g_sdk.pSearchExtendedStreet(nHouse, resultStreet, streetResult.first, kMaxResults, -1, -1) < 0)
                return FALSE;
            CResultMap houses;
            WaitForSearchResult(houses);
            for (const auto& house : houses)
                candidates.Add(house.second);
        }
    }
    g_sdk.pClearSearchResults(-1, -1, -1);
    return candidates.GetSize() > 0;
}

// Does nothing unless Connect has succeeded. CoPilot is told to exit while the SDK link is still
// up, and the link is closed after that. Clearing the flag makes IsBusy answer TRUE again and a
// second call harmless.
void CGPSCopilotNavigator::ShutDown()
{
    if (!m_bConnected)
        return;
    g_sdk.pExitCoPilot(0);
    g_sdk.pShutDown();
    m_bConnected = 0;
}

// Builds a trip with a single stop and leaves the sending to SendTrip. The trip handle must be
// released exactly once: here when the stop is refused, otherwise by SendTrip, so it must not be
// touched after that call.
BOOL CGPSCopilotNavigator::NavigateTo(CGPSAddress* pAddress)
{
    if (pAddress == NULL || !Connect())
        return FALSE;
    LONG_PTR trip = g_sdk.pTripLoad(4354, 0, kTripId);
    // Only a negative handle counts as a failure, so there is nothing to release on this way out.
    if (trip < 0)
    {
        ShutDown();
        return FALSE;
    }
    LONG latitude = 0, longitude = 0;
    CString number, street, city, code;
    if (pAddress->UsesCoordinates())
    {
        // The SDK takes whole millionths of a degree: 52.5 becomes 52500000 and -13.25 becomes
        // -13250000. The cast drops any further decimals. The address texts stay empty here, so
        // the SDK gets NULL for them.
        latitude = (LONG)(pAddress->GetLatitude() * 1000000.0);
        longitude = (LONG)(pAddress->GetLongitude() * 1000000.0);
    }
    else
    {
        number = pAddress->GetHouseNumber();
        street = pAddress->GetStreet();
        city = pAddress->GetCity();
        // The code is sent with a leading zero, "1234" as "01234". An empty one must stay empty,
        // or the SDK would be given "0" as a postal code.
        if (!pAddress->GetPostalCode().IsEmpty())
            code = _T("0") + pAddress->GetPostalCode();
    }
    CNarrow narrowNumber(number), narrowStreet(street), narrowCity(city), narrowCode(code), country(m_strCountry);
    LONG result = g_sdk.pTripAddStopWithHouseNum(trip, 0, narrowNumber, narrowStreet, narrowCity, country, narrowCode, 0,
                                                 latitude, longitude, kTripId, 0, 0, 0, 1);
    if (result <= 0)
    {
        g_sdk.pParserDelete(trip);
        ShutDown();
        return FALSE;
    }
    SendTrip(trip);
    return TRUE;
}

// Brings CoPilot to the front, sends the trip and releases it whether or not the sending worked,
// so the caller gives the handle up in either case. A refused trip also shuts CoPilot down.
BOOL CGPSCopilotNavigator::SendTrip(LONG_PTR trip)
{
    g_sdk.pShowGUI(10, 0, 0, -1, -1);
    g_sdk.pSendWindowMode(1026, -1, 1024);
    LONG sent = g_sdk.pSendTrip(trip, -1, -1, kTripId);
    g_sdk.pParserDelete(trip);
    if (sent > 0)
    {
        // An earlier watcher has to end first: overwriting its handles would leave it running with
        // nobody able to signal it.
        StopWatcher();
        // Manual reset keeps the event signalled once it is set, so the thread sees the stop
        // however late it starts to wait.
        m_hStopWatcher = CreateEvent(NULL, TRUE, FALSE, NULL);
        if (m_hStopWatcher != NULL)
        {
            // The watcher is handed the owner, as the SDK's own sample does; nothing sets one.
            m_hWatcher = CreateThread(NULL, 0, &CGPSCopilotNavigator::WatcherThread, m_hStopWatcher, 0, NULL);
            // Without a thread the event has no use. The trip has been sent all the same, so a
            // missing watcher does not turn the result into a failure.
            if (m_hWatcher == NULL)
            {
                CloseHandle(m_hStopWatcher);
                m_hStopWatcher = NULL;
            }
        }
        return TRUE;
    }
    ShutDown();
    return FALSE;
}

// Its parameter is the stop event, and it touches no member of the navigator. Without a CoPilot
// window it ends at once. Otherwise any wait result but a timeout ends it, so setting the event
// stops it without waiting for the step to run out.
DWORD WINAPI CGPSCopilotNavigator::WatcherThread(LPVOID pParameter)
{
    HANDLE hStop = (HANDLE)pParameter;
    if (g_sdk.pGetCoPilotWindow() == NULL)
        return 0;
    while (WaitForSingleObject(hStop, kWatcherStepMs) == WAIT_TIMEOUT)
    {
    }
    return 0;
}

// Signals, waits, then closes, in that order: the event must stay open while the thread can still
// wait on it. Clearing the handles makes a repeated call do nothing.
void CGPSCopilotNavigator::StopWatcher()
{
    if (m_hWatcher != NULL)
    {
        SetEvent(m_hStopWatcher);
        WaitForSingleObject(m_hWatcher, INFINITE);
        CloseHandle(m_hWatcher);
        m_hWatcher = NULL;
    }
    if (m_hStopWatcher != NULL)
    {
        CloseHandle(m_hStopWatcher);
        m_hStopWatcher = NULL;
    }
}

BOOL CGPSCopilotNavigator::ShowOnMap(CGPSAddress* pAddress)
{
    (void)pAddress;
    return FALSE;
}

// Only binds the library and does not start CoPilot, so cancelling does not launch a program that
// is not running. TRUE says that the requests were made, not that CoPilot accepted them.
BOOL CGPSCopilotNavigator::CancelNavigation()
{
    if (!Resolve())
        return FALSE;
    LONG_PTR trip = g_sdk.pTripLoad(258, 0, kTripId);
    g_sdk.pSendTrip(trip, -1, -1, kTripId);
    g_sdk.pParserDelete(trip);
    g_sdk.pSendWindowMode(513, -1, 512);
    return TRUE;
}

void CGPSCopilotNavigator::ConfigureListener()
{
    CString folder = GetInstallFolder();
    if (folder.IsEmpty() || !FileExists(folder + _T("user.cfg")))
        return;
    CString text = ReadTextFile(folder + _T("user.cfg"));
    CStringArray lines;
    SplitString(text, _T("\r\n"), lines);
    for (INT_PTR i = 0; i < lines.GetSize(); i++)
    {
        // One mention anywhere in the file counts as configured, so the settings are not added
        // twice and a user's own value is kept.
        if (lines[i].Find(_T("ListenerIP")) >= 0)
            return;
    }
    PatchUserConfig(lines);
}

// Writes the lines back with the two listener settings placed right under the "[ConnectionInfo1]"
// heading; without that heading nothing is added. Lines "[A]", "x=1", "[ConnectionInfo1]" come out
// as [A], x=1, a blank line, the heading and then the settings.
BOOL CGPSCopilotNavigator::PatchUserConfig(const CStringArray& lines)
{
    CString folder = GetInstallFolder();
    if (folder.IsEmpty())
        return FALSE;
    CStringA text;
    for (INT_PTR i = 0; i < lines.GetSize(); i++)
    {
        const CString& line = lines[i];
        // Has to come before the look at line[0], and CNarrow would give NULL for an empty line.
        if (line.IsEmpty())
        {
            text += "\r\n";
            continue;
        }
        // Sets a blank line before each section, except when the heading is the first line of the
        // file.
        if (line[0] == _T('[') && i > 0)
            text += "\r\n";
        CNarrow narrow(line);
        text += (const char*)narrow;
        text += "\r\n";
        if (line.Find(_T("[ConnectionInfo1]")) >= 0)
            text += "\"ListenerIP\"=\"localhost\"\r\n\"ListenForSockets\"=1\r\n";
    }
    // Written whole: a cut-off settings file would keep CoPilot from starting.
    CAtomicFile file;
    if (!file.Open(folder + _T("user.cfg")))
        return FALSE;
    if (!file.Write((const char*)text, (DWORD)text.GetLength()))
        return FALSE;
    // The early returns above leave without a commit, so the new text takes effect only when all
    // of it was written.
    return file.Commit();
}
