/*
 * Runs CDataStore against real files in a temporary folder and checks what it keeps in memory, the
 * exact bytes it writes, what it reads back and what is left after a failed save. NewStore points
 * a store at the fixture's program folder, fixed clock and test controller, so the time and the
 * user are under the test's control. The Add helpers fill the store with reference-counted objects
 * and leave it their owner. Files are then read straight from the folder that the user's name maps
 * to. A store also saves when it is destroyed, so closing its scope is enough to produce files.
 */
#include <gtest/gtest.h>
#include <climits>
#include <memory>
#include <process.h>
#include <set>
#include "app/DataStore.h"
#include "app/HistoryItem.h"
#include "app/UserData.h"
#include "UserDataTestSupport.h"

namespace
{

// The fixed time in seconds. The seven-day limit of the history is 7 * 86400 = 604800 below it, so
// an entry's age is exact to the second.
const __int64 kNow = 1700000000;

class DataStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // One level below the temporary folder, so that a file written beside the program folder
        // still shows up in a listing of tmp.
        app = tmp.Path() + L"\\app";
        ASSERT_TRUE(CreateDirectoryW(app.c_str(), NULL));
    }

    // The store works with pointers to the fixture's controller and clock and must go before them.
    // A unique_ptr local to the test sees to that, and the save in the store's destructor still
    // finds the user and the folder.
    std::unique_ptr<CDataStore> NewStore()
    {
        std::unique_ptr<CDataStore> store(new CDataStore(&controller));
        store->SetAppFolder(app.c_str());
        store->SetClock(&clock);
        return store;
    }

    // The file in the user's folder, which is made.
    std::wstring UserFile(LPCTSTR user, LPCTSTR name)
    {
        // The result is not looked at, because the folder is often there already from an earlier
        // call or save. Asking for a path thus has the side effect of making the folder.
        CreateDirectoryW((app + L"\\" + W(MapUserFolderName(user))).c_str(), NULL);
        return app + L"\\" + W(MapUserFolderName(user)) + L"\\" + name;
    }

    TempDir tmp;
    std::wstring app;
    CFixedClock clock{kNow};
    CTestController controller{_T("alice")};
};

// The new object starts with the helper's reference. The store takes one of its own, so the
// Release at the end leaves the store as owner; the other Add helpers work the same way.
void AddSetting(CDataStore& store, LPCTSTR key, LPCTSTR value)
{
    CSetting* setting = new CSetting;
    setting->SetKey(key);
    setting->SetValue(value);
    store.AddSetting(setting);
    setting->Release();
}

// Returns what the store now holds under the guid, not the object made here: the store refuses an
// entry that is too old, and after the Release the local pointer must not be used. NULL therefore
// means that no such entry is stored.
CHistoryItem* AddHistory(CDataStore& store, LPCTSTR guid, __int64 timestamp, int count = 1, BOOL acked = FALSE)
{
    CHistoryItem* item = new CHistoryItem;
    item->SetMessageGuid(guid);
    item->SetTimestamp(timestamp);
    item->SetItemCount(count);
    item->SetAcked(acked);
    store.AddHistoryItem(item);
    item->Release();
    return store.FindHistoryItem(guid);
}

// With a NULL locationId the code gets no location at all.
void AddEventCode(CDataStore& store, LPCTSTR id, LPCTSTR locationId)
{
    CEventCode* code = new CEventCode;
    code->SetId(id);
    if (locationId != NULL)
    {
        CLocation* location = new CLocation;
        location->SetId(locationId);
        code->AddLocation(location);
        location->Release();
    }
    store.AddEventCode(code);
    code->Release();
}

void AddArticle(CDataStore& store, LPCTSTR id, int count)
{
    CArticle* article = new CArticle;
    article->SetId(id);
    article->SetCount(count);
    store.AddArticle(article);
    article->Release();
}

