/*
 * Carries an XML session over a socket: log-on lines first, then an endless XML stream whose
 * parser events go to the callback. Blocks enter at OnReceive, where m_state sends them to
 * SplitLines or FeedStream; compressed payloads pass through a second parser and join the same
 * handlers. A timer pings the server, and a silent or lost connection goes to a reconnect thread,
 * which retries until it succeeds or CloseStream raises m_generation. m_receiveLock covers parsers
 * and pending line, m_sendLock the stream's opening and elements, m_timerLock the timer, and
 * m_threadLock the reconnect bookkeeping.
 */
#include "messaging/XMLConnection.h"
#include "messaging/Compressed.h"
#include "messaging/WireText.h"
#include "messaging/XMLConnectionParams.h"
#include "messaging/XMLNames.h"
#include <expat.h>
#include <mmsystem.h>
#include <string.h>
#include <new>
#include <vector>

namespace
{

// Sent to open the stream, and also fed to fresh parsers as a root element that stays open, so
// that any number of elements can follow it.
const char kStreamOpen[] = "<stream> ";
const char kStreamClose[] = "<stream/> ";
const char kPing[] = "<ping/>";
const char kPong[] = "<pong/>";
// Passed to expat explicitly, so it overrides an encoding named in the data. Each byte then
// becomes the character of the same number.
const XML_Char kEncoding[] = L"ISO-8859-1";
// Depth after the primer "<stream> " of the parsers: top-level elements start one deeper.
const int kTopDepth = 2;

// What the user is told of a payload that could not be taken.
const UINT kDataNotReceivedId = 51001;
const wchar_t kDataNotReceived[] = L"Some data from the server could not be received.";

// base64 is ASCII: a payload with anything else in it was damaged on the way.
BOOL IsAscii(LPCTSTR text)
{
    for (; *text != 0; text++)
        if (*text > 0x7F)
            return FALSE;
    return TRUE;
}

// A decimal count of 1 to MaxCompressedLength, nothing else.
BOOL ParseLength(LPCTSTR text, int* length)
{
    if (text == NULL || text[0] == 0)
        return FALSE;
    // The limit is tested after each digit, so value cannot overflow however long the text is.
    // "120" goes 1, 12, 120; "007" gives 7; "0" is refused below.
    long long value = 0;
    for (LPCTSTR p = text; *p != 0; p++)
    {
        if (*p < L'0' || *p > L'9')
            return FALSE;
        value = value * 10 + (*p - L'0');
        if (value > CXMLConnection::MaxCompressedLength)
            return FALSE;
    }
    if (value < 1)
        return FALSE;
    *length = (int)value;
    return TRUE;
}

}

// The expat handlers, which reach the connection through the parser's user data.
struct CXMLConnectionParsing
{
    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        ((CXMLConnection*)data)->OnStartElement(name, (LPCTSTR*)attributes);
    }
    static void XMLCALL End(void* data, const XML_Char* name)
    {
        ((CXMLConnection*)data)->OnEndElement(name);
    }
    static void XMLCALL Text(void* data, const XML_Char* text, int length)
    {
        ((CXMLConnection*)data)->OnCharacterData(text, length);
    }
};

CXMLConnection::CXMLConnection(CXMLConnectionCallback* callback, BOOL useConnectionManager)
    : CTLConnection(callback, useConnectionManager), m_streamParser(NULL), m_lastReceive(0), m_lastPing(0),
      m_timerResolution(0), m_timer(0), m_reconnectEvent(NULL), m_depth(0), m_autoReconnect(TRUE),
      m_payloadParser(NULL), m_streamFailed(FALSE), m_payloadLevel(0), m_streamOpen(FALSE), m_periodBegun(FALSE),
      m_lineQuietMs(DefaultLineQuietMs), m_busySilenceIntervals(BusySilenceIntervals),
      m_reconnectThread(NULL), m_reconnectRunning(FALSE), m_reconnectRequests(0), m_reconnectHandled(0),
      m_destroying(FALSE)
{
    CreateParsers();
}

