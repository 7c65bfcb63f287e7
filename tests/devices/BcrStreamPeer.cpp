/*
 * Runs two threads between Start and Stop: DataLoop accepts clients on several instances of a byte
 * pipe and leaves the newest in m_hClient for Inject to write to, while ControlLoop serves one
 * message pipe, one request per connection, with Answer building the reply. m_lock covers what the
 * threads share with the callers: the client handle, the connection count and the recorded
 * requests. Start makes events and pipes before the threads and registers the pipe names last;
 * Stop unregisters first, then ends the threads, then closes the handles. Both threads wait on
 * m_hStop beside their own operation, so setting it once ends both.
 */
#include "BcrStreamPeer.h"
#include "cestream.h"
#include "devices/OpticonStreamScanner.h"

namespace
{

const int kDataListeners = 4;
const DWORD kPipeBuffer = 4096;
// Size of ControlLoop's buffer too: a longer request fails the read with ERROR_MORE_DATA and is
// disconnected without an answer.
const DWORD kMaxRequest = 70000;

HANDLE NewDataInstance(const std::wstring& name)
{
    return CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                            PIPE_TYPE_BYTE | PIPE_READMODE_BYTE | PIPE_WAIT, PIPE_UNLIMITED_INSTANCES,
                            kPipeBuffer, kPipeBuffer, 0, NULL);
}

// Starts listening; the event is set once a client is there (at once when one already is).
void BeginConnect(HANDLE hPipe, OVERLAPPED* pOv, HANDLE hEvent)
{
    // The structure and the event are in use until the connect finishes, so both must outlive this
    // call.
    ZeroMemory(pOv, sizeof(*pOv));
    pOv->hEvent = hEvent;
    ResetEvent(hEvent);
    if (ConnectNamedPipe(hPipe, pOv))
    {
        SetEvent(hEvent);
        return;
    }
    DWORD error = GetLastError();
    if (error != ERROR_IO_PENDING)
        SetEvent(hEvent);   // connected already, or broken: the loop looks at it either way
}

// Waits for an overlapped operation or the stop event; false when stopped or failed.
bool Complete(HANDLE hPipe, OVERLAPPED* pOv, HANDLE hStop, DWORD* pcb)
{
    // The stop event comes first because the wait reports the lowest signalled index: when both
    // are set, stopping wins.
    HANDLE handles[2] = { hStop, pOv->hEvent };
    if (WaitForMultipleObjects(2, handles, FALSE, INFINITE) != WAIT_OBJECT_0 + 1)
    {
        // CancelIo reaches only requests issued by the calling thread, so Complete has to run on
        // the thread that started the operation.
        CancelIo(hPipe);
        return false;
    }
    DWORD cb = 0;
    BOOL bOk = GetOverlappedResult(hPipe, pOv, &cb, FALSE);
    if (pcb != NULL)
        *pcb = cb;
    return bOk != FALSE;
}

// Writes the value, or deletes it when pValue is NULL. The key is created if it is missing, and a
// failure is silent.
void SetStreamValue(const std::wstring& deviceKey, const std::wstring& name, const std::wstring* pValue)
{
    HKEY hKey;
    std::wstring key = deviceKey + L"\\" + CE_STREAMS_SUBKEY;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, NULL, 0, KEY_SET_VALUE, NULL, &hKey, NULL) != ERROR_SUCCESS)
        return;
    if (pValue == NULL)
        RegDeleteValueW(hKey, name.c_str());
    else
        RegSetValueExW(hKey, name.c_str(), 0, REG_SZ, (const BYTE*)pValue->c_str(),
                       (DWORD)((pValue->size() + 1) * sizeof(wchar_t)));
    RegCloseKey(hKey);
}

}

// The control instance starts as INVALID_HANDLE_VALUE because that is how CreateNamedPipeW reports
// failure; events and threads report it with NULL.
BcrStreamPeer::BcrStreamPeer()
    : m_hDataEvent(NULL), m_hStop(NULL), m_hDataThread(NULL), m_hControlThread(NULL), m_hClient(NULL),
      m_nConnections(0), m_hControlInstance(INVALID_HANDLE_VALUE)
{
    InitializeCriticalSection(&m_lock);
}

BcrStreamPeer::~BcrStreamPeer()
{
    // The threads take m_lock, so they must have ended before it is deleted.
    Stop();
    DeleteCriticalSection(&m_lock);
}

