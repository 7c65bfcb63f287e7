/*
 * Tests CTLSocket over a loopback connection and the waiter that a log-on blocks on. The socket
 * reports to a listener from its receive thread while the test thread looks on, so data is guarded
 * by a lock, the close count is interlocked, and the tests poll with Eventually(). Counts of
 * events that must come once are checked again after a short pause.
 */
#include <winsock2.h>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include "messaging/LogOnWaiter.h"
#include "messaging/TLSocket.h"
#include "ConnectionTestSupport.h"

namespace
{

class RecordingListener : public CTLSocketListener
{
public:
    void OnReceive(char* buffer, int length) override
    {
        EnterCriticalSection(&m_lock);
        m_data.append(buffer, length);
        // Reads one byte past the block: the socket must put a zero there, inside its own buffer.
        // The flag is only ever combined with AND, so a single block without it stays on record.
        m_terminated = m_terminated && buffer[length] == 0;
        LeaveCriticalSection(&m_lock);
    }
    void OnClosed() override { InterlockedIncrement(&m_closed); }
    void OnSocketMessage(LPCTSTR, int, BOOL) override {}

    // Returns a copy made under the lock, as an append on the receive thread may move the string's
    // memory at any time.
    std::string Data()
    {
        EnterCriticalSection(&m_lock);
        std::string copy = m_data;
        LeaveCriticalSection(&m_lock);
        return copy;
    }

    RecordingListener() { InitializeCriticalSection(&m_lock); }
    ~RecordingListener() { DeleteCriticalSection(&m_lock); }

    CRITICAL_SECTION m_lock;
    std::string m_data;
    bool m_terminated = true;
    volatile LONG m_closed = 0;
};

bool Eventually(const std::function<bool()>& condition, DWORD timeoutMs = 20000)
{
    // The condition is tested before the clock, so one that already holds succeeds even with a
    // time-out of 0.
    ULONGLONG deadline = GetTickCount64() + timeoutMs;
    while (!condition())
    {
        if (GetTickCount64() > deadline)
            return false;
        Sleep(10);
    }
    return true;
}

// A connected pair: the socket under test and the peer's end of it.
class SocketPair : public testing::Test
{
protected:
    void SetUp() override
    {
        // The address keeps port 0, so the system picks a free one and getsockname() reads it
        // back. Connecting before accept() works on a single thread because the listen queue
        // completes the connection.
        m_server = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = inet_addr("127.0.0.1");
        int size = sizeof(address);
        ASSERT_EQ(0, bind(m_server, (sockaddr*)&address, sizeof(address)));
        ASSERT_EQ(0, listen(m_server, 1));
        ASSERT_EQ(0, getsockname(m_server, (sockaddr*)&address, &size));
        m_socket = new CTLSocket(&m_listener);
        ASSERT_TRUE(m_socket->Create());
        ASSERT_TRUE(m_socket->Connect("127.0.0.1", ntohs(address.sin_port)));
        m_peer = accept(m_server, NULL, NULL);
        ASSERT_NE(INVALID_SOCKET, m_peer);
    }
    void TearDown() override
    {
        // TearDown() also runs when SetUp() gave up half-way, hence the checks. The socket is
        // reference-counted: it is closed, then released, not deleted.
        if (m_socket != NULL)
        {
            m_socket->Close();
            m_socket->Release();
        }
        if (m_peer != INVALID_SOCKET)
            closesocket(m_peer);
        closesocket(m_server);
    }
    std::string PeerReceive(size_t count)
    {
        std::string out;
        char buffer[4096];
        // recv() may return less than was asked for, so it is repeated. The result can be longer
        // than count, or shorter if the connection ended.
        while (out.size() < count)
        {
            int n = recv(m_peer, buffer, sizeof(buffer), 0);
            if (n <= 0)
                break;
            out.append(buffer, n);
        }
        return out;
    }

    RecordingListener m_listener;
    CTLSocket* m_socket = NULL;
    SOCKET m_server = INVALID_SOCKET;
    SOCKET m_peer = INVALID_SOCKET;
};

}

TEST_F(SocketPair, BlocksBothWaysAndThePeersClose)
{
    // TCP keeps no block boundaries, so 100000 bytes can reach the listener in many pieces; only
    // their sum and order are compared.
    std::string big(100000, 'b');
    ASSERT_EQ((int)big.size(), send(m_peer, big.data(), (int)big.size(), 0));
    ASSERT_TRUE(Eventually([&] { return m_listener.Data().size() == big.size(); }));
    EXPECT_EQ(big, m_listener.Data());
    EXPECT_TRUE(m_listener.m_terminated);

    ASSERT_TRUE(m_socket->Send("back"));
    EXPECT_EQ("back", PeerReceive(4));

    closesocket(m_peer);
    // Marked as closed, so that TearDown() does not close the handle again.
    m_peer = INVALID_SOCKET;
    ASSERT_TRUE(Eventually([&] { return m_listener.m_closed == 1; }));
    Sleep(100);
    EXPECT_EQ(1, m_listener.m_closed);
}

TEST_F(SocketPair, CloseActsOnceAndTellsNobody)
{
    m_socket->Close();
    m_socket->Close();
    char byte;
    // recv() returning 0 means an orderly end, not a reset. The listener hears nothing, since the
    // close was the owner's own doing.
    EXPECT_EQ(0, recv(m_peer, &byte, 1, 0));   // the peer sees the end
    EXPECT_FALSE(m_socket->Send("late"));
    Sleep(200);
    EXPECT_EQ(0, m_listener.m_closed);
}

TEST_F(SocketPair, AbortIsReportedOnce)
{
    // Unlike Close(), Abort() is reported to the listener, and two calls still give one report.
    m_socket->Abort();
    m_socket->Abort();
    ASSERT_TRUE(Eventually([&] { return m_listener.m_closed == 1; }));
    Sleep(100);
    EXPECT_EQ(1, m_listener.m_closed);
    EXPECT_FALSE(m_socket->Send("late"));
}

TEST(LogOnWaiter, KeepsAnEarlySignal)
{
    CLogOnWaiter waiter;
    // The signal comes before anybody waits and must not be lost. The first wait takes it without
    // delay and uses it up, so the second runs into its time-out.
    waiter.Signal();
    EXPECT_TRUE(waiter.WaitMs(0));
    EXPECT_FALSE(waiter.WaitMs(50));
    // A result counts as failed until it is set otherwise. It is given up with Release(), as it is
    // reference-counted.
    CLogOnResult* result = new CLogOnResult;
    EXPECT_FALSE(result->IsOk());
    EXPECT_EQ(CLogOnResult::StatusFailed, result->GetStatus());
    result->SetStatus(CLogOnResult::StatusOk);
    EXPECT_TRUE(result->IsOk());
    result->Release();
}

// A callback that sends to a window of the waiting thread must not hold the wait up.
TEST(LogOnWaiter, HandlesMessagesSentToTheWaitingThread)
{
    // The window belongs to this thread, so SendMessageW() from the other thread returns only once
    // this one handles sent messages.
    HWND window = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL, NULL, NULL);
    ASSERT_TRUE(window != NULL);
    CLogOnWaiter waiter;
    std::thread callback([&] {
        SendMessageW(window, WM_NULL, 0, 0);
        waiter.Signal();
    });
    // A wait that did not handle sent messages would hold up the callback before it reached
    // Signal(), and both threads would be stuck until the time-out.
    EXPECT_TRUE(waiter.Wait(5));
    callback.join();
    DestroyWindow(window);
}
