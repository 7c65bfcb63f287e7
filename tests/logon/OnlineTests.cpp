/*
 * Follows log-ons that the server accepts, from the block it receives to the data in the store and
 * in the user's files, and then through disconnects, reconnects, a change of user and broken or
 * missing data. Data and messages come in on the connection and reach the controller as posted
 * messages, so the tests wait for the update and then pump before they check. Counts that grow
 * during a test are read before the step under test and compared afterwards. Summary reduces the
 * store to one line that can be compared with kDemoSummary.
 */
#include "LogOnTestSupport.h"
#include "app/Settings.h"
#include "app/UserData.h"
#include "messaging/XMLConnectionParams.h"

namespace
{

// The store's content in a few words: "ec=DLV,PCK lo=3 es=3 settings=k:v,... articles=PAL,..."
std::string Summary(CDataStore& store)
{
    // The arrays are references into the store, so the lock is held until the text is complete.
    CSingleLock lock(&store.GetLock(), TRUE);
    std::string out = "ec=";
    const CPtrArray& codes = store.GetEventCodes();
    for (INT_PTR i = 0; i < codes.GetSize(); i++)
        out += (i ? "," : "") + Narrow(((CEventCode*)codes[i])->GetId());
    // Counts the locations of the first event code only, and gives 0 when there are no codes.
    out += " lo=" + std::to_string(codes.GetSize() > 0 ? ((CEventCode*)codes[0])->GetLocationCount() : 0);
    CEventStatus* status = store.GetEventStatus();
    // -1 stands for no status at all, which keeps it apart from a status without values. An empty
    // store without a status reads "ec= lo=0 es=-1 settings= articles=".
    out += " es=" + std::to_string(status != NULL ? status->GetValueCount() : -1);
    // GetEventStatus hands out a reference that the caller has to release.
    if (status != NULL)
        status->Release();
    out += " settings=";
    const CPtrArray& settings = store.GetSettings();
    for (INT_PTR i = 0; i < settings.GetSize(); i++)
        out += (i ? "," : "") + Narrow(((CSetting*)settings[i])->GetKey()) + ":" +
               Narrow(((CSetting*)settings[i])->GetValue());
    out += " articles=";
    const CPtrArray& articles = store.GetArticles();
    for (INT_PTR i = 0; i < articles.GetSize(); i++)
        out += (i ? "," : "") + Narrow(((CArticle*)articles[i])->GetId());
    return out;
}

// What Summary gives for the demo data that SetUp has the server send; lo=3 belongs to DLV, the
// first code.
const char kDemoSummary[] =
    "ec=DLV,PCK,NDL lo=3 es=3 settings=gps_mode:1,inspection_enabled:1,driver_route_enabled:1 articles=PAL,RC,CR";

// An empty file gives an empty string, so the marker tells a file that cannot be read from one
// without content.
std::string FileText(const std::wstring& path)
{
    std::string bytes;
    return ReadFileBytes(path, bytes) ? bytes : "<missing>";
}

}

