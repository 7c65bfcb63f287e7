/*
 * Exercises a queue of outgoing messages kept on disk, one .msg file per entry named by its GUID
 * text, and the service that fills the queue and acts on the server's answers. Tests that touch
 * files work in a temporary folder and check both the entries in memory and the names and bytes on
 * disk, often by opening a second queue on the same folder as a restart would. Documents enter
 * through the service under new guids; a success takes the entry out of memory at once, but its
 * file goes only when the results are committed, after the history is saved. Entries are reference
 * counted, so a pointer from GetEntry or GetNextDue has to be released by whoever asked for it.
 */
#include "app/OutgoingQueue.h"
#include <gtest/gtest.h>
#include "app/QueueService.h"
#include "messaging/XMLElement.h"
#include "QueueTestSupport.h"

namespace
{

// The three texts differ only in their last character, index 35 of 36. NextDueRotates reads just
// that character to tell the entries apart.
const char kGuidA[] = "0a1b2c3d-0000-4000-8000-00000000000a";
const char kGuidB[] = "0a1b2c3d-0000-4000-8000-00000000000b";
const char kGuidC[] = "0a1b2c3d-0000-4000-8000-00000000000c";

// Widens one char at a time with no code page, so it is right for ASCII only, which covers the
// guids and file names used here.
std::wstring W(const char* text)
{
    return std::wstring(text, text + strlen(text));
}

CString Content(COutgoingQueue& queue, LPCTSTR guid)
{
    COutgoingMessage* entry = queue.GetEntry(guid);
    if (entry == NULL)
        return _T("<none>");
    // Copied before the release, since the entry may be gone once the reference is given back.
    CString content = entry->GetContent();
    entry->Release();
    return content;
}

// Returns -1 for a guid that is not queued, which no real count can be. ServerAnswers uses the
// same -1 in its table to say that the entry is gone after a reload.
int FailedAttempts(COutgoingQueue& queue, LPCTSTR guid)
{
    COutgoingMessage* entry = queue.GetEntry(guid);
    if (entry == NULL)
        return -1;
    int count = entry->GetFailedAttempts();
    entry->Release();
    return count;
}

// A document that notes its deletion.
class CCountedElement : public CXMLElement
{
public:
    // Keeps a reference to the caller's counter, so the counter must outlive the element.
    CCountedElement(LPCTSTR name, int& deleted) : CXMLElement(name), m_deleted(deleted) {}
    // Counts up rather than setting a flag, so that one counter shared by several elements shows
    // how many of them were deleted.
    virtual ~CCountedElement() { m_deleted++; }

private:
    int& m_deleted;
};

// Returns a zero time when the file cannot be opened. Sharing both read and write lets it open a
// file that another handle has open for either.
FILETIME LastWrite(const std::wstring& path)
{
    FILETIME time = {};
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    if (h != INVALID_HANDLE_VALUE)
    {
        GetFileTime(h, NULL, NULL, &time);
        CloseHandle(h);
    }
    return time;
}

// Moves the write time years back, so that any later write to the file changes it visibly, however
// soon it comes. The ASSERT macros need a function returning void, and a failure here leaves only
// this helper, not the test that called it.
void SetOldWriteTime(const std::wstring& path)
{
    // FILE_WRITE_ATTRIBUTES is the right SetFileTime asks for; the file's data is not opened for
    // writing.
    HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    FILETIME old = { 0x12345678, 0x01C00000 };   // 1999
    ASSERT_TRUE(SetFileTime(h, NULL, NULL, &old));
    CloseHandle(h);
}

// FILETIME has no comparison of its own, so both halves have to match.
bool SameTime(const FILETIME& a, const FILETIME& b)
{
    return a.dwLowDateTime == b.dwLowDateTime && a.dwHighDateTime == b.dwHighDateTime;
}

} // namespace

TEST(OutgoingMessage, DueAndFailed)
{
    // The wait after an attempt is one minute more than the count of failures: 0 failures wait 60
    // seconds, 3 wait 240, 19 wait 1200, and the due second itself counts as due. For the wild
    // count, 2147483647 + 1 minutes is about 128.8 billion seconds, far beyond now; in 32 bits the
    // sum would wrap and the product come out as 0, making the entry due at once.
    struct Case { int failed; __int64 last; __int64 now; BOOL due; } cases[] = {
        { 0, 0, 1700000000, TRUE },         // new entries go at once
        { 0, 1000, 1059, FALSE },
        { 0, 1000, 1060, TRUE },
        { 3, 1000, 1239, FALSE },
        { 3, 1000, 1240, TRUE },
        { 19, 1000, 1000 + 1199, FALSE },
        { 19, 1000, 1000 + 1200, TRUE },
        { 20, 1000, 1000 + 1260, TRUE },
        { 0, 1000, 900, FALSE },            // a clock set back waits
        { 2147483647, 0, 1700000000, FALSE },   // a wild count from a file does not wrap
    };
    for (const Case& c : cases)
    {
        COutgoingMessage entry;
        entry.SetFailedAttempts(c.failed);
        entry.MarkAttempt(c.last);
        EXPECT_EQ(c.due, entry.IsDue(c.now)) << c.failed << " " << c.last << " " << c.now;
    }
    // The limit is 20 failures: 19 still leaves the entry alive and the next one fails it. The
    // table above shows that IsDue does not look at this limit, as an entry with 20 failures still
    // becomes due.
    COutgoingMessage entry;
    entry.SetFailedAttempts(19);
    EXPECT_FALSE(entry.IsFailed());
    entry.IncrementFailedAttempts();
    EXPECT_TRUE(entry.IsFailed());
}

