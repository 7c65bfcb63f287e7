// The downlink handler (CDownlinkHandler) over a real data store in a throwaway user folder,
// reached two ways: element by element through CXMLFileReader, with every file call of the
// program's code watched, and (every eighth input) as the user's "data.dat" through
// CDataStore::LoadAll, then saved and loaded again. Checked: an event code changes at most its
// own icon file, and that only to the bytes it carries, through a temporary file of its own;
// no other element touches a file; nothing is written outside the user folder; the input file
// stays as it was; LoadAll's verdict is expat's; what was loaded survives a save and a load.
#include "fuzz/Fuzz.h"
#include "fuzz/FileWatch.h"
#include "fuzz/Seeds.h"
#include "app/UserDataTestSupport.h"
#include "app/DataStore.h"
#include "app/DownlinkHandler.h"
#include "app/HistoryItem.h"
#include "app/OutgoingMessage.h"
#include "app/UserData.h"
#include "messaging/AtomicFile.h"
#include "messaging/XMLFileReader.h"
#include "ui/AlphaImage.h"
#include <algorithm>
#include <memory>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

namespace
{

const char kKnownGif[] = "downlink: GIF icon without a colour table reaches the decoder";
const char kKnownTempName[] = "downlink: saving icon X removes the icon X.tmp";

// Ordinal, so that the match does not depend on the locale of the machine; letter case is ignored.
bool NameIs(const Text& name, const wchar_t* expected)
{
    return CompareStringOrdinal(name.c_str(), -1, expected, -1, TRUE) == CSTR_EQUAL;
}

// Low byte first: 0x40 0x01 is 320. The casts keep bytes from 0x80 up from being extended with
// their sign. The caller makes sure that at + 1 is still within the data.
unsigned Little16(const Blob& b, size_t at)
{
    return (unsigned char)b[at] | ((unsigned)(unsigned char)b[at + 1] << 8);
}

// A GIF whose first frame has no colour table, neither the screen's nor its own, and whose
// sizes let it through to the decoder.
bool IsGifWithoutColourTable(const Blob& b)
{
    // 13 bytes are the signature and the screen description. Bit 0x80 of byte 10 announces the
    // screen's colour table, and with one the answer is already no.
    if (b.size() < 13 || b.size() > MaxIconFileBytes || (b.compare(0, 6, "GIF87a") != 0 && b.compare(0, 6, "GIF89a") != 0))
        return false;
    unsigned flags = (unsigned char)b[10];
    if (flags & 0x80)
        return false;
    size_t pos = 13;
    while (pos < b.size())
    {
        unsigned char kind = (unsigned char)b[pos];
        if (kind == 0x2C)
        {
            // The sizes need the first nine bytes of the frame's description. If the data end just
            // before the tenth, its flags, the frame counts as having no table.
            if (pos + 9 > b.size())
                return false;
            // The larger of frame and screen counts on each side: a 16 by 16 frame on a 1 by 1
            // screen is taken as 16 by 16. Sizes of 0 or above the limit are turned away before
            // the decoder, so the answer is no.
            unsigned width = std::max(Little16(b, pos + 5), Little16(b, 6));
            unsigned height = std::max(Little16(b, pos + 7), Little16(b, 8));
            if (width == 0 || height == 0 || width > MaxIconSide || height > MaxIconSide)
                return false;
            return pos + 9 >= b.size() || ((unsigned char)b[pos + 9] & 0x80) == 0;
        }
        if (kind != 0x21 || pos + 2 >= b.size())
            return false;
        // Past the marker and the label of an extension come blocks led by their length, up to a
        // length of 0. For 0x21, a label, 4, four bytes and 0, pos moves by 2, 5 and 1. It grows
        // in every round, so damaged data cannot hold the loop.
        pos += 2;
        while (pos < b.size() && b[pos] != 0)
            pos += (unsigned char)b[pos] + 1;
        pos++;
    }
    return false;
}

// The icon an "ec" start tag asks for: the last "ip" and "ic" of any letter case.
struct IconRequest
{
    Text name;
    bool hasBytes = false;
    Text base64;
};

IconRequest IconOf(LPCTSTR* attributes)
{
    IconRequest r;
    // The array holds names and values in turn and ends with NULL. hasBytes keeps a missing "ic"
    // apart from one that is there but empty.
    for (int i = 0; attributes != NULL && attributes[i] != NULL && attributes[i + 1] != NULL; i += 2)
    {
        if (NameIs(attributes[i], L"ip"))
            r.name = attributes[i + 1];
        else if (NameIs(attributes[i], L"ic"))
        {
            r.hasBytes = true;
            r.base64 = attributes[i + 1];
        }
    }
    return r;
}

Text Lower(Text text)
{
    if (!text.empty())
        CharLowerBuffW(&text[0], (DWORD)text.size());
    return text;
}

// Where the handler may write: the user folder. Everything else is outside.
bool Inside(const std::wstring& path, const std::wstring& folder)
{
    return path.size() > folder.size() && path.compare(0, folder.size(), folder) == 0 &&
           path.find(L'\\', folder.size()) == std::wstring::npos;
}

std::string DescribeOperations(const std::vector<FileOperation>& ops)
{
    // Indexed by op.kind, so the order of these words must follow the values of FileOperation's
    // kinds.
    static const char* const kinds[] = { "create", "truncate", "move from", "move to", "delete", "make folder", "remove folder" };
    std::string out;
    for (const FileOperation& op : ops)
        out += std::string(out.empty() ? "" : ", ") + kinds[op.kind] + " " + Narrow(op.path);
    return out;
}

// What one event code did to the files: at most its own icon file, written whole through a
// temporary file of its own that is gone again, and nothing outside the user folder.
class IconCheck
{
public:
    IconCheck(const std::wstring& folder, bool tolerate) : m_folder(folder), m_tolerate(tolerate) {}

