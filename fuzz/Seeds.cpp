// The seed documents: the files of the seed folders (the test server's demo data, captures of
// its stream, small pictures, values) and documents that the program's own writers make on
// the spot (the user's data files, a queue file, compressed values, stream elements).
#include "fuzz/Seeds.h"
#include "app/UserDataTestSupport.h"
#include "app/DataStore.h"
#include "app/DownlinkHandler.h"
#include "app/HistoryItem.h"
#include "app/OutgoingMessage.h"
#include "app/OutgoingQueue.h"
#include "app/PackageHeader.h"
#include "app/UserData.h"
#include "messaging/Base64.h"
#include "messaging/Compressed.h"
#include "messaging/GuidText.h"
#include "messaging/XMLElement.h"
#include "messaging/XMLFileReader.h"
#include <stdio.h>
#include <time.h>
#include <algorithm>
#include <ctype.h>
#include <map>

namespace
{

// A file that can't be read is passed over without a message. Non-ASCII characters of the name
// become escapes, and patterns have to match that form.
void LoadFile(const std::wstring& path, const std::wstring& name, std::vector<Seed>& out)
{
    Seed seed;
    if (!ReadFileBytes(path, seed.bytes))
        return;
    seed.name = "file/" + Narrow(name);
    out.push_back(seed);
}

Blob Latin1(const CString& text)
{
    Blob out;
    // Keeps the low byte of each unit: U+00E6 becomes the single byte E6, while U+0100 would
    // become 0.
    for (int i = 0; i < text.GetLength(); i++)
        out += (char)(text[i] & 0xFF);
    return out;
}

void Add(std::vector<Seed>& out, const std::string& name, const Blob& bytes)
{
    Seed seed;
    seed.name = name;
    seed.bytes = bytes;
    out.push_back(seed);
}

// The pointer leads into the vector and is valid only until that vector grows. Of several seeds
// with the same name the first is returned.
const Blob* Find(const std::vector<Seed>& seeds, const char* name)
{
    for (const Seed& s : seeds)
        if (s.name == name)
            return &s.bytes;
    return NULL;
}

// The user's data files as the store writes them, after the demo data, a few odd settings
// and a history went into it.
void AddStoreFiles(FuzzContext& context, std::vector<Seed>& out)
{
    std::wstring app = context.scratch + L"\\seed-app\\";
    CreateDirectoryW(app.c_str(), NULL);
    CTestController controller(L"seeduser");
    {
        CDataStore store(&controller);
        store.SetAppFolder(app.c_str());
        CDownlinkHandler handler(&store, &controller);
        // Without the demo data the store still gets the extra document and the history, so its
        // files can be made all the same.
        if (const Blob* demo = Find(context.seeds, "file/demo_data.xml"))
        {
            CXMLFileReader reader(&handler);
            reader.BeginParse(L"UTF-8");
            reader.ParseBlock(demo->data(), (int)demo->size(), TRUE);
            reader.EndParse();
        }
        // The odd value mixes the five predefined entities with references to a newline, a tab, a
        // Latin-1 letter and a letter beyond Latin-1. The article name carries raw bytes above 7F.
        Blob extra = "<settings><setting key=\"odd\" value=\"a&amp;b&lt;c&gt;&quot;d&apos;&#10;&#9;&#xE6;&#x100;\"/>"
                      "<setting key=\"gps_mode\" value=\"2\"/></settings>"
                      "<articles><article id=\"X\" name=\"Kasse \xe6\xf8\xe5\" count=\"7\"/></articles>";
        CXMLFileReader reader(&handler);
        // No UTF-8 here, unlike for the demo data: the bytes E6 F8 E5 in the article name aren't
        // valid UTF-8.
        reader.BeginParse(NULL);
        // Settings and articles are siblings, and a document needs one root.
        Blob doc = "<update>" + extra + "</update>";
        reader.ParseBlock(doc.data(), (int)doc.size(), TRUE);
        reader.EndParse();
        __int64 now = _time64(NULL);
        for (int i = 0; i < 4; i++)
        {
            CHistoryItem* item = new CHistoryItem;
            CString guid;
            NewGuidText(guid);
            item->SetMessageGuid(guid);
            item->SetEventName(i % 2 ? L"Delivered" : L"Not \"delivered\" & <co>");
            item->SetLocationName(L"Front door");
            // One hour apart, so the items remain distinct when MakeDeterministic rounds times to
            // whole hours. They must also stay within its window of 31 days, or the real time
            // would remain in the seed.
            item->SetTimestamp(now - i * 3600);
            item->SetItemCount(i + 1);
            // Item 1 is acknowledged, item 2 has failed, and items 0 and 3 are neither, so the
            // history holds all three states.
            item->SetAcked(i == 1);
            item->SetFailed(i == 2);
            store.AddHistoryItem(item);
            item->Release();
        }
        // Has to come before the files are read back below. A file that can't be read just yields
        // no seed.
        store.SaveAll();
        std::wstring folder = (LPCTSTR)store.GetUserFolder(FALSE);
        Blob bytes;
        if (ReadFileBytes(folder + L"data.dat", bytes))
            Add(out, "gen/data.dat", bytes);
        if (ReadFileBytes(folder + L"package_header_history.dat", bytes))
            Add(out, "gen/package_header_history.dat", bytes);
        controller.SetUser(L"");
    }
}

// A registration's queue file as the queue writes it.
void AddQueueFile(FuzzContext& context, std::vector<Seed>& out)
{
    std::wstring folder = context.scratch + L"\\seed-msg";
    CEventCode* code = new CEventCode;
    code->SetId(L"DLV");
    code->SetName(L"Delivered & \"signed\"");
    CPackageHeader* header = CPackageHeader::CreateForEventCode(code);
    code->Release();
    header->SetLocationId(L"FRONT");
    header->SetLocationName(L"Front door");
    header->SetLocationText(L"Behind the <shed>\nleft");
    for (int i = 0; i < 3; i++)
    {
        CPackageLine* line = new CPackageLine;
        // The middle line has a barcode with a non-ASCII letter, the other two share one of plain
        // digits; the weights run 0, 1.25, 2.5.
        line->SetBarcode(i == 1 ? L"37012345\xe6" : L"370123450001");
        line->SetWeight(i * 1.25);
        header->AddLine(line);
        line->Release();
    }
    CXMLElement* ph = header->ToXml();
    // The text is taken before the element is deleted, as this function owns what ToXml returns.
    // With no element, a bare <ph/> keeps both seeds possible.
    CString content = ph != NULL ? ph->GetXml() : CString(L"<ph/>");
    delete ph;
    header->Release();
    {
        COutgoingQueue queue(folder.c_str());
        COutgoingMessage* entry = new COutgoingMessage;
        CString guid;
        NewGuidText(guid);
        entry->SetGuid(guid);
        entry->SetContent(content);
        entry->SetFailedAttempts(3);
        queue.Add(entry);
        entry->Release();
        Blob bytes;
        // Read while the queue still exists, under the path it gives for this GUID. If that fails,
        // the queue seed is left out but the bare content is still added below.
        if (ReadFileBytes((LPCTSTR)queue.GetFilePath(guid), bytes))
            Add(out, "gen/queue.msg", bytes);
    }
    Add(out, "gen/ph.xml", Latin1(content));
}

// "compr" values as the program writes them, of texts on both sides of every fast path.
void AddCompressedValues(std::vector<Seed>& out)
{
    std::vector<CString> texts = { L"", L"x", L"Hello, world", L"0123456789abcdefghij",
                                   L"Kasse \xe6\xf8\xe5 & <tag> \"q\" 'a'\r\n\ttab" };
    CString long1;
    for (int i = 0; i < 200; i++)
        long1 += L"line of text with a number ";
    texts.push_back(long1);
    CString binary;
    // Every value from 1 to 255, including control characters that XML 1.0 doesn't allow as they
    // stand.
    for (int i = 1; i < 256; i++)
        binary += (WCHAR)i;
    texts.push_back(binary);
    int n = 0;
    for (const CString& text : texts)
    {
        CXMLElement* element = CCompressed::ToXml(text);
        // The number follows the order of the texts, from 0 for the empty one to 6 for the binary
        // one. Inserting a text before others renames their seeds.
        Add(out, "gen/compr-" + std::to_string(n++) + ".xml", Latin1(element->GetXml()));
        delete element;
    }
    // Written by hand: one value with ul 0 and plain content, and one that sits below another root
    // after an XML declaration.
    Add(out, "gen/compr-stored.xml", "<compr ul=\"0\"><c>kept as it is</c></compr>");
    Add(out, "gen/compr-wrapped.xml", "<?xml version=\"1.0\"?><value><compr ul=\"6\"><c>eJzLSM3JyQcABiwCFQ==</c></compr></value>");
}

// Elements of the server's stream: the demo data as one update, as a "compressed" element,
// wrapped in "uncompressed", and a payload larger than the connection's first bound.
void AddStreamElements(FuzzContext& context, std::vector<Seed>& out)
{
    // Points into context.seeds, so the new seeds must go into another vector while it is in use.
    const Blob* demo = Find(context.seeds, "file/demo_data.xml");
    if (demo == NULL)
        return;
    char* text = NULL;
    int size = 0;
    if (CompressToBase64((const BYTE*)demo->data(), (int)demo->size(), &text, &size))
    {
        // The l attribute gives the length before compression, not that of the Base64 text. The
        // element after it makes this a piece of a stream rather than a document with one root.
        Add(out, "gen/stream-compressed.bin",
            "<compressed d=\"" + Blob(text) + "\" l=\"" + std::to_string(demo->size()) + "\"/><ping/>");
        // The buffer belongs to the caller after a successful call and is released once its text
        // has been copied.
        delete[] text;
    }
    Add(out, "gen/stream-uncompressed.bin", "<uncompressed>" + *demo + "</uncompressed><pong/>");
    // Five MiB of settings, which a device holds easily.
    Blob big = "<update><settings>";
    Blob one = "<setting key=\"k\" value=\"vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv\"/>";
    // The 30 bytes leave room for the closing tags, which take 20, so the finished payload stays
    // just under 5 MiB.
    while (big.size() + one.size() + 30 < (5u << 20))
        big += one;
    big += "</settings></update>";
    if (CompressToBase64((const BYTE*)big.data(), (int)big.size(), &text, &size))
    {
        Add(out, "gen/stream-big.bin", "<compressed d=\"" + Blob(text) + "\" l=\"" + std::to_string(big.size()) + "\"/>");
        delete[] text;
    }
}

// A data file with one event code per picture seed, each carrying its picture.
void AddIconDocuments(FuzzContext& context, std::vector<Seed>& out)
{
    Blob all = "<data user=\"fuzz\"><ecs>";
    int n = 0;
    for (const Seed& s : context.seeds)
    {
        size_t dot = s.name.rfind('.');
        // Takes only names that start with these ten characters and have an extension.
        // "file/icon-box.png" as the first match gives the code E0 with the picture name i0.png.
        if (s.name.compare(0, 10, "file/icon-") != 0 || dot == std::string::npos)
            continue;
        std::string ext = s.name.substr(dot);
        std::string ec = "<ec id=\"E" + std::to_string(n) + "\" nm=\"Icon " + std::to_string(n) + "\" us=\"0\" rw=\"1\" ip=\"i" +
                         std::to_string(n) + ext + "\" ep=\"0\" spe=\"0\" ic=\"" + ReferenceBase64Encode(s.bytes) +
                         "\"><lo id=\"L\" nm=\"Dock\"/></ec>";
        all += ec;
        // Each picture gets a document of its own besides its place in the common one, so one
        // picture can be tried without the others.
        Add(out, "gen/icon-" + std::to_string(n) + ".xml", "<data user=\"fuzz\"><ecs>" + ec + "</ecs></data>");
        n++;
    }
    all += "</ecs></data>";
    // Added even when there is no picture seed; the list of codes is then empty.
    Add(out, "gen/icons.xml", all);
}

// Upper-case digits don't count, so a GUID written in capitals is left as it is.
bool IsHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// GUID texts become fixed ones in the order they first appear, and times of the last month
// the same number of hours before kSeedTime.
void MakeDeterministic(Blob& b, std::map<Blob, Blob>& guids, __int64 now)
{
    static const char shape[] = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
    for (size_t i = 0; i + 36 <= b.size(); i++)
    {
        bool guid = true;
        for (size_t k = 0; k < 36 && guid; k++)
            guid = shape[k] == '-' ? b[i + k] == '-' : IsHex(b[i + k]);
        if (!guid)
            continue;
        Blob text = b.substr(i, 36);
        // The map is shared by all generated seeds, so a GUID that occurs in two of them gets the
        // same replacement in both.
        auto found = guids.find(text);
        if (found == guids.end())
        {
            char fixed[40];
            // The first GUID becomes 00000000-0000-4000-8000-000000000001. The text is again 36
            // characters long, so the document keeps its length.
            sprintf(fixed, "00000000-0000-4000-8000-%012zx", guids.size() + 1);
            found = guids.insert(std::make_pair(text, Blob(fixed))).first;
        }
        b.replace(i, 36, found->second);
        i += 35;
    }
    // Runs after the GUIDs are replaced: a last group such as a1700000000f would otherwise offer
    // ten digits that look like a time.
    for (size_t i = 0; i + 10 <= b.size(); i++)
    {
        // Only runs of exactly ten digits qualify, so the 12-digit barcode 370123450001 is left
        // alone.
        if ((i > 0 && isdigit((unsigned char)b[i - 1])) || (i + 10 < b.size() && isdigit((unsigned char)b[i + 10])))
            continue;
        bool digits = true;
        for (size_t k = 0; k < 10 && digits; k++)
            digits = isdigit((unsigned char)b[i + k]) != 0;
        if (!digits)
            continue;
        __int64 value = _atoi64(b.substr(i, 10).c_str());
        // Rounding to the nearest hour hides the seconds between writing and this step. A time
        // 3602 seconds before now gives (3602 + 1800) / 3600 = 1 hour, hence 1699996400. The
        // results keep ten digits, and up to 60 seconds ahead of now counts as now.
        if (value > now - 31 * 86400 && value <= now + 60)
            b.replace(i, 10, std::to_string(kSeedTime - (now - value + 1800) / 3600 * 3600));
        i += 9;
    }
}

}