TEST(OutgoingMessage, GuidForm)
{
    // Accepted is exactly 36 characters, lower-case hex digits with hyphens in the four usual
    // places. Several bad texts have the right length and are wrong in one spot only: a digit
    // where the first hyphen belongs, a g among the hex digits, or a dot and backslash at the end.
    // A check of the length alone would let those through.
    struct Case { LPCTSTR text; BOOL ok; } cases[] = {
        { _T("0a1b2c3d-0000-4000-8000-00000000000a"), TRUE },
        { _T("0A1B2C3D-0000-4000-8000-00000000000A"), FALSE },
        { _T("{0a1b2c3d-0000-4000-8000-00000000000a}"), FALSE },
        { _T("0a1b2c3d-0000-4000-8000-00000000000"), FALSE },
        { _T("0a1b2c3d-0000-4000-8000-00000000000ab"), FALSE },
        { _T("0a1b2c3d00000-4000-8000-00000000000a"), FALSE },
        { _T("..\\..\\0000-4000-8000-00000000000a.msg"), FALSE },
        { _T("0a1b2c3d-0000-4000-8000-0000000000.\\"), FALSE },
        { _T("0a1b2c3g-0000-4000-8000-00000000000a"), FALSE },
        { _T(""), FALSE },
        { NULL, FALSE },
    };
    // The failure message prints the text's length, and 0 for the null case, so that a null
    // pointer never reaches Str.
    for (const Case& c : cases)
        EXPECT_EQ(c.ok, IsGuidText(c.text)) << (c.text ? Str(c.text).size() : 0);
    // The queue refuses a guid that fails this check, so NewGuid has to produce the same form.
    // Several are tried because a text that happens to hold only decimal digits would not show a
    // wrong letter case.
    for (int i = 0; i < 20; i++)
        EXPECT_TRUE(IsGuidText(NewGuid()));
}

TEST(OutgoingQueue, FileHoldsTheReliableElementAndReloadsAsItWas)
{
    // The msg folder is not made here; the queue's constructor makes it when the parent folder is
    // there.
    TempDir dir;
    std::wstring folder = dir / L"msg";
    // Everything the element builder escapes, characters beyond one byte and a surrogate pair.
    CString content = _T("<ph en=\"Lever &amp; go\" ld=\"a&#xA;b\">\x00e9\x0416\xD83D\xDE00 ]]> \t\r\n'</ph>");
    {
        // The block ends this queue before the reload further down, so what is read back can come
        // only from the files.
        COutgoingQueue queue(folder.c_str());
        ASSERT_TRUE(AddEntry(queue, CString(kGuidA), content, 0));
        ASSERT_TRUE(AddEntry(queue, CString(kGuidB), _T("<ia/>"), 7));
        EXPECT_FALSE(AddEntry(queue, CString(kGuidA), _T("<other/>")));   // one entry per guid
        EXPECT_EQ(2, queue.GetCount());
    }
    // Exactly these two names: the refused second entry for the first guid left no file, and no
    // temporary file remains from the writes.
    std::vector<std::wstring> expectedNames = { W(kGuidA) + L".msg", W(kGuidB) + L".msg" };
    EXPECT_EQ(expectedNames, ListFiles(folder));
    // Fixes the written form to the byte: guid, content, failed_attempts in this order, no XML
    // declaration and no line end. The content is a whole document stored as an attribute value,
    // so <ia/> becomes &lt;ia/&gt;.
    EXPECT_EQ(std::string("<reliable guid=\"") + kGuidB + "\" content=\"&lt;ia/&gt;\" failed_attempts=\"7\"/>",
              FileText(folder + L"\\" + W(kGuidB) + L".msg"));

    std::wstring pathA = folder + L"\\" + W(kGuidA) + L".msg";
    SetOldWriteTime(pathA);
    FILETIME before = LastWrite(pathA);
    // Both the bytes and the write time are kept: equal bytes alone would not show whether the
    // load had written the same content again.
    std::string bytesBefore = FileText(pathA);

    COutgoingQueue reloaded(folder.c_str());
    EXPECT_EQ(2, reloaded.GetLoadedCount());
    EXPECT_EQ(0, reloaded.GetRewrittenCount());
    EXPECT_EQ(content, Content(reloaded, CString(kGuidA)));
    EXPECT_EQ(0, FailedAttempts(reloaded, CString(kGuidA)));
    EXPECT_EQ(7, FailedAttempts(reloaded, CString(kGuidB)));
    // Loading leaves a file whose content stands as it is.
    EXPECT_TRUE(SameTime(before, LastWrite(pathA)));
    EXPECT_EQ(bytesBefore, FileText(pathA));

    // Loaded entries are due at once, failures or not.
    COutgoingMessage* first = reloaded.GetNextDue(1700000000);
    // No attempt is marked between the two calls, so handing an entry out is enough to make the
    // next call move on. The second guid's 7 failures would mean a wait of 480 seconds, but the
    // time of the last attempt is not in the file, so the wait counts from zero and is long over.
    COutgoingMessage* second = reloaded.GetNextDue(1700000000);
    ASSERT_TRUE(first != NULL && second != NULL);
    EXPECT_NE(first->GetGuid(), second->GetGuid());
    first->Release();
    second->Release();
}

