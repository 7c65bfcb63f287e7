/*
 * Runs a client connection through its log-on against a scripted CTestServer, then compares what
 * the callback heard, what reached the server and the state the connection is left in. Most tests
 * loop over cases: a pass clears the recorded events, starts a new server, puts its port into the
 * parameters, gives it its script with Do(), connects, and drops the connection at the end. The
 * script has to be in place before Connect(), because the server answers as soon as the client
 * arrives. m_params and m_callback live through all passes of a test, so a setting made for one
 * case holds until another overwrites it.
 */
#include <winsock2.h>
#include "ConnectionTestSupport.h"
#include <sstream>
#include "connmgr.h"

namespace
{

std::vector<std::string> Lines(const std::string& block)
{
    // Cuts at line feeds only; a carriage return stays in its line. "a\n\n" gives { "a", "" },
    // "a\nb" gives { "a", "b" }, and an empty block gives no lines at all.
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(block);
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

// The events that tell how a log-on ended.
std::vector<std::string> Outcome(CRecordingCallback& callback)
{
    // The order of the events is kept, since the cases below tell a message before the end of the
    // log-on from one after it. The comparison takes the first eight characters, so a message of
    // any code and text passes.
    std::vector<std::string> out;
    for (const std::string& e : callback.Events())
        if (e == "loggedon" || e == "disconnected" || e == "reconnecting" || e.compare(0, 8, "message ") == 0)
            out.push_back(e);
    return out;
}

}

// The fixture adds nothing to ConnectionTest; the typedef is there because TEST_F takes the
// suite's name from the class name it is given.
typedef ConnectionTest Handshake;

TEST_F(Handshake, EveryAnswerCode)
{
    // For 401, 403 and unknown codes the text comes from the client and follows "disconnected";
    // for 601 and 602 it is the server's own. 601 ends the log-on, with its message first. 602
    // only informs: the client reads on, so two of them can stand before the 220, and a bare "602"
    // gives a message with empty text. An answer without a usable code, here "abc" and even "42",
    // is reported as code 0, while 999 keeps its number.
    const struct { std::vector<std::string> answers; std::vector<std::string> outcome; int state; } cases[] = {
        { { "220 OK" }, { "loggedon" }, CTLConnection::StateLoggedOn },
        { { "401 no" }, { "disconnected", "message 401 e Invalid username or password." }, CTLConnection::StateIdle },
        { { "403 no" }, { "disconnected", "message 403 e No access to service." }, CTLConnection::StateIdle },
        { { "601 Version 2.0 is required" }, { "message 601 e Version 2.0 is required", "disconnected" },
          CTLConnection::StateIdle },
        { { "602 Version 2.1 is out", "220 OK" }, { "message 602 i Version 2.1 is out", "loggedon" },
          CTLConnection::StateLoggedOn },
        { { "602", "602 second", "220" }, { "message 602 i ", "message 602 i second", "loggedon" },
          CTLConnection::StateLoggedOn },
        { { "999 odd" }, { "disconnected", "message 999 e Error logging on." }, CTLConnection::StateIdle },
        { { "abc" }, { "disconnected", "message 0 e Error logging on." }, CTLConnection::StateIdle },
        { { "42" }, { "disconnected", "message 0 e Error logging on." }, CTLConnection::StateIdle },
    };
    // With keep-alive on, a refusal must still not be retried.
    m_params.SetKeepAliveIntervalMs(5000);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.answers[0]);
        m_callback.Clear();
        // A server per case keeps the connection count at line level simple: Connections() starts
        // from zero, so the check for 1 below speaks of this case alone.
        m_server.reset(new CTestServer);
        m_params.SetPort(m_server->Port());
        for (const std::string& answer : c.answers)
            ASSERT_TRUE(m_server->Do("answer " + answer));
        ASSERT_TRUE(Connect());
        // Waits for at least the expected number of events, not for equality. A surplus event,
        // which would come from a retry, is then caught by the full comparison after the pause.
        ASSERT_TRUE(m_callback.WaitUntil([&] { return Outcome(m_callback).size() >= c.outcome.size(); }))
            << m_callback.Dump();
        Sleep(300);   // three reconnect delays: time for a retry that must not come
        EXPECT_EQ(c.outcome, Outcome(m_callback)) << m_callback.Dump();
        EXPECT_EQ(c.state, m_connection->GetState());
        EXPECT_EQ(1, m_server->Connections());
        // Dropped before the next pass clears the callback and replaces the server, so that
        // neither changes under a live connection.
        m_connection.reset();
    }
}

