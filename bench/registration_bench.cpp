// What "Finish" costs for a registration with 4 pictures of about 200 KB and a signature: the
// main controller's EnqueueRegistration (the "ph" with its signature and lines and one "ia"
// per picture, each written whole as its queue file, the history item added and saved) and
// the release of the header, which deletes the picture and signature files. It runs in turns
// with its floor, a bare write of the same bytes as the queue writes them (temporary file,
// flush, move write-through) and the deletion of 5 files, and prints min / median / max.
// Then where the time goes, step by step, and the peak memory of one Finish in a process of
// its own.
//   registration_bench.exe [random|jpeg]   the pictures' bytes (default: both, in turn)
// "random" is the worst case for compression; "jpeg" is a photograph-like picture encoded
// as JPEG in the run by the imaging layer.
#include <windows.h>
#include <psapi.h>
#include <shellapi.h>
#include <wincodec.h>
#include <malloc.h>
#include <math.h>
#include <stdio.h>
#include <algorithm>
#include <atomic>
#include <new>
#include <string>
#include <vector>
#include "afx.h"
#include "app/DataStore.h"
#include "app/HistoryItem.h"
#include "app/MainController.h"
#include "app/OutgoingMessage.h"
#include "app/OutgoingQueue.h"
#include "app/PackageHeader.h"
#include "app/QueueSenderThread.h"
#include "app/QueueService.h"
#include "app/UserData.h"
#include "devices/GPSPosition.h"
#include "messaging/Compressed.h"
#include "messaging/GuidText.h"
#include "messaging/XMLElement.h"
#include "ui/FileBitmap.h"
#include "BenchTiming.h"

// Every C++ allocation of the process counted, so that the step's own peak is known apart
// from what the system's counters round to pages and heap blocks.
namespace
{
std::atomic<long long> g_liveBytes(0), g_peakBytes(0);

void* Counted(size_t size)
{
    void* p = malloc(size ? size : 1);
    if (p == NULL)
        return NULL;
    long long live = g_liveBytes += (long long)_msize(p);
    long long peak = g_peakBytes.load();
    while (live > peak && !g_peakBytes.compare_exchange_weak(peak, live))
    {
    }
    return p;
}

void Uncounted(void* p)
{
    if (p == NULL)
        return;
    g_liveBytes -= (long long)_msize(p);
    free(p);
}
} // namespace

void* operator new(size_t size)
{
    void* p = Counted(size);
    if (p == NULL)
        throw std::bad_alloc();
    return p;
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }

namespace
{

const int kPictures = 4;
const int kPictureBytes = 200 * 1024;
const int kTurns = 21;
// A few days of a driver's registrations in the history that Finish saves.
const int kHistoryItems = 500;
const int kLines = 5;
// The signature pad's bitmap at the VGA screen.
const int kSignatureWidth = 464, kSignatureHeight = 200;

enum PictureKind { RandomBytes, Jpeg };

const char* KindName(PictureKind kind)
{
    return kind == RandomBytes ? "random" : "jpeg";
}

struct Spread
{
    double min, median, max;
};

Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    if (values.empty())
        return { 0, 0, 0 };
    return { values.front(), values[values.size() / 2], values.back() };
}

double MB(double bytes)
{
    return bytes / (1024.0 * 1024.0);
}

// xorshift: the same bytes in every run.
struct Random
{
    unsigned long long state;
    explicit Random(unsigned long long seed) : state(seed ? seed : 1) {}
    unsigned int Next()
    {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return (unsigned int)(state >> 32);
    }
};

std::string RandomPicture(int index)
{
    Random random(0x9E3779B97F4A7C15ULL * (index + 1));
    std::string bytes(kPictureBytes, '\0');
    bytes[0] = (char)0xFF;
    bytes[1] = (char)0xD8;
    for (int i = 2; i < kPictureBytes; i++)
        bytes[i] = (char)random.Next();
    return bytes;
}

