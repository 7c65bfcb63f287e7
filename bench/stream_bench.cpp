// Receive throughput of the server stream, the same bytes from the same loopback socket in
// turns within one run: through CXMLConnection (handshake, expat, callbacks, "compressed"
// payloads), through one thread that does the same job plainly (reads the socket, parses
// with expat, decodes, inflates and parses each payload once, calls the same callbacks),
// read raw without parsing, and expat alone on the same bytes in memory with the payloads
// parsed too.
#include <winsock2.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include <vector>
#include <algorithm>
#include <expat.h>
#include "messaging/Compressed.h"
#include "messaging/XMLConnection.h"
#include "messaging/XMLConnectionParams.h"

namespace
{

// An odd count gives SpreadOf a true middle value: of 7 sorted times it takes index 3, with three
// on either side.
const int kRounds = 7;
// 6000 blocks make 30000 package headers, 18000 ec and msg elements and, when each compression
// succeeds, 600 compressed elements: 48600 top-level elements and 162000 in all.
const int kBlocks = 6000;   // each block: a mix of data elements, see MakeStream

// Each header is four elements: ph, two pl and note. The remainders keep the numbers within their
// field widths, so the text stays under 300 characters and fits the buffer. The \x bytes are
// single ISO-8859-1 characters, so the parser has to be created with that encoding.
std::string PackageHeader(int n)
{
    char text[512];
    sprintf(text,
            "<ph id=\"P%07d\" nr=\"37012345%04d\" st=\"1\" adr=\"Storgata %d\" zip=\"0155\" city=\"Oslo\" "
            "name=\"Ola Nordmann &amp; s\xf8nn\" ts=\"1700000%03d\"><pl id=\"L1\" bc=\"3700000%05d\" w=\"2.5\"/>"
            "<pl id=\"L2\" bc=\"3700001%05d\" w=\"1.25\"/><note>Ring p\xe5 d\xf8ren, hunden biter ikke.</note></ph>",
            n, n % 10000, n % 200, n % 1000, n % 100000, n % 100000);
    return text;
}

// A realistic day of data: package headers with lines, event codes, messages, and every
// tenth block a "compressed" element holding ten more package headers.
std::string MakeStream(int& topLevel, int& elements)
{
    // The result has no root element, because its elements stand side by side. COneThreadReader
    // therefore parses an opening stream tag before the first of these bytes.
    std::string stream;
    topLevel = 0;
    elements = 0;
    for (int b = 0; b < kBlocks; b++)
    {
        for (int i = 0; i < 5; i++)
        {
            stream += PackageHeader(b * 5 + i);
            topLevel++;
            // The counters must follow the text exactly, since main fails a round whose element
            // count differs: ph, two pl and note make four.
            elements += 4;
        }
        stream += "<ec id=\"12\" t=\"Levert\" f=\"1\"/><ec id=\"13\" t=\"Ikke hjemme\" f=\"0\"/>";
        stream += "<msg id=\"m" + std::to_string(b) + "\" prio=\"2\">Husk \xe5 skanne alle kolli f\xf8r avgang.</msg>";
        topLevel += 3;
        elements += 3;
        if (b % 10 == 9)
        {
            std::string payload;
            for (int i = 0; i < 10; i++)
                payload += PackageHeader(900000 + b * 10 + i);
            char* text = NULL;
            int size = 0;
            if (CompressToBase64((const BYTE*)payload.data(), (int)payload.size(), &text, &size))
            {
                // The l attribute carries the size before compression, which Unpack uses both to
                // allocate its buffer and as the limit for inflating.
                stream += "<compressed d=\"" + std::string(text) + "\" l=\"" + std::to_string(payload.size()) + "\"/>";
                topLevel++;
                // Ten headers of four elements each. The compressed element counts as top-level
                // but not here, because its start is not announced to the callback.
                elements += 40;
                delete[] text;
            }
        }
    }
    return stream;
}

// Shared between a measuring function, which keeps it on its stack, and SendThread, which gets its
// address. It has to outlive that thread.
struct Sender
{
    SOCKET listener;
    const std::string* stream;
    bool handshake;
    // Written by the sending thread just before the first byte of the stream, so a reader that has
    // received the data can rely on it being set.
    LARGE_INTEGER started;
};

// Searches all that has arrived so far, so a marker split over two receives is still found. Bytes
// that come after the marker in the same receive are dropped. Returns false when the peer closes
// or the receive fails.
bool ReadUntil(SOCKET s, const char* marker)
{
    std::string seen;
    char buffer[1024];
    while (seen.find(marker) == std::string::npos)
    {
        int n = recv(s, buffer, sizeof(buffer), 0);
        if (n <= 0)
            return false;
        seen.append(buffer, n);
    }
    return true;
}

DWORD WINAPI SendThread(LPVOID param)
{
    Sender* sender = (Sender*)param;
    SOCKET s = accept(sender->listener, NULL, NULL);
    if (s == INVALID_SOCKET)
        return 1;
    // The order is fixed: challenge, the client's request up to its blank line, the 220 answer,
    // then the client's opening stream tag. Both sides would wait on each other if a step were
    // left out.
    if (sender->handshake)
    {
        send(s, "bench-challenge\n", 16, 0);
        if (!ReadUntil(s, "\n\n"))
            return 1;
        send(s, "220 OK\n", 7, 0);
        ReadUntil(s, "<stream> ");
    }
    // The clock starts after connecting and the handshake, so neither counts in the measured time.
    QueryPerformanceCounter(&sender->started);
    const char* data = sender->stream->data();
    size_t left = sender->stream->size();
    while (left > 0)
    {
        // send may take fewer bytes than offered, so the position moves by what it returned. The
        // cap of 65536 also keeps the length within an int.
        int n = send(s, data, (int)(left < 65536 ? left : 65536), 0);
        if (n <= 0)
            break;
        data += n;
        left -= n;
    }
    // Keep the connection until the reader is done, so that its end is not a close.
    char byte;
    recv(s, &byte, 1, 0);
    closesocket(s);
    return 0;
}

// The port is left at zero, so the system picks a free one and getsockname reads it back. The
// socket already listens on return, so a client can connect before SendThread reaches accept.
SOCKET Listen(unsigned* port)
{
    SOCKET l = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    bind(l, (sockaddr*)&address, sizeof(address));
    listen(l, 1);
    int size = sizeof(address);
    getsockname(l, (sockaddr*)&address, &size);
    *port = ntohs(address.sin_port);
    return l;
}

class CountingCallback : public CXMLConnectionCallback
{
public:
    // A manual-reset event, initially unset: a wait that begins after the last element has arrived
    // still returns at once.
    CountingCallback(int expected) : m_expected(expected), m_done(CreateEventW(NULL, TRUE, FALSE, NULL)) {}
    ~CountingCallback() { CloseHandle(m_done); }
    void OnLoggedOn() override {}
    // A lost connection also ends the wait, instead of letting it run to its timeout. A waiter
    // must therefore check m_completed to tell success from a break.
    void OnDisconnected() override { SetEvent(m_done); }
    void OnReconnecting() override {}
    void OnElementComplete(CXMLConnection*) override
    {
        // Equality stamps the finish once. A surplus element leaves the time alone but pushes the
        // count past m_expected, so the callers' check for an exact count fails.
        if (++m_completed == m_expected)
        {
            QueryPerformanceCounter(&m_finished);
            SetEvent(m_done);
        }
    }
    void OnMessage(LPCTSTR text, int code, BOOL) override { fwprintf(stderr, L"message %d: %ls\n", code, text); }
    BOOL IsBusy() override { return FALSE; }
    // Counts nested elements as well as top-level ones, for main to compare with the total from
    // MakeStream.
    void OnStartElement(void*, LPCTSTR, LPCTSTR*) override { m_starts++; }
    void OnEndElement(void*, LPCTSTR) override {}