CXMLConnection::~CXMLConnection()
{
    {
        // Set first and under the lock: from here on StartReconnectThread makes no new thread, so
        // the handle taken below is the last one.
        CSingleLock lock(&m_threadLock, TRUE);
        m_destroying = TRUE;
    }
    CloseStream();
    HANDLE thread;
    {
        // The handle is taken out under the lock but waited for outside it, because the thread
        // needs m_threadLock to finish.
        CSingleLock lock(&m_threadLock, TRUE);
        thread = m_reconnectThread;
        m_reconnectThread = NULL;
    }
    if (thread != NULL)
    {
        // A thread that waited for itself would never return.
        if (GetThreadId(thread) != GetCurrentThreadId())
            WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    // A reconnect round that was under way may have made a new socket after CloseStream, so it is
    // disconnected again once that thread is done.
    Disconnect();
    // Receive threads use the parsers, so they have to end before FreeParsers. They can also start
    // the keep-alive timer through HandleConnect, which is why it is stopped once more after them.
    WaitForReceiveThreads();
    StopKeepAlive();
    FreeParsers();
}

void CXMLConnection::CreateParsers()
{
    m_streamParser = XML_ParserCreate(kEncoding);
    m_payloadParser = XML_ParserCreate(kEncoding);
    if (m_streamParser != NULL)
    {
        // Parsed before the handlers are attached, so the root element is not reported; m_depth is
        // set to its value by hand instead.
        XML_Parse(m_streamParser, kStreamOpen, sizeof(kStreamOpen) - 1, 0);
        XML_SetUserData(m_streamParser, this);
        XML_SetElementHandler(m_streamParser, CXMLConnectionParsing::Start, CXMLConnectionParsing::End);
        XML_SetCharacterDataHandler(m_streamParser, CXMLConnectionParsing::Text);
    }
    m_depth = kTopDepth;
    // With a parser missing, FeedStream ignores all data instead of calling expat with NULL.
    m_streamFailed = m_streamParser == NULL || m_payloadParser == NULL;
    m_payloadLevel = 0;
}

void CXMLConnection::FreeParsers()
{
    if (m_streamParser != NULL)
        XML_ParserFree(m_streamParser);
    if (m_payloadParser != NULL)
        XML_ParserFree(m_payloadParser);
    // Cleared so that a second call, or CreateParsers failing afterwards, leaves no pointer to a
    // freed parser.
    m_streamParser = NULL;
    m_payloadParser = NULL;
}

void CXMLConnection::OnNewSocket()
{
    {
        // Until HandleConnect has opened the new stream, SendElement must fail. The block ends
        // this lock before m_receiveLock is taken, so the two are not held together here.
        CSingleLock lock(&m_sendLock, TRUE);
        m_streamOpen = FALSE;
    }
    // Each log-on starts a stream of its own: nothing of the last one carries over.
    CSingleLock lock(&m_receiveLock, TRUE);
    m_pendingLine.clear();
    FreeParsers();
    CreateParsers();
}

void CXMLConnection::OnReceive(char* buffer, int length)
{
    CSingleLock lock(&m_receiveLock, TRUE);
    if (!IsCurrentReceiver())
        return;
    // Any block counts as a sign of life for the keep-alive timer, not just a pong.
    m_lastReceive = GetTickCount64();
    if (m_state == StateLoggedOn)
        FeedStream(buffer, length);
    else
        SplitLines(buffer, length);
}

void CXMLConnection::OnReceiveIdle()
{
    if (IsCurrentReceiver() && m_callback != NULL)
        m_callback->OnReceiveIdle();
}

void CXMLConnection::SplitLines(const char* block, int length)
{
    // Lines may be spread over blocks: "ab" pending and "c\r\nde" arriving give the line "abc",
    // and "de" stays pending for the next block.
    m_pendingLine.append(block, (size_t)length);
    size_t start = 0;
    for (;;)
    {
        // Read anew for each line, since HandleLine or another thread may have changed it.
        LONG state = m_state;
        if (state != StateWaitChallenge && state != StateWaitAnswer)
            break;
        size_t end = m_pendingLine.find('\n', start);
        if (end == std::string::npos)
            break;
        size_t cut = end;
        while (cut > start && (m_pendingLine[cut - 1] == '\r' || m_pendingLine[cut - 1] == '\n'))
            cut--;
        std::string line = m_pendingLine.substr(start, cut - start);
        start = end + 1;
        HandleLine(line.c_str());
        state = m_state;
        if (state == StateLoggedOn)
        {
            // What follows the answer in the same block is the start of the stream.
            std::string rest = m_pendingLine.substr(start);
            m_pendingLine.clear();
            if (!rest.empty())
                FeedStream(rest.data(), (int)rest.size());
            return;
        }
        // Only a log-on that still waits for its answer reads further lines; in any other state
        // the rest of the block is dropped.
        if (state != StateWaitAnswer)
        {
            m_pendingLine.clear();
            return;
        }
    }
    m_pendingLine.erase(0, start);
    if (m_pendingLine.size() > MaxLineLength)
    {
        // No server line is this long: the peer does not speak the protocol.
        m_pendingLine.clear();
        AbortSocket();
    }
}

BOOL CXMLConnection::HasPartialLine()
{
    // The caller holds m_receiveLock. Carriage returns alone do not count, so the quiet timer does
    // not turn them into an empty line.
    LONG state = m_state;
    return (state == StateWaitChallenge || state == StateWaitAnswer)
        && m_pendingLine.find_first_not_of('\r') != std::string::npos;
}

DWORD CXMLConnection::GetQuietTime()
{
    // Only an unfinished log-on line limits the wait. Otherwise silence is left to the keep-alive
    // timer.
    CSingleLock lock(&m_receiveLock, TRUE);
    return HasPartialLine() ? m_lineQuietMs : INFINITE;
}

void CXMLConnection::OnQuiet()
{
    CSingleLock lock(&m_receiveLock, TRUE);
    // A server that does not end its line: the quiet after it ends it.
    if (IsCurrentReceiver() && HasPartialLine())
        SplitLines("\n", 1);
}

void CXMLConnection::FeedStream(const char* data, int length)
{
    // After a failure nothing more is parsed until OnNewSocket has made new parsers.
    if (m_streamFailed || length <= 0)
        return;
    // The last argument is 0 because the document has no end. Expat keeps a tag that is cut off at
    // the end of a block until the next one completes it.
    if (XML_Parse(m_streamParser, data, length, 0) != XML_STATUS_OK)
    {
        // XML_ERROR_ABORTED comes from CanDeliver stopping the parser after a deliberate close, so
        // it must not abort the socket as bad data does.
        m_streamFailed = TRUE;
        // A stream that does not parse cannot be trusted any further: end this connection
        // and let the reconnect start a fresh one.
        if (m_state == StateLoggedOn && XML_GetErrorCode(m_streamParser) != XML_ERROR_ABORTED)
            AbortSocket();
    }
}

BOOL CXMLConnection::CanDeliver()
{
    if (m_state == StateLoggedOn)
        return TRUE;
    // Closed from a callback: the rest of the block is not delivered.
    XML_StopParser(m_streamParser, XML_FALSE);
    // Stopping is allowed from inside a handler, and that holds for the stream parser even here:
    // payloads are unpacked within its start handler.
    if (m_payloadLevel > 0)
        XML_StopParser(m_payloadParser, XML_FALSE);
    return FALSE;
}

void CXMLConnection::OnStartElement(LPCTSTR name, LPCTSTR* attributes)
{
    if (!CanDeliver())
        return;
    // Counted for every element, including those handled here, because OnEndElement counts each of
    // them down again.
    m_depth++;
    // Unpacks and delivers the whole payload before returning, so its events fall between the
    // start and the end of this element.
    if (NameIs(name, L"compressed"))
        HandleCompressed(attributes);
    else if (NameIs(name, L"ping"))
        SendRaw(kPong, FALSE);
    else if (NameIs(name, L"pong") || NameIs(name, L"uncompressed") || NameIs(name, L"stream"))
        ;
    else if (m_callback != NULL)
        m_callback->OnStartElement(NULL, name, attributes);
}

void CXMLConnection::OnEndElement(LPCTSTR name)
{
    if (!CanDeliver())
        return;
    m_depth--;
    if (m_callback == NULL)
        return;
    // Ends are passed on even for elements whose start was kept back, such as ping or compressed,
    // so the callback has to accept an end without a start.
    m_callback->OnEndElement(NULL, name);
    // A payload completes as one unit: compressed raises the depth from 2 to 3, an element inside
    // it goes to 4 and back to 3, and only the end of compressed reaches 2.
    if (m_depth == kTopDepth && !NameIs(name, L"ping") && !NameIs(name, L"pong"))
        m_callback->OnElementComplete(this);
}

void CXMLConnection::OnCharacterData(LPCTSTR text, int length)
{
    // Text straight from expat has no terminating zero, so the callback has to go by length.
    if (CanDeliver() && m_callback != NULL)
        m_callback->OnCharacterData(NULL, text, length);
}

void CXMLConnection::HandleCompressed(LPCTSTR* attributes)
{
    // A payload inside a payload is not unpacked.
    if (m_payloadLevel > 0)
        return;
    LPCTSTR data = NULL;
    LPCTSTR lengthText = NULL;
    for (CAttributeList a(attributes); a.Next();)
    {
        if (a.Is(L"d"))
            data = a.Value();
        else if (a.Is(L"l"))
            lengthText = a.Value();
    }
    int length = 0;
    BYTE* buffer = NULL;
    int unpacked = 0;
    BOOL received = data != NULL && ParseLength(lengthText, &length) && IsAscii(data);
    if (received)
    {
        // Room for the announced length and one byte more, with a minimum of 32: a length of 10
        // gets 32 bytes, one of 100 gets 101.
        buffer = new (std::nothrow) BYTE[length < 32 ? 32 : length + 1];
        // The announced length is an upper limit. Fewer bytes are accepted, but none at all counts
        // as a failure.
        received = buffer != NULL
                   && DecompressFromBase64(data, (int)wcslen(data), buffer, length, &unpacked)
                   && unpacked > 0 && unpacked <= length;
    }
    // buffer goes by reference: DeliverPayload may free it early and set it to NULL, which makes
    // the delete[] below do nothing.
    received = received && DeliverPayload((const char*)buffer, unpacked, buffer);
    delete[] buffer;
    // The user's data is in it: say so rather than let it vanish.
    if (!received)
        ReportMessage(LoadTableText(kDataNotReceivedId, kDataNotReceived), 0, TRUE);
}

// The events of one payload, recorded while it is parsed: nothing of a payload that does not
// parse whole is delivered, and no payload is parsed twice.
struct CPayloadRecording
{
    enum { Start, End, Text };

    // The events refer to this by index, not by pointer, because the vector moves its contents as
    // it grows.
    std::vector<wchar_t> strings;   // names, values and texts, each followed by a zero
    std::vector<size_t> events;     // Start, name, count, name, value, ...; End, name; Text, text, length
    int depth = 0;                  // inside the wrapper element at 1
    bool inText = false;            // the last event is a text

    // Returns the index of the copy. In an empty recording, "ab" is kept at 0 and the next string
    // at 3, behind the zero.
    size_t Keep(const wchar_t* text, size_t length)
    {
        size_t at = strings.size();
        strings.insert(strings.end(), text, text + length);
        strings.push_back(0);
        return at;
    }

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        CPayloadRecording* self = (CPayloadRecording*)data;
        self->inText = false;
        // The outermost element is the wrapper that DeliverPayload adds, so it is counted but not
        // recorded.
        if (self->depth++ == 0)
            return;
        size_t count = 0;
        while (attributes[count] != NULL && attributes[count + 1] != NULL)
            count += 2;
        // For <a x="1"/> as the first element, the events become Start, 0, 1, 2, 4 and then End,
        // 6: name at 0, one attribute, its name at 2, its value at 4, and the end's name at 6.
        self->events.push_back(Start);
        self->events.push_back(self->Keep(name, wcslen(name)));
        self->events.push_back(count / 2);
        for (size_t i = 0; i < count; i++)
            self->events.push_back(self->Keep(attributes[i], wcslen(attributes[i])));
    }

    static void XMLCALL OnEnd(void* data, const XML_Char* name)
    {
        CPayloadRecording* self = (CPayloadRecording*)data;
        self->inText = false;
        if (--self->depth == 0)
            return;
        self->events.push_back(End);
        self->events.push_back(self->Keep(name, wcslen(name)));
    }

    static void XMLCALL OnText(void* data, const XML_Char* text, int length)
    {
        CPayloadRecording* self = (CPayloadRecording*)data;
        // Pieces of one run of text come as one.
        if (self->inText)
        {
            // No other string was kept since the last piece, so its text is at the very end: its
            // zero is removed, the new piece added and a zero put back. The length is the last
            // event, so "ab" followed by "c" changes it from 2 to 3.
            self->strings.pop_back();
            self->strings.insert(self->strings.end(), text, text + length);
            self->strings.push_back(0);
            self->events.back() += (size_t)length;
            return;
        }
        self->inText = true;
        self->events.push_back(Text);
        self->events.push_back(self->Keep(text, (size_t)length));
        self->events.push_back((size_t)length);
    }
};