TEST_F(Handshake, ChallengeKinds)
{
    // The plain flag outranks both kinds of challenge. Without it the form of the challenge
    // decides: the "rsa" word leads to an RSA answer, other text to a SHA-1 one.
    const struct { const char* challenge; BOOL plain; const char* verified; } cases[] = {
        { "challenge 8f3a21", FALSE, "sha1" },
        { "challenge 8f3a21", TRUE, "plain" },
        { "challenge rsa 5e1f", FALSE, "rsa" },
        { "challenge rsa 5e1f", TRUE, "plain" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::string(c.challenge) + (c.plain ? " plain" : ""));
        m_callback.Clear();
        m_server.reset(new CTestServer);
        ASSERT_TRUE(m_server->Do(c.challenge));
        ASSERT_TRUE(m_server->Do("credentials driver secret"));
        m_params.SetPort(m_server->Port());
        m_params.SetPlainPassword(c.plain);
        ASSERT_TRUE(LogOn()) << m_callback.Dump();
        std::string verified;
        // The block's first line is the user and its second the answer to the challenge; verified
        // receives the method by which the server recognised the password.
        std::vector<std::string> lines = Lines(m_server->LogOnBlock(0, &verified));
        EXPECT_EQ(c.verified, verified);
        ASSERT_GE(lines.size(), 2u);
        if (verified == std::string("sha1"))
        {
            // SHA-1 gives 20 bytes, written as two hexadecimal digits each: 40 characters.
            EXPECT_EQ(40u, lines[1].size());
        }
        if (verified == std::string("rsa"))
        {
            EXPECT_EQ(0u, lines[1].find("RSA:"));
            // A 512-bit key gives a block of 64 bytes. Base64 turns these into 22 groups of four
            // characters, which is 88, and the "RSA:" prefix makes it 92.
            EXPECT_EQ(92u, lines[1].size());
        }
        m_connection.reset();
    }
}

TEST_F(Handshake, AnswersThatCannotBeMadeStayEmpty)
{
    // Three ways for an RSA answer to fail: a key text without the "#" part, one whose second part
    // is not base64, and a password that does not fit. The last has 54 characters, fewer than the
    // block's 64 bytes, so it is what else the block must hold, such as padding, that leaves too
    // little room.
    const struct { const char* challenge; const wchar_t* password; } cases[] = {
        { "challenge RSA:nohash", L"secret" },
        { "challenge RSA:1234#notbase64-!", L"secret" },
        { "challenge rsa 5e1f", L"a password far too long for one block of a 512-bit key" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.challenge);
        m_callback.Clear();
        m_server.reset(new CTestServer);
        ASSERT_TRUE(m_server->Do(c.challenge));
        m_params.SetPort(m_server->Port());
        m_params.SetPassword(c.password);
        // Connect() succeeds although the log-on is bound to fail: it reports the connection only,
        // and the refusal arrives later as an event.
        ASSERT_TRUE(Connect());
        ASSERT_TRUE(m_callback.WaitFor("disconnected")) << m_callback.Dump();
        std::vector<std::string> lines = Lines(m_server->LogOnBlock());
        ASSERT_GE(lines.size(), 2u);
        EXPECT_EQ("driver", lines[0]);
        // The line is still sent, but empty, so the lines after it keep their places. The client
        // does not fall back to the clear password when it cannot encrypt.
        EXPECT_EQ("", lines[1]);
        // Searches the whole block, so the password may not turn up on a later line either.
        EXPECT_EQ(std::string::npos, m_server->LogOnBlock().find(Narrow(c.password)));
        m_connection.reset();
    }
}