    int m_expected;
    int m_completed = 0;
    int m_starts = 0;
    HANDLE m_done;
    LARGE_INTEGER m_finished = {};
};

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to)
{
    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    return (double)(to.QuadPart - from.QuadPart) / (double)frequency.QuadPart;
}

// Seconds for the connection to deliver every top-level element; negative on failure.
double RunParsed(const std::string& stream, int topLevel, int* starts)
{
    unsigned port = 0;
    // Listen runs within this initialiser and fills port, which the parameters below need.
    Sender sender = { Listen(&port), &stream, true, {} };
    HANDLE thread = CreateThread(NULL, 0, SendThread, &sender, 0, NULL);
    CountingCallback callback(topLevel);
    CXMLConnectionParams params;
    params.SetHost(L"127.0.0.1");
    params.SetPort(port);
    params.SetUser(L"bench");
    params.SetPassword(L"bench");
    params.SetAppName(L"TarvelMobile");
    params.SetPlainPassword(TRUE);
    double seconds = -1;
    {
        // The callback is declared before this block and so outlives the connection that calls it.
        // The block also ends the connection before the wait for the sender, whose last recv
        // blocks while the peer stays connected.
        CXMLConnection connection(&callback, FALSE);
        if (connection.Connect(&params) && WaitForSingleObject(callback.m_done, 120000) == WAIT_OBJECT_0
            && callback.m_completed == topLevel)
            seconds = Seconds(sender.started, callback.m_finished);
        *starts = callback.m_starts;
        connection.CloseStream();
    }
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    closesocket(sender.listener);
    return seconds;
}