    // Replays the operations in order, keeping the files this event code made and still has in
    // created and the ones it took from others in destroyed. A good save creates a temporary file,
    // moves it away and moves it to the icon's name, which leaves both lists empty and wroteOwn
    // set.
    void Check(const IconRequest& icon, const std::vector<FileOperation>& ops)
    {
        if (!failure.empty())
            return;
        // The watched paths are compared by plain equality, so the name is lowered here and the
        // folder must already be in lower case.
        std::wstring own = m_folder + Lower(icon.name);
        std::vector<std::wstring> created;
        std::vector<std::wstring> destroyed;
        bool wroteOwn = false;
        // Forgets a file made by this same event code and says whether there was one; false means
        // that the path belongs to a file from before.
        auto drop = [&](const std::wstring& path) {
            for (size_t i = 0; i < created.size(); i++)
                if (created[i] == path)
                {
                    created.erase(created.begin() + (long)i);
                    return true;
                }
            return false;
        };
        for (const FileOperation& op : ops)
        {
            // Asking for the user folder when it already exists is allowed. The operation names it
            // without the closing backslash.
            if (op.kind == FileOperation::MakeFolder && op.existed && op.path + L"\\" == m_folder)
                continue;
            // Stands before the test for success, so that even a failed attempt to write outside
            // is reported.
            if (!Inside(op.path, m_folder))
            {
                failure = "an event code wrote outside the user folder: " + DescribeOperations(ops);
                return;
            }
            // A failed operation changed nothing and is passed over, except for a truncation,
            // which counts whatever its result.
            if (!op.succeeded && op.kind != FileOperation::Truncate)
                continue;
            switch (op.kind)
            {
            case FileOperation::Create:
                created.push_back(op.path);
                break;
            case FileOperation::Truncate:
                if (op.path == own)
                    wroteOwn = true;
                else if (std::find(created.begin(), created.end(), op.path) == created.end())
                    destroyed.push_back(op.path);
                break;
            case FileOperation::MoveFrom:
                if (!drop(op.path))
                    destroyed.push_back(op.path);
                break;
            case FileOperation::MoveTo:
                // The icon's own name is the only allowed target of a move; at any other name a
                // file could be replaced.
                if (op.path == own)
                    wroteOwn = true;
                else
                    destroyed.push_back(op.path);
                break;
            case FileOperation::Delete:
                // Removing its own temporary file or its own old icon is allowed, and so is
                // deleting a name that did not exist.
                if (!drop(op.path) && op.path != own && op.existed)
                    destroyed.push_back(op.path);
                break;
            default:
                failure = "an event code changed folders: " + DescribeOperations(ops);
                return;
            }
        }
        if (!created.empty())
        {
            failure = "an event code left the file " + Narrow(created[0]) + " behind";
            return;
        }
        if (!destroyed.empty())
        {
            bool onlyTemp = true;
            // Every destroyed path has to be the icon's name with ".tmp", and the element has to
            // carry bytes: an icon "x" that takes "x.tmp" with it is the known case, while a
            // single other path makes the whole event code fail.
            for (const std::wstring& d : destroyed)
                onlyTemp = onlyTemp && icon.hasBytes && d == own + L".tmp";
            if (!onlyTemp)
                failure = "an event code for \"" + Printable(icon.name, 60) + "\" destroyed " + Narrow(destroyed[0]);
            else if (m_tolerate)
                known = kKnownTempName;
            else
                failure = std::string(kKnownTempName) + ": " + Narrow(destroyed[0]);
            if (!failure.empty())
                return;
        }
        // Writing nothing is accepted, because the handler may turn down a name or the bytes; this
        // check does not judge whether it was right to.
        if (!wroteOwn)
            return;
        Blob expected, actual;
        // From here on the icon file was written, so the element must have carried bytes that
        // decode, and the file must now hold exactly these.
        if (!icon.hasBytes || !ReferenceBase64Decode(icon.base64, expected))
        {
            failure = "an event code without readable icon bytes wrote " + Narrow(own);
            return;
        }
        if (!ReadFileBytes(own, actual) || actual != expected)
            failure = "the icon file " + Narrow(own) + " does not hold the bytes its event code carried";
    }

