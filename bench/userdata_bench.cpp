// The user's files at a realistic size: 500 event codes with their locations and icons, the
// event status with its values, settings and articles in "data.dat", and 7 days of history
// with 10,000 entries in "package_header_history.dat". Each figure is measured side by side
// with its floor, in turns within one run, and printed as min / median / max of the ratio:
//   - the log-on load with 500 icon files on disk against the same load without them;
//   - saving both files against a bare whole-file write of the same bytes;
//   - 300 server confirmations of queued registrations (entries removed, the history
//     marked and saved once) against 300 bare file removals and one bare history write.
// Also printed: the first draw of every icon (each decoded then), the load against expat
// alone, and the peak memory of a load (in a child process of its own, so that nothing
// before it counts).
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>
#include <expat.h>
#include <stdio.h>
#include <algorithm>
#include <string>
#include <vector>
#include "afx.h"
#include "afxmt.h"
#include "app/MainController.h"
#include "app/DataStore.h"
#include "app/DownlinkHandler.h"
#include "app/HistoryItem.h"
#include "app/OutgoingMessage.h"
#include "app/OutgoingQueue.h"
#include "app/QueueService.h"
#include "messaging/GuidText.h"
#include "app/UserData.h"
#include "messaging/AtomicFile.h"
#include "messaging/Base64.h"
#include "messaging/XMLFileReader.h"
#include "BenchTiming.h"

namespace
{

const int Runs = 7;
// Turns of the side-by-side figures.
const int Turns = 15;
const int EventCodes = 500;
const int LocationsPerCode = 8;
const int StatusValues = 40;
const int Settings = 60;
const int Articles = 300;
const int HistoryItems = 10000;

// A 3 x 2 PNG picture, the icon of every event code.
const char kIconBase64[] =
    "iVBORw0KGgoAAAANSUhEUgAAAAMAAAACCAYAAACddGYaAAAAEUlEQVR4nGP4z8DwH4YZkDkAm34L9XKwuTwAAAAASUVORK5CYII=";

template <typename F>
double Best(F f, int runs = Runs)
{
    double best = 1e30;
    for (int i = 0; i < runs; i++)
    {
        double start = Now();
        f();
        best = std::min(best, Now() - start);
    }
    return best;
}

// Times of a and b, run in turns so that both see the same machine.
template <typename A, typename B>
void Interleaved(A a, B b, std::vector<double>& timesA, std::vector<double>& timesB, int runs = Runs)
{
    for (int i = 0; i < runs; i++)
    {
        timesA.push_back(Best(a, 1));
        timesB.push_back(Best(b, 1));
    }
}

struct Spread
{
    double min, median, max;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return { values.front(), values[values.size() / 2], values.back() };
}

// The ratio of each run to its floor of the same turn.
Spread Ratios(const std::vector<double>& times, const std::vector<double>& floors)
{
    std::vector<double> ratios;
    for (size_t i = 0; i < times.size() && i < floors.size(); i++)
        ratios.push_back(times[i] / floors[i]);
    return SpreadOf(ratios);
}

// The figure is the ratio of the best times, which load on a shared machine only ever adds
// to; the ratios of the single turns show the spread.
void PrintFigure(const char* what, const std::vector<double>& times, const char* floorWhat,
                 const std::vector<double>& floors, const char* goal)
{
    Spread t = SpreadOf(times), f = SpreadOf(floors), r = Ratios(times, floors);
    printf("%s: best %.1f ms (median %.1f); %s: best %.1f ms (median %.1f)\n", what, t.min * 1e3, t.median * 1e3,
           floorWhat, f.min * 1e3, f.median * 1e3);
    printf("    ratio %.2f (goal %s); turn by turn min %.2f / median %.2f / max %.2f over %d turns\n", t.min / f.min,
           goal, r.min, r.median, r.max, (int)times.size());
}

// A program folder of the run's own for the controller's queue.
CString BenchProgramFolder()
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    CString folder;
    folder.Format(_T("%suserdata_bench_program_%lu\\"), temp, GetCurrentProcessId());
    CreateDirectory(folder, NULL);
    return folder;
}

// The main controller, whose user names the folder of the files; without a user a store's
// destructor writes nothing.
class CBenchController : public CMainController
{
public:
    CBenchController() : CMainController(BenchProgramFolder()) { SetUser(_T("driver17")); }
};

CDataStore* NewStore(CMainController* controller, LPCTSTR folder)
{
    CDataStore* store = new CDataStore(controller);
    store->SetAppFolder(folder);
    return store;
}