// A photograph-like picture (smooth shapes, edges and sensor noise) encoded as JPEG by the
// imaging layer, at the quality that brings it closest to the size of the others.
std::string JpegPicture(int index)
{
    const UINT width = 1280, height = 960;
    std::vector<BYTE> pixels((size_t)width * height * 3);
    Random random(77 + index);
    for (UINT y = 0; y < height; y++)
    {
        for (UINT x = 0; x < width; x++)
        {
            BYTE* p = &pixels[((size_t)y * width + x) * 3];
            int dx = (int)x - (int)(300 + 150 * index), dy = (int)y - 380;
            BOOL box = (x / 128 + y / 96 + index) % 3 == 0;
            int base = (dx * dx + dy * dy < 200 * 200) ? 200 : (box ? 90 : 40 + (int)(y * 120 / height));
            for (int c = 0; c < 3; c++)
            {
                int v = base + c * 20 - (int)(x * 40 / width) + (int)(random.Next() % 41) - 20;
                p[c] = (BYTE)std::max(0, std::min(255, v));
            }
        }
    }

    IWICImagingFactory* factory = NULL;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&factory))))
        return std::string();
    std::string best;
    for (float quality = 1.0f; quality > 0.3f; quality -= 0.05f)
    {
        IStream* stream = NULL;
        IWICBitmapEncoder* encoder = NULL;
        IWICBitmapFrameEncode* frame = NULL;
        IPropertyBag2* options = NULL;
        std::string bytes;
        if (SUCCEEDED(CreateStreamOnHGlobal(NULL, TRUE, &stream))
            && SUCCEEDED(factory->CreateEncoder(GUID_ContainerFormatJpeg, NULL, &encoder))
            && SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache))
            && SUCCEEDED(encoder->CreateNewFrame(&frame, &options)))
        {
            PROPBAG2 option = {};
            option.pstrName = (LPOLESTR)L"ImageQuality";
            VARIANT value;
            VariantInit(&value);
            value.vt = VT_R4;
            value.fltVal = quality;
            options->Write(1, &option, &value);
            WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
            if (SUCCEEDED(frame->Initialize(options)) && SUCCEEDED(frame->SetSize(width, height))
                && SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)
                && SUCCEEDED(frame->WritePixels(height, width * 3, (UINT)pixels.size(), &pixels[0]))
                && SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit()))
            {
                HGLOBAL memory = NULL;
                STATSTG stat = {};
                if (SUCCEEDED(GetHGlobalFromStream(stream, &memory)) && SUCCEEDED(stream->Stat(&stat, STATFLAG_NONAME)))
                {
                    const char* data = (const char*)GlobalLock(memory);
                    bytes.assign(data, (size_t)stat.cbSize.QuadPart);
                    GlobalUnlock(memory);
                }
            }
        }
        if (options != NULL)
            options->Release();
        if (frame != NULL)
            frame->Release();
        if (encoder != NULL)
            encoder->Release();
        if (stream != NULL)
            stream->Release();
        if (bytes.empty())
            break;
        if (best.empty() || labs((long)bytes.size() - kPictureBytes) < labs((long)best.size() - kPictureBytes))
            best = bytes;
        if ((int)bytes.size() <= kPictureBytes)
            break;
    }
    factory->Release();
    return best;
}

// A one-bit signature bitmap as the signature dialog saves it: colour 0 black, colour 1
// white, rows padded to 4 bytes, bottom row first; a few strokes across a white pad.
std::string SignatureBitmap()
{
    int rowBytes = ((kSignatureWidth + 31) / 32) * 4;
    int imageBytes = rowBytes * kSignatureHeight;
    int fileBytes = 62 + imageBytes;
    std::string bytes(fileBytes, '\0');
    BYTE* b = (BYTE*)&bytes[0];
    auto put32 = [&](int at, unsigned int v) {
        for (int i = 0; i < 4; i++)
            b[at + i] = (BYTE)(v >> (8 * i));
    };
    b[0] = 'B';
    b[1] = 'M';
    put32(2, fileBytes);
    put32(10, 62);
    put32(14, 40);
    put32(18, kSignatureWidth);
    put32(22, kSignatureHeight);
    b[26] = 1;
    b[28] = 1;
    put32(34, imageBytes);
    put32(54, 0x00000000);
    put32(58, 0x00FFFFFF);
    memset(b + 62, 0xFF, imageBytes);
    for (int x = 20; x < kSignatureWidth - 20; x++)
    {
        for (int stroke = 0; stroke < 3; stroke++)
        {
            int y = kSignatureHeight / 2 + (int)(40.0 * sin(x / (15.0 + 7 * stroke)) * (stroke + 1) / 3);
            for (int t = 0; t < 3; t++)
            {
                int row = y + t;
                if (row >= 0 && row < kSignatureHeight)
                    b[62 + row * rowBytes + x / 8] &= (BYTE) ~(0x80 >> (x % 8));
            }
        }
    }
    return bytes;
}