    // The first failure stays: later calls of Check return at once. known may be set while the
    // check goes on, so a wrong file content still turns up as a failure beside it.
    std::string failure;
    std::string known;

private:
    std::wstring m_folder;
    bool m_tolerate;
};

// Forwards to the real handler; after each event looks at what it did to the files.
class WatchingHandler : public CXMLElementHandler
{
public:
    WatchingHandler(CDownlinkHandler& handler, IconCheck& check) : m_handler(handler), m_check(check) {}

    virtual void OnStartElement(void* data, LPCTSTR name, LPCTSTR* attributes)
    {
        // The real handler runs first; the operations taken right after it are then the ones this
        // element caused. Moving the take before the call would charge them to the next element.
        m_handler.OnStartElement(data, name, attributes);
        std::vector<FileOperation> ops = TakeFileOperations();
        // Kept for the caller, which deletes these files before the next input.
        written.insert(written.end(), ops.begin(), ops.end());
        if (NameIs(name, L"ec"))
            m_check.Check(IconOf(attributes), ops);
        else if (!ops.empty() && m_check.failure.empty())
            m_check.failure = "the element " + Printable(Text(name), 40) + " touched files: " + DescribeOperations(ops);
    }
    virtual void OnEndElement(void* data, LPCTSTR name)
    {
        m_handler.OnEndElement(data, name);
        std::vector<FileOperation> ops = TakeFileOperations();
        written.insert(written.end(), ops.begin(), ops.end());
        if (!ops.empty() && m_check.failure.empty())
            m_check.failure = "the end of " + Printable(Text(name), 40) + " touched files: " + DescribeOperations(ops);
    }
    // Nothing is taken here, so a file touched during character data is charged to the next start
    // or end tag.
    virtual void OnCharacterData(void* data, LPCTSTR text, int length) { m_handler.OnCharacterData(data, text, length); }

