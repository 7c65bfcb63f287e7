// The element stream of CXMLConnection, driven through the real class two ways. Every input
// goes to a connection that takes its blocks from this thread instead of a socket (a log-on
// per input would take longer than the parsing by far); every 256th input, and every
// replayed one, also goes over loopback: a server thread of this program takes the log-on,
// answers "220", sends the input in pieces of random sizes and ends the connection, which
// must then end once. What the callback gets must be what a model of the stream gives over
// expat's events for the same bytes: the connection's own elements kept back, "compressed"
// payloads unpacked in place, one completion per top-level element, nothing after an error.
#include <winsock2.h>
#include <windows.h>
#include "fuzz/Fuzz.h"
#include "fuzz/Seeds.h"
#include "fuzz/XmlCompare.h"
#include "messaging/XMLConnection.h"
#include "messaging/XMLConnectionParams.h"
#include <zlib.h>
#include <string.h>
#include <stdio.h>
#include <stdlib.h>

namespace
{

const char kKnownPayloadBound[] = "stream: payload over 4 MiB dropped";
// What a device holds easily; a payload up to this must arrive.
const int kDeviceBound = 10 * 1024 * 1024;

bool IsName(const Text& name, const char* expected)
{
    size_t n = strlen(expected);
    if (name.size() != n)
        return false;
    for (size_t i = 0; i < n; i++)
    {
        wchar_t c = name[i];
        if (c >= L'A' && c <= L'Z')
            c += L'a' - L'A';
        if (c != (wchar_t)expected[i])
            return false;
    }
    return true;
}

// The callback events the stream should give.
class StreamModel
{
public:
    explicit StreamModel(int bound) : m_bound(bound) {}

    // blocks: how the stream arrives; before an error expat reports text up to where a
    // block ended. NULL: in one block.
    std::vector<XmlEvent> Run(const Blob& input, const std::vector<size_t>* blocks)
    {
        m_depth = 2;
        m_out.clear();
        m_boundMattered = false;
        m_pings = 0;
        XmlParse parse = ParseWithExpatInBlocks(input, L"ISO-8859-1", blocks != NULL ? *blocks : std::vector<size_t>(),
                                                false, "<stream> ");
        m_wellFormed = parse.wellFormed;
        Process(parse.events, 0);
        return m_out;
    }

    bool BoundMattered() const { return m_boundMattered; }
    bool WellFormed() const { return m_wellFormed; }
    // Each "ping" start tag is answered with a "<pong/>".
    int Pings() const { return m_pings; }

private:
    void Process(const std::vector<XmlEvent>& events, int level)
    {
        for (const XmlEvent& e : events)
        {
            if (e.kind == XmlEvent::Start)
            {
                m_depth++;
                if (IsName(e.name, "compressed"))
                {
                    if (level == 0)
                        Compressed(e);
                }
                else if (IsName(e.name, "ping"))
                    m_pings++;
                else if (!IsName(e.name, "pong") && !IsName(e.name, "uncompressed") &&
                         !IsName(e.name, "stream"))
                    m_out.push_back(e);
            }
            else if (e.kind == XmlEvent::End)
            {
                m_depth--;
                m_out.push_back(e);
                if (m_depth == 2 && !IsName(e.name, "ping") && !IsName(e.name, "pong"))
                {
                    XmlEvent c;
                    c.kind = XmlEvent::Complete;
                    m_out.push_back(c);
                }
            }
            else
                m_out.push_back(e);
        }
    }

