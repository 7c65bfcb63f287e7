#include <gtest/gtest.h>
#include <climits>
#include <memory>
#include "app/DataStore.h"
#include "app/DownlinkHandler.h"
#include "app/HistoryItem.h"
#include "app/OutgoingMessage.h"
#include "app/OutgoingQueue.h"
#include "app/UserData.h"
#include "messaging/Base64.h"
#include "ui/AlphaImage.h"
#include "UserDataTestSupport.h"

namespace
{

std::string Narrow(const std::wstring& text)
{
    std::string out;
    for (wchar_t c : text)
        out += (char)c;
    return out;
}

std::string Base64Of(const std::string& bytes)
{
    return Narrow(W(Base64Encode((const BYTE*)bytes.data(), (int)bytes.size())));
}

std::string SmallPng()
{
    int count = 0;
    BYTE* bytes = Base64Decode(CString(SmallPngBase64()), &count);
    std::string png((const char*)bytes, count);
    delete[] bytes;
    return png;
}

// A PNG header that claims a picture far larger than any icon.
std::string HugePngHeader()
{
    std::string png = SmallPng();
    const unsigned char side[4] = { 0x00, 0x00, 0x27, 0x10 };   // 10000
    png.replace(16, 4, (const char*)side, 4);
    png.replace(20, 4, (const char*)side, 4);
    return png;
}

class DownlinkTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        app = tmp.Path() + L"\\app";
        ASSERT_TRUE(CreateDirectoryW(app.c_str(), NULL));
        ASSERT_TRUE(CreateDirectoryW((tmp / L"outside").c_str(), NULL));
        ASSERT_TRUE(WriteFileBytes(tmp / L"outside\\keep.txt", "keep"));
        ASSERT_TRUE(controller.CreateWindowForMessages());
        store = controller.GetDataStore();
        store->SetAppFolder(app.c_str());
        store->SetClock(&clock);
        handler.reset(new CDownlinkHandler(store, &controller));
    }

    void TearDown() override
    {
        handler.reset();
        if (store != nullptr)
            store->ClearAll();
    }

    // As the stream delivers them: elements inside one open root.
    BOOL Feed(const std::string& xml) { return FeedXml(handler.get(), "<stream>" + xml + "</stream>"); }

    CEventCode* Code(INT_PTR index)
    {
        const CPtrArray& codes = store->GetEventCodes();
        return index < codes.GetSize() ? (CEventCode*)codes[index] : NULL;
    }

    std::wstring UserFolder() { return W(store->GetUserFolder()); }

    TempDir tmp;
    std::wstring app;
    CFixedClock clock{1700000000};
    CTestController controller{_T("alice")};
    CDataStore* store = nullptr;
    std::unique_ptr<CDownlinkHandler> handler;
};