BOOL CXMLConnection::DeliverPayload(const char* text, int length, BYTE*& buffer)
{
    if (m_payloadParser == NULL || length <= 0)
        return FALSE;
    static const char kOpen[] = "<payload>";
    static const char kClose[] = "</payload>";
    // Recorded, up to a size whose recording a device can hold as well; a larger payload is
    // checked whole first and then parsed once more to deliver it.
    CPayloadRecording recording;
    BOOL record = length <= MaxRecordedPayload;
    // The reset also removes the handlers and user data of the last payload, whose recording no
    // longer exists. Without new ones, a large payload is merely checked in this pass.
    XML_ParserReset(m_payloadParser, kEncoding);
    if (record)
    {
        XML_SetUserData(m_payloadParser, &recording);
        XML_SetElementHandler(m_payloadParser, CPayloadRecording::OnStart, CPayloadRecording::OnEnd);
        XML_SetCharacterDataHandler(m_payloadParser, CPayloadRecording::OnText);
    }
    // The wrapper lets a payload hold several top-level elements, such as <a/><b/>. The final 1
    // makes expat report whatever is still open as an error.
    BOOL whole = XML_Parse(m_payloadParser, kOpen, sizeof(kOpen) - 1, 0) == XML_STATUS_OK
        && XML_Parse(m_payloadParser, text, length, 0) == XML_STATUS_OK
        && XML_Parse(m_payloadParser, kClose, sizeof(kClose) - 1, 1) == XML_STATUS_OK;
    if (!whole)
        return FALSE;

    // While this is above zero, HandleCompressed ignores a nested payload and CanDeliver stops the
    // payload parser as well.
    m_payloadLevel++;
    if (record)
    {
        // The recording holds everything needed, so the unpacked bytes are freed before the
        // callbacks run. text points into them and must not be used in this branch any more.
        delete[] buffer;
        buffer = NULL;
        const wchar_t* strings = recording.strings.data();
        const std::vector<size_t>& events = recording.events;
        std::vector<LPCTSTR> attributes;
        // The state is checked before each event, because a callback may close the connection in
        // the middle of the payload.
        for (size_t i = 0; i < events.size() && m_state == StateLoggedOn;)
        {
            switch (events[i])
            {
            case CPayloadRecording::Start:
            {
                // A start takes three entries and two more for each attribute: with two attributes
                // the next event is 7 entries on.
                size_t count = events[i + 2];
                attributes.clear();
                for (size_t k = 0; k < 2 * count; k++)
                    attributes.push_back(strings + events[i + 3 + k]);
                // Handlers expect the list as expat gives it, ending in NULL.
                attributes.push_back(NULL);
                OnStartElement(strings + events[i + 1], attributes.data());
                i += 3 + 2 * count;
                break;
            }
            case CPayloadRecording::End:
                OnEndElement(strings + events[i + 1]);
                i += 2;
                break;
            default:
                OnCharacterData(strings + events[i + 1], (int)events[i + 2]);
                i += 3;
                break;
            }
        }
        // Closed from a callback: the rest of the stream's block is not delivered either.
        CanDeliver();
    }
    else
    {
        XML_ParserReset(m_payloadParser, kEncoding);
        // As in CreateParsers, the root is parsed before the handlers are attached, so it is not
        // reported and does not change m_depth.
        XML_Parse(m_payloadParser, kStreamOpen, sizeof(kStreamOpen) - 1, 0);
        XML_SetUserData(m_payloadParser, this);
        XML_SetElementHandler(m_payloadParser, CXMLConnectionParsing::Start, CXMLConnectionParsing::End);
        XML_SetCharacterDataHandler(m_payloadParser, CXMLConnectionParsing::Text);
        XML_Parse(m_payloadParser, text, length, 0);
    }
    m_payloadLevel--;
    // TRUE even if a callback closed the connection midway: the payload itself was good, so the
    // user is not told that data was lost.
    return TRUE;
}