TEST(OutgoingQueue, LoadKnowsEntriesByTheirFiles)
{
    TempDir dir;
    std::wstring folder = dir / L"msg";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL));
    const std::string upper = "0A1B2C3D-0000-4000-8000-00000000000E";
    const std::string g1 = "11111111-0000-4000-8000-000000000001", g2 = "22222222-0000-4000-8000-000000000002",
                      g3 = "33333333-0000-4000-8000-000000000003", g5 = "55555555-0000-4000-8000-000000000005",
                      g6 = "66666666-0000-4000-8000-000000000006", g7 = "77777777-0000-4000-8000-000000000007",
                      g8 = "88888888-0000-4000-8000-000000000008";
    // An empty after means that the bytes must stay as they were written. The flag loaded tells
    // whether an entry must be found under the file's name without its extension, whatever guid
    // stands inside the file.
    struct Case { std::string name; std::string bytes; bool loaded; std::string after; } cases[] = {
        // as written, attribute names in any case and order: loaded, untouched
        { g1 + ".msg", "<Reliable FAILED_ATTEMPTS=\"7\" content=\"&lt;a/&gt;\" Guid=\"" + g1 + "\"/>", true, "" },
        // no guid: recovered under the file's name
        { g2 + ".msg", "<reliable content=\"&lt;b/&gt;\" failed_attempts=\"1\"/>", true,
          "<reliable guid=\"" + g2 + "\" content=\"&lt;b/&gt;\" failed_attempts=\"1\"/>" },
        // another entry's guid: recovered under its own name, not a second g1
        { g3 + ".msg", "<reliable guid=\"" + g1 + "\" content=\"&lt;c/&gt;\" failed_attempts=\"0\"/>", true,
          "<reliable guid=\"" + g3 + "\" content=\"&lt;c/&gt;\" failed_attempts=\"0\"/>" },
        // names that are not GUID texts are not ours
        { "notaguid.msg", "<reliable guid=\"" + g5 + "\" content=\"x\" failed_attempts=\"0\"/>", false, "" },
        { upper + ".msg", "<reliable guid=\"" + upper + "\" content=\"x\" failed_attempts=\"0\"/>", false, "" },
        // unreadable: left in place
        { g5 + ".msg", "this is not xml", false, "" },
        { g8 + ".msg", "", false, "" },
        // cut off after its start tag: the entry is kept and the file made whole
        { g6 + ".msg", "<reliable guid=\"" + g6 + "\" content=\"&lt;d/&gt;\" failed_attempts=\"3\"><x", true,
          "<reliable guid=\"" + g6 + "\" content=\"&lt;d/&gt;\" failed_attempts=\"3\"/>" },
        // two elements in one file: the first is the entry
        { g7 + ".msg", "<r><reliable guid=\"" + g7 + "\" content=\"one\"/><reliable guid=\"" + g7 + "\" content=\"two\"/></r>", true, "" },
        { "readme.txt", "<reliable guid=\"" + g8 + "\"/>", false, "" },
    };
    for (const Case& c : cases)
        ASSERT_TRUE(WriteFileBytes(folder + L"\\" + W(c.name.c_str()), c.bytes));
    // What a cut-off write leaves behind goes; other stray files stay.
    ASSERT_TRUE(WriteFileBytes(folder + L"\\" + W(g8.c_str()) + L".msg.tmp", "<reliable gu"));

    COutgoingQueue queue(folder.c_str());
    // Loaded are g1, g2, g3, g6 and g7, of which g2, g3 and g6 are rewritten because the guid was
    // missing, was another's, or the text was cut off. Skipped are the two .msg files with names
    // of the wrong form and the two unreadable ones. The .txt file is in none of these counts.
    EXPECT_EQ(5, queue.GetLoadedCount());
    EXPECT_EQ(3, queue.GetRewrittenCount());
    EXPECT_EQ(4, queue.GetSkippedCount());
    EXPECT_EQ(5, queue.GetCount());
    for (const Case& c : cases)
    {
        std::wstring path = folder + L"\\" + W(c.name.c_str());
        EXPECT_EQ(c.after.empty() ? c.bytes : c.after, FileText(path)) << c.name;
        // Cutting four characters works for both extensions in the table, .msg and .txt.
        std::string stem = c.name.substr(0, c.name.size() - 4);
        COutgoingMessage* entry = queue.GetEntry(CString(stem.c_str()));
        EXPECT_EQ(c.loaded, entry != NULL) << c.name;
        if (entry != NULL)
            entry->Release();
    }
    // The file g3 also claims the guid g1, so this shows that its content did not replace the
    // entry that g1's own file holds.
    EXPECT_EQ(CString(_T("<a/>")), Content(queue, CString(g1.c_str())));
    // Read from an attribute spelled FAILED_ATTEMPTS, so the count is found whatever the case of
    // its name.
    EXPECT_EQ(7, FailedAttempts(queue, CString(g1.c_str())));
    EXPECT_EQ(CString(_T("<c/>")), Content(queue, CString(g3.c_str())));
    EXPECT_EQ(3, FailedAttempts(queue, CString(g6.c_str())));
    EXPECT_EQ(CString(_T("one")), Content(queue, CString(g7.c_str())));
    EXPECT_FALSE(FileExists(folder + L"\\" + W(g8.c_str()) + L".msg.tmp"));
    // The ten files of the table are all still there, the skipped ones included; only the .tmp
    // file is gone.
    EXPECT_EQ(10u, ListFiles(folder).size());

    // Loading again finds the same entries and has nothing left to mend.
    COutgoingQueue again(folder.c_str());
    // The same five as before. The three files that were mended now pass as they stand, so a
    // mended file is not written again at each start.
    EXPECT_EQ(5, again.GetLoadedCount());
    EXPECT_EQ(0, again.GetRewrittenCount());
}

TEST(OutgoingQueue, NextDueRotates)
{
    TempDir dir;
    COutgoingQueue queue((dir / L"msg").c_str());
    // An empty queue answers with null, just as one does whose entries are all waiting.
    EXPECT_EQ(NULL, queue.GetNextDue(1000));
    ASSERT_TRUE(AddEntry(queue, CString(kGuidA), _T("<a/>")));
    ASSERT_TRUE(AddEntry(queue, CString(kGuidB), _T("<b/>")));
    // One earlier failure makes this entry's wait 120 seconds, against 60 for the other two.
    ASSERT_TRUE(AddEntry(queue, CString(kGuidC), _T("<c/>"), 1));

    std::wstring order;
    // The clock stands still at 1000, so the order comes only from the rotation: entries are
    // handed out as they were added, and the attempt marked on each keeps it from coming round
    // again.
    for (int i = 0; i < 3; i++)
    {
        COutgoingMessage* entry = queue.GetNextDue(1000);
        ASSERT_TRUE(entry != NULL);
        order += Str(entry->GetGuid()).substr(35) + L" ";
        entry->MarkAttempt(1000);
        EXPECT_EQ(2, entry->GetRefCount());   // the queue's and the caller's
        entry->Release();
    }
    EXPECT_EQ(L"a b c ", order);
    EXPECT_EQ(NULL, queue.GetNextDue(1059));
    // a and b were both tried at 1000 and are due at 1060. a comes first because it was handed out
    // longer ago.
    COutgoingMessage* entry = queue.GetNextDue(1060);
    ASSERT_TRUE(entry != NULL);
    EXPECT_EQ(CString(kGuidA), entry->GetGuid());
    entry->MarkAttempt(1060);
    entry->Release();
    entry = queue.GetNextDue(1060);
    ASSERT_TRUE(entry != NULL);
    EXPECT_EQ(CString(kGuidB), entry->GetGuid());   // c waits two minutes after a failure
    entry->MarkAttempt(1060);
    entry->Release();
    // One second early for all three: a and b wait until 1060 + 60 and c until 1000 + 120, which
    // is 1120 for each.
    EXPECT_EQ(NULL, queue.GetNextDue(1119));
    entry = queue.GetNextDue(1120);
    ASSERT_TRUE(entry != NULL);
    // At 1120 a and b are due again as well, but c has gone longest without a turn. Entries that
    // come due more often must not push aside one that waits longer.
    EXPECT_EQ(CString(kGuidC), entry->GetGuid());
    entry->Release();
}

