/*
 * Tests the open stream after log-on: delivery of elements, sending, compressed payloads,
 * keep-alive, reconnecting and closing. The fixtures log on in SetUp(), so log-on counts start at
 * 1 and a test that waits for the first reconnect asks for 2. Event counts run from the last
 * Clear(), which makes the number given to WaitFor() a running total. The server is driven by text
 * commands, and its "wait-" commands hold a test until the client has got far enough. Keep-alive
 * is set before the log-on and decides whether a lost stream is reconnected or simply ends.
 */
#include "ConnectionTestSupport.h"
#include <atomic>
#include <thread>

namespace
{

// In milliseconds. The pauses below are multiples of it, so they stay long enough if it is
// changed.
const DWORD kKeepAlive = 300;

// The start events of data elements, in order.
std::vector<std::string> Starts(CRecordingCallback& callback)
{
    return callback.Matching("start ");
}

}

class Stream : public ConnectionTest
{
protected:
    void SetUp() override
    {
        ConnectionTest::SetUp();
        // A failed ASSERT in the base SetUp() only leaves that function, so the failure has to be
        // asked for before going on.
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(LogOn()) << m_callback.Dump();
    }
    // Sends an element and waits for its completion (the n-th so far).
    bool SendAndComplete(const std::string& xml, int n)
    {
        return m_server->Do("send " + xml) && m_callback.WaitFor("complete", n);
    }
};

class KeptAliveStream : public Stream
{
protected:
    void SetUp() override
    {
        // Calls ConnectionTest directly and not Stream, whose SetUp() would log on before the
        // keep-alive interval is set.
        ConnectionTest::SetUp();
        if (HasFatalFailure())
            return;
        m_params.SetKeepAliveIntervalMs(kKeepAlive);
        ASSERT_TRUE(LogOn()) << m_callback.Dump();
    }
};

TEST_F(Stream, ElementsArriveWithOneCompletionEach)
{
    ASSERT_TRUE(SendAndComplete("<ph id=\"7\"><pl n=\"1\">text</pl><pl n=\"2\"/></ph>", 1));
    // The "uncompressed" wrapper gives no start event of its own, only an end, and its two
    // children share one completion.
    ASSERT_TRUE(SendAndComplete("<uncompressed><a/><b/></uncompressed>", 2));
    std::vector<std::string> expected = { "loggedon", "start ph id=7", "start pl n=1", "text text", "end pl",
                                          "start pl n=2", "end pl", "end ph", "complete",
                                          "start a", "end a", "start b", "end b", "end uncompressed", "complete" };
    EXPECT_EQ(expected, m_callback.Events());
}

TEST_F(Stream, ElementLongerThanOneReceiveBlock)
{
    // Long enough to need several receives; the attribute must still arrive as one value.
    std::string value(40000, 'v');
    ASSERT_TRUE(SendAndComplete("<big v=\"" + value + "\"/>", 1));
    EXPECT_EQ(std::vector<std::string>{ "start big v=" + value }, Starts(m_callback));
}

TEST_F(Stream, PingIsAnsweredAndNotDelivered)
{
    ASSERT_TRUE(m_server->Do("ping"));
    // The answer goes out without any help from the test. A ping leaves only "end ping" behind,
    // with no start and no completion, so the element after it is still completion number 1.
    ASSERT_TRUE(m_server->Do("wait-received 20000 <pong/>"));
    ASSERT_TRUE(SendAndComplete("<after/>", 1));
    std::vector<std::string> expected = { "loggedon", "end ping", "start after", "end after", "complete" };
    EXPECT_EQ(expected, m_callback.Events());
}

TEST_F(Stream, SendPutsTheTextAndOneSpaceOnTheWire)
{
    ASSERT_TRUE(m_connection->Send(L"x"));
    ASSERT_TRUE(m_connection->Send(L"<reg id=\"\x00e6\"/>"));
    ASSERT_TRUE(m_server->Do("wait-received 20000 \"/> "));
    // The stream's opening has its own space, and so has each sent text. U+00E6 goes out as the
    // single byte E6 of code page 1252.
    EXPECT_EQ("<stream> x <reg id=\"\xe6\"/> ", m_server->Received());
}