// The limit itself is already too old: at 604800 seconds an entry is dropped, at 604799 it is
// kept. Of the two entries left in the middle, "young" and "future", the first is replaced by one
// aged 700000 seconds and so disappears, which leaves one.
TEST_F(DataStoreTest, HistoryKeepsEntriesYoungerThanSevenDays)
{
    auto store = NewStore();
    EXPECT_EQ(NULL, AddHistory(*store, _T("old"), kNow - 604800));
    EXPECT_NE((CHistoryItem*)NULL, AddHistory(*store, _T("young"), kNow - 604799));
    // Timestamps from a file can be anything; neither end of the range may overflow.
    EXPECT_NE((CHistoryItem*)NULL, AddHistory(*store, _T("future"), LLONG_MAX));
    // 1700000000 - LLONG_MIN does not fit into 64 bits. An age taken by plain subtraction could
    // wrap to a negative number and pass for a young entry.
    EXPECT_EQ(NULL, AddHistory(*store, _T("past"), LLONG_MIN));
    // The same message_guid replaces the entry, and an old one removes it.
    CHistoryItem* replaced = AddHistory(*store, _T("young"), kNow, 4);
    ASSERT_NE((CHistoryItem*)NULL, replaced);
    EXPECT_EQ(4, replaced->GetItemCount());
    EXPECT_EQ(2, store->GetHistory().GetSize());
    AddHistory(*store, _T("young"), kNow - 700000);
    EXPECT_EQ(NULL, store->FindHistoryItem(_T("young")));
    EXPECT_EQ(1, store->GetHistory().GetSize());
}

// Keys differ by letter case, so "a" and "A" are two settings. Adding "a" again takes out the
// first one and appends the new one: a, b, A becomes b, A, a with the value 4.
TEST_F(DataStoreTest, SettingsAndArticlesAreReplacedByKeyAndMovedToTheEnd)
{
    auto store = NewStore();
    AddSetting(*store, _T("a"), _T("1"));
    AddSetting(*store, _T("b"), _T("2"));
    AddSetting(*store, _T("A"), _T("3"));
    AddSetting(*store, _T("a"), _T("4"));
    const CPtrArray& settings = store->GetSettings();
    ASSERT_EQ(3, settings.GetSize());
    EXPECT_EQ(L"b", W(((CSetting*)settings[0])->GetKey()));
    EXPECT_EQ(L"A", W(((CSetting*)settings[1])->GetKey()));
    EXPECT_EQ(L"4", W(((CSetting*)settings[2])->GetValue()));
    EXPECT_EQ(4, store->GetSettingInt(_T("a"), -1));
    EXPECT_EQ(-1, store->GetSettingInt(_T("missing"), -1));
    EXPECT_TRUE(store->GetSettingBool(_T("missing"), TRUE));

    AddArticle(*store, _T("x"), 1);
    AddArticle(*store, _T("y"), 2);
    AddArticle(*store, _T("x"), 3);
    ASSERT_EQ(2, store->GetArticles().GetSize());
    // x, y, x leaves y and the second x, so index 1 holds the count 3.
    EXPECT_EQ(3, ((CArticle*)store->GetArticles()[1])->GetCount());
}

// Only entries that are neither acknowledged nor failed count. The 3 of g1 are answered, which
// leaves the 5 of g2; the failed g3 adds nothing, and the -4 of g4 does not lower the sum.
TEST_F(DataStoreTest, UnsentCountAddsThePackagesNotYetAnswered)
{
    auto store = NewStore();
    AddHistory(*store, _T("g1"), kNow, 3, TRUE);
    AddHistory(*store, _T("g2"), kNow, 5);
    EXPECT_EQ(5, store->GetUnsentCount());
    // The returned pointer is the stored entry itself, so setting the flag on it changes what the
    // next count sees.
    AddHistory(*store, _T("g3"), kNow, 2)->SetFailed(TRUE);
    AddHistory(*store, _T("g4"), kNow, -4);
    EXPECT_EQ(5, store->GetUnsentCount());
    // 5 + INT_MAX already exceeds an int. The sum has to stop at INT_MAX instead of turning
    // negative.
    AddHistory(*store, _T("g5"), kNow, INT_MAX);
    AddHistory(*store, _T("g6"), kNow, INT_MAX);
    EXPECT_EQ(INT_MAX, store->GetUnsentCount());
}