bool BcrStreamPeer::Start(const std::wstring& deviceKey)
{
    static LONG s_counter = 0;
    wchar_t name[96];
    wsprintfW(name, L"TarvelBcrData-%lu-%ld", GetCurrentProcessId(), InterlockedIncrement(&s_counter));
    return Start(deviceKey, name);
}

bool BcrStreamPeer::Start(const std::wstring& deviceKey, const std::wstring& eventName)
{
    static LONG s_counter = 0;
    wchar_t pipe[128];
    // The process id and a counter keep the names apart between processes and between peers of one
    // process.
    wsprintfW(pipe, L"\\\\.\\pipe\\TarvelBcr-%lu-%ld", GetCurrentProcessId(), InterlockedIncrement(&s_counter));
    m_deviceKey = deviceKey;
    m_dataPipe = pipe;
    m_controlPipe = m_dataPipe + L"-control";
    m_eventName = eventName;
    // Manual reset, so one SetEvent is seen by both threads and stays set. It is made before the
    // first early return because Stop does nothing without it, and Stop is what releases the
    // handles of a Start that failed halfway.
    m_hStop = CreateEventW(NULL, TRUE, FALSE, NULL);
    if (!m_eventName.empty())
    {
        // Cut to the same length as in Answer, so that a client opening the name it was told
        // reaches this very event. EventName() still returns the uncut name.
        std::wstring eventObject = m_eventName.substr(0, BCR_EVENT_NAME_CHARS);
        m_hDataEvent = CreateEventW(NULL, TRUE, FALSE, eventObject.c_str());
    }
    for (int i = 0; i < kDataListeners; ++i)
    {
        HANDLE h = NewDataInstance(m_dataPipe);
        if (h == INVALID_HANDLE_VALUE)
            return false;
        m_dataListeners.push_back(h);
    }
    // Message mode makes one read return one whole request. With a single instance, a second
    // client finds the pipe busy until the first is disconnected.
    m_hControlInstance = CreateNamedPipeW(m_controlPipe.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED,
                                          PIPE_TYPE_MESSAGE | PIPE_READMODE_MESSAGE | PIPE_WAIT, 1,
                                          kMaxRequest, kMaxRequest, 0, NULL);
    if (m_hControlInstance == INVALID_HANDLE_VALUE)
        return false;
    m_hDataThread = CreateThread(NULL, 0, DataThreadProc, this, 0, NULL);
    m_hControlThread = CreateThread(NULL, 0, ControlThreadProc, this, 0, NULL);
    // Registered only now, when the pipes exist, so a client that finds the names can connect.
    SetStreamValue(m_deviceKey, BCR_STREAM_DEVICE, &m_dataPipe);
    SetStreamValue(m_deviceKey, std::wstring(BCR_STREAM_DEVICE) + CE_STREAM_CONTROL_SUFFIX, &m_controlPipe);
    return m_hDataThread != NULL && m_hControlThread != NULL;
}

void BcrStreamPeer::Stop()
{
    // Makes a second Stop, or one without a Start, do nothing.
    if (m_hStop == NULL)
        return;
    SetStreamValue(m_deviceKey, BCR_STREAM_DEVICE, NULL);
    SetStreamValue(m_deviceKey, std::wstring(BCR_STREAM_DEVICE) + CE_STREAM_CONTROL_SUFFIX, NULL);
    SetEvent(m_hStop);
    HANDLE threads[2] = { m_hDataThread, m_hControlThread };
    for (HANDLE h : threads)
    {
        if (h != NULL)
        {
            // The threads still use the pipe handles while they wind down, so nothing below may be
            // closed before both have ended.
            WaitForSingleObject(h, INFINITE);
            CloseHandle(h);
        }
    }
    m_hDataThread = m_hControlThread = NULL;
    for (HANDLE h : m_dataListeners)
        CloseHandle(h);
    m_dataListeners.clear();
    if (m_hControlInstance != INVALID_HANDLE_VALUE)
        CloseHandle(m_hControlInstance);
    m_hControlInstance = INVALID_HANDLE_VALUE;
    if (m_hClient != NULL)
        CloseHandle(m_hClient);
    m_hClient = NULL;
    if (m_hDataEvent != NULL)
        CloseHandle(m_hDataEvent);
    m_hDataEvent = NULL;
    CloseHandle(m_hStop);
    m_hStop = NULL;
}

