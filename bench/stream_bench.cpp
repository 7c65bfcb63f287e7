// Receive throughput of the server stream: the same bytes from the same loopback socket,
// once through CXMLConnection (handshake, expat, callbacks, "compressed" payloads) and
// once read raw without parsing, in the same run.
#include <winsock2.h>
#include <windows.h>
#include <stdio.h>
#include <string>
#include <expat.h>
#include "messaging/Compressed.h"
#include "messaging/XMLConnection.h"
#include "messaging/XMLConnectionParams.h"

namespace
{

const int kRounds = 3;
const int kBlocks = 6000;   // each block: a mix of data elements, see MakeStream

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
    std::string stream;
    topLevel = 0;
    elements = 0;
    for (int b = 0; b < kBlocks; b++)
    {
        for (int i = 0; i < 5; i++)
        {
            stream += PackageHeader(b * 5 + i);
            topLevel++;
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
                stream += "<compressed d=\"" + std::string(text) + "\" l=\"" + std::to_string(payload.size()) + "\"/>";
                topLevel++;
                elements += 40;
                delete[] text;
            }
        }
    }
    return stream;
}

struct Sender
{
    SOCKET listener;
    const std::string* stream;
    bool handshake;
    LARGE_INTEGER started;
};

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
    if (sender->handshake)
    {
        send(s, "bench-challenge\n", 16, 0);
        if (!ReadUntil(s, "\n\n"))
            return 1;
        send(s, "220 OK\n", 7, 0);
        ReadUntil(s, "<stream> ");
    }
    QueryPerformanceCounter(&sender->started);
    const char* data = sender->stream->data();
    size_t left = sender->stream->size();
    while (left > 0)
    {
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
    CountingCallback(int expected) : m_expected(expected), m_done(CreateEventW(NULL, TRUE, FALSE, NULL)) {}
    ~CountingCallback() { CloseHandle(m_done); }
    void OnLoggedOn() override {}
    void OnDisconnected() override { SetEvent(m_done); }
    void OnReconnecting() override {}
    void OnElementComplete(CXMLConnection*) override
    {
        if (++m_completed == m_expected)
        {
            QueryPerformanceCounter(&m_finished);
            SetEvent(m_done);
        }
    }
    void OnMessage(LPCTSTR text, int code, BOOL) override { fwprintf(stderr, L"message %d: %ls\n", code, text); }
    BOOL IsBusy() override { return FALSE; }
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

// Seconds to read the same bytes raw, in blocks of the connection's size.
double RunRaw(const std::string& stream)
{
    unsigned port = 0;
    Sender sender = { Listen(&port), &stream, false, {} };
    HANDLE thread = CreateThread(NULL, 0, SendThread, &sender, 0, NULL);
    SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)port);
    address.sin_addr.s_addr = inet_addr("127.0.0.1");
    double seconds = -1;
    if (connect(s, (sockaddr*)&address, sizeof(address)) == 0)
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
        if (got == stream.size())
            seconds = Seconds(sender.started, finished);
    }
    closesocket(s);
    WaitForSingleObject(thread, 10000);
    CloseHandle(thread);
    closesocket(sender.listener);
    return seconds;
}

void XMLCALL CountStart(void* data, const XML_Char*, const XML_Char**)
{
    ++*(int*)data;
}

void XMLCALL IgnoreEnd(void*, const XML_Char*)
{
}

// Seconds for expat alone (the same UTF-16 build and encoding) over the same bytes in the
// same blocks, without socket, payloads or callbacks: the best a parsing reader can do.
double RunExpat(const std::string& stream)
{
    LARGE_INTEGER started, finished;
    QueryPerformanceCounter(&started);
    XML_Parser parser = XML_ParserCreate(L"ISO-8859-1");
    int starts = 0;
    XML_SetUserData(parser, &starts);
    XML_SetElementHandler(parser, CountStart, IgnoreEnd);
    XML_Parse(parser, "<stream> ", 9, 0);
    bool ok = true;
    for (size_t at = 0; at < stream.size() && ok; at += 16375)
    {
        size_t n = stream.size() - at < 16375 ? stream.size() - at : 16375;
        ok = XML_Parse(parser, stream.data() + at, (int)n, 0) == XML_STATUS_OK;
    }
    XML_ParserFree(parser);
    QueryPerformanceCounter(&finished);
    return ok ? Seconds(started, finished) : -1;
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

    double bestParsed = 1e9, bestRaw = 1e9, bestExpat = 1e9;
    for (int round = 0; round < kRounds; round++)
    {
        int starts = 0;
        double parsed = RunParsed(stream, topLevel, &starts);
        double raw = RunRaw(stream);
        double expat = RunExpat(stream);
        bestExpat = expat > 0 && expat < bestExpat ? expat : bestExpat;
        if (parsed < 0 || raw < 0 || starts != elements)
        {
            printf("round %d failed (parsed %.3f s, raw %.3f s, %d of %d elements)\n", round + 1, parsed, raw, starts,
                   elements);
            return 1;
        }
        printf("round %d: stream %.3f s, raw %.3f s\n", round + 1, parsed, raw);
        bestParsed = parsed < bestParsed ? parsed : bestParsed;
        bestRaw = raw < bestRaw ? raw : bestRaw;
    }
    printf("CXMLConnection stream: %.0f elements/s (%.0f top-level/s), %.1f MB/s\n", elements / bestParsed,
           topLevel / bestParsed, mb / bestParsed);
    printf("raw socket, no parsing: %.1f MB/s\n", mb / bestRaw);
    printf("expat alone on the same blocks (payloads left packed): %.1f MB/s\n", mb / bestExpat);
    printf("stream / raw: %.1f%%, stream / expat alone: %.1f%%\n", 100.0 * bestRaw / bestParsed,
           100.0 * bestExpat / bestParsed);
    WSACleanup();
    return 0;
}