    std::vector<FileOperation> written;

private:
    CDownlinkHandler& m_handler;
    IconCheck& m_check;
};

// Writes the store as text, one line for each object in the order of the arrays, so that two
// stores can be compared as strings. A field that is not written here is not covered by the
// comparison after saving and loading.
std::string Dump(CDataStore& store)
{
    std::string out;
    // Held to the end of the function, since the arrays are used in place and their objects must
    // not change or go meanwhile.
    CSingleLock lock(&store.GetLock(), TRUE);
    auto text = [](const CString& s) { return Printable(Text((LPCTSTR)s, s.GetLength()), 1u << 20); };
    const CPtrArray& codes = store.GetEventCodes();
    for (INT_PTR i = 0; i < codes.GetSize(); i++)
    {
        CEventCode* c = (CEventCode*)codes[i];
        out += "ec|" + text(c->GetId()) + "|" + text(c->GetName()) + "|" + std::to_string(c->GetUs()) +
               std::to_string(c->GetRw()) + std::to_string(c->GetEp()) + std::to_string(c->GetSpe()) + "|" +
               text(c->GetIconPath());
        for (int k = 0; k < c->GetLocationCount(); k++)
            out += "|lo:" + text(c->GetLocation(k)->GetId()) + "," + text(c->GetLocation(k)->GetName());
        out += "\n";
    }
    CEventStatus* status = store.GetEventStatus();
    if (status != NULL)
    {
        out += "es|" + std::to_string(status->GetEsiu()) + "|" + text(status->GetEslc());
        for (int k = 0; k < status->GetValueCount(); k++)
            out += "|efv:" + text(status->GetValue(k)->GetId()) + "," + text(status->GetValue(k)->GetEfvt());
        out += "\n";
        // GetEventStatus hands out a reference, unlike the arrays, whose objects are only looked
        // at.
        status->Release();
    }
    const CPtrArray& settings = store.GetSettings();
    for (INT_PTR i = 0; i < settings.GetSize(); i++)
        out += "setting|" + text(((CSetting*)settings[i])->GetKey()) + "|" + text(((CSetting*)settings[i])->GetValue()) + "\n";
    const CPtrArray& articles = store.GetArticles();
    for (INT_PTR i = 0; i < articles.GetSize(); i++)
    {
        CArticle* a = (CArticle*)articles[i];
        out += "article|" + text(a->GetId()) + "|" + text(a->GetName()) + "|" + std::to_string(a->GetCount()) + "\n";
    }
    const CPtrArray& history = store.GetHistory();
    for (INT_PTR i = 0; i < history.GetSize(); i++)
    {
        CHistoryItem* h = (CHistoryItem*)history[i];
        out += "history|" + text(h->GetMessageGuid()) + "|" + text(h->GetEventName()) + "|" + text(h->GetLocationName()) +
               "|" + std::to_string(h->GetTimestamp()) + "|" + std::to_string(h->GetItemCount()) + "|" +
               std::to_string(h->IsAcked()) + std::to_string(h->IsFailed()) + "\n";
    }
    return out;
}

std::string FirstDifference(const std::string& a, const std::string& b)
{
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i])
        i++;
    // Goes back to the start of the line with the first difference; the same index serves for b
    // because both are equal up to there. For "ec|1\nec|2\n" and "ec|1\nec|3\n" the difference is
    // at 8, the line starts at 5, and "ec|2" and "ec|3" are shown.
    size_t line = a.rfind('\n', i == 0 ? 0 : i - 1);
    line = line == std::string::npos ? 0 : line + 1;
    return "\"" + a.substr(line, std::min<size_t>(160, a.find('\n', line) - line)) + "\" / \"" +
           b.substr(line, std::min<size_t>(160, b.find('\n', line) - line)) + "\"";
}

// Run takes each input through ElementByElement and some also through ThroughLoadAll. Both use
// stores that live only for that call, while the controller, the folders and the list of files to
// remove last from input to input.
class DownlinkTarget : public FuzzTarget
{
public:
    // Every store gets this one fixed clock, so that a result does not depend on the time of the
    // run.
    DownlinkTarget() : m_controller(L"fuzzuser"), m_clock(kSeedTime + 60) {}

    virtual const char* Name() const { return "downlink"; }