    void Compressed(const XmlEvent& e)
    {
        const Text* data = NULL;
        const Text* lengthText = NULL;
        for (const auto& a : e.attributes)
        {
            if (IsName(a.first, "d"))
                data = &a.second;
            else if (IsName(a.first, "l"))
                lengthText = &a.second;
        }
        if (data == NULL || lengthText == NULL || lengthText->empty())
            return;
        long long length = 0;
        for (wchar_t c : *lengthText)
        {
            if (c < L'0' || c > L'9')
                return;
            length = length * 10 + (c - L'0');
            if (length > 0x7FFFFFFF)
                return;
        }
        if (length < 1)
            return;
        Blob narrow;
        for (wchar_t c : *data)
        {
            if (c > 0x7F)
                return;
            narrow += (char)c;
        }
        if (length > CXMLConnection::MaxCompressedLength && length <= kDeviceBound)
            m_boundMattered = true;
        if (length > m_bound)
            return;
        Blob decoded, payload;
        if (!ReferenceBase64Decode(narrow, decoded) || ReferenceInflate(decoded, (int)length, payload) != Z_OK)
            return;
        payload.resize(strlen(payload.c_str()));
        if (payload.empty() || !IsWellFormed("<payload>" + payload + "</payload>", L"ISO-8859-1"))
            return;
        XmlParse parse = ParseWithExpat(payload, L"ISO-8859-1", false, "<stream> ");
        Process(parse.events, 1);
    }

    int m_bound;
    int m_depth = 2;
    bool m_boundMattered = false;
    bool m_wellFormed = true;
    int m_pings = 0;
    std::vector<XmlEvent> m_out;
};

class RecordingCallback : public CXMLConnectionCallback
{
public:
    // withEvent: the connection runs on a socket, and done tells when it has ended.
    explicit RecordingCallback(bool withEvent) : done(withEvent ? CreateEventW(NULL, TRUE, FALSE, NULL) : NULL) {}
    ~RecordingCallback()
    {
        if (done != NULL)
            CloseHandle(done);
    }

    virtual void OnLoggedOn() { loggedOn++; }
    virtual void OnDisconnected()
    {
        disconnected++;
        if (done != NULL)
            SetEvent(done);
    }
    virtual void OnReconnecting() { reconnecting++; }
    virtual void OnElementComplete(CXMLConnection*)
    {
        XmlEvent e;
        e.kind = XmlEvent::Complete;
        events.push_back(e);
    }
    virtual void OnMessage(LPCTSTR, int, BOOL) { messages++; }
    virtual BOOL IsBusy() { return FALSE; }
    virtual void OnStartElement(void*, LPCTSTR name, LPCTSTR* attributes) { RecordStart(events, name, attributes); }
    virtual void OnEndElement(void*, LPCTSTR name) { RecordEnd(events, name); }
    virtual void OnCharacterData(void*, LPCTSTR text, int length) { RecordChars(events, text, length); }

    HANDLE done;
    std::vector<XmlEvent> events;
    int loggedOn = 0;
    int disconnected = 0;
    int reconnecting = 0;
    int messages = 0;
};

// The server's end of one connection. Non-blocking, and every wait also watches for the
// client having ended: under Wine a blocking send does not always return when the client has
// reset the connection.
class ServerEnd
{
public:
    ServerEnd(SOCKET s, HANDLE clientGone) : m_socket(s), m_gone(clientGone)
    {
        u_long nonBlocking = 1;
        ioctlsocket(m_socket, FIONBIO, &nonBlocking);
    }

    // FALSE once the connection has ended.
    bool Send(const char* data, size_t length)
    {
        while (length > 0)
        {
            int n = send(m_socket, data, (int)std::min<size_t>(length, 1 << 20), 0);
            if (n > 0)
            {
                data += n;
                length -= (size_t)n;
            }
            else if (WSAGetLastError() != WSAEWOULDBLOCK || !Wait(true))
                return false;
        }
        return true;
    }

    bool ReadUntil(const char* marker, std::string& seen)
    {
        char buffer[2048];
        while (seen.find(marker) == std::string::npos)
        {
            int n = recv(m_socket, buffer, sizeof(buffer), 0);
            if (n > 0)
                seen.append(buffer, (size_t)n);
            else if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK || !Wait(false))
                return false;
        }
        return true;
    }

    // What the client sends until it closes its end.
    void Drain(std::string& out)
    {
        char buffer[4096];
        for (;;)
        {
            int n = recv(m_socket, buffer, sizeof(buffer), 0);
            if (n > 0)
            {
                out.append(buffer, (size_t)n);
                continue;
            }
            if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
                return;
            if (!Wait(false) && !Ready(false, 200))
                return;     // gone, and nothing more came
        }
    }