// A socket connected to the benchmark's sender on this machine; s is set either way, to be
// closed by the caller.
bool ConnectLoopback(unsigned port, SOCKET& s)
{
    s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    return s != INVALID_SOCKET && connect(s, (sockaddr*)&address, sizeof(address)) == 0;
}

// Seconds to read the same bytes raw, in blocks of the connection's size.
double RunRaw(const std::string& stream)
{
    unsigned port = 0;
    // Without the handshake the sender starts on the stream as soon as it has accepted.
    Sender sender = { Listen(&port), &stream, false, {} };
    HANDLE thread = CreateThread(NULL, 0, SendThread, &sender, 0, NULL);
    SOCKET s = INVALID_SOCKET;
    double seconds = -1;
    if (ConnectLoopback(port, s))
    {
        static char buffer[16385];
        size_t got = 0;
        while (got < stream.size())
        {
            int n = recv(s, buffer, 16375, 0);
            if (n <= 0)
                break;
            got += n;
        }
        LARGE_INTEGER finished;
        QueryPerformanceCounter(&finished);
        // A connection that ended early leaves got short, and the result stays -1 rather than a
        // time for part of the bytes.
        if (got == stream.size())
            seconds = Seconds(sender.started, finished);
    }
    // Closed before the wait, because the sender sits in its last recv until this end closes. The
    // other way round, the wait would run to its 10 seconds.
    closesocket(s);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    closesocket(sender.listener);
    return seconds;
}