    virtual bool Prepare(FuzzContext& context)
    {
        m_tolerate = context.known.tolerate;
        // A replayed input always takes the whole round, so that a failure found there shows
        // again.
        m_everyInput = context.replay;
        if (!InstallFileWatch())
            return false;
        for (const Seed* s : SeedsNamed(context, { "gen/data.dat", "gen/package_header_history.dat", "gen/icon*",
                                                   "file/demo_data.xml", "file/stream-update.bin" }))
            m_seeds.push_back(s->bytes);
        m_root = context.scratch + L"\\downlink";
        m_app = m_root + L"\\app\\";
        CreateDirectoryW(m_root.c_str(), NULL);
        CreateDirectoryW(m_app.c_str(), NULL);
        CreateDirectoryW((m_root + L"\\outside").c_str(), NULL);
        // These files stand where nothing may write. They become part of the picture taken by
        // Outside, so a change to them is noticed.
        WriteFileBytes(m_root + L"\\outside\\keep.txt", "keep");
        WriteFileBytes(m_app + L"keep.txt", "program folder");
        CreateDirectoryW((m_app + L"img").c_str(), NULL);
        WriteFileBytes(m_app + L"img\\picture", "picture");
        {
            // This store is made only to have the user folder created and to learn its path.
            CDataStore store(&m_controller);
            store.SetAppFolder(m_app.c_str());
            m_userFolder = (LPCTSTR)store.GetUserFolder(TRUE);
            m_controller.SetUser(L"");
        }
        m_controller.SetUser(L"fuzzuser");
        m_userKey = FullLowerPath(m_userFolder);
        // Taken after the files above are in place, as later pictures are compared with this one
        // for equality.
        m_outside = Outside();
        // The watch must see the writes of the program's own code, or no check here means
        // anything.
        std::wstring probe = m_root + L"\\watch-probe";
        ArmFileWatch();
        WriteFileAtomic(probe.c_str(), "x", 1);
        std::vector<FileOperation> seen = DisarmFileWatch();
        DeleteFileW(probe.c_str());
        bool moved = false;
        // An atomic write ends with a move to the final name, so that is the operation to look
        // for. The probe is deleted after the watch is disarmed and so does not appear in the
        // list.
        for (const FileOperation& op : seen)
            moved = moved || (op.kind == FileOperation::MoveTo && op.path == FullLowerPath(probe));
        if (!moved)
        {
            printf("downlink: the file watch does not see the program's writes\n");
            return false;
        }
        return !m_seeds.empty();
    }
    virtual const std::vector<Blob>& Seeds() const { return m_seeds; }
    // Every event code costs file writes: a few hundred of them are plenty.
    virtual size_t MaxInput() const { return 128u << 10; }
    virtual std::vector<Blob> Dictionary() const
    {
        return { "<ec id=\"1\" ip=\"a.gif\" ic=\"R0lGODlhAQABAIAAAAAAAP///ywAAAAAAQABAAACAkQBADs=\"/>", " ip=\"", " ic=\"",
                 " IP=\"x.png\"", "<ecs>", "</ecs>", "<ec>", "</ec>", "<lo id=\"a\"/>", "<es esiu=\"1\">", "<efv id=\"v\"/>",
                 "<setting key=\"k\" value=\"v\"/>", "<articles>", "<article id=\"a\" count=\"2\"/>", "</article>",
                 "<history_item message_guid=\"g\" timestamp=\"1700000000\" item_count=\"3\"/>", "<los/>",
                 "<reliable_response guid=\"g\" result_code=\"SUCCESS\"/>", "data.dat", "img", "CON", "nul.png", ".tmp",
                 "package_header_history.dat", "..", "\\", "/", "a:b" };
    }