TEST(OutgoingQueue, FailedWritesAreReportedAndKeepTheOldFile)
{
    TempDir dir;
    // A folder that cannot be made: nothing can be queued, and nothing is held in memory.
    COutgoingQueue nowhere((dir / L"missing\\msg").c_str());
    // The parent folder "missing" does not exist and the queue does not make it, so the entry's
    // file has nowhere to go.
    EXPECT_FALSE(AddEntry(nowhere, CString(kGuidA), _T("<a/>")));
    EXPECT_EQ(0, nowhere.GetCount());
    CQueueService service(&nowhere, NULL);
    CXMLElement document(_T("ph"));
    // Starts with a value so that the check below can tell a cleared result from one left
    // untouched. A caller must not take an old guid for that of a queued document.
    CString guid = _T("stale");
    EXPECT_FALSE(service.Enqueue(&document, guid));
    EXPECT_TRUE(guid.IsEmpty());
    EXPECT_TRUE(service.Enqueue(&document).IsEmpty());

    // A rewrite that cannot replace the file leaves the old one whole.
    std::wstring folder = dir / L"msg";
    COutgoingQueue queue(folder.c_str());
    ASSERT_TRUE(AddEntry(queue, CString(kGuidA), _T("<a/>")));
    std::wstring path = folder + L"\\" + W(kGuidA) + L".msg";
    std::string before = FileText(path);
    // A share mode of 0 keeps others from opening, replacing or deleting the file while this
    // handle is open.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    // False reports that the new count did not reach the disk; the count in memory has gone up all
    // the same, as checked below.
    EXPECT_FALSE(queue.MarkFailed(CString(kGuidA)));
    // Must come before the file is read again, because the handle would shut out that read too.
    CloseHandle(held);
    EXPECT_EQ(before, FileText(path));
    EXPECT_EQ(1, FailedAttempts(queue, CString(kGuidA)));   // the server's word still counts
    // The write that failed must not leave its temporary file behind either.
    EXPECT_EQ(std::vector<std::wstring>{ W(kGuidA) + L".msg" }, ListFiles(folder));

    // A guid that is not a GUID text never names a file.
    EXPECT_FALSE(AddEntry(queue, CString(_T("..\\escape")), _T("<a/>")));
    EXPECT_FALSE(AddEntry(queue, CString(), _T("<a/>")));
    // This is where "..\escape" would lead when joined to the queue's folder and given the .msg
    // extension.
    EXPECT_FALSE(FileExists(dir / L"escape.msg"));
}

// A registration's documents go in together or not at all: one file that cannot be written
// takes back those written before it, and the sender never sees a part of them.
TEST(OutgoingQueue, AddAllIsAllOrNone)
{
    TempDir dir;
    std::wstring folder = dir / L"msg";
    COutgoingQueue queue(folder.c_str());
    // Each new entry carries one reference that belongs to the test. AddAll does not take it over,
    // whether it succeeds or fails, so the loop at the end releases them all.
    auto entry = [](const char* guid, LPCTSTR content) {
        COutgoingMessage* pEntry = new COutgoingMessage();
        pEntry->SetGuid(CString(guid));
        pEntry->SetContent(content);
        return pEntry;
    };
    CPtrArray entries;
    entries.Add(entry(kGuidA, _T("<ph/>")));
    entries.Add(entry(kGuidB, _T("<ia/>")));
    entries.Add(entry(kGuidC, _T("<ia/>")));
    // The last one's file cannot be made: a folder stands where it would go.
    ASSERT_TRUE(CreateDirectoryW((folder + L"\\" + W(kGuidC) + L".msg").c_str(), NULL));
    // The blocked entry stands last on purpose, so there are two good ones before it whose files
    // must not remain.
    EXPECT_FALSE(queue.AddAll(entries));
    EXPECT_EQ(0, queue.GetCount());
    EXPECT_TRUE(queue.GetNextDue(0) == NULL);
    // The folder standing in c's place is still there; ListFiles does not count folders.
    EXPECT_TRUE(ListFiles(folder).empty());

    ASSERT_TRUE(RemoveDirectoryW((folder + L"\\" + W(kGuidC) + L".msg").c_str()));
    // The very same entry objects are offered again, so a batch that was turned down has to leave
    // them fit for another try.
    ASSERT_TRUE(queue.AddAll(entries));
    EXPECT_EQ(3, queue.GetCount());
    EXPECT_EQ(CString(_T("<ia/>")), Content(queue, CString(kGuidC)));
    EXPECT_EQ(3u, ListFiles(folder).size());
    // Entries queued already, or twice in one batch, are refused before anything is written.
    CPtrArray again;
    // The new guid comes before the one already queued. A queue that checked each entry only as it
    // wrote it would leave this first file behind, and the file count below would be 4.
    again.Add(entry("0a1b2c3d-0000-4000-8000-00000000000d", _T("<x/>")));
    again.Add(entry(kGuidA, _T("<x/>")));
    EXPECT_FALSE(queue.AddAll(again));
    EXPECT_EQ(3u, ListFiles(folder).size());
    // CPtrArray holds bare pointers and releases nothing by itself, hence the cast and the release
    // for both batches. The queue still holds its own references to the entries it took.
    for (CPtrArray* pArray : { &entries, &again })
        for (INT_PTR i = 0; i < pArray->GetSize(); i++)
            ((COutgoingMessage*)pArray->GetAt(i))->Release();
}