// The job of the stream's receive side done plainly on the calling thread: expat over the
// stream, each "compressed" payload decoded, inflated and parsed once by a second parser,
// and every element handed to the callback as the connection hands it.
class COneThreadReader
{
public:
    explicit COneThreadReader(CXMLConnectionCallback* callback)
        : m_callback(callback), m_stream(XML_ParserCreate(L"ISO-8859-1")), m_payload(XML_ParserCreate(L"ISO-8859-1")),
          m_depth(2), m_inPayload(false)
    {
        // Parsed before the handlers are set, so the root is neither announced nor counted in
        // m_depth. The elements that follow then have a parent, as XML requires.
        XML_Parse(m_stream, "<stream> ", 9, 0);
        XML_SetUserData(m_stream, this);
        XML_SetElementHandler(m_stream, Start, End);
        XML_SetCharacterDataHandler(m_stream, Text);
    }
    ~COneThreadReader()
    {
        XML_ParserFree(m_stream);
        XML_ParserFree(m_payload);
    }
    // The data is not marked as final, because the root stays open. A block may end in the middle
    // of a tag; expat keeps the rest for the next call.
    bool Feed(const char* data, int length) { return XML_Parse(m_stream, data, length, 0) == XML_STATUS_OK; }

private:
    static bool Is(const XML_Char* name, const wchar_t* expected) { return _wcsicmp(name, expected) == 0; }

    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        COneThreadReader* self = (COneThreadReader*)data;
        // Raised before Unpack runs, so payload elements sit below their compressed element. That
        // one is at depth 3, a ph inside it at 4, and the end of that ph returns to 3, not 2.
        self->m_depth++;
        if (Is(name, L"compressed"))
            self->Unpack(attributes);
        else if (!Is(name, L"ping") && !Is(name, L"pong") && !Is(name, L"stream") && !Is(name, L"uncompressed"))
            self->m_callback->OnStartElement(NULL, name, (LPCTSTR*)attributes);
    }
    static void XMLCALL End(void* data, const XML_Char* name)
    {
        COneThreadReader* self = (COneThreadReader*)data;
        self->m_depth--;
        self->m_callback->OnEndElement(NULL, name);
        // Depth 2 is the level just inside the root. A compressed element thus completes once,
        // after its whole payload, and the ten headers in it do not complete separately.
        if (self->m_depth == 2 && !Is(name, L"ping") && !Is(name, L"pong"))
            self->m_callback->OnElementComplete(NULL);
    }
    static void XMLCALL Text(void* data, const XML_Char* text, int length)
    {
        ((COneThreadReader*)data)->m_callback->OnCharacterData(NULL, text, length);
    }

    // Runs inside the stream parser's start handler, where that parser cannot be called again,
    // hence the second one. Both use the same handlers and the same m_depth, so the callback sees
    // one continuous sequence.
    void Unpack(const XML_Char** attributes)
    {
        // A compressed element within a payload is skipped: m_payload is in the middle of parsing,
        // and resetting it here would destroy its state.
        if (m_inPayload)
            return;
        const XML_Char* d = NULL;
        int l = 0;
        for (int i = 0; attributes[i] != NULL; i += 2)
        {
            if (Is(attributes[i], L"d"))
                d = attributes[i + 1];
            else if (Is(attributes[i], L"l"))
                l = _wtoi(attributes[i + 1]);
        }
        // A missing or non-numeric l gives 0 and ends here, before a buffer is allocated.
        if (d == NULL || l <= 0)
            return;
        std::vector<BYTE> buffer(l + 1);
        int length = 0;
        // A payload that cannot be decoded is left out. Its 40 elements are then missing from the
        // starts, and main reports the round as failed.
        if (!DecompressFromBase64(d, (int)wcslen(d), &buffer[0], l, &length))
            return;
        // The reset clears the handlers and user data, so they are set again for each payload. As
        // in the constructor, the root is parsed before that and goes unannounced.
        XML_ParserReset(m_payload, L"ISO-8859-1");
        XML_Parse(m_payload, "<stream> ", 9, 0);
        XML_SetUserData(m_payload, this);
        XML_SetElementHandler(m_payload, Start, End);
        XML_SetCharacterDataHandler(m_payload, Text);
        m_inPayload = true;
        XML_Parse(m_payload, (const char*)&buffer[0], length, 0);
        m_inPayload = false;
    }

    CXMLConnectionCallback* m_callback;
    XML_Parser m_stream;
    XML_Parser m_payload;
    int m_depth;
    bool m_inPayload;
};

// Seconds for one thread to read the same bytes from the socket and do the same job.
double RunOneThread(const std::string& stream, int topLevel, int* starts)
{
    unsigned port = 0;
    Sender sender = { Listen(&port), &stream, false, {} };
    HANDLE thread = CreateThread(NULL, 0, SendThread, &sender, 0, NULL);
    SOCKET s = INVALID_SOCKET;
    double seconds = -1;
    CountingCallback callback(topLevel);
    if (ConnectLoopback(port, s))
    {
        COneThreadReader reader(&callback);
        static char buffer[16385];
        bool ok = true;
        // Runs until the expected elements are complete, since the finish time comes from the
        // callback and not from a byte count.
        while (ok && callback.m_completed < topLevel)
        {
            int n = recv(s, buffer, 16375, 0);
            if (n <= 0)
                break;
            buffer[n] = 0;
            ok = reader.Feed(buffer, n);
        }
        if (ok && callback.m_completed == topLevel)
            seconds = Seconds(sender.started, callback.m_finished);
    }
    *starts = callback.m_starts;
    closesocket(s);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    closesocket(sender.listener);
    return seconds;
}