    virtual Verdict Run(const Blob& input)
    {
        // Expat reads the input before the handler does, so that an icon which would end the
        // process is found while the input can still be given up.
        XmlParse expat = ParseWithExpat(input, L"ISO-8859-1");
        for (const XmlEvent& e : expat.events)
        {
            if (e.kind != XmlEvent::Start || !NameIs(e.name, L"ec"))
                continue;
            // Rebuilds the array of names and values that a handler receives, so that IconOf
            // applies the same reading to both. The pointers are borrowed from the event and hold
            // only as long as it does.
            std::vector<LPCTSTR> list;
            for (const auto& a : e.attributes)
            {
                list.push_back(a.first.c_str());
                list.push_back(a.second.c_str());
            }
            list.push_back(NULL);
            IconRequest icon = IconOf(list.data());
            Blob bytes;
            // An icon counts only if its name and its base64 are acceptable too; otherwise the
            // input is run like any other.
            if (icon.hasBytes && IsSafeIconFileName(icon.name.c_str()) && ReferenceBase64Decode(icon.base64, bytes) &&
                IsGifWithoutColourTable(bytes))
            {
                // Running it would end the program in the image decoder.
                if (m_tolerate)
                    return Verdict::KnownFault(kKnownGif);
                tally.Add("GIF without a colour table, run");
            }
        }

        // Before the run, so that no file from the previous input can change what this one does.
        Clean();
        Verdict verdict = ElementByElement(input);
        if (verdict.kind == Verdict::Fail)
            return verdict;
        // The whole round through the user's files is slower: every eighth input takes it.
        if (m_everyInput || HashBytes(input) % 8 == 0)
        {
            Verdict loaded = ThroughLoadAll(input, expat);
            if (loaded.kind == Verdict::Fail)
                return loaded;
        }
        m_controller.TakeMessages();
        // Looking through the whole tree is slow, so it is done once in 512 runs. A change
        // reported here may come from any input since the last look, not only from the current
        // one.
        if (++m_runs % 512 == 0 && Outside() != m_outside)
            return Verdict::Failed("a file outside the user folder changed");
        return verdict;
    }

private:
    // Every file below the root except the user folder's.
    std::map<std::wstring, FileState> Outside()
    {
        std::map<std::wstring, FileState> all = SnapshotTree(m_root, true);
        std::wstring user = Lower(m_userFolder.substr(m_root.size() + 1));
        for (auto it = all.begin(); it != all.end();)
        {
            if (it->first.compare(0, user.size(), user) == 0)
                it = all.erase(it);
            else
                ++it;
        }
        return all;
    }

    // Removes what the last input left in the user folder.
    void Clean()
    {
        for (const std::wstring& path : m_left)
            DeleteFileW(path.c_str());
        m_left.clear();
    }

    void Remember(const std::vector<FileOperation>& ops)
    {
        // Keeps the names under which a file may now exist. One that was moved away or deleted
        // since stays in the list, and deleting it again in Clean simply fails.
        for (const FileOperation& op : ops)
            if (op.succeeded && (op.kind == FileOperation::Create || op.kind == FileOperation::MoveTo ||
                                 op.kind == FileOperation::Truncate))
                m_left.push_back(op.path);
    }

    // Every write inside the user folder, no file left that is not the user's data or an icon.
    std::string CheckWrites(const char* when, const std::vector<FileOperation>& ops)
    {
        // Judges only the place of each operation, successful or not. Unlike IconCheck it accepts
        // every name directly in the user folder, as loading and saving also write the user's data
        // files.
        for (const FileOperation& op : ops)
        {
            if (op.kind == FileOperation::MakeFolder && op.existed && op.path + L"\\" == m_userKey)
                continue;
            if (!Inside(op.path, m_userKey))
                return std::string(when) + " wrote outside the user folder: " + DescribeOperations({ op });
        }
        return "";
    }

    Verdict ElementByElement(const Blob& input)
    {
        // On the heap, so that the store can be destroyed at a chosen point, between the two
        // changes of the user further down.
        std::unique_ptr<CDataStore> store(new CDataStore(&m_controller));
        store->SetAppFolder(m_app.c_str());
        store->SetClock(&m_clock);
        IconCheck check(m_userKey, m_tolerate);
        {
            // The reader, the watching handler and the real one refer to each other and to the
            // store. This block ends them before the store goes.
            CDownlinkHandler handler(store.get(), &m_controller);
            WatchingHandler watching(handler, check);
            CXMLFileReader reader(&watching);
            reader.BeginParse(NULL);
            // Armed only around the parsing, so that the making of the store and the reader is not
            // charged to the input. TRUE marks the block as the last one.
            ArmFileWatch();
            reader.ParseBlock(input.data(), (int)input.size(), TRUE);
            // What is still in the list was taken by no element; it may only be empty.
            std::vector<FileOperation> rest = DisarmFileWatch();
            reader.EndParse();
            Remember(watching.written);
            Remember(rest);
            if (!rest.empty() && check.failure.empty())
                check.failure = "files touched outside any element: " + DescribeOperations(rest);
        }
        // Not saved on the way out: only the handler's own writes count here.
        m_controller.SetUser(L"");
        store.reset();
        m_controller.SetUser(L"fuzzuser");
        // A failure goes before a known case, which would otherwise hide it.
        if (!check.failure.empty())
            return Verdict::Failed("element by element: " + check.failure);
        if (!check.known.empty())
            return Verdict::KnownFault(check.known);
        return Verdict();
    }