bool BcrStreamPeer::Inject(const std::string& bytes)
{
    // Held during the whole write so that DataLoop cannot close m_hClient in the middle of it. If
    // the pipe is full the write waits for the client to read, and the other users of the lock
    // wait too.
    EnterCriticalSection(&m_lock);
    bool bOk = false;
    if (m_hClient != NULL)
    {
        OVERLAPPED ov;
        ZeroMemory(&ov, sizeof(ov));
        ov.hEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
        DWORD cb = 0;
        BOOL bDone = WriteFile(m_hClient, bytes.data(), (DWORD)bytes.size(), NULL, &ov);
        // The byte count comes from here even when WriteFile finished at once, since it was given
        // no count pointer.
        if (bDone || GetLastError() == ERROR_IO_PENDING)
            bDone = GetOverlappedResult(m_hClient, &ov, &cb, TRUE);
        CloseHandle(ov.hEvent);
        bOk = bDone && cb == bytes.size();
    }
    LeaveCriticalSection(&m_lock);
    // Signalled after the write, so a reader woken by it finds the bytes. Nothing in this class
    // resets the event.
    if (bOk && m_hDataEvent != NULL)
        SetEvent(m_hDataEvent);
    return bOk;
}

int BcrStreamPeer::Connections()
{
    EnterCriticalSection(&m_lock);
    int n = m_nConnections;
    LeaveCriticalSection(&m_lock);
    return n;
}

std::vector<BcrStreamPeer::Request> BcrStreamPeer::Requests()
{
    EnterCriticalSection(&m_lock);
    // A copy, because ControlLoop may append to the list as soon as the lock is released.
    std::vector<Request> requests = m_requests;
    LeaveCriticalSection(&m_lock);
    return requests;
}

DWORD WINAPI BcrStreamPeer::DataThreadProc(LPVOID pParam)
{
    static_cast<BcrStreamPeer*>(pParam)->DataLoop();
    return 0;
}

DWORD WINAPI BcrStreamPeer::ControlThreadProc(LPVOID pParam)
{
    static_cast<BcrStreamPeer*>(pParam)->ControlLoop();
    return 0;
}

// Slot 0 of the handles is the stop event and slot i + 1 belongs to listener i: a wait result of
// WAIT_OBJECT_0 + 3 means that listener 2 has a client.
void BcrStreamPeer::DataLoop()
{
    OVERLAPPED ovs[kDataListeners];
    HANDLE handles[kDataListeners + 1];
    handles[0] = m_hStop;
    for (int i = 0; i < kDataListeners; ++i)
    {
        handles[i + 1] = CreateEventW(NULL, TRUE, FALSE, NULL);
        BeginConnect(m_dataListeners[i], &ovs[i], handles[i + 1]);
    }
    for (;;)
    {
        DWORD w = WaitForMultipleObjects(kDataListeners + 1, handles, FALSE, INFINITE);
        if (w == WAIT_OBJECT_0 || w < WAIT_OBJECT_0 || w > WAIT_OBJECT_0 + kDataListeners)
            break;
        int i = (int)(w - WAIT_OBJECT_0 - 1);
        ResetEvent(handles[i + 1]);
        // The newest client is the device's user; an earlier one has gone.
        EnterCriticalSection(&m_lock);
        if (m_hClient != NULL)
            CloseHandle(m_hClient);
        // The connected instance now belongs to m_hClient, and its slot gets a fresh one, so the
        // number of listeners stays the same.
        m_hClient = m_dataListeners[i];
        ++m_nConnections;
        m_dataListeners[i] = NewDataInstance(m_dataPipe);
        LeaveCriticalSection(&m_lock);
        // The thread ends here, but the client just accepted stays usable for Inject.
        if (m_dataListeners[i] == INVALID_HANDLE_VALUE)
            break;
        BeginConnect(m_dataListeners[i], &ovs[i], handles[i + 1]);
    }
    for (int i = 0; i < kDataListeners; ++i)
    {
        // The connects were issued by this thread, so only it can withdraw them with CancelIo. The
        // instances themselves are left to Stop.
        if (m_dataListeners[i] != INVALID_HANDLE_VALUE)
            CancelIo(m_dataListeners[i]);
        CloseHandle(handles[i + 1]);
    }
}