// Deletes a loaded store without saving it again.
void Discard(CDataStore* store, CBenchController& controller)
{
    controller.SetUser(_T(""));
    delete store;
    controller.SetUser(_T("driver17"));
}

// Time of LoadAll into a fresh store; complete stays TRUE while every load read both files
// whole with all their records.
double LoadOnce(CBenchController& controller, LPCTSTR folder, BOOL& complete)
{
    CDataStore* store = NewStore(&controller, folder);
    double start = Now();
    BOOL ok = store->LoadAll();
    double seconds = Now() - start;
    complete = complete && ok && store->GetEventCodes().GetSize() == EventCodes
               && store->GetHistory().GetSize() == HistoryItems;
    Discard(store, controller);
    return seconds;
}

void Fill(CDataStore& store)
{
    for (int c = 0; c < EventCodes; c++)
    {
        CEventCode* code = new CEventCode;
        CString text;
        text.Format(_T("EC%04d"), c);
        code->SetId(text);
        text.Format(_T("Delivery step %d \x00e6\x00f8\x00e5 & more"), c);
        code->SetName(text);
        text.Format(_T("ec%04d.png"), c);
        code->SetIconPath(text);
        code->SetUs(c % 3 == 0);
        code->SetRw(c % 5 == 0);
        code->SetEp(c % 2 == 0);
        code->SetSpe(c % 7 == 0);
        for (int l = 0; l < LocationsPerCode; l++)
        {
            CLocation* location = new CLocation;
            text.Format(_T("LOC-%d-%d"), c, l);
            location->SetId(text);
            text.Format(_T("Terminal %d, gate %d"), c % 40, l);
            location->SetName(l == LocationsPerCode - 1 ? CLocation::CustomName() : (LPCTSTR)text);
            code->AddLocation(location);
            location->Release();
        }
        store.AddEventCode(code);
        code->Release();
    }
    CEventStatus* status = new CEventStatus;
    status->SetEsiu(TRUE);
    status->SetEslc(_T("Package condition"));
    for (int v = 0; v < StatusValues; v++)
    {
        CEventFieldValue* value = new CEventFieldValue;
        CString text;
        text.Format(_T("V%02d"), v);
        value->SetId(text);
        text.Format(_T("Condition %d: damaged <outer> box"), v);
        value->SetEfvt(text);
        status->AddValue(value);
        value->Release();
    }
    store.SetEventStatus(status);
    status->Release();
    for (int s = 0; s < Settings; s++)
    {
        CSetting* setting = new CSetting;
        CString text;
        text.Format(_T("setting_%d"), s);
        setting->SetKey(s == 0 ? _T("gps_mode") : (LPCTSTR)text);
        setting->SetValue(_T("2"));
        store.AddSetting(setting);
        setting->Release();
    }
    for (int a = 0; a < Articles; a++)
    {
        CArticle* article = new CArticle;
        CString text;
        text.Format(_T("ART%05d"), a);
        article->SetId(text);
        text.Format(_T("Pallet type %d"), a);
        article->SetName(text);
        article->SetCount(a % 4);
        store.AddArticle(article);
        article->Release();
    }
    __int64 now = CQueueClock::GetSystemClock()->GetNow();
    for (int h = 0; h < HistoryItems; h++)
    {
        CHistoryItem* item = new CHistoryItem;
        CString text;
        text.Format(_T("%08x-1c2d-4e5f-8a9b-%012x"), 0x5eed0000 + h, h * 7919);
        item->SetMessageGuid(text);
        text.Format(_T("Delivery step %d"), h % EventCodes);
        item->SetEventName(text);
        text.Format(_T("Terminal %d, gate %d"), h % 40, h % 8);
        item->SetLocationName(text);
        // Spread over the 7 days, the oldest an hour short of being dropped.
        item->SetTimestamp(now - 3600 - (__int64)h * (CDataStore::HistorySeconds - 7200) / HistoryItems);
        item->SetItemCount(1 + h % 12);
        item->SetAcked(h % 10 != 0);
        store.AddHistoryItem(item);
        item->Release();
    }
}

BOOL WriteIcons(const CString& folder)
{
    int count = 0;
    BYTE* png = Base64Decode(CString(kIconBase64), &count);
    BOOL ok = png != NULL;
    for (int c = 0; ok && c < EventCodes; c++)
    {
        CString path;
        path.Format(_T("%sec%04d.png"), (LPCTSTR)folder, c);
        ok = WriteFileAtomic(path, png, (DWORD)count);
    }
    delete[] png;
    return ok;
}