TEST(OutgoingQueue, OnlyGuidTextsRemoveFiles)
{
    TempDir dir;
    std::wstring folder = dir / L"msg";
    COutgoingQueue queue(folder.c_str());
    ASSERT_TRUE(AddEntry(queue, CString(kGuidA), _T("<a/>")));
    ASSERT_TRUE(AddEntry(queue, CString(kGuidB), _T("<b/>")));
    // Files a hostile answer might aim at, inside the folder and beside it.
    ASSERT_TRUE(WriteFileBytes(dir / L"victim.msg", "keep"));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\victim.msg", "keep"));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\AB.msg", "keep"));

    // Each text would reach some file if it were simply joined to the folder and given .msg:
    // "..\victim" the file beside the folder, "*" and "?b" several or AB.msg if taken as patterns,
    // and the upper-case guid a's own file, since Windows ignores case in file names. The test of
    // the text's form has to come before any use as a path.
    LPCTSTR hostile[] = {
        _T("..\\victim"), _T("../victim"), _T("victim"), _T("*"), _T("?b"), _T(""),
        _T("0A1B2C3D-0000-4000-8000-00000000000A"),          // a's guid in upper case
        _T("0a1b2c3d-0000-4000-8000-00000000000a.msg"),
        _T("0a1b2c3d-0000-4000-8000-00000000000a\\..\\..\\victim"),
        _T(" 0a1b2c3d-0000-4000-8000-00000000000a"),
    };
    CRecordingHistory history;
    CQueueService service(&queue, &history);
    for (LPCTSTR guid : hostile)
    {
        EXPECT_FALSE(queue.Remove(guid));
        EXPECT_FALSE(queue.MarkFailed(guid));
        CReliableResponse* success = NewResponse(guid, _T("INSPECTION"), _T("SUCCESS"));
        // Takes the path a real answer takes, where the guid is whatever text the server sent
        // back.
        service.OnServerResult(success);
        success->Release();
    }
    EXPECT_EQ(2, queue.GetCount());
    EXPECT_EQ(0, FailedAttempts(queue, CString(kGuidA)));
    EXPECT_EQ("keep", FileText(dir / L"victim.msg"));
    // The extra parentheses keep the macro from splitting its arguments at the commas inside the
    // braces.
    EXPECT_EQ((std::vector<std::wstring>{ W(kGuidA) + L".msg", W(kGuidB) + L".msg", L"AB.msg", L"victim.msg" }),
              ListFiles(folder));

    // A queued guid goes with its file; a GUID text not queued still takes a stray file of its name.
    EXPECT_TRUE(queue.Remove(CString(kGuidA)));
    EXPECT_FALSE(queue.Remove(CString(kGuidA)));
    ASSERT_TRUE(WriteFileBytes(folder + L"\\" + W(kGuidC) + L".msg", "stray"));
    // The result tells whether an entry was queued, not whether a file was deleted: here it is
    // false although the stray file goes.
    EXPECT_FALSE(queue.Remove(CString(kGuidC)));
    EXPECT_EQ((std::vector<std::wstring>{ W(kGuidB) + L".msg", L"AB.msg", L"victim.msg" }), ListFiles(folder));
    EXPECT_EQ(1, queue.GetCount());
}

TEST(QueueService, EnqueueWrapsTheDocumentUnderANewGuid)
{
    TempDir dir;
    std::wstring folder = dir / L"msg";
    COutgoingQueue queue(folder.c_str());
    CQueueService service(&queue, NULL);
    CXMLElement document(_T("inspection"));
    document.AddAttribute(_T("id"), _T("a\"b"));
    document.AddTextChild(_T("note"), _T("x<y"));

    // The same document is queued twice and gets a guid each time. Enqueue leaves it with the
    // caller, who may go on using it.
    CString first = service.Enqueue(&document);
    CString second = service.Enqueue(&document);
    ASSERT_TRUE(IsGuidText(first));
    ASSERT_TRUE(IsGuidText(second));
    EXPECT_NE(first, second);
    EXPECT_EQ(document.GetXml(), Content(queue, first));
    // The content is escaped twice, once as XML of its own and once as an attribute value. The
    // quote in a"b becomes &quot; in the document and then &amp;quot; in the file, while the
    // quotes around the value are escaped only once.
    EXPECT_EQ(std::string("<reliable guid=\"") + (const char*)CStringA(first) +
              "\" content=\"&lt;inspection id=&quot;a&amp;quot;b&quot;&gt;&lt;note&gt;x&amp;lt;y&lt;/note&gt;&lt;/inspection&gt;\" failed_attempts=\"0\"/>",
              FileText(folder + L"\\" + Str(first) + L".msg"));

    // What would reach the server without a name is not queued.
    CXMLElement unnamed;
    EXPECT_TRUE(service.Enqueue(&unnamed).IsEmpty());
    EXPECT_TRUE(service.Enqueue(NULL).IsEmpty());
    EXPECT_EQ(2, queue.GetCount());

    // All or nothing: a batch that cannot be queued whole leaves nothing behind.
    CPtrArray documents;
    // These live on the stack, which works because EnqueueAll does not take its documents over.
    CXMLElement ph(_T("ph")), ia(_T("ia"));
    documents.Add(&ph);
    documents.Add(&ia);
    CStringArray guids;
    ASSERT_TRUE(service.EnqueueAll(documents, guids));
    ASSERT_EQ(2, (int)guids.GetSize());
    // The guids come back in the order of the documents, so a caller can match them by index.
    EXPECT_EQ(CString(_T("<ph/>")), Content(queue, guids[0]));
    EXPECT_EQ(CString(_T("<ia/>")), Content(queue, guids[1]));
    documents.Add(&unnamed);
    // Two good documents stand before the unnamed one, and the guids of the last call are still in
    // the array. Neither those documents nor those guids may remain: the count stays at 2 + 2 = 4.
    EXPECT_FALSE(service.EnqueueAll(documents, guids));
    EXPECT_EQ(0, (int)guids.GetSize());
    EXPECT_EQ(4, queue.GetCount());
    EXPECT_EQ(4u, ListFiles(folder).size());

    // Handed over, every document is deleted, queued or not, and the batch is still all or
    // nothing.
    for (bool refused : { false, true })
    {
        int deleted = 0;
        CPtrArray owned;
        owned.Add(new CCountedElement(_T("ph"), deleted));
        // An empty name makes this one unfit to queue. It stands in the middle, so the documents
        // on both sides of it must be deleted as well.
        owned.Add(new CCountedElement(refused ? _T("") : _T("ia"), deleted));
        owned.Add(new CCountedElement(_T("ia"), deleted));
        // The double negation turns the BOOL into a bool, so that the two sides compare as true
        // and false.
        EXPECT_EQ(!refused, !!service.EnqueueAndDeleteAll(owned, guids)) << refused;
        EXPECT_EQ(3, deleted) << refused;
        // The array is emptied too, so that the caller is not left with pointers to deleted
        // documents.
        EXPECT_EQ(0, (int)owned.GetSize()) << refused;
        EXPECT_EQ(refused ? 0 : 3, (int)guids.GetSize()) << refused;
        for (INT_PTR i = 0; i < guids.GetSize(); i++)
            EXPECT_EQ(i == 0 ? CString(_T("<ph/>")) : CString(_T("<ia/>")), Content(queue, guids[i])) << refused;
        // 4 + 3 = 7 after the accepted batch, and still 7 after the refused one.
        EXPECT_EQ(7, queue.GetCount()) << refused;
    }
    EXPECT_EQ(7u, ListFiles(folder).size());
}

