#include "LogOnTestSupport.h"
#include <time.h>
#include <atomic>
#include <thread>
#include "app/HistoryItem.h"
#include "app/OutgoingMessage.h"
#include "app/QueueSenderThread.h"
#include "messaging/GuidText.h"
#include "messaging/XMLElement.h"

namespace
{

// The real time, with the sender's 5-second pause cut to a moment.
class CShortPauseClock : public CQueueClock
{
public:
    virtual __int64 GetNow() { return (__int64)_time64(NULL); }
    virtual BOOL Wait(DWORD, HANDLE stopEvent)
    {
        return stopEvent != NULL && WaitForSingleObject(stopEvent, 50) == WAIT_OBJECT_0;
    }
};

std::string FileText(const CString& path)
{
    std::string bytes;
    return ReadFileBytes(Wide(path), bytes) ? bytes : "<missing>";
}

}

TEST_F(LogOnTest, TheSenderDeliversQueuedRegistrations)
{
    CShortPauseClock clock;
    COutgoingQueue& queue = m_controller->Queue();
    CDataStore& store = m_controller->Store();

    const struct { const char* resultCode; bool removed; bool acked; } cases[] = {
        { "PERMANENT_ERROR", false, false },
        { "SUCCESS", true, true },
    };
    bool loggedOn = false;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.resultCode);
        ASSERT_TRUE(m_server->Do(std::string("reliable ") + c.resultCode));
        int answered = m_server->Requests("reliables");

        // A registration as the controller queues it: the "ph" document and its history line.
        CXMLElement ph(_T("ph"));
        ph.AddAttribute(_T("pg"), _T("header-1"));
        ph.AddAttribute(_T("ev"), _T("DLV"));
        CString guid = m_controller->Service().Enqueue(&ph);
        ASSERT_FALSE(guid.IsEmpty());
        CString file = queue.GetFilePath(guid);

        CQueueSenderThread sender(m_manager, &queue, &clock);
        if (!loggedOn)
        {
            // Nothing goes out while offline, and nothing is lost.
            EXPECT_FALSE(sender.RunCycle());
            EXPECT_NE("<missing>", FileText(file));
            ResultHolder result(LogOnAs(_T("driver"), _T("secret")));
            ASSERT_TRUE(result.p != nullptr && result->IsOk());
            ASSERT_TRUE(WaitForUpdate());
            loggedOn = true;
        }
        CHistoryItem* item = new CHistoryItem();
        item->SetMessageGuid(guid);
        item->SetEventName(_T("Delivered"));
        item->SetTimestamp((__int64)_time64(NULL));
        item->SetItemCount(2);
        store.AddHistoryItem(item);
        item->Release();
        ASSERT_TRUE(store.SaveHistory());

        ASSERT_TRUE(sender.Start());
        bool answeredInTime = PumpUntil([&] { return m_server->Requests("reliables") == answered + 1; });
        EXPECT_TRUE(answeredInTime);
        // The answer is applied on the receive thread right after it arrives.
        PumpUntil([&] { return c.removed ? FileText(file) == "<missing>" : FileText(file).find("failed_attempts=\"1\"") != std::string::npos; }, 20000);
        sender.Stop();

        std::string sent = m_server->Received();
        EXPECT_NE(std::string::npos, sent.find("<reliable guid=\"" + Narrow(guid) + "\" content=\"&lt;ph pg=&quot;header-1&quot;"))
            << sent;
        CHistoryItem* line = store.FindHistoryItem(guid);
        ASSERT_NE(nullptr, line);
        EXPECT_EQ(c.acked, line->IsAcked() != FALSE);
        EXPECT_FALSE(line->IsFailed());
        std::string history = FileText(store.GetFilePath(CDataStore::HistoryFileName()));
        size_t at = history.find(Narrow(guid));
        ASSERT_NE(std::string::npos, at) << history;
        size_t begin = history.rfind("<history_item", at);
        std::string element = history.substr(begin, history.find("/>", at) - begin);
        EXPECT_EQ(c.acked, element.find("acked=\"1\"") != std::string::npos) << element;
        if (c.removed)
        {
            EXPECT_EQ("<missing>", FileText(file));
            COutgoingMessage* entry = queue.GetEntry(guid);
            EXPECT_EQ(nullptr, entry);
            if (entry != nullptr)
                entry->Release();
        }
        else
        {
            EXPECT_NE(std::string::npos, FileText(file).find("failed_attempts=\"1\"")) << FileText(file);
            COutgoingMessage* entry = queue.GetEntry(guid);
            ASSERT_NE(nullptr, entry);
            EXPECT_EQ(1, entry->GetFailedAttempts());
            entry->Release();
        }
        // One answer, one send: the entry is not due again for minutes.
        EXPECT_EQ(answered + 1, m_server->Requests("reliables"));
    }
}