void CXMLConnection::HandleConnect()
{
    // Held from the opening until the flag is set, so that no element from SendElement gets in
    // ahead of <stream>.
    m_sendLock.Lock();
    BOOL opened = SendRaw(kStreamOpen, TRUE);
    m_streamOpen = opened;
    m_sendLock.Unlock();
    if (opened)
    {
        CTLConnection::HandleConnect();
        StartKeepAlive();
    }
    else
    {
        ReportMessage(L"Error in Telvo3#HandleConnect()", 0, TRUE);
        // Treated like a lost connection, so the same rules decide whether to reconnect.
        OnClosed();
    }
}

BOOL CXMLConnection::Send(LPCTSTR text)
{
    return SendElement(text) == SendDone;
}

CXMLConnection::SendResult CXMLConnection::SendElement(LPCTSTR text)
{
    std::string wire;
    // Converted before the lock is taken, so a long document does not hold up other senders
    // meanwhile.
    WireTextResult converted = ToWireText(text, wire);
    if (converted == WireTextOk)
    {
        try
        {
            wire += ' ';
        }
        catch (const std::bad_alloc&)
        {
            converted = WireTextNoMemory;
        }
    }
    if (converted == WireTextUnsendable)
    {
        // SendRefused marks a text that cannot go out as it is, SendFailed one that an open stream
        // did not take or for which there was none.
        ReportMessage(L"Error in Telvo3:\nCXMLConnection::Send() encountered invalid data.", 0, TRUE);
        return SendRefused;
    }
    if (converted == WireTextNoMemory)
    {
        // A document too large for the device's memory stays too large.
        ReportMessage(L"Error in Telvo3:\nCXMLConnection::Send() could not allocate memory.", 0, TRUE);
        return SendRefused;
    }
    m_sendLock.Lock();
    // The flag is tested under the same lock as the sending, so OnNewSocket cannot clear it
    // between the two.
    BOOL sent = m_streamOpen && SendRaw(wire.c_str(), TRUE);
    m_sendLock.Unlock();
    return sent ? SendDone : SendFailed;
}

