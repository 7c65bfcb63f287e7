// Test build of the CoPilot SDK library "alksdk.dll": every call that starts, searches or
// sends is logged with its arguments ("-" for a NULL text); the connection checks are
// counted. Each search is answered at once with the channel's entries for its level, as a
// queued message behind another one; the answer's texts are copied into the caller's buffers
// up to their size, without a terminator when they fill it.
#include "NavTestChannel.h"
#include <string>
#include <vector>

namespace
{

// Plays the SDK's search dialogue from memory. A search call logs itself and parks its level's
// answer in g_pending; the caller then finds it in the message queue, fetches it with
// Msg_QueAllocAndCopy, turns it into a parser handle with Msg_SearchParse and reads count and
// entries through that handle. The trip, window and start calls only log and return a fixed or
// test-chosen result. What the test sets and what it reads back pass through the process's
// NavTestChannel.
const DWORD kSearchAnswer = 0xF1000E00;
// The handle of the one trip there is. It lies below 100, where the parser handles begin, so
// Msg_ParserDelete can tell a trip from a search parser.
const LONG_PTR kTrip = 5;

// One match of a search answer. The texts keep their order from the channel's entry, and
// Msg_SearchGetDetails hands them out in that order.
struct Entry
{
    LONG id;
    std::string texts[3];
};

NavTestChannel* Channel()
{
    static NavTestChannel* s_pChannel = OpenNavTestChannel();
    return s_pChannel;
}

// The answer of the last search that succeeded, in UTF-8. A new search overwrites one that was not
// fetched.
std::string g_pending;
// Kept apart from the text because an empty answer, no match, is still a message that the caller
// must receive.
bool g_hasPending = false;
// Entries are only added, so a handle, 100 plus the index, stays valid as long as the library is
// loaded.
std::vector<std::vector<Entry> > g_parsers;

// Reads the caller's text in the ANSI code page, whereas the answers go out in UTF-8.
std::wstring Wide(const char* psz)
{
    if (psz == NULL)
        return L"-";
    // With length -1 the count includes the terminator: "Ulm" gives 4 and a string of 3
    // characters. An empty text gives 1 and a failed conversion 0; both end as an empty string.
    int n = MultiByteToWideChar(CP_ACP, 0, psz, -1, NULL, 0);
    std::wstring text(n > 0 ? n - 1 : 0, L'\0');
    if (n > 1)
        MultiByteToWideChar(CP_ACP, 0, psz, -1, &text[0], n);
    return text;
}

std::string Utf8(const wchar_t* psz)
{
    int n = WideCharToMultiByte(CP_UTF8, 0, psz, -1, NULL, 0, NULL, NULL);
    std::string text(n > 0 ? n - 1 : 0, '\0');
    if (n > 1)
        WideCharToMultiByte(CP_UTF8, 0, psz, -1, &text[0], n, NULL, NULL);
    return text;
}

void Log(const wchar_t* pszName, const std::wstring& arguments)
{
    NavLogCall(Channel(), (std::wstring(pszName) + L"(" + arguments + L")").c_str());
}

bool Fails(const wchar_t* pszName)
{
    return NavCallFails(Channel(), pszName);
}

// Taking long long lets LONG, DWORD and LONG_PTR share one function without changing their values:
// a LONG of -1 logs as "-1", and the DWORD 0xF1000E00 as 4043312640, not as a negative number.
std::wstring Num(long long n)
{
    return std::to_wstring(n);
}

// Logs before it looks at the failure list, so a failing search still shows in the log. A failure
// returns -1 and leaves an earlier pending answer as it was.
LONG Search(const wchar_t* pszName, const std::wstring& arguments, const wchar_t* pszResults)
{
    Log(pszName, arguments);
    if (Fails(pszName))
        return -1;
    g_pending = Utf8(pszResults);
    g_hasPending = true;
    return 1;
}

// Splits "7|Main|Ulm|89073;9|Oak" into id 7 with three texts and id 9 with only the first; missing
// texts stay empty and fields after the third are ignored. A ";" at the end adds no entry, but an
// empty item between two of them becomes an entry with id 0.
std::vector<Entry> Parse(const std::string& text)
{
    std::vector<Entry> entries;
    size_t start = 0;
    while (start < text.size())
    {
        size_t end = text.find(';', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        Entry entry = {};
        size_t bar = item.find('|');
        entry.id = atol(item.substr(0, bar).c_str());
        for (int i = 0; i < 3 && bar != std::string::npos; i++)
        {
            size_t next = item.find('|', bar + 1);
            // In "7|Main|Ulm" bar is 1 and next is 6, which makes the length 4. Without a further
            // bar the text runs to the end of the item.
            entry.texts[i] = item.substr(bar + 1, next == std::string::npos ? std::string::npos : next - bar - 1);
            bar = next;
        }
        entries.push_back(entry);
        // After the last item this is one past the text's size, which ends the loop.
        start = end + 1;
    }
    return entries;
}

// With a size of 4, "Ulm" is copied with its terminator, while "Bonn" fills the buffer and gets
// none, so callers must bound their own reading.
void Copy(char* pBuffer, LONG nSize, const std::string& text)
{
    if (pBuffer == NULL || nSize <= 0)
        return;
    size_t n = text.size() < (size_t)nSize ? text.size() : (size_t)nSize;
    memcpy(pBuffer, text.data(), n);
    if (n < (size_t)nSize)
        pBuffer[n] = 0;
}

}

extern "C" {

LONG_PTR WINAPI Msg_TripLoad(DWORD type, LONG a, DWORD id)
{
    Log(L"Msg_TripLoad", Num(type) + L"|" + Num(a) + L"|" + Num(id));
    return Fails(L"Msg_TripLoad") ? -1 : kTrip;
}

LONG WINAPI Msg_TripAddStopWithHouseNum(LONG_PTR trip, LONG a, const char* house, const char* street, const char* city,
                                        const char* country, const char* code, LONG b, LONG latitude, LONG longitude,
                                        DWORD id, LONG c, LONG d, LONG e, LONG f)
{
    Log(L"Msg_TripAddStopWithHouseNum", Num(trip) + L"|" + Num(a) + L"|" + Wide(house) + L"|" + Wide(street) + L"|"
                                            + Wide(city) + L"|" + Wide(country) + L"|" + Wide(code) + L"|" + Num(b)
                                            + L"|" + Num(latitude) + L"|" + Num(longitude) + L"|" + Num(id) + L"|"
                                            + Num(c) + L"|" + Num(d) + L"|" + Num(e) + L"|" + Num(f));
    // Failure is 0 here and in Msg_SendTrip, but -1 in Msg_TripLoad and the searches.
    return Fails(L"Msg_TripAddStopWithHouseNum") ? 0 : 1;
}

void WINAPI Msg_ParserDelete(LONG_PTR handle)
{
    // Search parsers are the SDK's own business.
    if (handle == kTrip)
        Log(L"Msg_ParserDelete", Num(handle));
}

// Does not consult the failure list: naming this call as failing has no effect. The same holds for
// the other calls here that simply log and return 1.
LONG WINAPI Msg_ShowGUI(LONG a, LONG b, LONG c, LONG d, LONG e)
{
    Log(L"Msg_ShowGUI", Num(a) + L"|" + Num(b) + L"|" + Num(c) + L"|" + Num(d) + L"|" + Num(e));
    return 1;
}

LONG WINAPI Msg_SendWindowMode(LONG a, LONG b, LONG c)
{
    Log(L"Msg_SendWindowMode", Num(a) + L"|" + Num(b) + L"|" + Num(c));
    return 1;
}

LONG WINAPI Msg_SendTrip(LONG_PTR trip, LONG a, LONG b, DWORD id)
{
    Log(L"Msg_SendTrip", Num(trip) + L"|" + Num(a) + L"|" + Num(b) + L"|" + Num(id));
    return Fails(L"Msg_SendTrip") ? 0 : 1;
}

LONG WINAPI ALK_ExitCoPilot(LONG a)
{
    Log(L"ALK_ExitCoPilot", Num(a));
    return 1;
}

LONG WINAPI Msg_ShutDown()
{
    Log(L"Msg_ShutDown", L"");
    return 1;
}

LONG WINAPI Msg_StartUp(LONG a, LONG b, LONG c, LONG d, LONG e, LONG f)
{
    Log(L"Msg_StartUp", Num(a) + L"|" + Num(b) + L"|" + Num(c) + L"|" + Num(d) + L"|" + Num(e) + L"|" + Num(f));
    return 1;
}

LONG WINAPI ALK_StartCoPilot(const char* folder, LONG a, LONG b, LONG c)
{
    Log(L"ALK_StartCoPilot", Wide(folder) + L"|" + Num(a) + L"|" + Num(b) + L"|" + Num(c));
    return 1;
}

LONG WINAPI Msg_IsConnected()
{
    NavTestChannel* p = Channel();
    LONG n = InterlockedIncrement(&p->isConnectedCalls);
    // n already counts this call. With connectAfter 2 the first two checks answer 0 and the third
    // 1; with 0 the first check is already connected.
    return p->connectAfter >= 0 && n > p->connectAfter ? 1 : 0;
}

LONG WINAPI Msg_SearchStreet(const char* street, const char* city, const char* code, const char* country, LONG a, LONG b,
                             LONG c, LONG d, LONG e, LONG f, LONG cityId, LONG max, LONG g, LONG h)
{
    return Search(L"Msg_SearchStreet", Wide(street) + L"|" + Wide(city) + L"|" + Wide(code) + L"|" + Wide(country) + L"|"
                                           + Num(a) + L"|" + Num(b) + L"|" + Num(c) + L"|" + Num(d) + L"|" + Num(e)
                                           + L"|" + Num(f) + L"|" + Num(cityId) + L"|" + Num(max) + L"|" + Num(g)
                                           + L"|" + Num(h),
                  Channel()->streetResults);
}

LONG WINAPI Msg_SearchExtendedStreet(LONG house, const char* street, LONG streetId, LONG max, LONG a, LONG b)
{
    return Search(L"Msg_SearchExtendedStreet", Num(house) + L"|" + Wide(street) + L"|" + Num(streetId) + L"|" + Num(max)
                                                   + L"|" + Num(a) + L"|" + Num(b),
                  Channel()->houseResults);
}

LONG WINAPI Msg_SearchCity(const char* city, const char* country, LONG max, LONG a, LONG b)
{
    return Search(L"Msg_SearchCity", Wide(city) + L"|" + Wide(country) + L"|" + Num(max) + L"|" + Num(a) + L"|" + Num(b),
                  Channel()->cityResults);
}

LONG WINAPI Msg_SearchPostcode(const char* code, const char* country, LONG max, LONG a, LONG b)
{
    return Search(L"Msg_SearchPostcode", Wide(code) + L"|" + Wide(country) + L"|" + Num(max) + L"|" + Num(a) + L"|" + Num(b),
                  Channel()->postcodeResults);
}

// Another message waits in front of the search answer.
LONG WINAPI Msg_QueCount()
{
    // Drops to 0 as soon as the answer is fetched, since the message in front exists only along
    // with it.
    return g_hasPending ? 2 : 0;
}

DWORD WINAPI Msg_QueID(LONG i)
{
    // The answer sits at index 1, so a caller that looks only at the first message misses it.
    return i == 1 ? kSearchAnswer : 0x1234;
}

// Delivers the answer once. The buffer comes from LocalAlloc and passes to the caller, who has to
// release it with LocalFree. The returned size includes the terminator: "7|A" gives 4.
LONG WINAPI Msg_QueAllocAndCopy(LONG i, char** ppBuffer, LONG)
{
    if (i != 1 || !g_hasPending || ppBuffer == NULL)
        return 0;
    g_hasPending = false;
    char* pBuffer = (char*)LocalAlloc(LMEM_FIXED, g_pending.size() + 1);
    memcpy(pBuffer, g_pending.c_str(), g_pending.size() + 1);
    *ppBuffer = pBuffer;
    return (LONG)g_pending.size() + 1;
}

LONG_PTR WINAPI Msg_SearchParse(const char* bytes, LONG size)
{
    // The size may include the terminator, as Msg_QueAllocAndCopy reports it; strnlen stops before
    // it, so it does not end up in the last text. A size of 0 or less gives a parser without
    // entries.
    g_parsers.push_back(Parse(std::string(bytes, size > 0 ? strnlen(bytes, size) : 0)));
    return 100 + (LONG_PTR)g_parsers.size() - 1;
}

LONG WINAPI Msg_SearchGetHeader(LONG_PTR parser, LONG* a, LONG* b, LONG* count, LONG* d)
{
    *a = *b = *d = 0;
    // A handle below 100 wraps to a huge index, so the range check rejects it too. The call still
    // returns 1, with a count of 0.
    size_t index = (size_t)(parser - 100);
    *count = index < g_parsers.size() ? (LONG)g_parsers[index].size() : 0;
    return 1;
}

LONG WINAPI Msg_SearchGetDetails(LONG_PTR parser, LONG i, char* t1, LONG s1, char* t2, LONG s2, char* t3, LONG s3,
                                 char* t4, LONG s4, char* t5, LONG s5, LONG* n1, LONG* n2, LONG* n3, LONG* n4, LONG* n5,
                                 LONG* n6)
{
    size_t index = (size_t)(parser - 100);
    // For an unknown parser or entry the caller's buffers and numbers stay untouched.
    if (index >= g_parsers.size() || i < 0 || (size_t)i >= g_parsers[index].size())
        return 0;
    const Entry& entry = g_parsers[index][i];
    Copy(t1, s1, entry.texts[0]);
    Copy(t2, s2, entry.texts[1]);
    Copy(t3, s3, entry.texts[2]);
    Copy(t4, s4, "");
    Copy(t5, s5, "");
    *n1 = *n2 = *n3 = *n4 = *n5 = 0;
    *n6 = entry.id;
    return 1;
}

// Only logs: a pending answer and the parsers made so far remain.
LONG WINAPI Msg_ClearSearchResults(LONG a, LONG b, LONG c)
{
    Log(L"Msg_ClearSearchResults", Num(a) + L"|" + Num(b) + L"|" + Num(c));
    return 1;
}

HWND WINAPI ALK_GetCoPilotWindow()
{
    return NULL;
}

}