TEST_F(Handshake, LogOnBlockLines)
{
    CRegistryValueGuard imei(HKEY_CURRENT_USER, DeviceKey(), L"IMEI");
    // Two cases cover both sides of two choices: a revision with no IMEI known, and an IMEI with
    // no revision.
    const struct { int revision; const wchar_t* imei; } cases[] = { { 26, NULL }, { 0, L"490154203237518" } };
    for (const auto& c : cases)
    {
        m_callback.Clear();
        m_server.reset(new CTestServer);
        m_params.SetPort(m_server->Port());
        m_params.SetClientRevision(c.revision);
        m_params.SetPlainPassword(TRUE);
        if (c.imei != NULL)
            imei.SetText(c.imei);
        else
            imei.Remove();
        // m_params may already hold the IMEI of an earlier read, and a parameters object keeps the
        // first one it got. Only a new object sees the registry value set just above.
        CXMLConnectionParams* fresh = new CXMLConnectionParams;   // reads the IMEI anew
        fresh->SetHost(L"127.0.0.1");
        fresh->SetPort(m_server->Port());
        fresh->SetUser(L"driver");
        fresh->SetPassword(L"secret");
        fresh->SetAppName(L"TarvelMobile");
        // Plain, so that the second line is the known text "secret" and the block can be compared
        // line by line.
        fresh->SetPlainPassword(TRUE);
        fresh->SetClientRevision(c.revision);
        fresh->SetClientId(L"no");
        // The connection works with the caller's parameters object. It is therefore dropped before
        // fresh is deleted at the end of the pass.
        m_connection.reset(new CXMLConnection(&m_callback, TRUE));
        ASSERT_TRUE(m_connection->Connect(fresh));
        ASSERT_TRUE(m_callback.WaitFor("loggedon")) << m_callback.Dump();

        std::vector<std::string> lines = Lines(m_server->LogOnBlock());
        // The identifier is an array the caller owns; it is copied into the expected line and then
        // freed with delete[].
        char* id = GetDeviceId();
        std::vector<std::string> expected = { "driver", "secret", "TarvelMobile", "1", "telvo3",
                                              std::string("device_id: ") + id,
                                              std::string("device: ") + fresh->GetDeviceName(),
                                              std::string("imei: ") + (c.imei ? Narrow(c.imei) : "") };
        delete[] id;
        // With revision 0 both client lines are left out, even though a client id was set above.
        // The IMEI line is different: it is sent with nothing behind the colon when no IMEI is
        // known.
        if (c.revision > 0)
        {
            expected.push_back("client_revision: 26");
            expected.push_back("client_id: no");
        }
        expected.push_back("telvo_revision: 10");
        // An empty line closes the block. "telvo_revision: 10\n\n" is cut into that line and one
        // empty string.
        expected.push_back("");
        EXPECT_EQ(expected, lines);
        EXPECT_EQ('\n', m_server->LogOnBlock().back());
        m_connection.reset();
        delete fresh;
    }
}

TEST_F(Handshake, LineBreaksInCredentialsAreRefusedBeforeSending)
{
    // The log-on block is made of lines, so a break inside a value would shift every field behind
    // it. A line feed, a carriage return and a pair at the very end are each tried, in the user
    // name or the password.
    const struct { const wchar_t* user; const wchar_t* password; } cases[] = {
        { L"dri\nver", L"secret" }, { L"driver", L"sec\rret" }, { L"driver\r\n", L"secret" },
    };
    for (const auto& c : cases)
    {
        m_callback.Clear();
        m_server.reset(new CTestServer);
        m_params.SetPort(m_server->Port());
        m_params.SetUser(c.user);
        m_params.SetPassword(c.password);
        ASSERT_TRUE(Connect());
        // The same text as for a 401 answer, but made by the client itself: the two checks below
        // show that the server got neither a log-on block nor anything after it.
        ASSERT_TRUE(m_callback.WaitFor("message 401 e Invalid username or password.")) << m_callback.Dump();
        EXPECT_EQ(1, m_callback.Count("disconnected"));
        EXPECT_EQ("", m_server->LogOnBlock());
        EXPECT_EQ("", m_server->Received());
        m_connection.reset();
    }
}