    static bool Ready(SOCKET s, bool write, int ms)
    {
        fd_set set;
        FD_ZERO(&set);
        FD_SET(s, &set);
        timeval step = { 0, ms * 1000 };
        return select(0, write ? NULL : &set, write ? &set : NULL, NULL, &step) > 0;
    }

private:
    bool Ready(bool write, int ms) { return Ready(m_socket, write, ms); }

    // TRUE when the socket is ready, FALSE when the client has gone first.
    bool Wait(bool write)
    {
        for (;;)
        {
            if (Ready(write, 20))
                return true;
            if (WaitForSingleObject(m_gone, 0) == WAIT_OBJECT_0)
                return false;
        }
    }

    SOCKET m_socket;
    HANDLE m_gone;
};

// A connection whose blocks come from the calling thread: the real parsing, no socket.
class SocketlessConnection : public CXMLConnection
{
public:
    explicit SocketlessConnection(CXMLConnectionCallback* callback) : CXMLConnection(callback, FALSE) {}
    // A fresh stream, as after a log-on.
    void BeginStream()
    {
        OnNewSocket();
        m_state = StateLoggedOn;
    }

protected:
    virtual BOOL IsCurrentReceiver() { return TRUE; }
};

class StreamTarget : public FuzzTarget
{
public:
    virtual const char* Name() const { return "stream"; }

    virtual bool Prepare(FuzzContext& context)
    {
        m_tolerate = context.known.tolerate;
        m_everyInput = context.replay;
        for (const Seed* s : SeedsNamed(context, { "file/stream-*", "gen/stream-*", "file/demo_data.xml", "gen/data.dat" }))
        {
            if (s->name == "gen/stream-big.bin")
                m_rare.push_back(s->bytes);
            else
                m_seeds.push_back(s->bytes);
        }
        WSADATA wsa;
        WSAStartup(MAKEWORD(2, 2), &wsa);
        m_listener = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (bind(m_listener, (sockaddr*)&address, sizeof(address)) != 0 || listen(m_listener, 4) != 0)
            return false;
        int size = sizeof(address);
        getsockname(m_listener, (sockaddr*)&address, &size);
        m_port = ntohs(address.sin_port);
        m_serverReady = CreateEventW(NULL, FALSE, FALSE, NULL);
        m_serverDone = CreateEventW(NULL, FALSE, FALSE, NULL);
        m_clientGone = CreateEventW(NULL, TRUE, FALSE, NULL);
        m_server = CreateThread(NULL, 0, ServerThread, this, 0, NULL);
        m_params.SetHost(L"127.0.0.1");
        m_params.SetPort(m_port);
        m_params.SetUser(L"fuzz");
        m_params.SetPassword(L"fuzz");
        m_params.SetAppName(L"TarvelMobile");
        m_params.SetPlainPassword(TRUE);
        m_params.SetKeepAliveInterval(0);
        return !m_seeds.empty() && m_server != NULL;
    }
    virtual const std::vector<Blob>& Seeds() const { return m_seeds; }
    virtual std::vector<Blob> RareSeeds() const { return m_rare; }
    virtual std::vector<Blob> Dictionary() const
    {
        return { "<ping/>", "<pong/>", "<stream>", "</stream>", "<stream/>", "<uncompressed>", "</uncompressed>",
                 "<compressed d=\"", "\" l=\"", "<compressed/>", "</compressed>", " D=\"", " L=\"", "<COMPRESSED ",
                 "<reliable_response guid=\"g\" type=\"PACKAGE_HEADER\" result_code=\"SUCCESS\"/>", "<update>", "</update>" };
    }