// What the code page (1252 here) cannot carry goes out as a character reference wherever XML
// allows one; where it allows none the text is refused whole, and says so.
TEST_F(Stream, CharactersOutsideTheCodePage)
{
    // A null wire text means refused. References are not recognised inside CDATA, so the section
    // is closed, the reference written, and the section opened again. A surrogate pair becomes one
    // reference: D83D and DE00 give 10000 + 3D * 400 + 200 = 1F600, all in hexadecimal. A lone
    // surrogate has no character to refer to and is refused even in an attribute.
    const struct { const wchar_t* text; const char* wire; } cases[] = {
        { L"<reg id=\"\x4e2d\"/>", "<reg id=\"&#x4E2D;\"/>" },
        { L"<n a='\x0142\x00f8'>Ma\x0142ysz \x00f8</n>", "<n a='&#x142;\xf8'>Ma&#x142;ysz \xf8</n>" },
        { L"<e v=\"\xD83D\xDE00\"/>", "<e v=\"&#x1F600;\"/>" },
        { L"<c><![CDATA[a\x0142" L"b]]>\x0142</c>", "<c><![CDATA[a]]>&#x142;<![CDATA[b]]>&#x142;</c>" },
        { L"<\x0142/>", nullptr },               // in a name
        { L"<e \x0142=\"1\"/>", nullptr },
        { L"<e v=\"\xD800\"/>", nullptr },     // not UTF-16
    };
    std::string expected = "<stream> ";
    size_t refused = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(Narrow(c.text));
        CXMLConnection::SendResult result = m_connection->SendElement(c.text);
        if (c.wire != nullptr)
        {
            EXPECT_EQ(CXMLConnection::SendDone, result);
            expected += std::string(c.wire) + " ";
        }
        else
        {
            // Nothing is added to the expected text here, so a refused text that was sent in part
            // would show in the comparison below.
            EXPECT_EQ(CXMLConnection::SendRefused, result);
            refused++;
        }
    }
    // An end mark: once the server has it, all earlier texts have arrived too, and Received() can
    // be compared.
    ASSERT_TRUE(m_connection->Send(L"<end/>"));
    expected += "<end/> ";
    ASSERT_TRUE(m_server->Do("wait-received 20000 <end/> "));
    EXPECT_EQ(expected, m_server->Received());
    EXPECT_EQ(refused,
              m_callback.Matching("message 0 e Error in Telvo3:\nCXMLConnection::Send() encountered invalid data.").size());

    // The server reads the references back into the document that was queued.
    const wchar_t document[] = L"<ph n=\"Ma\x0142gorzata \x017B\x00F3\x0142\x0107\"/>";
    // A document carried inside an attribute, with its own markup escaped. The characters outside
    // the code page are turned into references at the outer level, so parsing the attribute once
    // gives the original document back.
    CString reliable = CString(L"<reliable guid=\"g\" content=\"&lt;ph n=&quot;Ma\x0142gorzata \x017B\x00F3\x0142\x0107")
        + L"&quot;/&gt;\" failed_attempts=\"0\"/>";
    ASSERT_TRUE(m_connection->Send(reliable));
    ASSERT_TRUE(m_server->Do("wait-received 20000 failed_attempts=\"0\"/> "));
    std::string answer = m_server->Command("document?");
    // The answer is "ok " followed by the document in hexadecimal, hence the three characters
    // skipped.
    ASSERT_EQ(0u, answer.find("ok ")) << answer;
    EXPECT_EQ(Narrow(document), HexDecode(answer.substr(3)));

    // Not refused: a send without an open stream may go later.
    m_connection->CloseStream();
    // SendFailed is kept apart from SendRefused so that a caller knows which texts are worth
    // another try.
    EXPECT_EQ(CXMLConnection::SendFailed, m_connection->SendElement(L"<late/>"));
}

TEST_F(Stream, CompressedPayloads)
{
    ASSERT_TRUE(m_server->Do("compressed auto <a x=\"1\"/><b>t</b>"));
    ASSERT_TRUE(m_callback.WaitFor("complete"));
    // Both elements come out of one payload and share a single completion; as with "uncompressed",
    // the wrapper reports only its end.
    std::vector<std::string> expected = { "loggedon", "start a x=1", "end a", "start b", "text t", "end b",
                                          "end compressed", "complete" };
    EXPECT_EQ(expected, m_callback.Events());
}

