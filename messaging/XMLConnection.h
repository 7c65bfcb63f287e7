#pragma once
// The server connection after the log-on: a stream of XML elements both ways, pings both
// ways, a keep-alive on a multimedia timer and reconnecting by itself.
//
// Threads: the receive thread of the current socket runs the parsers and every element
// callback; the keep-alive timer checks the connection; a reconnect thread of the
// connection's own runs the reconnect loop. The destructor ends all of them: never delete
// the connection from inside one of its callbacks, nor while holding a lock that the
// callbacks take.
#include "messaging/TLConnection.h"
#include "messaging/XMLConnectionCallback.h"

struct XML_ParserStruct;

class CXMLConnection : public CTLConnection
{
public:
    // Largest payload that a "compressed" element may announce in "l", as much as a device
    // can hold unpacked; a larger one, and one that cannot be unpacked or parsed whole, is
    // not delivered and the user is told (OnMessage). Payloads up to MaxRecordedPayload are
    // parsed once, larger ones twice (checked, then delivered) to spare the memory.
    enum { MaxCompressedLength = 32 * 1024 * 1024, MaxRecordedPayload = 4 * 1024 * 1024 };

    CXMLConnection(CXMLConnectionCallback* callback, BOOL useConnectionManager);
    virtual ~CXMLConnection();

    virtual void OnReceive(char* buffer, int length);
    virtual void OnReceiveIdle();
    virtual void OnClosed();
    // The element text and one space, in the current multibyte code page (what it lacks as
    // character references). FALSE, and nothing sent, until the stream is open: a document
    // never lands in a log-on.
    virtual BOOL Send(LPCTSTR text);
    virtual void HandleConnect();
    // A handshake line waits for its line feed only so long: some servers never send one.
    virtual DWORD GetQuietTime();
    virtual void OnQuiet();

    // The application's end of the connection: no reconnect follows.
    void CloseStream();
    // Makes the connection again after the reconnect delay, as often as it takes, on the
    // calling thread; returns at once when a reconnect loop is already running.
    void Reconnect();
    void StartKeepAlive();
    void OnKeepAliveTimer();
    // The handshake's lines: cut at line feeds, wherever the blocks end.
    void SplitLines(const char* block, int length);

    BOOL IsReconnecting() const { return m_reconnectEvent != NULL; }

    // A handshake line that has not ended after this long without data is taken whole.
    enum { DefaultLineQuietMs = 2000 };
    // Keep-alive intervals of silence after which even a busy application's connection is
    // given up.
    enum { BusySilenceIntervals = 4 };

    enum SendResult
    {
        SendFailed = 0,     // not sent now (no stream, a broken socket); may go later
        SendDone = 1,
        SendRefused = 2     // the text itself can never go out
    };
    // Send, telling a text that can never go out from a send that failed.
    SendResult SendElement(LPCTSTR text);

    void SetLineQuietTime(DWORD ms) { m_lineQuietMs = ms; }
    void SetBusySilenceIntervals(int intervals) { m_busySilenceIntervals = intervals > 0 ? intervals : 1; }

protected:
    virtual void OnNewSocket();

private:
    friend struct CXMLConnectionParsing;

    void CreateParsers();
    void FreeParsers();
    void FeedStream(const char* data, int length);
    // Under the receive lock: a handshake line has begun and its line feed not come.
    BOOL HasPartialLine();
    BOOL CanDeliver();
    void OnStartElement(LPCTSTR name, LPCTSTR* attributes);
    void OnEndElement(LPCTSTR name);
    void OnCharacterData(LPCTSTR text, int length);
    void HandleCompressed(LPCTSTR* attributes);
    // FALSE, and nothing delivered, when the payload does not parse whole. buffer holds the
    // text; it may be freed (and set to NULL) before the payload's elements are delivered.
    BOOL DeliverPayload(const char* text, int length, BYTE*& buffer);

    void StopKeepAlive();
    void CloseStreamInternal();
    void WakeReconnectLoop();
    void StartReconnectThread();
    static DWORD WINAPI ReconnectThreadProc(LPVOID param);

    XML_ParserStruct* m_streamParser;
    volatile ULONGLONG m_lastReceive;
    volatile ULONGLONG m_lastPing;
    UINT m_timerResolution;
    volatile UINT m_timer;
    HANDLE volatile m_reconnectEvent;
    int m_depth;
    CCriticalSection m_reconnectLock;
    BOOL m_autoReconnect;

    XML_ParserStruct* m_payloadParser;
    // Held while a block is handled: the parsers and the line buffer are the current
    // socket's alone.
    CCriticalSection m_receiveLock;
    std::string m_pendingLine;
    BOOL m_streamFailed;
    int m_payloadLevel;
    // "<stream> " went out on the current socket; set and cleared under the send lock.
    volatile BOOL m_streamOpen;

    CCriticalSection m_timerLock;
    BOOL m_periodBegun;
    DWORD m_lineQuietMs;
    volatile int m_busySilenceIntervals;

    // Guards the reconnect thread's bookkeeping and the reconnect event.
    CCriticalSection m_threadLock;
    HANDLE m_reconnectThread;
    BOOL m_reconnectRunning;
    LONG m_reconnectRequests;
    LONG m_reconnectHandled;
    BOOL m_destroying;
};

// The keep-alive timer's callback; user is the connection.
void CALLBACK KeepAliveTimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2);