void LoadSeeds(const std::wstring& path, std::vector<Seed>& out)
{
    DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
    {
        // A missing path is reported but isn't fatal; the caller goes on without seeds from it.
        fprintf(stderr, "fuzz: no seeds at %s\n", Narrow(path).c_str());
        return;
    }
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
    {
        size_t slash = path.find_last_of(L"\\/");
        LoadFile(path, slash == std::wstring::npos ? path : path.substr(slash + 1), out);
        return;
    }
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileW((path + L"\\*").c_str(), &fd);
    if (h == INVALID_HANDLE_VALUE)
        return;
    std::vector<std::wstring> names;
    do
    {
        // Subfolders are left out and not searched.
        if (!(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            names.push_back(fd.cFileName);
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    // The order of the listing must not change the run: the same seed gives the same inputs.
    std::sort(names.begin(), names.end());
    for (const std::wstring& name : names)
        LoadFile(path + L"\\" + name, name, out);
}

// LoadSeeds must have filled context.seeds before this: the stream elements need
// file/demo_data.xml and the icon documents need the picture files.
void GenerateSeeds(FuzzContext& context)
{
    // Collected apart because the makers read context.seeds and hold pointers into it, which
    // adding to that vector could invalidate.
    std::vector<Seed> made;
    AddStoreFiles(context, made);
    AddQueueFile(context, made);
    AddCompressedValues(made);
    AddStreamElements(context, made);
    AddIconDocuments(context, made);
    // The writers put new GUIDs and the time into what they write: the same seed of the
    // program must give the same inputs on every run.
    std::map<Blob, Blob> guids;
    // Taken after the writers have run, so their times aren't later than this one and fall inside
    // the window.
    __int64 now = _time64(NULL);
    for (Seed& seed : made)
        MakeDeterministic(seed.bytes, guids, now);
    // May move the vector's storage, so pointers that SeedsNamed returned earlier mustn't be used
    // afterwards.
    context.seeds.insert(context.seeds.end(), made.begin(), made.end());
}

// Returns pointers into context.seeds, in the order of that vector; a seed that fits several
// patterns appears once.
std::vector<const Seed*> SeedsNamed(const FuzzContext& context, std::initializer_list<const char*> patterns)
{
    std::vector<const Seed*> out;
    for (const Seed& s : context.seeds)
    {
        for (const char* p : patterns)
        {
            std::string pattern = p;
            // A star at the end asks for a prefix, one at the front for a suffix. A lone "*"
            // leaves an empty prefix, which matches every seed.
            bool prefix = !pattern.empty() && pattern.back() == '*';
            if (prefix)
                pattern.pop_back();
            bool suffix = !pattern.empty() && pattern[0] == '*';
            if (suffix)
                pattern.erase(0, 1);
            // The size test in the suffix case keeps the subtraction from wrapping around when the
            // pattern is longer than the name.
            bool match = prefix ? s.name.compare(0, pattern.size(), pattern) == 0
                         : suffix ? s.name.size() >= pattern.size() &&
                                        s.name.compare(s.name.size() - pattern.size(), pattern.size(), pattern) == 0
                                  : s.name == pattern;
            if (match)
            {
                out.push_back(&s);
                break;
            }
        }
    }
    return out;
}
