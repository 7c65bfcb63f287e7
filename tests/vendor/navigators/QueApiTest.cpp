// Test build of the Que navigation library "QueAPI.dll": every call is logged with its
// arguments (a point record as its symbol and semicircles, with "dirty" when a byte that
// must be zero is not; an address record as its five texts, "-" for a NULL pointer) and
// answers the channel's success code unless the test names it as failing.
#include "NavTestChannel.h"

namespace
{

typedef void (WINAPI* Notify)(DWORD);
const DWORD kFailure = 0x0001;
const DWORD kPoint = 7;

NavTestChannel* Channel()
{
    static NavTestChannel* s_pChannel = OpenNavTestChannel();
    return s_pChannel;
}

DWORD Answer(const wchar_t* pszName, const wchar_t* pszArguments)
{
    NavTestChannel* p = Channel();
    WCHAR line[512];
    _snwprintf(line, 512, L"%ls(%ls)", pszName, pszArguments);
    line[511] = 0;
    NavLogCall(p, line);
    return NavCallFails(p, pszName) ? kFailure : (DWORD)p->queSuccess;
}

const wchar_t* Text(const wchar_t* psz)
{
    return psz != NULL ? psz : L"-";
}

}

extern "C" {

DWORD WINAPI QueLaunchApp(DWORD app)
{
    WCHAR args[16];
    _snwprintf(args, 16, L"%lu", app);
    return Answer(L"QueLaunchApp", args);
}

DWORD WINAPI QueAPIOpen(Notify pNotify)
{
    return Answer(L"QueAPIOpen", pNotify != NULL ? L"callback" : L"-");
}

DWORD WINAPI QueAPIClose(Notify pNotify)
{
    return Answer(L"QueAPIClose", pNotify != NULL ? L"callback" : L"-");
}

DWORD WINAPI QueCreatePoint(const BYTE* pRecord, DWORD* pPoint)
{
    bool dirty = false;
    for (int i = 0; i < 26; i++)
        dirty = dirty || pRecord[i] != 0;
    for (int i = 36; i < 40; i++)
        dirty = dirty || pRecord[i] != 0;
    WORD symbol;
    LONG latitude, longitude;
    memcpy(&symbol, pRecord + 26, 2);
    memcpy(&latitude, pRecord + 28, 4);
    memcpy(&longitude, pRecord + 32, 4);
    WCHAR args[96];
    _snwprintf(args, 96, L"%u|%ld|%ld%ls", symbol, latitude, longitude, dirty ? L"|dirty" : L"");
    DWORD result = Answer(L"QueCreatePoint", args);
    if ((result & 0xFFFF) == 0)
        *pPoint = kPoint;
    return result;
}

DWORD WINAPI QueCreatePointFromAddress(const wchar_t* const* pRecord, DWORD* pPoint)
{
    WCHAR args[400];
    _snwprintf(args, 400, L"%ls|%ls|%ls|%ls|%ls", Text(pRecord[0]), Text(pRecord[1]), Text(pRecord[2]),
               Text(pRecord[3]), Text(pRecord[4]));
    args[399] = 0;
    DWORD result = Answer(L"QueCreatePointFromAddress", args);
    if ((result & 0xFFFF) == 0)
        *pPoint = kPoint;
    return result;
}

DWORD WINAPI QueRouteToPoint(DWORD point)
{
    WCHAR args[16];
    _snwprintf(args, 16, L"%lu", point);
    return Answer(L"QueRouteToPoint", args);
}

DWORD WINAPI QueViewPointOnMap(DWORD point)
{
    WCHAR args[16];
    _snwprintf(args, 16, L"%lu", point);
    return Answer(L"QueViewPointOnMap", args);
}

DWORD WINAPI QueClosePoint(DWORD point)
{
    WCHAR args[16];
    _snwprintf(args, 16, L"%lu", point);
    return Answer(L"QueClosePoint", args);
}

DWORD WINAPI QueRouteStop()
{
    return Answer(L"QueRouteStop", L"");
}

}