// Lines are cut at line feeds, wherever the segments end, and what follows the "220" line
// in the same block is the stream's beginning.
TEST_F(Handshake, LinesAcrossSegmentsAndStreamBehindTheAnswer)
{
    // Segments of one and three bytes, and 0 for no splitting. With 1, each line break and tag is
    // spread over several receives; with 0, the answer and the first elements can arrive in one
    // block.
    for (int split : { 1, 3, 0 })
    {
        SCOPED_TRACE(split);
        m_callback.Clear();
        m_server.reset(new CTestServer);
        m_params.SetPort(m_server->Port());
        ASSERT_TRUE(m_server->Do("split " + std::to_string(split)));
        ASSERT_TRUE(m_server->Do("challenge a long challenge line of many segments"));
        ASSERT_TRUE(m_server->Do("credentials driver secret"));
        // The server is told to put a carriage return before the line feed. The expected message
        // has none, so the client must strip it from the end of a line.
        ASSERT_TRUE(m_server->Do("answer 602 An optional update is waiting\\r"));
        ASSERT_TRUE(m_server->Do("answer 220 OK"));
        ASSERT_TRUE(m_server->Do("after-logon <ph id=\"1\"/><ph id=\"2\">x</ph>"));
        ASSERT_TRUE(LogOn()) << m_callback.Dump();
        // The two elements behind the log-on complete separately, hence a count of 2.
        ASSERT_TRUE(m_callback.WaitFor("complete", 2)) << m_callback.Dump();
        std::string verified;
        m_server->LogOnBlock(0, &verified);
        EXPECT_EQ("sha1", verified);
        // The complete list of events is compared, so a byte lost or read twice between the
        // log-on's last line and the stream would show here.
        std::vector<std::string> expected = { "message 602 i An optional update is waiting", "loggedon",
                                              "start ph id=1", "end ph", "complete",
                                              "start ph id=2", "text x", "end ph", "complete" };
        EXPECT_EQ(expected, m_callback.Events());
        m_connection.reset();
    }
}

// A server that never ends its lines still logs the client on: a short quiet after a partial
// line ends it.
TEST_F(Handshake, LinesWithoutLineFeedEndAfterAQuietTime)
{
    // No ending at all, then a lone carriage return, which does not count as a line's end either.
    // Both leave the client with a partial line that only the quiet time can finish.
    for (const char* lineEnd : { "", "\\r" })
    {
        SCOPED_TRACE(lineEnd);
        m_callback.Clear();
        m_server.reset(new CTestServer);
        m_params.SetPort(m_server->Port());
        ASSERT_TRUE(m_server->Do(std::string("line-end ") + lineEnd));
        ASSERT_TRUE(m_server->Do("credentials driver secret"));
        m_connection.reset(new CXMLConnection(&m_callback, TRUE));
        // Set before Connect(), because the log-on starts reading lines there. The 200 ms have to
        // outlast the gaps within one line, or a challenge would be cut and answered wrongly.
        m_connection->SetLineQuietTime(200);
        ASSERT_TRUE(m_connection->Connect(&m_params));
        ASSERT_TRUE(m_callback.WaitFor("loggedon")) << m_callback.Dump();
        std::string verified;
        m_server->LogOnBlock(0, &verified);
        EXPECT_EQ("sha1", verified);   // the challenge was taken whole
        // The stream must open normally after a log-on whose lines were ended by time and not by a
        // character.
        ASSERT_TRUE(m_server->Do("send <ph id=\"1\"/>"));
        ASSERT_TRUE(m_callback.WaitFor("complete")) << m_callback.Dump();
        EXPECT_EQ((std::vector<std::string>{ "loggedon", "start ph id=1", "end ph", "complete" }), m_callback.Events());
        m_connection.reset();
    }
}