BOOL WriteBytes(const CString& path, const std::string& bytes)
{
    HANDLE file = CreateFile(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL) && written == bytes.size();
    return CloseHandle(file) && ok;
}

std::string ReadBytes(const CString& path)
{
    std::string bytes;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    LARGE_INTEGER size;
    if (GetFileSizeEx(file, &size))
    {
        bytes.resize((size_t)size.QuadPart);
        DWORD read = 0;
        if (!bytes.empty() && (!ReadFile(file, &bytes[0], (DWORD)bytes.size(), &read, NULL) || read != bytes.size()))
            bytes.clear();
    }
    CloseHandle(file);
    return bytes;
}

BOOL Exists(const CString& path)
{
    return GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES;
}

// The floor's write of one file, as the queue writes its files: a new temporary file beside
// the target, written, flushed and moved over the target write-through.
BOOL BareWrite(const CString& path, const std::string& bytes)
{
    CString temp = path + _T(".tmp");
    HANDLE file = CreateFile(temp, GENERIC_WRITE, 0, NULL, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return FALSE;
    DWORD written = 0;
    BOOL ok = WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL) && written == bytes.size();
    ok = FlushFileBuffers(file) && ok;
    ok = CloseHandle(file) && ok;
    return ok && MoveFileEx(temp, path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
}

void RemoveTree(const CString& folder)
{
    WIN32_FIND_DATA found;
    HANDLE search = FindFirstFile(folder + _T("\\*"), &found);
    if (search != INVALID_HANDLE_VALUE)
    {
        do
        {
            CString name = found.cFileName;
            if (name == _T(".") || name == _T(".."))
                continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(folder + _T("\\") + name);
            else
                DeleteFile(folder + _T("\\") + name);
        } while (FindNextFile(search, &found));
        FindClose(search);
    }
    RemoveDirectory(folder);
}

// The main controller over a program folder of its own, with a user, so that its store
// writes the history into the user's folder.
class CBenchController : public CMainController
{
public:
    explicit CBenchController(const CString& folder) : CMainController(folder) { SetUser(_T("driver17")); }
};

// The bytes of one registration's files and where the registration keeps them.
struct Fixture
{
    std::vector<std::string> pictures;
    std::string signature;
    CString imageFolder;

    size_t FileBytes() const
    {
        size_t total = signature.size();
        for (const std::string& p : pictures)
            total += p.size();
        return total;
    }
};

BOOL MakeFixture(PictureKind kind, const CString& programFolder, Fixture& fixture)
{
    fixture.imageFolder = programFolder + _T("img");
    CreateDirectory(fixture.imageFolder, NULL);
    fixture.signature = SignatureBitmap();
    fixture.pictures.clear();
    for (int i = 0; i < kPictures; i++)
    {
        std::string bytes = kind == RandomBytes ? RandomPicture(i) : JpegPicture(i);
        if (bytes.empty())
            return FALSE;
        fixture.pictures.push_back(bytes);
    }
    return TRUE;
}

// A registration as the event registration process leaves it at "Finish": an event code
// that asks for a signature, a location, the signer, a position, package lines with
// weights and a status value, and the pictures, its files freshly written by the camera and
// the signature pad. The paths of those files go into files.
CPackageHeader* NewRegistration(const Fixture& fixture, std::vector<CString>& files)
{
    files.clear();
    CEventCode* code = new CEventCode();
    code->SetId(_T("DELIVERED"));
    code->SetName(_T("Delivered to customer"));
    code->SetUs(TRUE);
    CPackageHeader* header = CPackageHeader::CreateForEventCode(code);
    code->Release();
    header->SetLocationId(_T("LOC-0042"));
    header->SetLocationName(_T("Warehouse \"North\" & dock 3"));
    header->SetSignerName(_T("J. Jansen"));
    CGPSPosition* position = new CGPSPosition();
    position->SetLatitude(52.370216);
    position->SetLongitude(4.895168);
    header->SetPosition(position);
    position->Release();

    CString guid;
    NewGuidText(guid);
    CString signaturePath = fixture.imageFolder + _T("\\") + guid + _T(".bmp");
    if (!WriteBytes(signaturePath, fixture.signature))
    {
        header->Release();
        return NULL;
    }
    files.push_back(signaturePath);
    header->SetSignature(new CFileBitmap(signaturePath));

    CEventFieldValue* value = new CEventFieldValue();
    value->SetId(_T("V01"));
    value->SetEfvt(_T("Condition good"));
    std::vector<CPackageLine*> lines;
    for (int i = 0; i < kLines; i++)
    {
        CPackageLine* line = new CPackageLine();
        CString barcode;
        barcode.Format(_T("3SABCD%010d"), 4711 + i);
        line->SetBarcode(barcode);
        line->SetScanTime(1700000000 + i);
        line->SetWeight(2.5 + i);
        line->SetValue(value);
        header->AddLine(line);
        lines.push_back(line);
    }
    value->Release();
    for (int i = 0; i < kPictures; i++)
    {
        NewGuidText(guid);
        CString path = fixture.imageFolder + _T("\\") + guid + _T(".jpg");
        CPictureAttachment* picture = new CPictureAttachment();
        picture->SetLine(lines[i % lines.size()]);
        picture->SetFilePath(path);
        header->AddPicture(picture);
        picture->Release();
        if (!WriteBytes(path, fixture.pictures[i]))
        {
            for (CPackageLine* line : lines)
                line->Release();
            header->Release();
            return NULL;
        }
        files.push_back(path);
    }
    for (CPackageLine* line : lines)
        line->Release();
    return header;
}

// The history of a few days, as the store holds it when the driver finishes.
void FillHistory(CDataStore* store)
{
    __int64 now = CQueueClock::GetSystemClock()->GetNow();
    for (int h = 0; h < kHistoryItems; h++)
    {
        CHistoryItem* item = new CHistoryItem;
        CString text;
        text.Format(_T("%08x-1c2d-4e5f-8a9b-%012x"), 0x5eed0000 + h, h * 7919);
        item->SetMessageGuid(text);
        text.Format(_T("Delivery step %d"), h % 40);
        item->SetEventName(text);
        text.Format(_T("Terminal %d, gate %d"), h % 40, h % 8);
        item->SetLocationName(text);
        item->SetTimestamp(now - 3600 - (__int64)h * 400);
        item->SetItemCount(1 + h % 12);
        item->SetAcked(h % 10 != 0);
        store->AddHistoryItem(item);
        item->Release();
    }
}

// Every entry of the queue, once each.
std::vector<CString> QueuedGuids(COutgoingQueue* queue)
{
    std::vector<CString> guids;
    for (;;)
    {
        COutgoingMessage* entry = queue->GetNextDue(0x7FFFFFFFFFFFLL);
        if (entry == NULL)
            break;
        CString guid = entry->GetGuid();
        entry->Release();
        if (std::find(guids.begin(), guids.end(), guid) != guids.end())
            break;
        guids.push_back(guid);
    }
    return guids;
}

// The entries queued since the queue held before (their files' bytes in order of the
// documents: "ph" first) are read and taken out again, files and all.
BOOL TakeQueued(COutgoingQueue* queue, const std::vector<CString>& before, std::vector<std::string>& files)
{
    files.clear();
    std::vector<std::pair<std::string, CString>> found;
    for (const CString& guid : QueuedGuids(queue))
    {
        if (std::find(before.begin(), before.end(), guid) != before.end())
            continue;
        std::string bytes = ReadBytes(queue->GetFilePath(guid));
        if (bytes.empty())
            return FALSE;
        found.push_back({ bytes, guid });
        queue->Remove(guid);
    }
    // The "ph" first, then the pictures.
    std::stable_sort(found.begin(), found.end(), [](const std::pair<std::string, CString>& a,
                                                    const std::pair<std::string, CString>& b) {
        return (a.first.find("&lt;ph ") != std::string::npos) > (b.first.find("&lt;ph ") != std::string::npos);
    });
    for (auto& f : found)
        files.push_back(f.first);
    return (int)files.size() == kPictures + 1;
}

// One "Finish": the registration queued and its files gone.
BOOL Finish(CMainController& controller, CPackageHeader* header, const std::vector<CString>& files)
{
    BOOL queued = controller.EnqueueRegistration(header);
    header->Release();
    for (const CString& path : files)
        if (Exists(path))
            return FALSE;
    return queued;
}

struct StepTimes
{
    std::vector<double> read, deflate, build, getXml, queueAdd, history, release;
};

// The same work as Finish, in its steps: the files read raw and compressed with base64 on
// their own (the first two parts of building the documents), the documents built, each one's
// text made, each written as its queue file, the history item added and saved, the header
// released with its files.
BOOL MeasureSteps(CMainController& controller, const Fixture& fixture, StepTimes& steps)
{
    std::vector<CString> files;
    CPackageHeader* header = NewRegistration(fixture, files);
    if (header == NULL)
        return FALSE;
    double start = Now();
    std::vector<std::string> bytes;
    for (const CString& path : files)
        bytes.push_back(ReadBytes(path));
    steps.read.push_back(Now() - start);
    start = Now();
    for (const std::string& b : bytes)
    {
        char* text = NULL;
        int size = 0;
        if (!CompressToBase64((const BYTE*)b.data(), (int)b.size(), &text, &size))
            return FALSE;
        delete[] text;
    }
    steps.deflate.push_back(Now() - start);

    start = Now();
    CPtrArray documents;
    if (!header->BuildDocuments(documents))
        return FALSE;
    steps.build.push_back(Now() - start);
    double xmlTime = 0, addTime = 0;
    CStringArray guids;
    BOOL ok = TRUE;
    for (INT_PTR i = 0; i < documents.GetSize() && ok; i++)
    {
        start = Now();
        COutgoingMessage* entry = new COutgoingMessage();
        CString guid;
        NewGuidText(guid);
        entry->SetGuid(guid);
        entry->SetContent(((CXMLElement*)documents[i])->GetXml());
        double made = Now();
        ok = controller.GetQueue()->Add(entry);
        addTime += Now() - made;
        xmlTime += made - start;
        entry->Release();
        guids.Add(guid);
    }
    for (INT_PTR i = 0; i < documents.GetSize(); i++)
        delete (CXMLElement*)documents[i];
    steps.getXml.push_back(xmlTime);
    steps.queueAdd.push_back(addTime);

    start = Now();
    CHistoryItem* item = CHistoryItem::CreateFromHeader(header);
    item->SetMessageGuid(guids[0]);
    controller.GetDataStore()->AddHistoryItem(item);
    ok = controller.GetDataStore()->SaveHistory() && ok;
    item->Release();
    steps.history.push_back(Now() - start);

    start = Now();
    header->Release();
    steps.release.push_back(Now() - start);
    for (INT_PTR i = 0; i < guids.GetSize(); i++)
        controller.GetQueue()->Remove(guids[i]);
    return ok;
}

CString NewProgramFolder(LPCTSTR what)
{
    WCHAR temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    CString folder;
    folder.Format(_T("%sregistration_bench_%s_%lu\\"), temp, what, GetCurrentProcessId());
    CreateDirectory(folder, NULL);
    return folder;
}

// The child: one Finish in a process that did nothing else, with what the process held
// just before it and its peaks after it.
int RunMemoryChild(PictureKind kind)
{
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    CString folder = NewProgramFolder(_T("memory"));
    int result = 1;
    {
        CBenchController controller(folder);
        FillHistory(controller.GetDataStore());
        Fixture fixture;
        std::vector<CString> files;
        CPackageHeader* header = MakeFixture(kind, folder, fixture) ? NewRegistration(fixture, files) : NULL;
        if (header != NULL)
        {
            fixture.pictures.clear();
            fixture.pictures.shrink_to_fit();
            PROCESS_MEMORY_COUNTERS_EX before = {}, after = {};
            before.cb = after.cb = sizeof(before);
            GetProcessMemoryInfo(GetCurrentProcess(), (PROCESS_MEMORY_COUNTERS*)&before, sizeof(before));
            long long liveBefore = g_liveBytes.load();
            g_peakBytes = liveBefore;
            BOOL ok = Finish(controller, header, files);
            long long peak = g_peakBytes.load();
            GetProcessMemoryInfo(GetCurrentProcess(), (PROCESS_MEMORY_COUNTERS*)&after, sizeof(after));
            printf("%d %.3f %.3f %.3f %.3f %.3f %.3f %.3f\n", ok, MB((double)before.PrivateUsage),
                   MB((double)before.PeakPagefileUsage), MB((double)after.PeakPagefileUsage),
                   MB((double)before.PeakWorkingSetSize), MB((double)after.PeakWorkingSetSize),
                   MB((double)(peak - liveBefore)), MB((double)(g_liveBytes.load() - liveBefore)));
            result = ok ? 0 : 1;
        }
    }
    RemoveTree(folder.Left(folder.GetLength() - 1));
    return result;
}

struct MemoryFigures
{
    double privateBefore, peakPagefileBefore, peakPagefileAfter, peakWorkingSetBefore, peakWorkingSetAfter,
        heapPeak, heapLeft;
};

BOOL MeasureMemory(PictureKind kind, MemoryFigures& m)
{
    CString arguments;
    arguments.Format(_T("--memory %hs"), KindName(kind));
    std::string output;
    if (!RunSelf((LPCTSTR)arguments, output))
        return FALSE;
    int ok = 0;
    return sscanf(output.c_str(), "%d %lf %lf %lf %lf %lf %lf %lf", &ok, &m.privateBefore, &m.peakPagefileBefore,
                  &m.peakPagefileAfter, &m.peakWorkingSetBefore, &m.peakWorkingSetAfter, &m.heapPeak, &m.heapLeft)
               == 8
           && ok;
}

void PrintSpread(const char* what, const std::vector<double>& times)
{
    Spread s = SpreadOf(times);
    printf("    %-44s min %7.2f / median %7.2f / max %7.2f ms\n", what, s.min * 1e3, s.median * 1e3, s.max * 1e3);
}

BOOL RunKindIn(PictureKind kind, const CString& folder)
{
    CString floorFolder = folder + _T("floor");
    CreateDirectory(floorFolder, NULL);
    BOOL ok = TRUE;
    {
        CBenchController controller(folder);
        // The sender would otherwise look at the queue while the turns run.
        controller.GetSender()->Stop();
        FillHistory(controller.GetDataStore());
        Fixture fixture;
        if (!MakeFixture(kind, folder, fixture))
        {
            printf("%s: cannot make the pictures\n", KindName(kind));
            return FALSE;
        }
        COutgoingQueue* queue = controller.GetQueue();
        std::vector<CString> before = QueuedGuids(queue);

        std::vector<double> finishes, floors, ratios;
        std::vector<std::string> written;
        for (int turn = 0; turn <= kTurns && ok; turn++)
        {
            std::vector<CString> files;
            CPackageHeader* header = NewRegistration(fixture, files);
            if (header == NULL)
            {
                ok = FALSE;
                break;
            }
            double start = Now();
            BOOL finished = Finish(controller, header, files);
            double finish = Now() - start;
            if (!finished || !TakeQueued(queue, before, written))
            {
                printf("%s: turn %d did not queue the registration whole\n", KindName(kind), turn);
                ok = FALSE;
                break;
            }

            // The floor: the same bytes as bare files, and 5 files of the registration's sizes
            // deleted.
            std::vector<CString> doomed;
            for (int i = 0; i <= kPictures; i++)
            {
                CString path;
                path.Format(_T("%s\\file%d.jpg"), (LPCTSTR)floorFolder, i);
                ok = ok && WriteBytes(path, i == 0 ? fixture.signature : fixture.pictures[i - 1]);
                doomed.push_back(path);
            }
            start = Now();
            for (size_t i = 0; i < written.size() && ok; i++)
            {
                CString path;
                path.Format(_T("%s\\doc%d.msg"), (LPCTSTR)floorFolder, (int)i);
                ok = BareWrite(path, written[i]);
            }
            for (const CString& path : doomed)
                ok = ok && DeleteFile(path);
            double floor = Now() - start;
            if (!ok)
            {
                printf("%s: the floor's files could not be written\n", KindName(kind));
                break;
            }
            // The first turn warms the file cache and the code; it is not counted.
            if (turn == 0)
                continue;
            finishes.push_back(finish);
            floors.push_back(floor);
            ratios.push_back(finish / floor);
        }
        if (!ok)
            return FALSE;

        size_t msgBytes = 0;
        for (const std::string& w : written)
            msgBytes += w.size();
        printf("pictures: %s, %d of %u..%u bytes, signature %u bytes; files %u bytes; queue files %u bytes "
               "(ph %u); history %d items\n",
               KindName(kind), kPictures,
               (unsigned)std::min_element(fixture.pictures.begin(), fixture.pictures.end(),
                                          [](const std::string& a, const std::string& b) { return a.size() < b.size(); })->size(),
               (unsigned)std::max_element(fixture.pictures.begin(), fixture.pictures.end(),
                                          [](const std::string& a, const std::string& b) { return a.size() < b.size(); })->size(),
               (unsigned)fixture.signature.size(), (unsigned)fixture.FileBytes(), (unsigned)msgBytes,
               (unsigned)written[0].size(), kHistoryItems);
        Spread f = SpreadOf(finishes), b = SpreadOf(floors), r = SpreadOf(ratios);
        printf("  finish (EnqueueRegistration + release): min %.2f / median %.2f / max %.2f ms\n", f.min * 1e3,
               f.median * 1e3, f.max * 1e3);
        printf("  floor (bare write + flush + move of the same %u bytes, 5 deletes): min %.2f / median %.2f / max %.2f ms\n",
               (unsigned)msgBytes, b.min * 1e3, b.median * 1e3, b.max * 1e3);
        printf("  ratio (goal <= 2): best against best %.2f; turn by turn min %.2f / median %.2f / max %.2f over %d turns\n",
               f.min / b.min, r.min, r.median, r.max, (int)ratios.size());

        StepTimes steps;
        for (int turn = 0; turn < kTurns && ok; turn++)
            ok = MeasureSteps(controller, fixture, steps);
        if (!ok)
        {
            printf("  steps: FAILED\n");
            return FALSE;
        }
        printf("  where the time goes (%d turns of the same work, step by step):\n", kTurns);
        PrintSpread("reading the 5 files (raw)", steps.read);
        PrintSpread("compressing + base64 of the 5 (raw calls)", steps.deflate);
        PrintSpread("BuildDocuments (read, compress, base64, text)", steps.build);
        PrintSpread("document text (GetXml) of the 5", steps.getXml);
        PrintSpread("queue Add of the 5 (wrap, escape, write)", steps.queueAdd);
        PrintSpread("history item added + history saved", steps.history);
        PrintSpread("header released (5 files deleted)", steps.release);
    }
    MemoryFigures m = {};
    if (MeasureMemory(kind, m))
        printf("  peak memory of one finish (own process): C++ heap +%.2f MB at its peak (%.2f MB left after); "
               "private bytes before %.1f MB, peak pagefile %.1f -> %.1f MB; peak working set %.1f -> %.1f MB\n",
               m.heapPeak, m.heapLeft, m.privateBefore, m.peakPagefileBefore, m.peakPagefileAfter,
               m.peakWorkingSetBefore, m.peakWorkingSetAfter);
    else
    {
        printf("  peak memory: not measured\n");
        ok = FALSE;
    }
    return ok;
}

BOOL RunKind(PictureKind kind)
{
    CString folder = NewProgramFolder(CString(KindName(kind)));
    BOOL ok = RunKindIn(kind, folder);
    RemoveTree(folder.Left(folder.GetLength() - 1));
    return ok;
}

} // namespace

int main()
{
    int argc = 0;
    LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (argv != NULL && argc == 3 && wcscmp(argv[1], L"--memory") == 0)
        return RunMemoryChild(wcscmp(argv[2], L"jpeg") == 0 ? Jpeg : RandomBytes);
    CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
    std::vector<PictureKind> kinds = { RandomBytes, Jpeg };
    if (argv != NULL && argc == 2)
    {
        if (wcscmp(argv[1], L"random") == 0)
            kinds = { RandomBytes };
        else if (wcscmp(argv[1], L"jpeg") == 0)
            kinds = { Jpeg };
        else
        {
            printf("usage: registration_bench [random|jpeg]\n");
            return 2;
        }
    }
    BOOL ok = TRUE;
    for (PictureKind kind : kinds)
        ok = RunKind(kind) && ok;
    CoUninitialize();
    return ok ? 0 : 1;
}