TEST_F(LogOnTest, OnlineLogOnStoresCredentialsAndReceivesTheUsersData)
{
    ResultHolder result(LogOnAs(_T("driver"), _T("secret")));
    ASSERT_NE(nullptr, result.p);
    EXPECT_TRUE(result->IsOk());
    EXPECT_EQ(L"", Wide(result->GetMessageText()));
    EXPECT_TRUE(VerifyStoredCredentials(_T("driver"), _T("secret")));
    EXPECT_TRUE(m_manager->IsOnline());
    // IsConnected is false although the user is online: in these tests it is true while a
    // connection is being attempted, not once the log-on is done.
    EXPECT_FALSE(m_manager->IsConnected());
    EXPECT_EQ(L"driver", Wide(m_controller->GetUser()));

    // The log-on as the server saw it: the password itself and the client's revision.
    std::string verified;
    std::string block = m_server->LogOnBlock(0, &verified);
    EXPECT_EQ("plain", verified);
    // A position of 0 means that the block starts with this text, so the order of the lines is
    // checked as well.
    EXPECT_EQ(0u, block.find("driver\nsecret\nTarvelMobile\n1\ntelvo3\n")) << block;
    EXPECT_NE(std::string::npos, block.find("\nclient_revision: 26\nclient_id: no\ntelvo_revision: 10\n\n"));
    const CXMLConnectionParams* params = m_manager->GetParams();
    ASSERT_NE(nullptr, params);
    EXPECT_EQ(30000, params->GetKeepAliveInterval());
    EXPECT_EQ((UINT)m_server->Port(), params->GetPort());

    ASSERT_TRUE(WaitForUpdate());
    // The data reaches the controller through posted messages.
    PumpUntil([this] {
        // All three are awaited together, because the end of the update in the manager does not
        // mean that the window has handled its messages yet.
        return Summary(m_controller->Store()) == kDemoSummary && !m_controller->IsWaitCursorShown()
            && m_controller->DataChanges() >= 2;
    });
    EXPECT_NE(std::string::npos, m_server->Received().find("<update ts=\"0\"/> "));
    // The result of the wait above is ignored on purpose: after a time-out these checks show which
    // part is missing.
    EXPECT_EQ(kDemoSummary, Summary(m_controller->Store()));
    EXPECT_FALSE(m_controller->IsWaitCursorShown());
    EXPECT_GE(m_controller->WaitCursorShows(), 2);   // the controller's and the update's
    EXPECT_GE(m_controller->DataChanges(), 2);       // log-on and the data
    EXPECT_TRUE(m_controller->Boxes().empty());

    // The icon the server sent lies in the user's folder; the data file keeps everything
    // but the icon's bytes.
    std::wstring userFolder = m_dir->Path() + L"\\driver";
    EXPECT_TRUE(FileExists(userFolder + L"\\ec_dlv.png"));
    {
        // Held for the loop, since the codes are read in place.
        CSingleLock lock(&m_controller->Store().GetLock(), TRUE);
        const CPtrArray& codes = m_controller->Store().GetEventCodes();
        for (INT_PTR i = 0; i < codes.GetSize(); i++)
            EXPECT_NE(nullptr, ((CEventCode*)codes[i])->GetIcon()) << Narrow(((CEventCode*)codes[i])->GetId());
    }
    // Writes the store out first, so that the file read next holds the data just received.
    ASSERT_TRUE(m_controller->Store().SaveAll());
    std::string data = FileText(userFolder + L"\\data.dat");
    EXPECT_EQ(0u, data.find("<data user=\"driver\"><ecs><ec id=\"DLV\" nm=\"Delivered\" us=\"1\" rw=\"0\" ip=\"ec_dlv.png\""))
        << data;
    EXPECT_NE(std::string::npos, data.find("<lo id=\"OTHER\" nm=\"_CUSTOM_\"/>"));
    EXPECT_NE(std::string::npos, data.find("<setting key=\"gps_mode\" value=\"1\"/>"));
    EXPECT_NE(std::string::npos, data.find("<article id=\"RC\" name=\"Roll container\" count=\"0\"/>"));
    EXPECT_NE(std::string::npos, data.find("<es esiu=\"1\" eslc=\"Package condition\"><efv id=\"OK\" efvt=\"Undamaged\"/>"));
    EXPECT_EQ(std::string::npos, data.find(" ic=\""));

    // Disconnecting ends the connection and tells the controller.
    int refreshes = m_controller->Refreshes();
    // The refresh count was read just before this call, so the report of the disconnect can be
    // told from those of the log-on.
    m_manager->Disconnect();
    EXPECT_FALSE(m_manager->IsOnline());
    EXPECT_TRUE(m_server->Do("wait-closed 5000"));
    EXPECT_NE(std::string::npos, m_server->Received().find("<stream/> "));
    // Stops at the first new refresh. The exact comparison after the extra pumping then catches a
    // second one: from 3 the count has to be 4, not 5.
    PumpUntil([&] { return m_controller->Refreshes() > refreshes; });
    PumpFor(100);   // time for a second report that must not come
    EXPECT_EQ(refreshes + 1, m_controller->Refreshes());
}

// The server closes the connection, and the manager has to log on and ask for the data again
// without help from the test.
TEST_F(LogOnTest, AReconnectAsksForTheDataAgain)
{
    ResultHolder result(LogOnAs(_T("driver"), _T("secret")));
    ASSERT_TRUE(result.p != nullptr && result->IsOk());
    ASSERT_TRUE(WaitForUpdate());
    int refreshes = m_controller->Refreshes();

    ASSERT_TRUE(m_server->Do("close"));
    // IsOnline may still be true for the old connection right after the close, so the second
    // connection has to be counted too.
    ASSERT_TRUE(PumpUntil([this] { return m_server->Connections() == 2 && m_manager->IsOnline(); }));
    ASSERT_TRUE(PumpUntil([this] {
        // Two requests in total: one from the first log-on and one from the reconnect.
        return m_server->Received().find("<update ts=\"0\"/> ") != std::string::npos && m_server->Requests("updates") == 2
            && !m_manager->IsUpdatePending();
    }));
    EXPECT_GT(m_controller->Refreshes(), refreshes);   // the reconnect was reported
    EXPECT_FALSE(m_controller->IsWaitCursorShown());
    EXPECT_EQ(kDemoSummary, Summary(m_controller->Store()));
}

