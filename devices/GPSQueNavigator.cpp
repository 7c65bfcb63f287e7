/*
 * Hands an address to the Que program, as a route or a map view, and stops a running route.
 * NavigateTo and ShowOnMap both go through HandOver, which loads the library, launches the
 * program, opens a connection, makes a point from coordinates or texts, passes it to one final
 * call and closes the point and the connection. CancelNavigation needs a smaller table with the
 * same open and close. Tables and loaders are locals, so no entry pointer may be kept past its
 * call.
 */
#include "devices/GPSQueNavigator.h"
#include "foundation/LibraryLoader.h"
#include "cepaths.h"
#include <shlobj.h>

namespace
{

typedef DWORD QuePoint;
typedef void (WINAPI* PFN_QueNotify)(DWORD);
typedef DWORD (WINAPI* PFN_QueLaunchApp)(DWORD);
typedef DWORD (WINAPI* PFN_QueAPIOpen)(PFN_QueNotify);
typedef DWORD (WINAPI* PFN_QueAPIClose)(PFN_QueNotify);
typedef DWORD (WINAPI* PFN_QueCreatePoint)(void*, QuePoint*);
typedef DWORD (WINAPI* PFN_QueCreatePointFromAddress)(void*, QuePoint*);
typedef DWORD (WINAPI* PFN_QuePointCall)(QuePoint);
typedef DWORD (WINAPI* PFN_QueRouteStop)();

// LoadQue fills this table by member offset, so a member and its entry in HandOver must change
// together. pFinal takes either of two functions with the same signature.
struct HandOverEntries
{
    PFN_QueLaunchApp pLaunchApp;
    PFN_QueAPIOpen pOpen;
    PFN_QueCreatePointFromAddress pCreatePointFromAddress;
    PFN_QueCreatePoint pCreatePoint;
    PFN_QuePointCall pFinal;
    PFN_QuePointCall pClosePoint;
    PFN_QueAPIClose pClose;
};

struct CancelEntries
{
    PFN_QueAPIOpen pOpen;
    PFN_QueRouteStop pRouteStop;
    PFN_QueAPIClose pClose;
};

#pragma pack(push, 1)
// The library reads the fields by offset: symbol at 26, latitude at 28, longitude at 32.
struct QuePointRecord
{
    BYTE reserved[26];
    WORD symbol;
    LONG latitude;
    LONG longitude;
    BYTE reserved2[4];
};
#pragma pack(pop)
static_assert(sizeof(QuePointRecord) == 40, "the point record is 40 bytes");

struct QueAddressRecord
{
    LPWSTR pszStreet;
    LPWSTR pszCity;
    LPWSTR pszUnused1;
    LPWSTR pszUnused2;
    LPWSTR pszPostalCode;
};

void WINAPI OnQueNotify(DWORD)
{
}

// Judges the low 16 bits alone: 0x00010000 counts as success, 0x00010001 as failure.
bool Succeeded(DWORD result)
{
    return (result & 0xFFFF) == 0;
}

// The text into its buffer, cut to fit; NULL for an empty text.
LPWSTR Fill(WCHAR (&buffer)[CGPSQueNavigator::kTextBuffer], const CString& text)
{
    if (text.IsEmpty())
        return NULL;
    // Copies at most 49 characters and the terminator. The result points into the caller's buffer,
    // which must live as long as the record that holds it.
    lstrcpynW(buffer, text, CGPSQueNavigator::kTextBuffer);
    return buffer;
}

BOOL LoadQue(CLibraryLoader& loader, const CLibraryEntry* pEntries, size_t nEntries, void* pTable, size_t cbTable)
{
    CString folder = CeGetSpecialFolder(CSIDL_WINDOWS);
    // An empty folder would turn the path into one in the root folder.
    if (folder.IsEmpty())
        return FALSE;
    return loader.LoadFrom(folder + _T("\\"), _T("QueAPI.dll"), pEntries, nEntries, pTable, cbTable);
}

}

CGPSQueNavigator::CGPSQueNavigator()
{
}

CGPSQueNavigator::~CGPSQueNavigator()
{
}

// LoadQue joins the same folder and name on its own, so a change to either belongs in both.
CString CGPSQueNavigator::GetLibraryPath()
{
    CString folder = CeGetSpecialFolder(CSIDL_WINDOWS);
    if (folder.IsEmpty())
        return folder;
    CString path;
    path.Format(_T("%s\\%s"), (LPCTSTR)folder, _T("QueAPI.dll"));
    return path;
}

CString CGPSQueNavigator::FoldLetters(const CString& text)
{
    CString folded = text;
    folded.Replace(L"\x00E6", L"ae");
    folded.Replace(L"\x00C6", L"AE");
    return folded;
}