TEST_F(DataStoreTest, DataFileHoldsTheDocumentsInOrder)
{
    auto store = NewStore();
    ASSERT_TRUE(store->SaveData());
    // Empty lists are still written as empty elements, while the event status has no element until
    // one is set, as the last comparison shows.
    EXPECT_EQ("<data user=\"alice\"><ecs/><settings/><articles/></data>", Bytes(UserFile(_T("alice"), _T("data.dat"))));

    AddEventCode(*store, _T("E1"), _T("L1"));
    AddSetting(*store, _T("k"), _T("v"));
    AddArticle(*store, _T("A"), 2);
    ASSERT_TRUE(store->SaveData());
    EXPECT_EQ("<data user=\"alice\"><ecs><ec id=\"E1\" us=\"0\" rw=\"0\" ep=\"0\" spe=\"0\"><lo id=\"L1\"/></ec></ecs>"
              "<settings><setting key=\"k\" value=\"v\"/></settings><articles><article id=\"A\" count=\"2\"/></articles></data>",
              Bytes(UserFile(_T("alice"), _T("data.dat"))));

    CEventStatus* status = new CEventStatus;
    status->SetEslc(_T("Why"));
    store->SetEventStatus(status);
    status->Release();
    controller.SetUser(L"Zo\u00EB <&>");
    ASSERT_TRUE(store->SaveData());
    EXPECT_EQ("<data user=\"Zo&#xEB; &lt;&amp;&gt;\"><ecs><ec id=\"E1\" us=\"0\" rw=\"0\" ep=\"0\" spe=\"0\"><lo id=\"L1\"/></ec></ecs>"
              "<settings><setting key=\"k\" value=\"v\"/></settings><articles><article id=\"A\" count=\"2\"/></articles>"
              "<es esiu=\"0\" eslc=\"Why\"/></data>",
              Bytes(app + L"\\Zo\u00EB %3C&%3E\\data.dat"));
}

TEST_F(DataStoreTest, SaveAllWritesOnlyForAUserAndDeletesAnEmptyHistory)
{
    auto store = NewStore();
    std::wstring history = UserFile(_T("alice"), _T("package_header_history.dat"));
    AddHistory(*store, _T("g1"), kNow, 2);
    ASSERT_TRUE(store->SaveAll());
    EXPECT_EQ("<history_items><history_item message_guid=\"g1\" timestamp=\"1700000000\" item_count=\"2\" acked=\"0\" failed=\"0\"/></history_items>",
              Bytes(history));
    // With its last entry gone the history has no content, and the save deletes the file instead
    // of writing an empty list. The data file is written in any case.
    store->RemoveHistoryItem(_T("g1"));
    ASSERT_TRUE(store->SaveAll());
    EXPECT_FALSE(FileExists(history));
    EXPECT_TRUE(FileExists(UserFile(_T("alice"), _T("data.dat"))));

    // The tree is emptied first, so that the listing shows just what the save without a user
    // makes.
    TempDir::RemoveTree(app);
    CreateDirectoryW(app.c_str(), NULL);
    controller.SetUser(_T(""));
    AddHistory(*store, _T("g2"), kNow, 2);
    // Having no user is no error: the save reports success although the store holds g2, and writes
    // nothing.
    EXPECT_TRUE(store->SaveAll());
    EXPECT_TRUE(FilesBelow(app).empty());
    // Without a user the paths are the program folder's own.
    EXPECT_EQ(app + L"\\data.dat", W(store->GetFilePath(_T("data.dat"))));
}

TEST_F(DataStoreTest, MarkingAnAnswerWritesTheHistory)
{
    auto store = NewStore();
    std::wstring history = UserFile(_T("alice"), _T("package_header_history.dat"));
    AddHistory(*store, _T("g1"), kNow, 2);
    // A guid that is not in the history changes nothing and so must not cause a write either. The
    // known one below is on disk as soon as the call returns, without any explicit save.
    store->MarkAcked(_T("unknown"));
    EXPECT_FALSE(FileExists(history));
    store->MarkAcked(_T("g1"));
    EXPECT_NE(std::string::npos, Bytes(history).find("acked=\"1\" failed=\"0\""));
    // Marking as failed leaves the acknowledged flag as it was, so both are 1.
    store->MarkFailed(_T("g1"));
    EXPECT_NE(std::string::npos, Bytes(history).find("acked=\"1\" failed=\"1\""));
    EXPECT_EQ(0, store->GetUnsentCount());
}