TEST(QueueService, ServerAnswers)
{
    // A failedAfter of -1 means that no entry is left after a reload, and %s in a history line
    // stands for the guid. The table shows that type and code are compared with regard to case:
    // "success" changes nothing, and "package_header" removes the entry but tells the history
    // nothing. Codes other than the two known ones leave both the entry and its count alone.
    struct Case
    {
        LPCTSTR type;
        LPCTSTR code;
        int failedBefore;
        bool stays;
        int failedAfter;
        std::vector<std::wstring> history;
    } cases[] = {
        { _T("PACKAGE_HEADER"), _T("SUCCESS"), 0, false, -1, { L"acked %s", L"save" } },
        { _T("INSPECTION"), _T("SUCCESS"), 0, false, -1, {} },
        { _T("package_header"), _T("SUCCESS"), 3, false, -1, {} },   // another type
        { _T("PACKAGE_HEADER"), _T("PERMANENT_ERROR"), 0, true, 1, {} },
        { _T("PACKAGE_HEADER"), _T("PERMANENT_ERROR"), 18, true, 19, {} },
        // the 20th failure tells the history; the entry waits for the sender to drop it
        { _T("PACKAGE_HEADER"), _T("PERMANENT_ERROR"), 19, true, 20, { L"failed %s", L"save" } },
        { _T("PACKAGE_HEADER"), _T("success"), 2, true, 2, {} },
        { _T("PACKAGE_HEADER"), _T("TEMPORARY_ERROR"), 2, true, 2, {} },
        { _T("PACKAGE_HEADER"), _T(""), 2, true, 2, {} },
    };
    for (const Case& c : cases)
    {
        TempDir dir;
        std::wstring folder = dir / L"msg";
        CString guid = NewGuid();
        // Stands outside the inner block because its calls are compared after the service has
        // ended and done its last commit.
        CRecordingHistory history;
        {
            COutgoingQueue queue(folder.c_str());
            ASSERT_TRUE(AddEntry(queue, guid, _T("<ph/>"), c.failedBefore));
            // Declared after the queue and so destroyed before it. The service's end still writes
            // results to the queue's files, so the queue has to be alive then.
            CQueueService service(&queue, &history);
            CReliableResponse* response = NewResponse(guid, c.type, c.code);
            service.OnServerResult(response);
            response->Release();
            EXPECT_EQ(c.stays ? 1 : 0, queue.GetCount()) << Str(c.code) << c.failedBefore;
            // The files follow once the answers are committed, here by the service's end.
        }
        std::vector<std::wstring> expected;
        // Drops the two characters of %s and puts this round's guid there; "save" has no guid and
        // is taken as it is.
        for (const std::wstring& line : c.history)
            expected.push_back(line == L"save" ? line : line.substr(0, line.size() - 2) + Str(guid));
        EXPECT_EQ(expected, history.calls) << Str(c.type) << " " << Str(c.code);
        // The count survives a restart: it is in the file.
        COutgoingQueue reloaded(folder.c_str());
        EXPECT_EQ(c.failedAfter, FailedAttempts(reloaded, guid)) << Str(c.code) << c.failedBefore;
    }

    // An answer for an entry that is not queued still acknowledges the registration.
    TempDir dir;
    COutgoingQueue queue((dir / L"msg").c_str());
    CRecordingHistory history;
    CQueueService service(&queue, &history);
    CString guid = NewGuid();
    // With no entry there is no count to raise, so an error for an unknown guid must not reach the
    // history.
    CReliableResponse* error = NewResponse(guid, _T("PACKAGE_HEADER"), _T("PERMANENT_ERROR"));
    service.OnServerResult(error);
    error->Release();
    EXPECT_TRUE(history.calls.empty());
    CReliableResponse* success = NewResponse(guid, _T("PACKAGE_HEADER"), _T("SUCCESS"));
    service.OnServerResult(success);
    success->Release();
    // Succeeds although there is no file to delete; the acknowledgement alone is reason enough to
    // save the history.
    EXPECT_TRUE(service.CommitResults());
    EXPECT_EQ((std::vector<std::wstring>{ L"acked " + Str(guid), L"save" }), history.calls);
    // A null answer has to be passed over without harm.
    service.OnServerResult(NULL);
}