    Verdict ThroughLoadAll(const Blob& input, const XmlParse& expat)
    {
        std::wstring dataPath = m_userFolder + L"data.dat";
        // Written before the watch is armed, so it is not counted as a write of the program; for
        // that reason it is also added to the list of files to remove by hand.
        WriteFileBytes(dataPath, input);
        m_left.push_back(FullLowerPath(dataPath));
        std::string first, second, why;
        BOOL loaded;
        {
            CDataStore store(&m_controller);
            store.SetAppFolder(m_app.c_str());
            store.SetClock(&m_clock);
            ArmFileWatch();
            loaded = store.LoadAll();
            std::vector<FileOperation> ops = DisarmFileWatch();
            Remember(ops);
            why = CheckWrites("LoadAll", ops);
            if (!why.empty())
                return Verdict::Failed(why);
            // Taken before the save, so it shows what loading alone made of the input, even if
            // that stopped at an error.
            first = Dump(store);
            Blob after;
            ReadFileBytes(dataPath, after);
            if (after != input)
                return Verdict::Failed("LoadAll changed the file it read");
            ArmFileWatch();
            if (!store.SaveAll())
                why = "SaveAll failed";
            // Disarmed even when SaveAll failed, which is why the failure waits in why instead of
            // returning at once.
            ops = DisarmFileWatch();
            Remember(ops);
            if (why.empty())
                why = CheckWrites("SaveAll", ops);
            if (!why.empty())
                return Verdict::Failed(why);
            m_controller.SetUser(L"");
        }
        m_controller.SetUser(L"fuzzuser");
        m_left.push_back(FullLowerPath(m_userFolder + L"package_header_history.dat"));
        // The reader refuses nesting deeper than its own limit, which expat does not have, so
        // beyond that depth the two verdicts are not compared.
        bool tooDeep = expat.maxDepth > CXMLFileReader::DefaultMaxDepth;
        tally.Add(loaded ? "LoadAll read the whole file" : "LoadAll stopped at an error");
        if (!tooDeep && (loaded != FALSE) != expat.wellFormed)
            return Verdict::Failed(loaded ? "LoadAll read a file that expat refuses" : "LoadAll refused a well-formed file");
        {
            // A new store reads what the first one saved. Even when the input broke off with an
            // error, the part that was loaded must have been saved as whole files.
            CDataStore store(&m_controller);
            store.SetAppFolder(m_app.c_str());
            store.SetClock(&m_clock);
            ArmFileWatch();
            BOOL again = store.LoadAll();
            std::vector<FileOperation> ops = DisarmFileWatch();
            Remember(ops);
            why = !again ? "the saved files do not load whole" : CheckWrites("LoadAll of the saved files", ops);
            second = Dump(store);
            m_controller.SetUser(L"");
        }
        m_controller.SetUser(L"fuzzuser");
        if (!why.empty())
            return Verdict::Failed(why);
        if (first != second)
            return Verdict::Failed("saved and loaded again, the data differ: " + FirstDifference(first, second));
        return Verdict();
    }

    std::vector<Blob> m_seeds;
    CTestController m_controller;
    CFixedClock m_clock;
    bool m_tolerate = true;
    bool m_everyInput = false;
    long long m_runs = 0;
    std::wstring m_root;
    std::wstring m_app;
    // As the store gives it, with the closing backslash, since file names are appended directly.
    std::wstring m_userFolder;
    std::wstring m_userKey;         // the user folder, full and in lower case, with its "\\"
    // Full paths of the files that Clean deletes before the next input; a path may be listed more
    // than once.
    std::vector<std::wstring> m_left;
    // The state of the tree outside the user folder at the end of Prepare, never renewed
    // afterwards.
    std::map<std::wstring, FileState> m_outside;
};

}

FuzzTarget* MakeDownlinkTarget()
{
    return new DownlinkTarget;
}