TEST_F(DataStoreTest, SavedFilesLoadBackAsTheSameData)
{
    {
        auto store = NewStore();
        AddEventCode(*store, _T("E1"), _T("L1"));
        AddEventCode(*store, _T("E2"), NULL);
        AddEventCode(*store, _T("E1"), _T("L2"));
        AddSetting(*store, _T("gps_mode"), _T("2"));
        AddArticle(*store, _T("A"), 7);
        CEventStatus* status = new CEventStatus;
        status->SetEsiu(TRUE);
        CEventFieldValue* value = new CEventFieldValue;
        value->SetId(_T("v1"));
        value->SetEfvt(_T("Left at door"));
        status->AddValue(value);
        value->Release();
        store->SetEventStatus(status);
        status->Release();
        AddHistory(*store, _T("g1"), kNow, 3, TRUE);
        // 4102444800 is beyond 2147483647, so a timestamp cut to a signed 32-bit number on the way
        // would show up after loading.
        AddHistory(*store, _T("g2"), 4102444800LL, 5)->SetFailed(TRUE);
        // The destructor saves.
    }
    std::string data = Bytes(UserFile(_T("alice"), _T("data.dat")));
    std::string history = Bytes(UserFile(_T("alice"), _T("package_header_history.dat")));

    auto store = NewStore();
    ASSERT_TRUE(store->LoadAll());
    ASSERT_EQ(3, store->GetEventCodes().GetSize());
    // Event codes, unlike settings, are not replaced by id: the second E1 stays as the third entry
    // and is told from the first by its location L2.
    EXPECT_EQ(L"L2", W(((CEventCode*)store->GetEventCodes()[2])->GetLocation(0)->GetId()));
    EXPECT_TRUE(store->HasEventStatusFlag());
    EXPECT_EQ(4102444800LL, store->FindHistoryItem(_T("g2"))->GetTimestamp());
    EXPECT_EQ(0, store->GetUnsentCount());
    // Saving what was loaded must give the same bytes, which also covers the fields that are not
    // compared one by one.
    ASSERT_TRUE(store->SaveAll());
    EXPECT_EQ(data, Bytes(UserFile(_T("alice"), _T("data.dat"))));
    EXPECT_EQ(history, Bytes(UserFile(_T("alice"), _T("package_header_history.dat"))));
}

TEST_F(DataStoreTest, MissingOrBrokenFilesKeepWhatWasRead)
{
    auto store = NewStore();
    // A missing file is the normal state of a new user, so loading succeeds and leaves the store
    // empty.
    EXPECT_TRUE(store->LoadAll());
    EXPECT_EQ(0, store->GetEventCodes().GetSize());

    // The text ends inside E3. E1 and E2 have their end tags and are kept; E3 has none and is
    // dropped.
    std::string cut = "<data user=\"alice\"><ecs><ec id=\"E1\"><lo id=\"L1\"/></ec><ec id=\"E2\"><lo id=\"L2\"/>"
                      "</ec><ec id=\"E3\"><lo id=\"L3\"/>";
    ASSERT_TRUE(WriteFileBytes(UserFile(_T("alice"), _T("data.dat")), cut));
    ASSERT_TRUE(WriteFileBytes(UserFile(_T("alice"), _T("package_header_history.dat")),
                               "<history_items><history_item message_guid=\"g1\" timestamp=\"1700000000\"/>"));
    // The load reports the failure but keeps what was complete. Trouble in one file does not keep
    // the other from being read.
    EXPECT_FALSE(store->LoadAll());
    ASSERT_EQ(2, store->GetEventCodes().GetSize());
    EXPECT_EQ(L"E2", W(((CEventCode*)store->GetEventCodes()[1])->GetId()));
    EXPECT_NE((CHistoryItem*)NULL, store->FindHistoryItem(_T("g1")));
}