void DeleteIcons(const CString& folder)
{
    for (int c = 0; c < EventCodes; c++)
    {
        CString path;
        path.Format(_T("%sec%04d.png"), (LPCTSTR)folder, c);
        DeleteFile(path);
    }
}

std::string ReadBytes(LPCTSTR path)
{
    std::string bytes;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size;
    GetFileSizeEx(file, &size);
    bytes.resize((size_t)size.QuadPart);
    DWORD read = 0;
    if (!bytes.empty())
        ReadFile(file, &bytes[0], (DWORD)bytes.size(), &read, NULL);
    bytes.resize(read);
    CloseHandle(file);
    return bytes;
}

void XMLCALL ExpatStart(void* data, const XML_Char*, const XML_Char**) { (*(long*)data)++; }
void XMLCALL ExpatEnd(void*, const XML_Char*) {}

// expat alone over a file, read in blocks as the file reader reads it.
long ExpatParseFile(LPCTSTR path)
{
    long starts = 0;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return -1;
    XML_Parser parser = XML_ParserCreate(L"ISO-8859-1");
    XML_SetUserData(parser, &starts);
    XML_SetElementHandler(parser, ExpatStart, ExpatEnd);
    for (;;)
    {
        void* buffer = XML_GetBuffer(parser, CXMLFileReader::BufferSize);
        DWORD read = 0;
        if (buffer == NULL || !ReadFile(file, buffer, CXMLFileReader::BufferSize, &read, NULL)
            || XML_ParseBuffer(parser, (int)read, read == 0) != XML_STATUS_OK)
        {
            starts = -1;
            break;
        }
        if (read == 0)
            break;
    }
    XML_ParserFree(parser);
    CloseHandle(file);
    return starts;
}

double MB(SIZE_T bytes)
{
    return (double)bytes / (1024.0 * 1024.0);
}

// The child: one load of the files in folder, with the memory it took beyond what the process
// held before it.
int RunLoadChild(LPCTSTR folder)
{
    CBenchController controller;
    CDataStore* store = NewStore(&controller, folder);
    PROCESS_MEMORY_COUNTERS before = { sizeof(before) };
    GetProcessMemoryInfo(GetCurrentProcess(), &before, sizeof(before));
    BOOL ok = store->LoadAll();
    for (INT_PTR i = 0; i < store->GetEventCodes().GetSize(); i++)
        ((CEventCode*)store->GetEventCodes()[i])->GetIcon();
    PROCESS_MEMORY_COUNTERS after = { sizeof(after) };
    GetProcessMemoryInfo(GetCurrentProcess(), &after, sizeof(after));
    printf("%d %.3f %.3f %d %d\n", ok, MB(after.PeakWorkingSetSize - before.WorkingSetSize),
           MB(after.PeakPagefileUsage - before.PagefileUsage), (int)store->GetEventCodes().GetSize(),
           (int)store->GetHistory().GetSize());
    // The store is not saved on the way out: the parent's files stay as they are.
    Discard(store, controller);
    return ok ? 0 : 1;
}

BOOL MeasureLoadMemory(LPCTSTR folder, double& workingSetMB, double& privateMB)
{
    // Without its trailing backslash, which would escape the closing quote.
    CString bare = folder;
    bare.TrimRight(_T("\\"));
    CString arguments;
    arguments.Format(_T("--load \"%s\""), (LPCTSTR)bare);
    std::string output;
    if (!RunSelf((LPCTSTR)arguments, output))
        return FALSE;
    int ok = 0, codes = 0, items = 0;
    if (sscanf(output.c_str(), "%d %lf %lf %d %d", &ok, &workingSetMB, &privateMB, &codes, &items) != 5 || !ok)
        return FALSE;
    return codes == EventCodes && items == HistoryItems;
}

// Best time of one file replayed into a fresh store, as LoadAll reads it.
double BestFileLoad(CBenchController& controller, LPCTSTR folder, LPCTSTR path)
{
    double best = 1e30;
    for (int i = 0; i < Runs; i++)
    {
        CDataStore* store = NewStore(&controller, folder);
        CDownlinkHandler handler(store, &controller);
        CXMLFileReader reader(&handler);
        double start = Now();
        reader.ParseFile(path);
        best = std::min(best, Now() - start);
        Discard(store, controller);
    }
    return best;
}