// A bad "compressed" element is dropped whole, and the stream goes on.
TEST_F(Stream, BadCompressedPayloadsAreDropped)
{
    // The number is the announced length of the unpacked payload. It must be a plain positive
    // number of at most 4194304, which is 4 * 1024 * 1024, and the payload may not be longer. The
    // last two cases each lack one of the attributes "d" and "l".
    const char* cases[] = {
        "compressed 0 <a/>",
        "compressed -5 <a/>",
        "compressed 12abc <a/>",
        "compressed 99999999999999999999 <a/>",
        "compressed 4194305 <a/>",                 // above the limit
        "compressed 3 <a/><b/>",                   // payload larger than announced
        "compressed auto <a><b></a>",              // payload does not parse
        "compressed auto <a/></stream><b/>",
        "compressed-raw 10 @@@@",
        "compressed-raw 10 aGVsbG8gd29ybGQ=",      // base64, but not zlib
        "send <compressed l=\"4\"/>",
        "send <compressed d=\"eJyzSdS3AwACswEL\"/>",
    };
    int completes = 0;
    for (const char* c : cases)
    {
        SCOPED_TRACE(c);
        ASSERT_TRUE(m_server->Do(c));
        // A dropped element still raises its completion, and <ok/> raises another, so each case
        // adds two.
        ASSERT_TRUE(SendAndComplete("<ok/>", completes + 2)) << m_callback.Dump();
        completes += 2;
    }
    // Not even the parts of a bad payload that would parse, such as the <a/> before a stray
    // </stream>, may have been delivered.
    for (const std::string& start : Starts(m_callback))
        EXPECT_EQ("start ok", start);
    EXPECT_EQ(0, m_callback.Count("reconnecting"));
    // At the limit is still accepted.
    ASSERT_TRUE(m_server->Do("compressed 4194304 <c/>"));
    ASSERT_TRUE(m_callback.WaitFor("start c"));
}

TEST_F(Stream, ClosedByTheServerWithoutKeepAlive)
{
    ASSERT_TRUE(m_server->Do("close"));
    ASSERT_TRUE(m_callback.WaitFor("disconnected"));
    // Time for a reconnect that must not come, as keep-alive is off.
    Sleep(300);
    EXPECT_EQ(0, m_callback.Count("reconnecting"));
    EXPECT_EQ(1, m_server->Connections());
    EXPECT_EQ(CTLConnection::StateIdle, m_connection->GetState());
}

TEST_F(KeptAliveStream, PingsKeepAQuietServerAlive)
{
    // Three pings in a row with nothing between them: pings carry no space behind them, unlike
    // texts that go through Send().
    ASSERT_TRUE(m_server->Do("wait-received 20000 <ping/><ping/><ping/>"));
    EXPECT_EQ(0, m_callback.Count("reconnecting"));
    EXPECT_EQ(1, m_server->Connections());
}

TEST_F(KeptAliveStream, SilentServerIsLeftAndReconnected)
{
    ASSERT_TRUE(SendAndComplete("<before/>", 1));
    ASSERT_TRUE(m_server->Do("silent on"));
    // The second log-on counts from the one in SetUp(). No "silent off" is sent: the new
    // connection is served normally, as the next element shows.
    ASSERT_TRUE(WaitLogOns(2)) << m_callback.Dump();
    ASSERT_TRUE(SendAndComplete("<after/>", 2));
    EXPECT_EQ((std::vector<std::string>{ "start before", "start after" }), Starts(m_callback));
    EXPECT_EQ(1, m_callback.Count("reconnecting"));
    EXPECT_EQ(0, m_callback.Count("disconnected"));
}

// Busy from before the log-on, so that no ping can be on its way when the test looks, and
// with a silence bound far beyond the test's look.
class BusyKeptAliveStream : public KeptAliveStream
{
protected:
    void SetUp() override
    {
        // Both settings must be in place before the base SetUp() logs on. 100 intervals of 300 ms
        // allow 30 seconds of silence, while the test looks for about 1.2.
        m_callback.SetBusy(TRUE);
        m_busySilenceIntervals = 100;
        KeptAliveStream::SetUp();
    }
};

TEST_F(BusyKeptAliveStream, ApplicationHoldsTheConnection)
{
    ASSERT_TRUE(m_server->Do("silent on"));
    // The stream's opening comes behind the log-on; only what comes after it counts.
    ASSERT_TRUE(m_server->Do("wait-received 20000 <stream> "));
    std::string before = m_server->Received();
    Sleep(kKeepAlive * 4);
    EXPECT_EQ(before, m_server->Received());   // no ping while busy
    EXPECT_EQ(0, m_callback.Count("reconnecting"));

    // A lost network is left even while busy.
    m_count.SetDword(0);
    ASSERT_TRUE(m_callback.WaitFor("reconnecting")) << m_callback.Dump();
    // Cleared only after "reconnecting" was seen, which proves that being busy did not prevent it.
    m_callback.SetBusy(FALSE);
    ASSERT_TRUE(WaitLogOns(2)) << m_callback.Dump();
}