TEST_F(DataStoreTest, ASaveThatFailsIsReportedAndLeavesTheOldFile)
{
    auto store = NewStore();
    AddEventCode(*store, _T("E1"), NULL);
    AddHistory(*store, _T("g1"), kNow, 1);
    ASSERT_TRUE(store->SaveAll());
    std::wstring data = UserFile(_T("alice"), _T("data.dat"));
    std::wstring history = UserFile(_T("alice"), _T("package_header_history.dat"));
    std::string oldData = Bytes(data);
    std::string oldHistory = Bytes(history);
    AddEventCode(*store, _T("E2"), NULL);
    AddHistory(*store, _T("g2"), kNow, 1);

    // The temporary files cannot be made.
    ASSERT_TRUE(CreateDirectoryW((data + L".tmp").c_str(), NULL));
    // A folder of that name stands where the save wants to make its temporary file, so the save
    // fails before it touches the real one.
    ASSERT_TRUE(CreateDirectoryW((history + L".tmp").c_str(), NULL));
    EXPECT_FALSE(store->SaveData());
    EXPECT_FALSE(store->SaveHistory());
    EXPECT_FALSE(store->SaveAll());
    EXPECT_EQ(oldData, Bytes(data));
    EXPECT_EQ(oldHistory, Bytes(history));
    // These must go before the next part, or its saves would fail for the old reason and prove
    // nothing about the open files.
    RemoveDirectoryW((data + L".tmp").c_str());
    RemoveDirectoryW((history + L".tmp").c_str());

    // The files are held open by someone else, so they can be neither replaced nor deleted.
    HANDLE hData = CreateFileW(data.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    // The share mode 0 denies any other opening of the file, for reading and deleting too. That is
    // why the handles are closed below before the contents are compared.
    HANDLE hHistory = CreateFileW(history.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hData);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHistory);
    EXPECT_FALSE(store->SaveData());
    EXPECT_FALSE(store->SaveHistory());
    // An empty history makes the save delete the file rather than replace it, so the next call
    // tests the other way to fail.
    store->RemoveHistoryItem(_T("g1"));
    store->RemoveHistoryItem(_T("g2"));
    EXPECT_FALSE(store->SaveHistory());
    CloseHandle(hData);
    CloseHandle(hHistory);
    EXPECT_EQ(oldData, Bytes(data));
    EXPECT_EQ(oldHistory, Bytes(history));
    // The full listing also shows that the failed saves left no temporary file behind.
    EXPECT_EQ((std::vector<std::wstring>{ L"alice\\data.dat", L"alice\\package_header_history.dat" }), FilesBelow(app));

    EXPECT_TRUE(store->SaveAll());
    EXPECT_FALSE(FileExists(history));
}

TEST_F(DataStoreTest, ALogOnAsAnotherUserKeepsEachUsersFiles)
{
    auto store = NewStore();
    AddEventCode(*store, _T("alice-code"), NULL);
    ASSERT_TRUE(store->SaveAll());
    ASSERT_TRUE(WriteFileBytes(UserFile(_T("bob"), _T("data.dat")),
                               "<data user=\"bob\"><ecs><ec id=\"bob-code\"/></ecs></data>"));
    // What the controller does at a log-on of another user.
    store->SaveAll();
    // The save must come before the clearing, or unsaved changes would be lost, and before the
    // change of user, because the folder follows the controller's current user.
    store->ClearAll();
    controller.SetUser(_T("bob"));
    ASSERT_TRUE(store->LoadAll());
    ASSERT_EQ(1, store->GetEventCodes().GetSize());
    EXPECT_EQ(L"bob-code", W(((CEventCode*)store->GetEventCodes()[0])->GetId()));
    EXPECT_NE(std::string::npos, Bytes(UserFile(_T("alice"), _T("data.dat"))).find("alice-code"));
}