void CXMLConnection::OnClosed()
{
    if (!IsCurrentReceiver())
        return;
    NoteClosedBeforeAnswer();
    StopKeepAlive();
    DropSocket();
    CXMLConnectionParams* params = m_params;
    // A keep-alive interval of zero or less also turns off the automatic reconnect; the loss is
    // then just reported.
    if (m_autoReconnect && params != NULL && params->GetKeepAliveInterval() > 0)
        StartReconnectThread();
    else if (params == NULL)
        ReportMessage(L"Logon information was null!", 0, TRUE);
    else
        ReportDisconnected();
}

void CXMLConnection::StartKeepAlive()
{
    CXMLConnectionParams* params = m_params;
    if (params == NULL || params->GetKeepAliveInterval() <= 0)
        return;
    CSingleLock lock(&m_timerLock, TRUE);
    if (m_timer != 0)
        return;
    TIMECAPS caps;
    UINT resolution = 1;
    // Picks the coarsest resolution offered: with a range of 1 to 1000 it is 1000. If the query
    // fails, it stays at 1.
    if (timeGetDevCaps(&caps, sizeof(caps)) == TIMERR_NOERROR)
        resolution = caps.wPeriodMax != 0 && caps.wPeriodMax > caps.wPeriodMin ? caps.wPeriodMax : caps.wPeriodMin;
    m_timerResolution = resolution;
    m_periodBegun = timeBeginPeriod(resolution) == TIMERR_NOERROR;
    // With no ping sent and the receive time set to now, the first tick does not take the new
    // connection for a silent one.
    m_lastPing = 0;
    m_lastReceive = GetTickCount64();
    m_timer = timeSetEvent((UINT)params->GetKeepAliveInterval(), resolution, KeepAliveTimerProc, (DWORD_PTR)this,
                           TIME_PERIODIC | TIME_CALLBACK_FUNCTION | TIME_KILL_SYNCHRONOUS);
    // A begun timer period has to be ended with the same value, here when no timer came of it and
    // otherwise in StopKeepAlive.
    if (m_timer == 0 && m_periodBegun)
    {
        timeEndPeriod(resolution);
        m_periodBegun = FALSE;
    }
}