// Changes the user without a disconnect in between. The store has to be saved for the first user,
// emptied, and filled from the second user's file before the server's data is added.
TEST_F(LogOnTest, ASecondUserGetsTheirOwnFiles)
{
    ResultHolder first(LogOnAs(_T("alice"), _T("one")));
    ASSERT_TRUE(first.p != nullptr && first->IsOk());
    ASSERT_TRUE(WaitForUpdate());

    // Bob has files from an earlier day; the server has little for him now.
    std::wstring bobFolder = m_dir->Path() + L"\\bob";
    // The folder and file have to exist before Bob's log-on, which loads them.
    CreateDirectoryW(bobFolder.c_str(), NULL);
    ASSERT_TRUE(WriteFileBytes(bobFolder + L"\\data.dat",
                               "<data user=\"bob\"><ecs><ec id=\"BOB\" nm=\"Bob's code\" us=\"0\" rw=\"0\" ep=\"0\" spe=\"0\"/>"
                               "</ecs><settings><setting key=\"from_file\" value=\"bob\"/></settings><articles/></data>"));
    // Replaces the demo data, so whatever else the store holds for Bob must come from his file.
    ASSERT_TRUE(m_server->Do("data <update><settings><setting key=\"from_server\" value=\"bob\"/></settings></update>"));

    ResultHolder second(LogOnAs(_T("bob"), _T("two")));
    ASSERT_TRUE(second.p != nullptr && second->IsOk());
    EXPECT_EQ(L"bob", Wide(m_controller->GetUser()));
    // A second user's credentials are added to the first one's and do not replace them.
    EXPECT_TRUE(VerifyStoredCredentials(_T("alice"), _T("one")));
    EXPECT_TRUE(VerifyStoredCredentials(_T("bob"), _T("two")));

    // Alice's data went to her file before the store was emptied for Bob.
    std::string alice = FileText(m_dir->Path() + L"\\alice\\data.dat");
    // The test never saves the store itself, so this content was written by the change of user.
    EXPECT_EQ(0u, alice.find("<data user=\"alice\"><ecs><ec id=\"DLV\"")) << alice;

    // WaitForUpdate would return at once here, because Alice's request already satisfies its count
    // of 1.
    ASSERT_TRUE(PumpUntil([this] { return m_server->Requests("updates") == 2 && !m_manager->IsUpdatePending(); }));
    CDataStore& store = m_controller->Store();
    // Alice's setting is gone, while the one from Bob's file stays beside the one from the server:
    // an update adds to the loaded data and does not replace it.
    EXPECT_EQ(nullptr, store.FindSetting(_T("gps_mode")));
    ASSERT_NE(nullptr, store.FindSetting(_T("from_file")));
    ASSERT_NE(nullptr, store.FindSetting(_T("from_server")));
    CSingleLock lock(&store.GetLock(), TRUE);
    // The update carried no event codes, so the single one left is that of the file.
    ASSERT_EQ(1, store.GetEventCodes().GetSize());
    EXPECT_EQ(L"BOB", Wide(((CEventCode*)store.GetEventCodes()[0])->GetId()));
}