    virtual Verdict Run(const Blob& input)
    {
        // The pieces follow from the input, so that a replay cuts alike.
        Rng rng(HashBytes(input) ^ 1);
        std::vector<size_t> blocks;
        for (size_t at = 0; at < input.size();)
        {
            size_t n = rng.OneIn(4) ? input.size() - at : std::min(input.size() - at, rng.SmallLength(CTLSocket::ReceiveSize));
            n = std::min<size_t>(n, CTLSocket::ReceiveSize);
            blocks.push_back(n);
            at += n;
        }
        std::vector<XmlEvent> expected = JoinText(m_sound.Run(input, &blocks));
        bool boundMattered = m_sound.BoundMattered();
        std::vector<XmlEvent> bounded;
        if (boundMattered)
            bounded = JoinText(StreamModel(CXMLConnection::MaxCompressedLength).Run(input, &blocks));

        RecordingCallback direct(false);
        {
            SocketlessConnection connection(&direct);
            connection.BeginStream();
            // Each block ends with the zero byte a socket's block has, right before a guard page.
            size_t at = 0;
            for (size_t n : blocks)
            {
                Blob block = input.substr(at, n);
                block += '\0';
                connection.OnReceive((char*)m_fence.PlaceCopy(block), (int)n);
                at += n;
            }
        }
        Verdict verdict = Compare("fed directly", JoinText(direct.events), expected, boundMattered, bounded);
        tally.Add("messages to the user", direct.messages);
        if (verdict.kind == Verdict::Fail)
            return verdict;
        if (m_everyInput || HashBytes(input) % 256 == 0)
        {
            Verdict looped = OverLoopback(input);
            if (looped.kind == Verdict::Fail)
                return looped;
        }
        tally.Add(direct.events.empty() ? "nothing delivered" : "delivered");
        return verdict;
    }

    virtual void Finish()
    {
        if (m_server != NULL)
        {
            m_input = NULL;
            m_stopping = true;
            SetEvent(m_serverReady);
            closesocket(m_listener);
            WaitForSingleObject(m_server, INFINITE);
            CloseHandle(m_server);
            m_server = NULL;
        }
        CloseHandle(m_serverReady);
        CloseHandle(m_serverDone);
        CloseHandle(m_clientGone);
    }

private:
    Verdict Compare(const char* how, const std::vector<XmlEvent>& got, const std::vector<XmlEvent>& expected,
                    bool boundMattered, const std::vector<XmlEvent>& bounded)
    {
        std::string diff = CompareEvents(expected, got);
        if (diff.empty())
            return Verdict();
        if (boundMattered && CompareEvents(bounded, got).empty())
            return m_tolerate ? Verdict::KnownFault(kKnownPayloadBound)
                              : Verdict::Failed(std::string(kKnownPayloadBound) + ": " + diff);
        return Verdict::Failed(std::string(how) + ", the callbacks differ from the model: " + diff);
    }

    // The socket's blocks are TCP's: where the stream breaks off, the text just before the
    // error may arrive or not.
    Verdict OverLoopback(const Blob& input)
    {
        tally.Add("over loopback");
        std::vector<XmlEvent> expected = JoinText(m_sound.Run(input, NULL));
        bool wellFormed = m_sound.WellFormed();
        int pings = m_sound.Pings();
        bool boundMattered = m_sound.BoundMattered();
        std::vector<XmlEvent> bounded;
        if (boundMattered)
            bounded = JoinText(StreamModel(CXMLConnection::MaxCompressedLength).Run(input, NULL));
        m_input = &input;
        ResetEvent(m_clientGone);
        RecordingCallback callback(true);
        {
            CXMLConnection connection(&callback, FALSE);
            SetEvent(m_serverReady);
            BOOL connected = connection.Connect(&m_params);
            if (connected)
                WaitForSingleObject(callback.done, INFINITE);
            SetEvent(m_clientGone);
            WaitForSingleObject(m_serverDone, INFINITE);
            if (!connected)
                return Verdict::Failed("the connection to the loopback server failed");
        }
        if (callback.loggedOn != 1 || callback.disconnected != 1 || callback.reconnecting != 0)
            return Verdict::Failed("over loopback: log-on " + std::to_string(callback.loggedOn) + ", disconnected " +
                                   std::to_string(callback.disconnected) + ", reconnecting " +
                                   std::to_string(callback.reconnecting));
        // What the client sent after its log-on: the stream's opening and one answer per ping.
        Blob answers = "<stream> ";
        for (int i = 0; i < pings; i++)
            answers += "<pong/>";
        if (m_clientSent != answers)
            return Verdict::Failed("over loopback, the client sent \"" + Printable(m_clientSent, 120) + "\" instead of \"" +
                                   Printable(answers, 120) + "\"");
        std::vector<XmlEvent> got = JoinText(callback.events);
        if (!wellFormed)
        {
            for (std::vector<XmlEvent>* list : { &got, &expected, &bounded })
                if (!list->empty() && list->back().kind == XmlEvent::Chars)
                    list->pop_back();
        }
        return Compare("over loopback", got, expected, boundMattered, bounded);
    }