// An update that never ends does not hold a silent server for ever.
TEST_F(KeptAliveStream, BusyApplicationLeavesASilentServerInTheEnd)
{
    // The busy flag stays set to the end: it delays the decision to leave a silent server, and it
    // does not stop the new log-on either.
    m_callback.SetBusy(TRUE);
    ASSERT_TRUE(m_server->Do("silent on"));
    ASSERT_TRUE(m_callback.WaitFor("reconnecting")) << m_callback.Dump();
    ASSERT_TRUE(WaitLogOns(2)) << m_callback.Dump();
    EXPECT_EQ(0, m_callback.Count("disconnected"));
}

TEST_F(KeptAliveStream, ReconnectsAfterEachCloseWithoutLosingElements)
{
    int completes = 0;
    for (int round = 1; round <= 3; round++)
    {
        SCOPED_TRACE(round);
        for (int i = 0; i < 3; i++)
            ASSERT_TRUE(m_server->Do("send <e r=\"" + std::to_string(round) + "\" i=\"" + std::to_string(i) + "\"/>"));
        // The close waits for all three completions, so no element is still on its way when the
        // stream ends.
        ASSERT_TRUE(m_callback.WaitFor("complete", completes + 3)) << m_callback.Dump();
        completes += 3;
        ASSERT_TRUE(m_server->Do("close"));
        ASSERT_TRUE(WaitLogOns(round + 1)) << m_callback.Dump();
    }
    std::vector<std::string> starts = Starts(m_callback);
    ASSERT_EQ(9u, starts.size());
    // The numbers in the elements show order as well as completeness: k runs over the nine starts
    // while round and i count up.
    for (int round = 1, k = 0; round <= 3; round++)
        for (int i = 0; i < 3; i++)
            EXPECT_EQ("start e r=" + std::to_string(round) + " i=" + std::to_string(i), starts[k++]);
    EXPECT_EQ(3, m_callback.Count("reconnecting"));
    EXPECT_EQ(0, m_callback.Count("disconnected"));
}

// After every fault the connection comes back and delivers each whole element once.
TEST_F(KeptAliveStream, ScriptedFaults)
{
    // Each script must cause one reconnect. In the first case the opening tag of the cut element
    // was complete, so its start may be reported although its end never comes.
    const struct { const char* name; std::vector<std::string> commands; } cases[] = {
        { "closed mid-element", { "send <ph id=\"cut\"><pl", "close" } },
        { "garbage", { "send <ok/>", "send <<<garbage>>>" } },
        { "stream closed by the server", { "send </stream><late/>" } },
        { "nul byte", { "send <a\\x00/>" } },
        { "silent", { "silent on" } },
        { "segments of one byte", { "split 1", "send <ok/>", "close" } },
    };
    int logOns = 1;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_callback.Clear();
        for (const std::string& command : c.commands)
            ASSERT_TRUE(m_server->Do(command));
        logOns++;
        // The server counts log-ons over the whole test, while the callback was cleared for this
        // case. Both are waited for, so that the next element goes to the new connection.
        ASSERT_EQ("ok", m_server->Command("wait-logon " + std::to_string(logOns) + " 10000"));
        ASSERT_TRUE(m_callback.WaitFor("loggedon")) << m_callback.Dump();
        ASSERT_TRUE(m_server->Do("split 0"));
        // The expected total is one for <next/> plus one for each <ok/> that got through before
        // the fault.
        ASSERT_TRUE(SendAndComplete("<next/>", 1 + (int)m_callback.Matching("start ok").size()))
            << m_callback.Dump();
        for (const std::string& start : Starts(m_callback))
            EXPECT_TRUE(start == "start ok" || start == "start next" || start == "start ph id=cut") << start;
        EXPECT_EQ(1, m_callback.Count("start next"));
        // The cut element has a start but no completion, so it does not enter this sum.
        EXPECT_EQ(m_callback.Count("start ok") + 1, m_callback.Count("complete"));
        EXPECT_EQ(0, m_callback.Count("disconnected"));
    }
}

TEST_F(KeptAliveStream, FailedAttemptsAreRetried)
{
    // Refusing starts before the close, so the very first reconnect already meets it.
    ASSERT_TRUE(m_server->Do("refuse on"));
    ASSERT_TRUE(m_server->Do("close"));
    // The log-on in SetUp() was the first connection, so four mean at least three failed attempts
    // in a row.
    ASSERT_TRUE(m_server->Do("wait-connections 4 10000"));
    ASSERT_TRUE(m_server->Do("refuse off"));
    ASSERT_TRUE(WaitLogOns(2)) << m_callback.Dump();
    ASSERT_TRUE(SendAndComplete("<back/>", 1));
}