TEST_F(LogOnTest, WarningsAndErrorsReachTheControllerWithoutHoldingUpTheStream)
{
    ResultHolder result(LogOnAs(_T("driver"), _T("secret")));
    ASSERT_TRUE(result.p != nullptr && result->IsOk());
    ASSERT_TRUE(WaitForUpdate());
    // Lets messages left over from the log-on arrive before the boxes are counted.
    PumpFor(50);
    size_t before = m_controller->Boxes().size();

    // While the user-interface thread leaves its posted messages alone, the connection still
    // answers the server's ping that comes behind the messages.
    ASSERT_TRUE(m_server->Do("send <WARNING text=\"Check the address\" code=\"7\"/><error/><ping/>"));
    // The ping is last in the line, so its answer proves that the connection got past the warning
    // and the error. With sentOnly the box messages stay in the queue, and had they been sent
    // instead of posted, the connection would not depend on the queue in this way.
    EXPECT_TRUE(PumpUntil([this] { return m_server->Received().find("<pong/>") != std::string::npos; }, 10000, true));
    EXPECT_EQ(before, m_controller->Boxes().size());

    // Now the posted messages are handled. With 0 boxes before, the new ones are at index 0 and 1,
    // in the order in which the server sent them.
    PumpUntil([&] { return m_controller->Boxes().size() >= before + 2; });
    std::vector<std::wstring> boxes = m_controller->Boxes();
    std::vector<UINT> icons = m_controller->BoxIcons();
    ASSERT_EQ(before + 2, boxes.size());
    EXPECT_EQ(L"Check the address", boxes[before]);
    // An error without a text still gives a box, with an empty string.
    EXPECT_EQ(L"", boxes[before + 1]);
    // The warning is shown with the error icon too.
    EXPECT_EQ((UINT)MessageBoxIconError, icons[before]);
    EXPECT_EQ((UINT)MessageBoxIconError, icons[before + 1]);
    EXPECT_TRUE(m_manager->IsOnline());
}

TEST_F(LogOnTest, DataThatCannotBeReceivedIsReportedToTheUser)
{
    ResultHolder result(LogOnAs(_T("driver"), _T("secret")));
    ASSERT_TRUE(result.p != nullptr && result->IsOk());
    ASSERT_TRUE(WaitForUpdate());
    PumpFor(50);
    size_t before = m_controller->Boxes().size();
    // A payload whose stream is not zlib's, then one that does not parse whole.
    ASSERT_TRUE(m_server->Do("compressed-raw 10 aGVsbG8gd29ybGQ="));
    // The outer element is never closed, but the code inside it is complete. If LOST turned up in
    // the store, the payload would have been applied in part.
    ASSERT_TRUE(m_server->Do("compressed auto <ecs><ec id=\"LOST\"/>"));
    // Fatal on failure, because the lines below index two new boxes.
    ASSERT_TRUE(PumpUntil([&] { return m_controller->Boxes().size() >= before + 2; }));
    std::vector<std::wstring> boxes = m_controller->Boxes();
    EXPECT_EQ(L"Some data from the server could not be received.", boxes[before]);
    EXPECT_EQ(L"Some data from the server could not be received.", boxes[before + 1]);
    EXPECT_EQ((UINT)MessageBoxIconError, m_controller->BoxIcons()[before]);
    // Nothing of the broken payload reached the store, and the connection stays.
    CDataStore& store = m_controller->Store();
    for (INT_PTR i = 0; i < store.GetEventCodes().GetSize(); i++)
        EXPECT_NE(L"LOST", Wide(((CEventCode*)store.GetEventCodes()[i])->GetId()));
    EXPECT_TRUE(m_manager->IsOnline());
}

// A server that goes silent before it ends the update is left after a few keep-alive
// intervals; the wait cursor goes while the reconnect runs, and the new connection asks again.
TEST_F(LogOnTest, AnUpdateThatNeverEndsIsLeft)
{
    // Without data the update stays pending after the log-on, which is the state this test starts
    // from.
    ASSERT_TRUE(m_server->Do("data off"));
    // Set before the log-on, so that the connection starts with the short interval.
    GetPropertyStore()->SetInt(_T("ConnValidation"), 1);
    ResultHolder result(LogOnAs(_T("driver"), _T("secret")));
    ASSERT_TRUE(result.p != nullptr && result->IsOk());
    ASSERT_TRUE(PumpUntil([this] { return m_manager->IsUpdatePending() && m_controller->IsWaitCursorShown(); }));

    ASSERT_TRUE(m_server->Do("silent on"));
    // Refusing new connections holds the manager in its reconnect, so that the state in between
    // can be seen.
    ASSERT_TRUE(m_server->Do("refuse on"));
    // IsConnected is true here because the manager is trying to connect again.
    EXPECT_TRUE(PumpUntil([this] { return m_manager->IsConnected() && !m_controller->IsWaitCursorShown(); }, 30000));
    EXPECT_FALSE(m_manager->IsUpdatePending());

    ASSERT_TRUE(m_server->Do("refuse off"));
    EXPECT_TRUE(PumpUntil([this] {
        // The server still sends no data, so the repeated request stays pending and the wait
        // cursor is back. The count of log-ons tells this from the first connection.
        return m_server->LogOns() >= 2 && m_manager->IsUpdatePending() && m_controller->IsWaitCursorShown();
    }, 30000));
}