TEST_F(DataStoreTest, UserNamesMapToOneFolderInsideTheProgramFolder)
{
    // A character that cannot stay becomes "%" and its two hex digits, so "/" (0x2F) gives %2F. A
    // device name has just its first letter encoded, CON to %43ON, which is enough to make it
    // another name. "%" itself becomes %25, so the user "a%2Fb" cannot land in the folder of
    // "a/b".
    struct Case { const wchar_t* user; const wchar_t* folder; };
    const Case cases[] = {
        // Ordinary names stay as they are, so existing folders are still found.
        { L"alice", L"alice" }, { L"Bob Smith", L"Bob Smith" }, { L"j.doe", L"j.doe" },
        { L"user@corp.example", L"user@corp.example" }, { L"Zo\u00EB", L"Zo\u00EB" },
        { L"a-b_c (2)", L"a-b_c (2)" }, { L"COM0", L"COM0" }, { L"CONSOLE", L"CONSOLE" },
        { L"..name", L"..name" }, { L"messages", L"messages" },
        // Names that would leave the folder, or name something else.
        { L".", L"%2E" }, { L"..", L"%2E%2E" }, { L"...", L"%2E%2E%2E" },
        { L"a/b", L"a%2Fb" }, { L"a\\b", L"a%5Cb" }, { L"..\\..\\evil", L"..%5C..%5Cevil" },
        { L"../x", L"..%2Fx" }, { L"c:x", L"c%3Ax" }, { L"C:\\Windows", L"C%3A%5CWindows" },
        { L"\\\\server\\share", L"%5C%5Cserver%5Cshare" },
        { L"CON", L"%43ON" }, { L"con.txt", L"%63on.txt" }, { L"LPT1", L"%4CPT1" },
        { L"nul .x", L"%6Eul .x" }, { L"COM9.tar.gz", L"%43OM9.tar.gz" }, { L"aux", L"%61ux" },
        { L"trailing.", L"trailing%2E" }, { L"blank ", L"blank%20" }, { L"50%", L"50%25" },
        { L"a%2Fb", L"a%252Fb" }, { L"msg", L"%6Dsg" }, { L"IMG", L"%49MG" }, { L"atts", L"%61tts" },
        { L"a*?\"<>|", L"a%2A%3F%22%3C%3E%7C" }, { L"tab\there", L"tab%09here" },
    };
    std::set<std::wstring> folders;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.user);
        EXPECT_EQ(c.folder, W(MapUserFolderName(c.user)));
        EXPECT_TRUE(folders.insert(W(MapUserFolderName(c.user))).second) << "two users share a folder";

        controller.SetUser(c.user);
        auto store = NewStore();
        std::wstring folder = W(store->GetUserFolder());
        wchar_t full[MAX_PATH];
        // Resolves dots, separators and device names as Windows does, so the comparison is about
        // the folder really reached and not about the text of the path.
        ASSERT_NE(0u, GetFullPathNameW(folder.c_str(), MAX_PATH, full, NULL));
        std::wstring expected = app + L"\\" + c.folder + L"\\";
        EXPECT_EQ(expected, full);
        // No save has run yet: asking the store for the user's folder has already made it.
        DWORD attributes = GetFileAttributesW(expected.c_str());
        EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY));
        EXPECT_TRUE(store->SaveAll());
        EXPECT_TRUE(FileExists(expected + L"data.dat"));
    }
    // Nothing but the user folders was made, each directly in the program folder.
    for (const std::wstring& file : FilesBelow(tmp.Path()))
        EXPECT_EQ(0u, file.find(L"app\\")) << file;
}

// Runs on the second thread and changes the store while the main thread saves it. The store must
// outlive the thread, which the test ensures by waiting for it.
unsigned __stdcall ChangeStore(void* argument)
{
    CDataStore* store = (CDataStore*)argument;
    for (int i = 0; i < 400; i++)
    {
        CString key;
        // Only the 37 keys k0 to k36 occur in the 400 rounds, so from round 37 on settings and
        // history entries are replaced rather than added.
        key.Format(_T("k%d"), i % 37);
        AddSetting(*store, key, _T("v"));
        AddHistory(*store, key, kNow, i);
        // Event codes pile up with repeated ids; clearing them every 50 rounds lets saves meet a
        // list that shrinks as well as one that grows.
        if (i % 50 == 0)
            store->ClearEventCodes();
        AddEventCode(*store, key, _T("L"));
    }
    return 0;
}

TEST_F(DataStoreTest, ChangesFromAnotherThreadNeverTearASavedFile)
{
    auto store = NewStore();
    HANDLE thread = (HANDLE)_beginthreadex(NULL, 0, ChangeStore, store.get(), 0, NULL);
    ASSERT_NE((HANDLE)NULL, thread);
    int saves = 0;
    // The body runs before the first check, so there is a save even if the thread ends at once.
    // The loop is left when the thread has finished, so no change can overlap the last save below.
    do
    {
        EXPECT_TRUE(store->SaveAll());
        saves++;
    } while (WaitForSingleObject(thread, 0) == WAIT_TIMEOUT);
    CloseHandle(thread);
    EXPECT_GT(saves, 0);
    EXPECT_TRUE(store->SaveAll());
    auto loaded = NewStore();
    EXPECT_TRUE(loaded->LoadAll());
    // One setting for each of k0 to k36, however often it was replaced.
    EXPECT_EQ(37, loaded->GetSettings().GetSize());
}

} // namespace
