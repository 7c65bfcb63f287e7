// The user's files at a realistic size: 500 event codes with their locations and icons, the
// event status with its values, settings and articles in "data.dat", and 7 days of history
// with 10,000 entries in "package_header_history.dat". Prints the time to load both files
// into a store and to save them, the peak memory of a load (measured in a child process of
// its own, so that nothing before it counts), and the same bytes through expat alone and a
// bare whole-file write as the floors. Each time is the best of several runs.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>
#include <expat.h>
#include <stdio.h>
#include <algorithm>
#include <string>
#include "afx.h"
#include "afxmt.h"
#include "app/MainController.h"
#include "app/DataStore.h"
#include "app/DownlinkHandler.h"
#include "app/HistoryItem.h"
#include "app/OutgoingMessage.h"
#include "app/UserData.h"
#include "messaging/AtomicFile.h"
#include "messaging/Base64.h"
#include "messaging/XMLFileReader.h"
#include "BenchTiming.h"

namespace
{

const int Runs = 7;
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

// Best time of LoadAll into a fresh store; complete stays TRUE while every load read both
// files whole with all their records.
double BestLoad(CBenchController& controller, LPCTSTR folder, BOOL& complete)
{
    double best = 1e30;
    for (int i = 0; i < Runs; i++)
    {
        CDataStore* store = NewStore(&controller, folder);
        double start = Now();
        BOOL ok = store->LoadAll();
        best = std::min(best, Now() - start);
        complete = complete && ok && store->GetEventCodes().GetSize() == EventCodes
                   && store->GetHistory().GetSize() == HistoryItems;
        Discard(store, controller);
    }
    return best;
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
    WCHAR exe[MAX_PATH];
    GetModuleFileNameW(NULL, exe, MAX_PATH);
    // Without its trailing backslash, which would escape the closing quote.
    CString bare = folder;
    bare.TrimRight(_T("\\"));
    CString command;
    command.Format(_T("\"%s\" --load \"%s\""), exe, (LPCTSTR)bare);
    SECURITY_ATTRIBUTES sa = { sizeof(sa), NULL, TRUE };
    HANDLE readPipe = NULL, writePipe = NULL;
    if (!CreatePipe(&readPipe, &writePipe, &sa, 0))
        return FALSE;
    SetHandleInformation(readPipe, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW si = { sizeof(si) };
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdOutput = writePipe;
    si.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    si.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    PROCESS_INFORMATION pi;
    std::wstring line((LPCTSTR)command);
    BOOL started = CreateProcessW(NULL, &line[0], NULL, NULL, TRUE, 0, NULL, NULL, &si, &pi);
    CloseHandle(writePipe);
    std::string output;
    char buffer[256];
    DWORD read = 0;
    while (started && ReadFile(readPipe, buffer, sizeof(buffer), &read, NULL) && read > 0)
        output.append(buffer, read);
    CloseHandle(readPipe);
    if (!started)
        return FALSE;
    WaitForSingleObject(pi.hProcess, INFINITE);
    CloseHandle(pi.hProcess);
    CloseHandle(pi.hThread);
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

} // namespace

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv != NULL && argc == 3 && wcscmp(argv[1], L"--load") == 0)
        return RunLoadChild(argv[2]);

    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    CString folder;
    folder.Format(_T("%suserdata_bench_%lu\\"), temp, GetCurrentProcessId());
    CreateDirectory(folder, NULL);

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

    double saveData = Best([&] { store->SaveData(); });
    double saveHistory = Best([&] { store->SaveHistory(); });
    double writeFloor = Best([&] {
        WriteFileAtomic(dataPath, data.data(), (DWORD)data.size());
        WriteFileAtomic(historyPath, history.data(), (DWORD)history.size());
    });
    Discard(store, controller);

    BOOL loadedAll = TRUE;
    double loadWithIcons = BestLoad(controller, folder, loadedAll);
    double workingSetMB = 0, privateMB = 0;
    BOOL memoryOk = MeasureLoadMemory(folder, workingSetMB, privateMB);

    DeleteIcons(userFolder);
    double load = BestLoad(controller, folder, loadedAll);
    double loadData = BestFileLoad(controller, folder, dataPath);
    double loadHistory = BestFileLoad(controller, folder, historyPath);
    long starts = 0;
    double expat = Best([&] { starts = ExpatParseFile(dataPath) + ExpatParseFile(historyPath); });
    double expatData = Best([&] { ExpatParseFile(dataPath); });

    printf("save: data.dat %.1f ms, history %.1f ms, both %.1f ms; floor (same bytes, whole-file write) %.1f ms, ratio %.2f\n",
           saveData * 1e3, saveHistory * 1e3, (saveData + saveHistory) * 1e3, writeFloor * 1e3,
           (saveData + saveHistory) / writeFloor);
    printf("load: both files %.1f ms with %d icons decoded, %.1f ms without icon files; "
           "expat alone %.1f ms (%ld elements), ratio %.2f (without icons)\n",
           loadWithIcons * 1e3, EventCodes, load * 1e3, expat * 1e3, starts, load / expat);
    printf("load by file (without icons): data.dat %.1f ms (expat %.1f ms), history %.1f ms (expat %.1f ms)\n",
           loadData * 1e3, expatData * 1e3, loadHistory * 1e3, (expat - expatData) * 1e3);
    if (memoryOk)
        printf("load peak memory (own process, icons decoded): working set +%.1f MB, private bytes +%.1f MB\n",
               workingSetMB, privateMB);
    else
        printf("load peak memory: not measured\n");
    printf("%s\n", loadedAll ? "all loads complete" : "A LOAD WAS INCOMPLETE");

    DeleteFile(dataPath);
    DeleteFile(historyPath);
    RemoveDirectory(userFolder);
    RemoveDirectory(folder);
    return loadedAll && memoryOk ? 0 : 1;
}