// A signer's name with letters that the device's code page lacks reaches the server as it
// was typed, and nothing is left behind for the sender to retry.
TEST_F(LogOnTest, RegistrationsWithLettersOutsideTheCodePageAreDelivered)
{
    ASSERT_TRUE(m_server->Do("reliable SUCCESS"));
    ResultHolder result(LogOnAs(_T("driver"), _T("secret")));
    ASSERT_TRUE(result.p != nullptr && result->IsOk());
    ASSERT_TRUE(WaitForUpdate());

    CXMLElement ph(_T("ph"));
    ph.AddAttribute(_T("pg"), _T("header-1"));
    CXMLElement* sig = ph.AddTextChild(_T("sig"), NULL);
    sig->AddAttribute(_T("name"), L"Ma\x0142gorzata \x017B\x00F3\x0142\x0107 \x00F8 \xD83D\xDE00");
    ph.AddTextChild(_T("note"), L"\x0141\x00F3" L"d\x017A <&> \x4E2D");
    CString guid = m_controller->Service().Enqueue(&ph);
    ASSERT_FALSE(guid.IsEmpty());
    CString file = m_controller->Queue().GetFilePath(guid);

    CShortPauseClock clock;
    CQueueSenderThread sender(m_manager, &m_controller->Queue(), &clock);
    sender.SetService(&m_controller->Service());
    ASSERT_TRUE(sender.Start());
    bool removed = PumpUntil([&] { return FileText(file) == "<missing>"; });
    sender.Stop();
    EXPECT_TRUE(removed) << FileText(file);

    std::string answer = m_server->Command("document?");
    ASSERT_EQ(0u, answer.find("ok ")) << answer;
    EXPECT_EQ(Narrow(ph.GetXml()), HexDecode(answer.substr(3)));
    EXPECT_TRUE(m_controller->Boxes().empty());
}

// The user-interface thread asks for the online state while a large document is on its way.
TEST_F(LogOnTest, TheOnlineStateIsAnsweredDuringAnUpload)
{
    ResultHolder result(LogOnAs(_T("driver"), _T("secret")));
    ASSERT_TRUE(result.p != nullptr && result->IsOk());
    ASSERT_TRUE(WaitForUpdate());
    // The server takes the start of the document and then nothing: far more than any socket
    // buffers hold stays to be sent.
    ASSERT_TRUE(m_server->Do("hold 4096"));

    COutgoingMessage* entry = new COutgoingMessage();
    CString guid;
    NewGuidText(guid);
    entry->SetGuid(guid);
    entry->SetContent(CString(_T("<ph n=\"")) + CString(_T('x'), 16 * 1024 * 1024) + _T("\"/>"));
    std::atomic<int> sendResult(-1);
    std::thread upload([&] { sendResult = m_manager->SendEntry(entry); });
    struct Releaser
    {
        CTestServer& server;
        std::thread& upload;
        COutgoingMessage* entry;
        ~Releaser()
        {
            server.Do("hold off");
            upload.join();
            entry->Release();
        }
    } releaser{ *m_server, upload, entry };
    ASSERT_TRUE(m_server->Do("wait-received 10000 <reliable guid=\"" + Narrow(guid) + "\""));

    // What the answers are is not the point (the network count is the device's), only that
    // they come while the upload goes on.
    std::atomic<bool> answered(false);
    std::atomic<bool> connecting(true);
    std::thread asker([&] {
        m_manager->IsOnline();
        connecting = m_manager->IsConnected() != FALSE;
        answered = true;
    });
    bool inTime = PumpUntil([&] { return answered.load(); });
    bool stillUploading = sendResult == -1;
    ASSERT_TRUE(m_server->Do("hold off"));
    asker.join();
    EXPECT_TRUE(inTime);
    EXPECT_TRUE(stillUploading);
    EXPECT_FALSE(connecting);

    EXPECT_TRUE(PumpUntil([&] { return sendResult != -1; }, 30000));
    EXPECT_EQ(CQueueConnection::EntrySent, sendResult.load());
}