TEST_F(DownlinkTest, ElementsInAnyLetterCaseChangeTheStore)
{
    ASSERT_TRUE(Feed(
        "<update><ECS><Ec ID=\"E1\" NM=\"One\" US=\"3\" Rw=\"0\" EP=\"-1\" SPE=\"1\" unknown=\"x\">"
        "<LO id=\"L1\" Nm=\"Dock\"/><lo ID=\"L2\"/></Ec><ec id=\"E2\"/><ec id=\"E1\"/></ECS>"
        "<lo id=\"stray\"/><efv id=\"stray\"/>"
        "<Es ESIU=\"2\" ESLC=\"Status\"><EFV ID=\"v1\" EFVT=\"Damaged\"/></Es>"
        "<Setting KEY=\"gps_mode\" VALUE=\" 2\"/>"
        "<ARTICLES><Article ID=\"A1\" NAME=\"Box\" COUNT=\"5\"/><article id=\"A1\" name=\"Box2\" count=\"99999999999\"/></ARTICLES>"
        "<History_Item MESSAGE_GUID=\"g1\" TIMESTAMP=\"1700000000\" ACKED=\"0\" FAILED=\"7\" ITEM_COUNT=\"4\"/>"
        "<history_item message_guid=\"g2\" timestamp=\"1700000000\" acked=\"0\" failed=\"0\" item_count=\"1\"/>"
        "<Reliable_Response GUID=\"g2\" TYPE=\"PACKAGE_HEADER\" RESULT_CODE=\"SUCCESS\"/>"
        "<los/></update>"));

    ASSERT_EQ(3, store->GetEventCodes().GetSize());
    CEventCode* first = Code(0);
    EXPECT_EQ(L"E1", W(first->GetId()));
    EXPECT_EQ(L"One", W(first->GetName()));
    EXPECT_TRUE(first->GetUs());
    EXPECT_FALSE(first->GetRw());
    EXPECT_TRUE(first->GetEp());
    EXPECT_TRUE(first->GetSpe());
    ASSERT_EQ(2, first->GetLocationCount());
    EXPECT_EQ(L"Dock", W(first->GetLocation(0)->GetName()));
    EXPECT_EQ(L"L2", W(first->GetLocation(1)->GetId()));
    EXPECT_EQ(L"E2", W(Code(1)->GetId()));
    EXPECT_EQ(0, Code(1)->GetLocationCount());
    EXPECT_EQ(L"E1", W(Code(2)->GetId()));    // a repeated id is added again

    CEventStatus* status = store->GetEventStatus();
    ASSERT_NE((CEventStatus*)NULL, status);
    EXPECT_TRUE(status->GetEsiu());
    EXPECT_EQ(L"Status", W(status->GetEslc()));
    ASSERT_EQ(1, status->GetValueCount());
    EXPECT_EQ(L"Damaged", W(status->GetValue(0)->GetEfvt()));
    status->Release();

    EXPECT_EQ(2, store->GetSettingInt(_T("gps_mode"), 0));
    ASSERT_EQ(1, store->GetArticles().GetSize());
    CArticle* article = (CArticle*)store->GetArticles()[0];
    EXPECT_EQ(L"Box2", W(article->GetName()));
    EXPECT_EQ(INT_MAX, article->GetCount());

    CHistoryItem* item = store->FindHistoryItem(_T("g1"));
    ASSERT_NE((CHistoryItem*)NULL, item);
    EXPECT_FALSE(item->IsAcked());
    EXPECT_TRUE(item->IsFailed());
    EXPECT_EQ(4, item->GetItemCount());

    // The answer reached the controller, which acknowledged its registration.
    CHistoryItem* answered = store->FindHistoryItem(_T("g2"));
    ASSERT_NE((CHistoryItem*)NULL, answered);
    EXPECT_TRUE(answered->IsAcked());
    EXPECT_FALSE(answered->IsFailed());
    EXPECT_TRUE(controller.TakeMessages().empty());
}

TEST_F(DownlinkTest, ListsReplaceTheirMembersAndCutRecordsAreDropped)
{
    ASSERT_TRUE(Feed("<ecs><ec id=\"A\"/><ec id=\"B\"/></ecs><articles><article id=\"x\"/></articles>"));
    ASSERT_TRUE(Feed("<ecs/><ec id=\"C\"/><ec id=\"D\"/><articles/>"));
    ASSERT_EQ(2, store->GetEventCodes().GetSize());
    EXPECT_EQ(L"C", W(Code(0)->GetId()));
    EXPECT_EQ(L"D", W(Code(1)->GetId()));
    EXPECT_EQ(0, store->GetArticles().GetSize());

    // The stream breaks inside an article and an event code: neither is stored.
    EXPECT_FALSE(Feed("<articles><article id=\"y\" count=\"1\"/><article id=\"z\"></articles>"));
    EXPECT_FALSE(Feed("<ecs><ec id=\"E\"><lo id=\"L\"/>"));
    EXPECT_EQ(1, store->GetArticles().GetSize());
    EXPECT_EQ(0, store->GetEventCodes().GetSize());
    // A start tag inside an unfinished one replaces it; the half-built record is released.
    handler->OnStartElement(NULL, _T("ec"), NULL);
    LPCTSTR inner[] = { _T("id"), _T("inner"), NULL };
    handler->OnStartElement(NULL, _T("ec"), inner);
    handler->OnEndElement(NULL, _T("ec"));
    handler->OnEndElement(NULL, _T("ec"));
    ASSERT_EQ(1, store->GetEventCodes().GetSize());
    EXPECT_EQ(L"inner", W(Code(0)->GetId()));
}