// A confirmed entry's file that someone holds open is deleted at the next commit, not left
// for a restart to send again.
TEST(QueueService, AConfirmedFileHeldOpenGoesAtTheNextCommit)
{
    TempDir dir;
    std::wstring folder = dir / L"msg";
    COutgoingQueue queue(folder.c_str());
    CString guid = NewGuid();
    ASSERT_TRUE(AddEntry(queue, guid, _T("<ph/>"), 0));
    CRecordingHistory history;
    CQueueService service(&queue, &history);
    std::wstring file = folder + L"\\" + Str(guid) + L".msg";
    // Sharing only for reading blocks a deletion for as long as the handle is open, since deleting
    // needs FILE_SHARE_DELETE from those who hold the file.
    HANDLE held = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, held);
    CReliableResponse* response = NewResponse(guid, _T("PACKAGE_HEADER"), _T("SUCCESS"));
    service.OnServerResult(response);
    response->Release();
    EXPECT_FALSE(service.CommitResults()) << "a file still there is not reported as deleted";
    CloseHandle(held);
    // Closing the handle does not make the file go by itself. It takes the second commit, so the
    // service has to remember the deletion that failed.
    EXPECT_TRUE(FileExists(file));
    EXPECT_TRUE(service.CommitResults());
    EXPECT_FALSE(FileExists(file));
    // The history was written once, at the first commit.
    EXPECT_EQ((std::vector<std::wstring>{ L"acked " + Str(guid), L"save" }), history.calls);
}

TEST(QueueService, ABurstOfAnswersSavesTheHistoryOnceAndThenTheQueueFiles)
{
    TempDir dir;
    std::wstring folder = dir / L"msg";
    COutgoingQueue queue(folder.c_str());
    std::vector<CString> guids;
    for (int i = 0; i < 5; i++)
    {
        guids.push_back(NewGuid());
        // The fifth entry starts at 19 failures, one short of the limit, so that a single error
        // takes it to its last.
        ASSERT_TRUE(AddEntry(queue, guids.back(), _T("<ph/>"), i == 4 ? 19 : 0));
    }
    CRecordingHistory history;
    CQueueService service(&queue, &history);
    auto answer = [&](const CString& guid, LPCTSTR code) {
        CReliableResponse* response = NewResponse(guid, _T("PACKAGE_HEADER"), code);
        service.OnServerResult(response);
        response->Release();
    };
    for (int i = 0; i < 4; i++)
        answer(guids[i], _T("SUCCESS"));
    answer(guids[4], _T("PERMANENT_ERROR"));

    // Confirmed entries are gone from memory at once; their files wait for the history.
    EXPECT_EQ(1, queue.GetCount());
    EXPECT_EQ(5u, ListFiles(folder).size());
    // Four acknowledgements and one failure, and no save so far: the answers only note what is to
    // be saved.
    EXPECT_EQ(5u, history.calls.size());
    // The 20th failure is held back from the file until the history is saved. A restart in between
    // loads 19, and the next error can then tell the history again.
    EXPECT_EQ(std::wstring::npos, FileText(folder + L"\\" + Str(guids[4]) + L".msg").find("failed_attempts=\"20\""));
    {
        // A program that dies here loads every entry again and sends it again: the server's
        // answers come again, and nothing was marked that is not also sent.
        COutgoingQueue restarted(folder.c_str());
        EXPECT_EQ(5, restarted.GetCount());
        EXPECT_EQ(19, FailedAttempts(restarted, guids[4]));
    }

    // The history cannot be written: the files stay for the next try.
    history.saves = FALSE;
    EXPECT_FALSE(service.CommitResults());
    // The history goes first. If the files went although it was not saved, a restart would have
    // neither the entry nor its acknowledgement.
    EXPECT_EQ(5u, ListFiles(folder).size());
    history.saves = TRUE;
    EXPECT_TRUE(service.CommitResults());
    // The retry needs no new answers: the service kept the pending work through the failed commit.
    // Four files go, and the failed entry's file stays with its new count.
    EXPECT_EQ((std::vector<std::wstring>{ Str(guids[4]) + L".msg" }), ListFiles(folder));
    EXPECT_NE(std::string::npos, FileText(folder + L"\\" + Str(guids[4]) + L".msg").find("failed_attempts=\"20\""));
    std::vector<std::wstring> expected;
    for (int i = 0; i < 4; i++)
        expected.push_back(L"acked " + Str(guids[i]));
    expected.push_back(L"failed " + Str(guids[4]));
    expected.push_back(L"save");
    expected.push_back(L"save");
    EXPECT_EQ(expected, history.calls);

    // Nothing more to write: no further save.
    EXPECT_TRUE(service.CommitResults());
    EXPECT_EQ(expected.size(), history.calls.size());
    // A failure short of the last is in its file at once.
    CString other = NewGuid();
    ASSERT_TRUE(AddEntry(queue, other, _T("<ph/>"), 3));
    answer(other, _T("PERMANENT_ERROR"));
    EXPECT_NE(std::string::npos, FileText(folder + L"\\" + Str(other) + L".msg").find("failed_attempts=\"4\""));
    // A failure below the limit concerns the queue alone, so the history gets neither a line nor a
    // save.
    EXPECT_EQ(expected.size(), history.calls.size());
}