    static DWORD WINAPI ServerThread(LPVOID param)
    {
        ((StreamTarget*)param)->Serve();
        return 0;
    }

    void Serve()
    {
        for (;;)
        {
            WaitForSingleObject(m_serverReady, INFINITE);
            if (m_stopping)
                return;
            while (!ServerEnd::Ready(m_listener, false, 20) && WaitForSingleObject(m_clientGone, 0) != WAIT_OBJECT_0)
                ;
            SOCKET s = WaitForSingleObject(m_clientGone, 0) == WAIT_OBJECT_0 && !ServerEnd::Ready(m_listener, false, 0)
                           ? INVALID_SOCKET
                           : accept(m_listener, NULL, NULL);
            if (s == INVALID_SOCKET)
            {
                SetEvent(m_serverDone);
                continue;
            }
            BOOL noDelay = TRUE;
            setsockopt(s, IPPROTO_TCP, TCP_NODELAY, (const char*)&noDelay, sizeof(noDelay));
            ServeOne(s, *m_input);
            SetEvent(m_serverDone);
        }
    }

    void ServeOne(SOCKET s, const Blob& input)
    {
        ServerEnd end(s, m_clientGone);
        std::string seen;
        if (end.Send("fuzz-challenge\n", 15) && end.ReadUntil("\n\n", seen))
        {
            // The pieces follow from the input, so a replay sends alike; the answer line goes
            // alone or together with the first piece.
            Rng rng(HashBytes(input));
            Blob answer = "220 OK\n";
            size_t at = 0;
            if (rng.OneIn(2))
            {
                size_t n = std::min(input.size(), rng.SmallLength(4096));
                answer += input.substr(0, n);
                at = n;
            }
            bool ok = end.Send(answer.data(), answer.size());
            while (ok && at < input.size())
            {
                size_t n = rng.OneIn(4) ? input.size() - at : std::min(input.size() - at, rng.SmallLength(8192));
                ok = end.Send(input.data() + at, n);
                at += n;
            }
        }
        // The end of the input is the end of the connection; what the client still sends
        // is read, so that it is not cut off by a reset, and kept.
        shutdown(s, SD_SEND);
        size_t block = seen.find("\n\n");
        m_clientSent = block == std::string::npos ? Blob() : seen.substr(block + 2);
        end.Drain(m_clientSent);
        closesocket(s);
    }

    std::vector<Blob> m_seeds;
    std::vector<Blob> m_rare;
    bool m_tolerate = true;
    bool m_everyInput = false;
    StreamModel m_sound{ std::max<int>(CXMLConnection::MaxCompressedLength, kDeviceBound) };
    FencedBuffer m_fence{ CTLSocket::BufferSize + 16 };
    SOCKET m_listener = INVALID_SOCKET;
    unsigned m_port = 0;
    HANDLE m_server = NULL;
    HANDLE m_serverReady = NULL;
    HANDLE m_serverDone = NULL;
    HANDLE m_clientGone = NULL;     // the client's connection has ended
    const Blob* volatile m_input = NULL;
    Blob m_clientSent;      // by the client after its log-on block; the server thread's
    volatile bool m_stopping = false;
    CXMLConnectionParams m_params;
};

}

FuzzTarget* MakeStreamTarget()
{
    return new StreamTarget;
}