void BcrStreamPeer::ControlLoop()
{
    HANDLE hPipe = m_hControlInstance;
    OVERLAPPED ov;
    HANDLE hEvent = CreateEventW(NULL, TRUE, FALSE, NULL);
    std::string buffer(kMaxRequest, 0);
    for (;;)
    {
        BeginConnect(hPipe, &ov, hEvent);
        // A false result alone does not end the loop, as a connect can also fail for other
        // reasons; only the stop event does.
        if (!Complete(hPipe, &ov, m_hStop, NULL) && WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0)
            break;
        ZeroMemory(&ov, sizeof(ov));
        ov.hEvent = hEvent;
        ResetEvent(hEvent);
        DWORD cb = 0;
        bool bRead = ReadFile(hPipe, &buffer[0], (DWORD)buffer.size(), NULL, &ov) || GetLastError() == ERROR_IO_PENDING;
        if (bRead)
            bRead = Complete(hPipe, &ov, m_hStop, &cb);
        if (WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0)
            break;
        if (bRead)
        {
            // Only the first cb bytes are this request; the rest of the buffer may hold an earlier
            // one.
            std::string reply = Answer(buffer.substr(0, cb));
            ZeroMemory(&ov, sizeof(ov));
            ov.hEvent = hEvent;
            ResetEvent(hEvent);
            if (WriteFile(hPipe, reply.data(), (DWORD)reply.size(), NULL, &ov) || GetLastError() == ERROR_IO_PENDING)
                Complete(hPipe, &ov, m_hStop, NULL);
            // The client closes once it has the answer; disconnecting sooner would drop it.
            ZeroMemory(&ov, sizeof(ov));
            ov.hEvent = hEvent;
            ResetEvent(hEvent);
            // Normally ends with an error when the client closes its end. Bytes that arrive
            // instead are ignored.
            if (ReadFile(hPipe, &buffer[0], (DWORD)buffer.size(), NULL, &ov) || GetLastError() == ERROR_IO_PENDING)
                Complete(hPipe, &ov, m_hStop, NULL);
        }
        // Frees the single instance for the next client; BeginConnect reuses it.
        DisconnectNamedPipe(hPipe);
        if (WaitForSingleObject(m_hStop, 0) == WAIT_OBJECT_0)
            break;
    }
    CloseHandle(hEvent);
}

std::string BcrStreamPeer::Answer(const std::string& request)
{
    // This error stands only for a request shorter than the header, which is not recorded either.
    CESTREAM_REPLY reply = { FALSE, ERROR_INVALID_PARAMETER, 0 };
    std::string out;
    CESTREAM_REQUEST header;
    if (request.size() >= sizeof(header))
    {
        memcpy(&header, request.data(), sizeof(header));
        Request record;
        record.code = header.dwIoControlCode;
        record.input = request.substr(sizeof(header));
        EnterCriticalSection(&m_lock);
        // Recorded before the code is examined, so Requests() also shows those that are refused.
        m_requests.push_back(record);
        LeaveCriticalSection(&m_lock);

        if (header.dwIoControlCode == IOCTL_BCR_GET_EVENT_NAME && !m_eventName.empty())
        {
            // The name travels in a field of 32 characters, without a zero when it fills it.
            std::wstring field = m_eventName.substr(0, BCR_EVENT_NAME_CHARS);
            // Pads a shorter name with zeros, so the answer has the same size for every name.
            field.resize(BCR_EVENT_NAME_CHARS, 0);
            out.assign((const char*)field.data(), field.size() * sizeof(wchar_t));
            reply.bResult = TRUE;
        }
        else if (header.dwIoControlCode == IOCTL_BCR_TRIGGER && record.input.size() == sizeof(DWORD))
        {
            DWORD result = 0;
            out.assign((const char*)&result, sizeof(result));
            reply.bResult = TRUE;
        }
        // Cut to what the caller has room for, and still a success: with cbOutMax 10 the name
        // field arrives as its first 10 bytes.
        if (out.size() > header.cbOutMax)
            out.resize(header.cbOutMax);
        reply.cbOut = (DWORD)out.size();
        if (reply.bResult)
            reply.dwError = 0;
        else
            reply.dwError = ERROR_NOT_SUPPORTED;
    }
    // cbOut counts only the bytes after the reply header.
    return std::string((const char*)&reply, sizeof(reply)) + out;
}
