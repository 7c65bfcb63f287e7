#include "app/QueueSenderThread.h"
#include <gtest/gtest.h>
#include <atomic>
#include <functional>
#include <utility>
#include "messaging/XMLElement.h"
#include "QueueTestSupport.h"

namespace
{

const __int64 kStart = 1700000000;

// Each pause of the sender moves the time on by its length at once.
class CSteppedClock : public CQueueClock
{
public:
    CSteppedClock(__int64 start, __int64 end) : now(start), end(end) {}

    virtual __int64 GetNow() { return now; }
    virtual BOOL Wait(DWORD milliseconds, HANDLE stopEvent)
    {
        waits.push_back(milliseconds);
        now += milliseconds / 1000;
        if (stopEvent != NULL && WaitForSingleObject(stopEvent, 0) == WAIT_OBJECT_0)
            return TRUE;
        return now >= end;
    }

    __int64 now;
    __int64 end;
    std::vector<DWORD> waits;
};

// Stands in for the connection manager: online by a schedule, records what it is handed
// and, when told to, answers each entry at once as the server would.
class CStandInConnection : public CQueueConnection
{
public:
    CStandInConnection(CSteppedClock& clock, COutgoingQueue& queue)
        : clock(clock), queue(queue), online([](__int64) { return true; }), service(NULL), sendResult(EntrySent) {}

    virtual BOOL IsOnline()
    {
        counts.push_back(std::make_pair(clock.now, queue.GetCount()));
        return online(clock.now);
    }
    virtual EntrySendResult SendEntry(COutgoingMessage* entry)
    {
        sends.push_back(std::make_pair(clock.now - kStart, Str(entry->GetGuid())));
        CXMLElement* element = entry->ToXml();
        texts.push_back(Str(element->GetXml()));
        delete element;
        if (service != NULL)
        {
            CReliableResponse* response = NewResponse(entry->GetGuid(), _T("PACKAGE_HEADER"), answer);
            service->OnServerResult(response);
            response->Release();
        }
        return sendResult;
    }

    CSteppedClock& clock;
    COutgoingQueue& queue;
    std::function<bool(__int64)> online;
    CQueueService* service;
    CString answer;
    EntrySendResult sendResult;
    std::vector<std::pair<__int64, std::wstring>> sends;   // seconds after the start, guid
    std::vector<std::wstring> texts;
    std::vector<std::pair<__int64, int>> counts;           // queue size at each cycle's start
};

void RunSender(CQueueSenderThread& sender)
{
    ASSERT_TRUE(sender.Start());
    EXPECT_EQ(THREAD_PRIORITY_LOWEST, GetThreadPriority(sender.m_hThread));
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sender.m_hThread, 60000));
    sender.Stop();
    EXPECT_FALSE(sender.IsRunning());
}

} // namespace

TEST(QueueSender, OneEntryPerCycleAndResentEveryMinute)
{
    for (BOOL sendResult : { TRUE, FALSE })   // a failed send waits like one that went out
    {
        TempDir dir;
        COutgoingQueue queue((dir / L"msg").c_str());
        CString a = NewGuid(), b = NewGuid();
        ASSERT_TRUE(AddEntry(queue, a, _T("<ph/>")));
        ASSERT_TRUE(AddEntry(queue, b, _T("<ia/>")));
        CSteppedClock clock(kStart, kStart + 130);
        CStandInConnection connection(clock, queue);
        connection.sendResult = sendResult ? CQueueConnection::EntrySent : CQueueConnection::EntryNotSent;
        CQueueSenderThread sender(&connection, &queue, &clock);
        RunSender(sender);

        std::vector<std::pair<__int64, std::wstring>> expected = {
            { 0, Str(a) }, { 5, Str(b) }, { 60, Str(a) }, { 65, Str(b) }, { 120, Str(a) }, { 125, Str(b) },
        };
        EXPECT_EQ(expected, connection.sends);
        ASSERT_FALSE(connection.texts.empty());
        EXPECT_EQ(L"<reliable guid=\"" + Str(a) + L"\" content=\"&lt;ph/&gt;\" failed_attempts=\"0\"/>", connection.texts[0]);
        EXPECT_EQ(26u, clock.waits.size());
        for (DWORD wait : clock.waits)
            EXPECT_EQ(5000u, wait);
        EXPECT_EQ(2, queue.GetCount());
    }
}