TEST_F(Handshake, NetworkBroughtUpWhenTheDeviceHasNone)
{
    CRegistryValueGuard status(HKEY_CURRENT_USER, DeviceKey(), L"ConnMgrStatus");
    CRegistryValueGuard delay(HKEY_CURRENT_USER, DeviceKey(), L"ConnMgrDelay");
    // count is the number of networks the device reports, status and delay script the bring-up,
    // bringUp tells whether one is asked for, and connects how Connect() ends. In the first case
    // the bring-up is scripted to fail, so the connection can only succeed if it is never asked
    // for.
    const struct { DWORD count; DWORD status; DWORD delay; bool bringUp; bool connects; } cases[] = {
        { 1, CONNMGR_STATUS_CONNECTIONFAILED, 0, false, true },   // network present: left alone
        { 0, CONNMGR_STATUS_CONNECTED, 0, true, true },
        { 0, CONNMGR_STATUS_CONNECTIONFAILED, 0, true, false },
        { 0, CONNMGR_STATUS_CONNECTED, 60000, true, false },      // slower than the time-out
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.status);
        m_callback.Clear();
        m_server.reset(new CTestServer);
        m_params.SetPort(m_server->Port());
        m_count.SetDword(c.count);
        status.SetDword(c.status);
        delay.SetDword(c.delay);
        // The two counters keep growing from case to case, so they are read before the attempt and
        // compared as differences.
        DWORD calls = ReadDeviceDword(L"ConnMgrCalls");
        DWORD releases = ReadDeviceDword(L"ConnMgrReleases");
        m_connection.reset(new CXMLConnection(&m_callback, TRUE));
        // 300 ms against a scripted delay of 60000: the last case can only end by this time-out.
        // The bound of 20000 below leaves room for a slow machine and still lies well under the
        // delay.
        m_connection->SetNetworkTimeout(300);
        ULONGLONG start = GetTickCount64();
        EXPECT_EQ(c.connects, m_connection->Connect(&m_params) != FALSE);
        EXPECT_LT(GetTickCount64() - start, 20000u);   // far below the slow bring-up's delay
        EXPECT_EQ(calls + (c.bringUp ? 1 : 0), ReadDeviceDword(L"ConnMgrCalls"));
        if (c.connects)
            EXPECT_TRUE(m_callback.WaitFor("loggedon")) << m_callback.Dump();
        else
            EXPECT_EQ(CTLConnection::StateIdle, m_connection->GetState());
        // When the bring-up fails, the client does not try the server at all.
        EXPECT_EQ(c.connects ? 1 : 0, m_server->Connections());
        // Must come before the releases are read, since the network may be held for as long as the
        // connection object lives.
        m_connection.reset();
        // The bring-up's connection is given back, at the latest with the connection.
        EXPECT_EQ(releases + (c.bringUp ? 1 : 0), ReadDeviceDword(L"ConnMgrReleases"));
    }
}

TEST_F(Handshake, UnreachableServers)
{
    m_connection.reset(new CXMLConnection(&m_callback, FALSE));
    // Names under ".invalid" are reserved and never resolve, so this attempt fails at the name
    // look-up.
    m_params.SetHost(L"no-such-host.invalid");
    EXPECT_FALSE(m_connection->Connect(&m_params));
    EXPECT_EQ(CTLConnection::StateIdle, m_connection->GetState());

    // The same connection object is used again with a valid address and a port where the attempt
    // fails. A failed Connect() must leave it idle and fit for another call.
    CDeadPort unused;
    m_params.SetHost(L"127.0.0.1");
    m_params.SetPort(unused.Port());
    EXPECT_FALSE(m_connection->Connect(&m_params));
    EXPECT_EQ(CTLConnection::StateIdle, m_connection->GetState());
    // Both failures are told by the return value alone; the callback hears nothing, because no
    // log-on had begun.
    EXPECT_TRUE(m_callback.Events().empty()) << m_callback.Dump();
}