void CXMLConnection::StopKeepAlive()
{
    // Held while timeKillEvent waits for a running tick. A tick must therefore never ask for this
    // lock or call StopKeepAlive, which is one reason why reconnecting has a thread of its own.
    CSingleLock lock(&m_timerLock, TRUE);
    UINT timer = m_timer;
    // Cleared before the kill, so that a tick starting in between leaves at its first test.
    m_timer = 0;
    if (timer == 0)
        return;
    // Synchronous: once this returns, no tick of this timer runs any more.
    timeKillEvent(timer);
    if (m_periodBegun)
        timeEndPeriod(m_timerResolution);
    m_periodBegun = FALSE;
}

void CALLBACK KeepAliveTimerProc(UINT id, UINT message, DWORD_PTR user, DWORD_PTR reserved1, DWORD_PTR reserved2)
{
    (void)id; (void)message; (void)reserved1; (void)reserved2;
    ((CXMLConnection*)user)->OnKeepAliveTimer();
}

void CXMLConnection::OnKeepAliveTimer()
{
    if (m_timer == 0 || m_state != StateLoggedOn)
        return;
    ULONGLONG now = GetTickCount64();
    // A lost network ends the connection even while the application is busy.
    if (!IsNetworkAvailable())
    {
        StartReconnectThread();
        return;
    }
    if (m_callback != NULL && m_callback->IsBusy())
    {
        // The server may take its time over an update, but not for ever: a server that has
        // gone silent in the middle of one is left like any other.
        ULONGLONG lastReceive = m_lastReceive;
        CXMLConnectionParams* params = m_params;
        // With an interval of 30000 ms and 10 intervals allowed, a busy connection is given up
        // after 300000 ms of silence.
        ULONGLONG bound = params != NULL ? (ULONGLONG)params->GetKeepAliveInterval() * m_busySilenceIntervals : 0;
        // A block may arrive after now was read. The comparison keeps the unsigned difference from
        // wrapping to a huge value then.
        if (bound > 0 && now > lastReceive && now - lastReceive >= bound)
        {
            StartReconnectThread();
            return;
        }
        // No ping is sent meanwhile, so none is outstanding when the busy time ends.
        m_lastPing = lastReceive;
        return;
    }
    // Nothing has come since the last ping. Ping at 30000 and data at 30080 pass the tick at
    // 60000; with no data after the ping sent there, the tick at 90000 finds 30080 < 60000 and
    // reconnects.
    if (m_lastReceive < m_lastPing)
    {
        StartReconnectThread();
        return;
    }
    // A ping that did not go out cannot be answered. Both times become equal, so the next tick
    // tries again instead of reconnecting.
    if (!SendRaw(kPing, FALSE))
        m_lastReceive = now;
    m_lastPing = now;
}