// A failure is the server's "PERMANENT_ERROR" or a document that can never be sent (its
// own content): either way the entry backs off and is given up, and nothing is resent for ever.
TEST(QueueSender, BacksOffAfterFailuresAndGivesUpAfterTheTwentieth)
{
    for (bool refused : { false, true })
    {
        SCOPED_TRACE(refused ? "refused by the connection" : "answered PERMANENT_ERROR");
        TempDir dir;
        std::wstring folder = dir / L"msg";
        COutgoingQueue queue(folder.c_str());
        CString guid = NewGuid();
        ASSERT_TRUE(AddEntry(queue, guid, _T("<ph/>")));
        CRecordingHistory history;
        CQueueService service(&queue, &history);
        CSteppedClock clock(kStart, kStart + 14000);
        CStandInConnection connection(clock, queue);
        if (refused)
        {
            connection.sendResult = CQueueConnection::EntryRefused;
        }
        else
        {
            connection.service = &service;
            connection.answer = _T("PERMANENT_ERROR");
        }
        CQueueSenderThread sender(&connection, &queue, &clock);
        sender.SetService(&service);
        RunSender(sender);

        // After n failures the next attempt waits (n + 1) minutes.
        std::vector<std::pair<__int64, std::wstring>> expected;
        __int64 at = 0;
        for (int failures = 0; failures < 20; failures++)
        {
            expected.push_back(std::make_pair(at, Str(guid)));
            at += (failures + 2) * 60;
        }
        EXPECT_EQ(expected, connection.sends);
        ASSERT_EQ(20u, connection.texts.size());
        EXPECT_NE(std::wstring::npos, connection.texts[19].find(L"failed_attempts=\"19\""));
        EXPECT_EQ((std::vector<std::wstring>{ L"failed " + Str(guid), L"save" }), history.calls);

        // Dropped unsent when next due: 21 minutes after the last attempt, file and all.
        __int64 removedAt = -1;
        for (size_t i = 1; i < connection.counts.size() && removedAt < 0; i++)
        {
            if (connection.counts[i].second == 0)
                removedAt = connection.counts[i - 1].first - kStart;
        }
        EXPECT_EQ(expected.back().first + 21 * 60, removedAt);
        EXPECT_EQ(0, queue.GetCount());
        EXPECT_TRUE(ListFiles(folder).empty());
    }
}

// Without the controller's service a refused entry is still counted, in the queue and its file.
TEST(QueueSender, RefusedEntryIsCountedInItsFile)
{
    TempDir dir;
    std::wstring folder = dir / L"msg";
    COutgoingQueue queue(folder.c_str());
    CString guid = NewGuid();
    ASSERT_TRUE(AddEntry(queue, guid, _T("<ph/>")));
    CSteppedClock clock(kStart, kStart + 10);
    CStandInConnection connection(clock, queue);
    connection.sendResult = CQueueConnection::EntryRefused;
    CQueueSenderThread sender(&connection, &queue, &clock);
    RunSender(sender);

    EXPECT_EQ(1u, connection.sends.size());
    COutgoingQueue reloaded(folder.c_str());
    COutgoingMessage* entry = reloaded.GetEntry(guid);
    ASSERT_NE(nullptr, entry);
    EXPECT_EQ(1, entry->GetFailedAttempts());
    entry->Release();
}

TEST(QueueSender, OfflineSendsAndDropsNothing)
{
    TempDir dir;
    std::wstring folder = dir / L"msg";
    COutgoingQueue queue(folder.c_str());
    CString failed = NewGuid(), fresh = NewGuid();
    ASSERT_TRUE(AddEntry(queue, failed, _T("<ph/>"), 20));
    ASSERT_TRUE(AddEntry(queue, fresh, _T("<ia/>")));
    CSteppedClock clock(kStart, kStart + 110);
    CStandInConnection connection(clock, queue);
    connection.online = [](__int64 now) { return now >= kStart + 100; };
    CQueueSenderThread sender(&connection, &queue, &clock);
    RunSender(sender);

    for (const auto& count : connection.counts)
    {
        if (count.first <= kStart + 100)
        {
            EXPECT_EQ(2, count.second) << count.first - kStart;
        }
    }
    // Online again: the given-up entry goes unsent, the other is sent in the next cycle.
    EXPECT_EQ((std::vector<std::pair<__int64, std::wstring>>{ { 105, Str(fresh) } }), connection.sends);
    EXPECT_EQ(1, queue.GetCount());
    EXPECT_EQ(std::vector<std::wstring>{ Str(fresh) + L".msg" }, ListFiles(folder));
}

TEST(QueueSender, SystemClockPauseEndsAtStop)
{
    TempDir dir;
    COutgoingQueue queue((dir / L"msg").c_str());
    CSteppedClock unused(kStart, kStart);
    CStandInConnection connection(unused, queue);
    std::atomic<int> cycles(0);
    connection.online = [&](__int64) {
        cycles++;
        return false;
    };
    CQueueSenderThread sender(&connection, &queue);
    ASSERT_TRUE(sender.Start());
    EXPECT_FALSE(sender.Start());
    // Offline, the first cycle ends in the pause.
    for (DWORD start = GetTickCount(); cycles == 0 && GetTickCount() - start < 20000;)
        Sleep(10);
    ASSERT_GT(cycles.load(), 0);
    DWORD before = GetTickCount();
    sender.Stop();
    EXPECT_LT(GetTickCount() - before, 4000u);   // not the rest of a 5-second pause
    EXPECT_FALSE(sender.IsRunning());
    EXPECT_GE(connection.counts.size(), 1u);
}