// Confirmations: the entries of the history items at every step-th place are queued, then
// answered "SUCCESS" one after another as the receive thread hands them over, and committed
// once, as the receive thread does when it has handled what arrived. The floor removes as
// many files of the same size and writes the history's bytes once, whole.
BOOL MeasureConfirmations(CDataStore& store, const CString& base, std::vector<double>& times,
                          std::vector<double>& floors)
{
    const int Confirmations = 300;
    CString queueFolder = base + _T("msg"), floorFolder = base + _T("removals");
    CreateDirectory(floorFolder, NULL);
    COutgoingQueue queue(queueFolder);
    CQueueService service(&queue, &store);
    std::vector<CHistoryItem*> items;
    const CPtrArray& history = store.GetHistory();
    for (int i = 0; i < Confirmations; i++)
        items.push_back((CHistoryItem*)history[(INT_PTR)i * (history.GetSize() / Confirmations)]);
    CString content = _T("<ph pg=\"p\" ev=\"DELIVERED\" en=\"Delivered to customer\">");
    while (content.GetLength() < 2000)
        content += _T("<pl ba=\"3SABCD0000000001\" ts=\"1700000000\" w=\"2.5\"/>");
    content += _T("</ph>");
    CString historyPath = store.GetFilePath(CDataStore::HistoryFileName());
    BOOL ok = TRUE;
    for (int run = 0; run < Turns && ok; run++)
    {
        std::string fileBytes;
        for (CHistoryItem* item : items)
        {
            item->SetAcked(FALSE);
            COutgoingMessage* entry = new COutgoingMessage();
            entry->SetGuid(item->GetMessageGuid());
            entry->SetContent(content);
            ok = ok && queue.Add(entry);
            entry->Release();
        }
        if (fileBytes.empty())
            fileBytes = ReadBytes(queue.GetFilePath(items[0]->GetMessageGuid()));
        for (int i = 0; i < Confirmations; i++)
        {
            CString path;
            path.Format(_T("%s\\%d.msg"), (LPCTSTR)floorFolder, i);
            ok = ok && WriteFileAtomic(path, fileBytes.data(), (DWORD)fileBytes.size());
        }
        double start = Now();
        for (CHistoryItem* item : items)
        {
            CReliableResponse* response = new CReliableResponse();
            response->SetGuid(item->GetMessageGuid());
            response->SetType(_T("PACKAGE_HEADER"));
            response->SetResultCode(_T("SUCCESS"));
            service.OnServerResult(response);
            response->Release();
        }
        ok = ok && service.CommitResults();
        times.push_back(Now() - start);
        ok = ok && queue.GetCount() == 0;
        std::string historyBytes = ReadBytes(historyPath);

        start = Now();
        for (int i = 0; i < Confirmations; i++)
        {
            CString path;
            path.Format(_T("%s\\%d.msg"), (LPCTSTR)floorFolder, i);
            DeleteFile(path);
        }
        WriteFileAtomic(historyPath, historyBytes.data(), (DWORD)historyBytes.size());
        floors.push_back(Now() - start);
    }
    for (CHistoryItem* item : items)
        ok = ok && item->IsAcked() && GetFileAttributes(queue.GetFilePath(item->GetMessageGuid())) == INVALID_FILE_ATTRIBUTES;
    RemoveDirectory(floorFolder);
    RemoveDirectory(queueFolder);
    return ok;
}

} // namespace

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv != NULL && argc == 3 && wcscmp(argv[1], L"--load") == 0)
        return RunLoadChild(argv[2]);

    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    CString base;
    base.Format(_T("%suserdata_bench_%lu\\"), temp, GetCurrentProcessId());
    CreateDirectory(base, NULL);
    // The same files twice: with the icon files beside them, and without.
    CString folder = base + _T("icons\\"), bareFolder = base + _T("bare\\");
    CreateDirectory(folder, NULL);
    CreateDirectory(bareFolder, NULL);

    CBenchController controller;
    CDataStore* store = NewStore(&controller, folder);
    Fill(*store);
    CString userFolder = store->GetUserFolder();
    CString dataPath = store->GetFilePath(CDataStore::DataFileName());
    CString historyPath = store->GetFilePath(CDataStore::HistoryFileName());
    if (!WriteIcons(userFolder) || !store->SaveAll())
    {
        printf("cannot write the files in %ls\n", (LPCTSTR)userFolder);
        return 1;
    }
    std::string data = ReadBytes(dataPath);
    std::string history = ReadBytes(historyPath);
    printf("data.dat: %.2f MB (%d event codes x %d locations, %d values, %d settings, %d articles)\n",
           MB(data.size()), EventCodes, LocationsPerCode, StatusValues, Settings, Articles);
    printf("package_header_history.dat: %.2f MB (%d entries over 7 days)\n", MB(history.size()), HistoryItems);

    std::vector<double> saves, saveFloors;
    Interleaved([&] { store->SaveHistory(); store->SaveData(); }, [&] {
        WriteFileAtomic(dataPath, data.data(), (DWORD)data.size());
        WriteFileAtomic(historyPath, history.data(), (DWORD)history.size());
    }, saves, saveFloors, Turns);

    std::vector<double> confirmations, confirmationFloors;
    BOOL confirmed = MeasureConfirmations(*store, base, confirmations, confirmationFloors);
    store->SaveAll();
    Discard(store, controller);

    CDataStore* bare = NewStore(&controller, bareFolder);
    CString bareData = bare->GetFilePath(CDataStore::DataFileName());
    CString bareHistory = bare->GetFilePath(CDataStore::HistoryFileName());
    CString bareUserFolder = bare->GetUserFolder();
    Discard(bare, controller);
    std::string savedData = ReadBytes(dataPath), savedHistory = ReadBytes(historyPath);
    if (!WriteFileAtomic(bareData, savedData.data(), (DWORD)savedData.size())
        || !WriteFileAtomic(bareHistory, savedHistory.data(), (DWORD)savedHistory.size()))
    {
        printf("cannot write the files in %ls\n", (LPCTSTR)bareUserFolder);
        return 1;
    }

    BOOL loadedAll = TRUE;
    std::vector<double> loadsWithIcons, loads;
    Interleaved([&] { LoadOnce(controller, folder, loadedAll); }, [&] { LoadOnce(controller, bareFolder, loadedAll); },
                loadsWithIcons, loads, Turns);

    // What the icons cost when they are drawn: each file decoded once, at its first draw.
    double firstDraw = 0;
    int drawn = 0;
    {
        CDataStore* loaded = NewStore(&controller, folder);
        loadedAll = loadedAll && loaded->LoadAll();
        double start = Now();
        for (INT_PTR i = 0; i < loaded->GetEventCodes().GetSize(); i++)
            drawn += ((CEventCode*)loaded->GetEventCodes()[i])->GetIcon() != NULL;
        firstDraw = Now() - start;
        Discard(loaded, controller);
    }

    double workingSetMB = 0, privateMB = 0;
    BOOL memoryOk = MeasureLoadMemory(folder, workingSetMB, privateMB);
    double loadData = BestFileLoad(controller, bareFolder, bareData);
    double loadHistory = BestFileLoad(controller, bareFolder, bareHistory);
    long starts = 0;
    double expat = Best([&] { starts = ExpatParseFile(bareData) + ExpatParseFile(bareHistory); });
    double expatData = Best([&] { ExpatParseFile(bareData); });

    PrintFigure("save of both files", saves, "floor (same bytes, bare whole-file writes)", saveFloors, "<= 2");
    if (confirmed)
        PrintFigure("300 confirmations (entries removed, history saved once)", confirmations,
                    "floor (300 bare file removals + one bare history write)", confirmationFloors, "<= 2");
    else
        printf("300 confirmations: FAILED\n");
    PrintFigure("log-on load with 500 icon files", loadsWithIcons, "the same load without icon files", loads, "<= 1.5");
    printf("first draw of every icon: %.1f ms for %d icons, each decoded then\n", firstDraw * 1e3, drawn);
    printf("load without icons, best %.1f ms; expat alone %.1f ms (%ld elements), ratio %.2f\n",
           SpreadOf(loads).min * 1e3, expat * 1e3, starts, SpreadOf(loads).min / expat);
    printf("load by file (without icons): data.dat %.1f ms (expat %.1f ms), history %.1f ms (expat %.1f ms)\n",
           loadData * 1e3, expatData * 1e3, loadHistory * 1e3, (expat - expatData) * 1e3);
    if (memoryOk)
        printf("load peak memory (own process, icons decoded): working set +%.1f MB, private bytes +%.1f MB\n",
               workingSetMB, privateMB);
    else
        printf("load peak memory: not measured\n");
    printf("%s\n", loadedAll && drawn == EventCodes ? "all loads complete" : "A LOAD WAS INCOMPLETE");

    DeleteIcons(userFolder);
    LPCTSTR files[] = { dataPath, historyPath, bareData, bareHistory };
    for (LPCTSTR file : files)
        DeleteFile(file);
    RemoveDirectory(userFolder);
    RemoveDirectory(bareUserFolder);
    RemoveDirectory(folder);
    RemoveDirectory(bareFolder);
    RemoveDirectory(base);
    return loadedAll && memoryOk && confirmed && drawn == EventCodes ? 0 : 1;
}