void CXMLConnection::StartReconnectThread()
{
    CSingleLock lock(&m_threadLock, TRUE);
    if (m_destroying)
        return;
    // Counted even while the thread runs; it compares the counts after each round and so learns of
    // requests that came meanwhile.
    m_reconnectRequests++;
    if (m_reconnectRunning)
        return;
    // The handle of an earlier thread that has finished its work. Closing it does not affect the
    // thread.
    if (m_reconnectThread != NULL)
        CloseHandle(m_reconnectThread);
    m_reconnectRunning = TRUE;
    m_reconnectThread = CreateThread(NULL, 0, ReconnectThreadProc, this, 0, NULL);
    // Lets a later request try again to make the thread.
    if (m_reconnectThread == NULL)
        m_reconnectRunning = FALSE;
}

DWORD WINAPI CXMLConnection::ReconnectThreadProc(LPVOID param)
{
    CXMLConnection* self = (CXMLConnection*)param;
    for (;;)
    {
        {
            CSingleLock lock(&self->m_threadLock, TRUE);
            self->m_reconnectHandled = self->m_reconnectRequests;
        }
        self->Reconnect();
        // The comparison and the clearing of m_reconnectRunning share one lock with
        // StartReconnectThread, so a request either gets another round here or finds the flag
        // clear and starts a new thread.
        CSingleLock lock(&self->m_threadLock, TRUE);
        // A request made after the loop had begun (the new socket broke at once) needs
        // another round; earlier ones were answered by this one.
        if (self->m_destroying || self->m_reconnectHandled == self->m_reconnectRequests)
        {
            self->m_reconnectRunning = FALSE;
            return 0;
        }
    }
}