TEST_F(DownlinkTest, IconsAreWrittenToTheUsersFolderAndLoaded)
{
    std::string png = SmallPng();
    ASSERT_TRUE(Feed("<ec id=\"E1\" ip=\"e1.png\" ic=\"" + Base64Of(png) + "\"/>"));
    EXPECT_EQ(png, Bytes(UserFolder() + L"e1.png"));
    ASSERT_NE((CAlphaImage*)NULL, Code(0)->GetIcon());
    EXPECT_EQ(3, Code(0)->GetIcon()->GetWidth());
    EXPECT_EQ(2, Code(0)->GetIcon()->GetHeight());

    // Without "ic" the icon comes from the file written before (as when "data.dat" is read).
    ASSERT_TRUE(Feed("<ec id=\"E2\" ip=\"e1.png\"/><ec id=\"E3\" ip=\"missing.png\"/>"));
    ASSERT_EQ(3, store->GetEventCodes().GetSize());
    EXPECT_NE((CAlphaImage*)NULL, Code(1)->GetIcon());
    EXPECT_EQ((CAlphaImage*)NULL, Code(2)->GetIcon());
    // The icon stays in its file: "ic" is never written back.
    ASSERT_TRUE(store->SaveData());
    std::string data = Bytes(UserFolder() + L"data.dat");
    EXPECT_NE(std::string::npos, data.find("ip=\"e1.png\""));
    EXPECT_EQ(std::string::npos, data.find("ic="));
    EXPECT_TRUE(controller.TakeMessages().empty());
}

TEST_F(DownlinkTest, HostileIconsAreRefusedAndTouchNoOtherFile)
{
    ASSERT_TRUE(WriteFileBytes(UserFolder() + L"data.dat", "<data user=\"alice\"/>"));
    ASSERT_TRUE(WriteFileBytes(UserFolder() + L"package_header_history.dat", "<history_items/>"));
    const std::vector<std::wstring> before = FilesBelow(tmp.Path());
    std::string png = Base64Of(SmallPng());

    const std::string tooLarge = Base64Of(std::string(MaxIconFileBytes + 1, 'x'));
    const std::string tooLong = std::string(Base64EncodedLength(MaxIconFileBytes) + 2000, 'A');
    std::vector<std::string> cases = {
        "ip=\"..\\evil.png\"", "ip=\"../evil.png\"", "ip=\"..\\..\\outside\\keep.txt\"",
        "ip=\"C:\\evil.png\"", "ip=\"\\evil.png\"", "ip=\"\\\\server\\share\\x.png\"",
        "ip=\"sub\\x.png\"", "ip=\"sub/x.png\"", "ip=\"evil.png:stream\"",
        "ip=\"con.png\"", "ip=\"CON\"", "ip=\"COM1\"", "ip=\"lpt9.txt\"", "ip=\"NUL\"", "ip=\"Aux.ico\"",
        "ip=\"data.dat\"", "ip=\"DATA.DAT\"", "ip=\"package_header_history.dat\"", "ip=\"data.dat.tmp\"",
        "ip=\"img\"", "ip=\".hidden\"", "ip=\"..\"", "ip=\".\"", "ip=\"a..b\"", "ip=\"trailing.\"",
        "ip=\"" + std::string(MaxIconNameLength + 1, 'a') + "\"", "ip=\"space name.png\"",
        "ip=\"\xC3\xBCml.png\"", "ip=\"\"", "ip=\"star*.png\"", "ip=\"what?.png\"", "ip=\"x%2e.png\"",
        "ip=\"tab&#9;.png\"", "",
    };
    for (std::string& c : cases)
        c += " ic=\"" + png + "\"";
    cases.push_back("ip=\"big.png\" ic=\"" + tooLarge + "\"");
    cases.push_back("ip=\"long.png\" ic=\"" + tooLong + "\"");
    cases.push_back("ip=\"odd.png\" ic=\"a\"");
    cases.push_back("ip=\"empty.png\" ic=\"\"");

    int stored = 0;
    for (const std::string& attributes : cases)
    {
        SCOPED_TRACE(attributes.substr(0, 80));
        EXPECT_TRUE(Feed("<ec id=\"hostile\" " + attributes + "/>"));
        ASSERT_EQ(++stored, store->GetEventCodes().GetSize());
        EXPECT_EQ((CAlphaImage*)NULL, Code(stored - 1)->GetIcon());
        EXPECT_EQ(before, FilesBelow(tmp.Path()));
        EXPECT_EQ("<data user=\"alice\"/>", Bytes(UserFolder() + L"data.dat"));
        EXPECT_EQ("<history_items/>", Bytes(UserFolder() + L"package_header_history.dat"));
        EXPECT_EQ("keep", Bytes(tmp / L"outside\\keep.txt"));
    }
    // The user hears of it once per list, on the user-interface thread.
    std::vector<std::wstring> messages = controller.TakeMessages();
    ASSERT_EQ(1u, messages.size());
    EXPECT_EQ(L"Some event code icons could not be saved.", messages[0]);
    EXPECT_EQ(16u, controller.iconTypes[0]);
    EXPECT_EQ((int)cases.size(), handler->GetUnsavedIconCount());
    EXPECT_TRUE(Feed("<ecs/><ec ip=\"..\" ic=\"" + png + "\"/>"));
    EXPECT_EQ(1u, controller.TakeMessages().size());

    // A picture that claims to be huge is stored as sent but never decoded.
    ASSERT_TRUE(Feed("<ec id=\"huge\" ip=\"huge.png\" ic=\"" + Base64Of(HugePngHeader()) + "\"/>"));
    EXPECT_TRUE(FileExists(UserFolder() + L"huge.png"));
    EXPECT_EQ((CAlphaImage*)NULL, Code(store->GetEventCodes().GetSize() - 1)->GetIcon());
    // Letters, digits, "-", "_" and inner dots make an ordinary name.
    ASSERT_TRUE(Feed("<ec id=\"ok\" ip=\"E-1_v2.icon.PNG\" ic=\"" + png + "\"/>"));
    EXPECT_NE((CAlphaImage*)NULL, Code(store->GetEventCodes().GetSize() - 1)->GetIcon());
}