TEST(OutgoingQueue, LoadReadsEveryFileAsExpatDoes)
{
    // Files in the queue's own form are read without expat; every file, in that form or close
    // to it, must give the entry (or none) and the same need of a rewrite that expat gives.
    const std::string stems[] = {
        "<reliable guid=\"@\" content=\"&lt;ph a=&quot;1&quot; b=&apos;2&apos;/&gt; &amp; more\" failed_attempts=\"2\"/>",
        "<reliable guid=\"@\" content=\"&#65;&#x42;&#x0043;&#xA;&#x09;&#x0D;&#10;&#x1F600;&#xFFFD;&#xE000;\"/>",
        "<reliable guid=\"@\" content=\"caf\xE9 \xFF \xA0\" failed_attempts=\"0\"/>",
        "<reliable guid=\"@\" content=\"a\x80" "b\x9F\x7F\"/>",
        "<reliable guid=\"@\" content=\"tab\there line\nfeed cr\r\nlf\"/>",
        "<reliable guid=\"@\" content=\"bad &#0; ref\"/>",
        "<reliable guid=\"@\" content=\"&#xD800;\"/>",
        "<reliable guid=\"@\" content=\"&#xFFFE;\"/>",
        "<reliable guid=\"@\" content=\"&#X41;\"/>",
        "<reliable guid=\"@\" content=\"&#x110000;\"/>",
        "<reliable guid=\"@\" content=\"&#;&#x;\"/>",
        "<reliable guid=\"@\" content=\"&foo; &\"/>",
        "<reliable guid=\"@\" content=\"&lt\"/>",
        "<reliable guid=\"@\" content=\"a<b\"/>",
        "<reliable guid=\"@\" content=\"control \x01 byte\"/>",
        "<reliable guid='@' content='single'/>",
        "<reliable guid = \"@\" content=\"spaced\"/>",
        "<reliable\tguid=\"@\"\ncontent=\"white\"\r\n/>",
        "<reliable guid=\"@\"  content=\"two spaces\"   />",
        "<reliable guid=\"@\" content=\"one\" content=\"two\"/>",
        "<reliable guid=\"@\" content=\"lower\" Content=\"upper\"/>",
        "<reliable guid=\"@\" content=\"\" failed_attempts=\"5\"/>",
        "<reliable guid=\"@\" a:b=\"1\" x.y-z_1=\"2\" content=\"names\"/>",
        "<reliable guid=\"@\" 1a=\"1\" content=\"digit first\"/>",
        "<reliable guid=\"@\" content=\"trailing white\"/> \r\n\t",
        "<reliable guid=\"@\" content=\"trailing junk\"/>x",
        "<reliable guid=\"@\" content=\"trailing comment\"/><!-- c -->",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><reliable guid=\"@\" content=\"declared \xC3\xA9\"/>",
        "\xEF\xBB\xBF<reliable guid=\"@\" content=\"bom\"/>",
        " <reliable guid=\"@\" content=\"leading space\"/>",
        "<reliable guid=\"@\" content=\"children\"><x/></reliable>",
        "<reliable guid=\"@\" content=\"open\">",
        "<reliable guid=\"@\" content=\"unterminated",
        "<reliable guid=\"@\" content=\"cut\"/",
        "<reliable guid=\"@\" content=\"cut\"",
        "<reliable/>",
        "<other guid=\"@\" content=\"another element\"/>",
        "<reliable guid=\"00000000-0000-4000-8000-000000000000\" content=\"another guid\"/>",
    };
    TempDir dir;
    std::wstring folder = dir / L"msg";
    ASSERT_TRUE(CreateDirectoryW(folder.c_str(), NULL));
    // What expat finds in one file, noted before the queue sees it; failedAttempts is -1 where
    // there is no entry.
    struct Expected { CString guid; bool loaded; CString content; int failedAttempts; bool rewrite; };
    std::vector<Expected> expected;
    int rewrites = 0;
    for (size_t i = 0; i < sizeof(stems) / sizeof(stems[0]); i++)
    {
        CString guid;
        // Gives each stem a file of its own with a name of the accepted form: index 9 becomes 10,
        // so its guid ends in 00000000000a.
        guid.Format(_T("0a1b2c3d-0000-4000-8000-%012x"), (unsigned)i + 1);
        std::string bytes = stems[i];
        // The stems without the mark are written as they are.
        size_t at = bytes.find('@');
        if (at != std::string::npos)
            bytes.replace(at, 1, (LPCSTR)CStringA(guid));
        std::wstring path = folder + L"\\" + (LPCTSTR)guid + L".msg";
        ASSERT_TRUE(WriteFileBytes(path, bytes));

        // A new handler for each file, so that an entry found in one cannot show up in the result
        // of the next.
        CMessageFileHandler handler;
        CXMLFileReader reader(&handler);
        BOOL parsed = reader.ParseFile(path.c_str());
        // The entry is now the test's to release, which happens only after its values are copied
        // into the record.
        COutgoingMessage* entry = handler.TakeEntry();
        // A rewrite is expected only where there is an entry, and then for one of two reasons: the
        // parse did not reach a proper end, as with junk after the element, or the guid inside is
        // not the one in the file's name.
        Expected e = { guid, entry != NULL, entry ? entry->GetContent() : CString(), entry ? entry->GetFailedAttempts() : -1,
                       entry != NULL && (!parsed || entry->GetGuid() != guid) };
        rewrites += e.rewrite;
        expected.push_back(e);
        if (entry != NULL)
            entry->Release();
    }

    // Opened only after all files have been parsed, because loading rewrites some of them and
    // expat would then see the mended text.
    COutgoingQueue queue(folder.c_str());
    EXPECT_EQ(rewrites, queue.GetRewrittenCount());
    for (size_t i = 0; i < expected.size(); i++)
    {
        const Expected& e = expected[i];
        // Adds the stem to the message of a failure below, which would otherwise not tell which
        // file was meant.
        SCOPED_TRACE(stems[i]);
        COutgoingMessage* entry = queue.GetEntry(e.guid);
        // Ends the test on a mismatch, as the lines below would otherwise use a null entry or
        // compare against a record that holds none.
        ASSERT_EQ(e.loaded, entry != NULL);
        if (entry == NULL)
            continue;
        EXPECT_EQ(Str(e.content), Str(entry->GetContent()));
        EXPECT_EQ(e.failedAttempts, entry->GetFailedAttempts());
        entry->Release();
    }
}