LONG CGPSQueNavigator::ToSemicircles(double degrees)
{
    // 55.5 degrees give 662140791. The factor lies just under 2^31 / 180, so 180 degrees give
    // 2147483647, which still fits a LONG.
    return (LONG)(degrees * 11930464.71);
}

BOOL CGPSQueNavigator::IsInstalled()
{
    CLibraryLoader loader;
    // Asks for no entry points: TRUE means that the library loads, not that HandOver will find the
    // functions it needs.
    return LoadQue(loader, NULL, 0, NULL, 0);
}

BOOL CGPSQueNavigator::NavigateTo(CGPSAddress* pAddress)
{
    return HandOver(pAddress, TRUE);
}

BOOL CGPSQueNavigator::ShowOnMap(CGPSAddress* pAddress)
{
    return HandOver(pAddress, FALSE);
}

BOOL CGPSQueNavigator::HandOver(CGPSAddress* pAddress, BOOL bRoute)
{
    if (pAddress == NULL)
        return FALSE;
    // Built anew for each call because the final function depends on bRoute; a static table would
    // keep the first call's choice.
    const CLibraryEntry entries[] = {
        LIBRARY_ENTRY(HandOverEntries, pLaunchApp, "QueLaunchApp"),
        LIBRARY_ENTRY(HandOverEntries, pOpen, "QueAPIOpen"),
        LIBRARY_ENTRY(HandOverEntries, pCreatePointFromAddress, "QueCreatePointFromAddress"),
        LIBRARY_ENTRY(HandOverEntries, pCreatePoint, "QueCreatePoint"),
        { bRoute ? "QueRouteToPoint" : "QueViewPointOnMap", offsetof(HandOverEntries, pFinal) },
        LIBRARY_ENTRY(HandOverEntries, pClosePoint, "QueClosePoint"),
        LIBRARY_ENTRY(HandOverEntries, pClose, "QueAPIClose"),
    };
    HandOverEntries que = {};
    CLibraryLoader loader;
    if (!LoadQue(loader, entries, sizeof(entries) / sizeof(entries[0]), &que, sizeof(que)))
        return FALSE;

    que.pLaunchApp(9);
    // The program needs a moment to come up before it takes the connection.
    Sleep(1000);
    BOOL bDone = FALSE;
    if (Succeeded(que.pOpen(OnQueNotify)))
    {
        // Stays 0 when no point is made, which the close below relies on.
        QuePoint point = 0;
        DWORD created;
        if (pAddress->UsesCoordinates())
        {
            QuePointRecord record = {};
            record.symbol = (WORD)(bRoute ? kRouteSymbol : kMapSymbol);
            record.latitude = ToSemicircles(pAddress->GetLatitude());
            record.longitude = ToSemicircles(pAddress->GetLongitude());
            created = que.pCreatePoint(&record, &point);
        }
        else
        {
            // Only street and city are folded. "Æblevej" with house number "12" becomes "AEblevej
            // 12".
            CString street = FoldLetters(pAddress->GetStreet());
            if (!pAddress->GetHouseNumber().IsEmpty())
                street += _T(" ") + pAddress->GetHouseNumber();
            // The record holds only pointers, so these buffers have to stay in scope until the
            // point is created.
            WCHAR streetText[kTextBuffer], cityText[kTextBuffer], codeText[kTextBuffer];
            QueAddressRecord record = {};
            record.pszStreet = Fill(streetText, street);
            record.pszCity = Fill(cityText, FoldLetters(pAddress->GetCity()));
            record.pszPostalCode = Fill(codeText, pAddress->GetPostalCode());
            created = que.pCreatePointFromAddress(&record, &point);
        }
        if (Succeeded(created))
            bDone = Succeeded(que.pFinal(point));
        // The point is closed even when the final call failed.
        if (point != 0)
            que.pClosePoint(point);
    }
    que.pClose(OnQueNotify);
    return bDone;
}

// Unlike HandOver, this neither launches the program nor waits for it.
BOOL CGPSQueNavigator::CancelNavigation()
{
    static const CLibraryEntry entries[] = {
        LIBRARY_ENTRY(CancelEntries, pOpen, "QueAPIOpen"),
        LIBRARY_ENTRY(CancelEntries, pRouteStop, "QueRouteStop"),
        LIBRARY_ENTRY(CancelEntries, pClose, "QueAPIClose"),
    };
    CancelEntries que = {};
    CLibraryLoader loader;
    if (!LoadQue(loader, entries, sizeof(entries) / sizeof(entries[0]), &que, sizeof(que)))
        return FALSE;
    BOOL bStopped = FALSE;
    if (Succeeded(que.pOpen(OnQueNotify)))
        bStopped = Succeeded(que.pRouteStop());
    que.pClose(OnQueNotify);
    return bStopped;
}