TEST_F(DownlinkTest, IconsGoIntoTheMappedFolderOfAnyUserAndNowhereWithoutOne)
{
    std::string png = Base64Of(SmallPng());
    controller.SetUser(_T("..\\.."));
    ASSERT_TRUE(Feed("<ec id=\"E\" ip=\"e.png\" ic=\"" + png + "\"/>"));
    EXPECT_NE((CAlphaImage*)NULL, Code(0)->GetIcon());
    controller.SetUser(_T(""));
    ASSERT_TRUE(Feed("<ec id=\"F\" ip=\"f.png\" ic=\"" + png + "\"/>"));
    EXPECT_EQ((std::vector<std::wstring>{ L"app\\..%5C%2E%2E\\e.png", L"outside\\keep.txt" }), FilesBelow(tmp.Path()));
}

TEST_F(DownlinkTest, MalformedCallsAreIgnored)
{
    // What a parser never sends, and what a broken one might.
    LPCTSTR unpaired[] = { _T("id"), NULL };
    LPCTSTR noValue[] = { _T("key"), _T("k"), _T("value"), NULL, NULL };
    handler->OnStartElement(NULL, NULL, NULL);
    handler->OnEndElement(NULL, NULL);
    handler->OnEndElement(NULL, _T("ec"));
    handler->OnEndElement(NULL, _T("es"));
    handler->OnEndElement(NULL, _T("article"));
    handler->OnStartElement(NULL, _T("lo"), unpaired);
    handler->OnStartElement(NULL, _T("ec"), unpaired);
    handler->OnStartElement(NULL, _T("lo"), NULL);
    handler->OnEndElement(NULL, _T("ec"));
    handler->OnStartElement(NULL, _T("setting"), noValue);
    handler->OnStartElement(NULL, _T("history_item"), NULL);
    handler->OnStartElement(NULL, _T("reliable_response"), NULL);
    handler->OnCharacterData(NULL, _T("text"), 4);
    ASSERT_EQ(1, store->GetEventCodes().GetSize());
    EXPECT_EQ(L"", W(Code(0)->GetId()));
    EXPECT_EQ(1, Code(0)->GetLocationCount());
    EXPECT_NE((CSetting*)NULL, store->FindSetting(_T("k")));
    // A history item without a timestamp is older than 7 days.
    EXPECT_EQ(0, store->GetHistory().GetSize());
    // An answer without a guid names no queued document.
    EXPECT_EQ(0, controller.GetQueue()->GetCount());

    // Nesting beyond the reader's limit ends the parse; nothing half-built is kept.
    std::string deep = "<ec id=\"deep\">";
    for (int i = 0; i < 300; i++)
        deep += "<x>";
    EXPECT_FALSE(Feed(deep));
    EXPECT_FALSE(Feed("<ec id=\"a\" id=\"b\"/>"));
    EXPECT_FALSE(Feed("<ec id=\"a\"\x01/>"));
    EXPECT_EQ(1, store->GetEventCodes().GetSize());
}

} // namespace