TEST_F(KeptAliveStream, CloseStreamEndsEverything)
{
    m_connection->CloseStream();
    // The client says goodbye with <stream/>. The pause after it spans three keep-alive intervals,
    // in which neither a ping time-out nor the closed stream may start a reconnect.
    ASSERT_TRUE(m_server->Do("wait-received 20000 <stream/> "));
    Sleep(kKeepAlive * 3);
    EXPECT_EQ(1, m_server->Connections());
    EXPECT_EQ(0, m_callback.Count("reconnecting"));
    EXPECT_EQ(CTLConnection::StateIdle, m_connection->GetState());
}

TEST_F(KeptAliveStream, CloseStreamEndsAWaitingReconnect)
{
    // Set after the log-on: the test relies on the connection reading the delay only when it
    // begins to wait.
    m_params.SetReconnectDelayMs(60000);
    ASSERT_TRUE(m_server->Do("close"));
    ASSERT_TRUE(m_callback.WaitFor("reconnecting"));
    EXPECT_EQ(CTLConnection::StateReconnecting, m_connection->GetState());
    ULONGLONG start = GetTickCount64();
    m_connection->CloseStream();
    m_connection.reset();   // waits for the reconnect thread
    EXPECT_LT(GetTickCount64() - start, 20000u);   // not the rest of the delay
    EXPECT_EQ(1, m_server->Connections());
}

TEST_F(KeptAliveStream, SecondReconnectReturnsAtOnce)
{
    m_params.SetReconnectDelayMs(60000);
    // Reconnect() blocks its caller for the delay, so the first call gets a thread of its own. The
    // second call finds a reconnect under way and leaves it to that one.
    std::thread loop([this] { m_connection->Reconnect(); });
    ASSERT_TRUE(m_callback.WaitFor("reconnecting"));
    ULONGLONG start = GetTickCount64();
    m_connection->Reconnect();
    EXPECT_LT(GetTickCount64() - start, 20000u);   // not a wait of its own through the delay
    // Ends the first call's wait; without it, join() would last for the rest of the minute.
    m_connection->CloseStream();
    loop.join();
    EXPECT_EQ(1, m_callback.Count("reconnecting"));
}

// A socket that closes on its receive thread while other threads send on it, again and
// again, and a connection deleted in the middle of it all.
TEST_F(KeptAliveStream, SendingWhileTheSocketCloses)
{
    // A short delay makes the closing, reconnecting and sending overlap as often as possible.
    m_params.SetReconnectDelayMs(20);
    std::atomic<bool> stop(false);
    std::atomic<int> sent(0);
    CXMLConnection* connection = m_connection.get();
    std::vector<std::thread> senders;
    // A failed ASSERT leaves the function at once, and destroying a thread that was not joined
    // ends the program. joiner is declared after senders, so it is destroyed first and joins them.
    struct Joiner
    {
        std::atomic<bool>& stop;
        std::vector<std::thread>& threads;
        ~Joiner()
        {
            stop = true;
            for (std::thread& t : threads)
                t.join();
        }
    } joiner{ stop, senders };
    for (int t = 0; t < 3; t++)
        senders.emplace_back([&] {
            // A failed send is normal here, as the stream is closed much of the time; only the
            // successful ones are counted.
            while (!stop)
                if (connection->Send(L"<reg id=\"1\"/>"))
                    sent++;
        });
    // Each stream is closed once it has opened: what the server got of it is checked below.
    for (int round = 2; round <= 6; round++)
    {
        ASSERT_TRUE(m_server->Do("wait-received 20000 <stream> "));
        ASSERT_TRUE(m_server->Do("close"));
        ASSERT_TRUE(WaitLogOns(round)) << m_callback.Dump();
    }
    ASSERT_TRUE(m_server->Do("wait-received 20000 <stream> "));
    ASSERT_TRUE(m_server->Do("close"));
    // Half the reconnect delay, so that CloseStream() comes in while the connection is busy losing
    // its stream or waiting to reconnect.
    Sleep(10);
    m_connection->CloseStream();
    stop = true;
    for (std::thread& t : senders)
        t.join();
    // The threads are already joined. Emptying the list keeps joiner from joining them a second
    // time, which would throw.
    senders.clear();
    // Only now, when no sender uses the raw pointer any more, may the connection go.
    m_connection.reset();
    EXPECT_GT(sent.load(), 0);
    // Documents went only into open streams, never into a log-on.
    for (int i = 1; i <= 6; i++)
    {
        // Six connections: the one from SetUp() and the five of rounds 2 to 6. Each log-on block
        // must begin with the user's line and each stream with its opening, so a document sent too
        // early would stand in front of one of them.
        EXPECT_EQ(0u, m_server->LogOnBlock(i).find("driver\n")) << i;
        EXPECT_EQ(0u, m_server->Received(i).find("<stream> ")) << i;
    }
}