void CXMLConnection::Reconnect()
{
    CXMLConnectionParams* params = m_params;
    if (params == NULL || m_callback == NULL)
        return;
    // If another thread is already reconnecting, this call leaves the work to it instead of
    // waiting.
    if (!TryEnterCriticalSection(&m_reconnectLock.m_sect))
        return;
    // A critical section lets its own thread in again, so a nested call from within the loop is
    // recognised by the event instead.
    if (m_reconnectEvent != NULL)
    {
        m_reconnectLock.Unlock();
        return;
    }
    // Remembered before anything is closed: CloseStream raises m_generation, and any difference
    // later on means that this attempt is no longer wanted.
    LONG generation = m_generation;
    // CloseStream itself would raise m_generation and so cancel this very reconnect.
    CloseStreamInternal();
    HANDLE event = CreateEventW(NULL, FALSE, FALSE, NULL);
    {
        CSingleLock lock(&m_threadLock, TRUE);
        m_reconnectEvent = event;
        // Requests made up to here, also during the closing above, are answered by this round.
        m_reconnectHandled = m_reconnectRequests;
    }
    BOOL reconnected = FALSE;
    if (event != NULL && generation == m_generation && !m_destroying)
    {
        m_state = StateReconnecting;
        ReportReconnecting();
        for (;;)
        {
            // Serves as the pause before each attempt, the first included, and as the way to
            // cancel: anything but a timeout ends the loop.
            if (WaitForSingleObject(event, params->GetReconnectDelay()) != WAIT_TIMEOUT)
                break;
            if (ConnectSocket(params, generation))
            {
                reconnected = TRUE;
                ReportReconnected();
                break;
            }
            if (generation != m_generation)
                break;
            // An attempt that failed may have left the state idle. It is changed back only from
            // idle, so a state set by someone else survives.
            InterlockedCompareExchange(&m_state, StateReconnecting, StateIdle);
        }
    }
    {
        // Cleared under the lock before the handle is closed, so WakeReconnectLoop cannot signal a
        // closed handle.
        CSingleLock lock(&m_threadLock, TRUE);
        m_reconnectEvent = NULL;
    }
    if (event != NULL)
        CloseHandle(event);
    // Goes idle only if the state is still this loop's own.
    if (!reconnected)
        InterlockedCompareExchange(&m_state, StateIdle, StateReconnecting);
    m_reconnectLock.Unlock();
}

void CXMLConnection::WakeReconnectLoop()
{
    CSingleLock lock(&m_threadLock, TRUE);
    if (m_reconnectEvent != NULL)
        SetEvent(m_reconnectEvent);
}

void CXMLConnection::CloseStreamInternal()
{
    // The pings stop first, so none follows the closing element; the socket goes last, since that
    // element still needs it.
    StopKeepAlive();
    SendRaw(kStreamClose, FALSE);
    WakeReconnectLoop();
    Disconnect();
}

void CXMLConnection::CloseStream()
{
    // Raised before the closing, so that a reconnect which has no event to be woken by yet still
    // sees the change and gives up.
    InterlockedIncrement(&m_generation);
    CloseStreamInternal();
}