// Seconds for expat alone (the same UTF-16 build and encoding) over the same bytes in the
// same blocks, in memory, with the payloads inflated and parsed too: the best a parsing
// reader can do.
double RunExpat(const std::string& stream, int topLevel)
{
    CountingCallback callback(topLevel);
    LARGE_INTEGER started, finished;
    QueryPerformanceCounter(&started);
    bool ok = true;
    {
        // The block puts creating and freeing both parsers inside the timed span.
        COneThreadReader reader(&callback);
        for (size_t at = 0; at < stream.size() && ok; at += 16375)
        {
            // The last block holds just what remains.
            size_t n = stream.size() - at < 16375 ? stream.size() - at : 16375;
            ok = reader.Feed(stream.data() + at, (int)n);
        }
    }
    QueryPerformanceCounter(&finished);
    return ok && callback.m_completed == topLevel ? Seconds(started, finished) : -1;
}

struct Spread
{
    double min, median, max;
};

// Takes a copy, so sorting leaves the caller's order of rounds intact. The vector must not be
// empty.
Spread SpreadOf(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return { values.front(), values[values.size() / 2], values.back() };
}

}

int main()
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
    int topLevel = 0, elements = 0;
    std::string stream = MakeStream(topLevel, elements);
    double mb = stream.size() / 1e6;
    printf("stream: %.1f MB, %d top-level elements, %d elements in all (%d inside \"compressed\")\n", mb, topLevel,
           elements, kBlocks / 10 * 40);

    std::vector<double> parsed, oneThread, raw, expat, ratios;
    for (int round = 0; round < kRounds; round++)
    {
        int starts = 0, oneThreadStarts = 0;
        double p = RunParsed(stream, topLevel, &starts);
        double o = RunOneThread(stream, topLevel, &oneThreadStarts);
        double r = RunRaw(stream);
        double e = RunExpat(stream, topLevel);
        // Comparing the starts as well keeps a run that lost nested elements from passing as a
        // fast one. The raw read has no elements to compare.
        if (p < 0 || o < 0 || r < 0 || e < 0 || starts != elements || oneThreadStarts != elements)
        {
            printf("round %d failed (stream %.3f s, one thread %.3f s, raw %.3f s, expat %.3f s, %d and %d of %d elements)\n",
                   round + 1, p, o, r, e, starts, oneThreadStarts, elements);
            return 1;
        }
        printf("round %d: stream %.3f s, one thread %.3f s, raw %.3f s, expat alone %.3f s\n", round + 1, p, o, r, e);
        parsed.push_back(p);
        oneThread.push_back(o);
        raw.push_back(r);
        expat.push_back(e);
        // Speed is the inverse of time, so the one-thread time goes on top: 0.45 s against 0.50 s
        // for the stream gives 0.90 of its speed.
        ratios.push_back(o / p);
    }
    Spread sp = SpreadOf(parsed), so = SpreadOf(oneThread), sr = SpreadOf(raw), se = SpreadOf(expat), sx = SpreadOf(ratios);
    // Rates come from the shortest time, the round least disturbed by other load.
    printf("CXMLConnection stream: %.0f elements/s (%.0f top-level/s), %.1f MB/s (best of %d)\n", elements / sp.min,
           topLevel / sp.min, mb / sp.min, kRounds);
    printf("one thread, same job: %.1f MB/s; raw socket, no parsing: %.1f MB/s; expat alone with payloads: %.1f MB/s\n",
           mb / so.min, mb / sr.min, mb / se.min);
    printf("stream / one thread: %.2f of its speed (best against best; goal >= 0.9); round by round min %.2f / median %.2f / max %.2f\n",
           so.min / sp.min, sx.min, sx.median, sx.max);
    printf("stream / expat alone: %.2f; stream / raw: %.2f\n", se.min / sp.min, sr.min / sp.min);
    WSACleanup();
    return 0;
}
