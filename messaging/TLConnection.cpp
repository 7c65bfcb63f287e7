/*
 * Runs one server connection from network bring-up to the answer of the log-on. ConnectSocket
 * publishes a new socket in m_socket and sets the state to wait for the challenge; HandleLine then
 * takes the challenge, sends the block from BuildLogOnText and turns the server's answer into a
 * state change and callback reports. m_socketLock covers swaps of the socket and of the Connection
 * Manager handle, while connecting, sending and closing run outside it on a reference or handle
 * already taken. Where both locks are held, m_sendLock comes first.
 */
#include "messaging/TLConnection.h"
#include "messaging/TLCrypto.h"
#include "messaging/XMLConnectionCallback.h"
#include "messaging/XMLConnectionParams.h"
#include "connmgr.h"
#include "regext.h"
#include <stdio.h>
#include <string.h>

namespace
{

const int kProtocolRevision = 10;

// Texts of the program's string table, with the text used when the table lacks them.
struct StringTableText
{
    UINT id;
    LPCWSTR fallback;
};
const StringTableText kInvalidLogOn = { 50110, L"Invalid username or password." };
const StringTableText kNoAccess = { 50111, L"No access to service." };
const StringTableText kLogOnError = { 50112, L"Error logging on." };

CString LoadText(const StringTableText& text)
{
    return LoadTableText(text.id, text.fallback);
}

BOOL HasLineBreak(LPCSTR text)
{
    return text != NULL && strpbrk(text, "\r\n") != NULL;
}

// One log-on line: label, value (nothing when absent) and the line feed.
void AppendLine(std::string& output, const char* label, LPCSTR value)
{
    output += label;
    if (value != NULL)
        output += value;
    output += '\n';
}

void Wipe(std::string& text)
{
    if (!text.empty())
        SecureZeroMemory(&text[0], text.size());
    text.clear();
}

// The challenge answer; empty when none can be made (the password never goes out otherwise).
std::string MakeAnswer(CXMLConnectionParams* params, LPCSTR challenge)
{
    LPCSTR password = params->GetPassword() != NULL ? params->GetPassword() : "";
    if (params->GetPlainPassword())
        return password;

    // The RSA form is RSA:nonce#modulus. Nonce and password are joined in that order and must fit
    // in 53 bytes: a 16-byte nonce leaves room for 37 bytes of password. The answer is RSA: plus
    // 88 base64 characters, 92 in all.
    if (strncmp(challenge, "RSA:", 4) == 0)
    {
        const char* nonce = challenge + 4;
        const char* hash = strchr(nonce, '#');
        if (hash == NULL)
            return std::string();
        std::string plain(nonce, hash - nonce);
        plain += password;
        std::string answer;
        if (plain.size() <= CTLCrypto::MaxPlainBytes)
        {
            CTLCrypto crypto;
            char* cipher = crypto.ImportPublicKeyA(hash + 1) ? crypto.Encrypt(plain.c_str()) : NULL;
            if (cipher != NULL)
            {
                answer = "RSA:";
                answer += cipher;
                delete[] cipher;
            }
        }
        Wipe(plain);
        return answer;
    }

    // In the other form the password comes first and the whole challenge follows; the answer is
    // the 40 hexadecimal digits of their SHA-1.
    std::string input(password);
    input += challenge;
    char digest[41];
    std::string answer;
    if (Sha1Hex(input.data(), (DWORD)input.size(), digest))
        answer = digest;
    Wipe(input);
    return answer;
}

}

BOOL IsNetworkAvailable()
{
    wchar_t key[MAX_PATH];
    CeGetConnectionsKey(key, MAX_PATH);
    DWORD count = 0;
    return SUCCEEDED(RegistryGetDWORD(HKEY_LOCAL_MACHINE, key, L"Count", &count)) && count != 0;
}

CTLConnection::CTLConnection(CXMLConnectionCallback* callback, BOOL useConnectionManager)
    : m_callback(callback), m_params(NULL), m_state(StateIdle), m_useConnectionManager(useConnectionManager),
      m_secure(FALSE), m_connection(NULL), m_socket(NULL), m_generation(0), m_closedBeforeAnswer(0),
      m_networkTimeout(DefaultNetworkTimeout)
{
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
}

CTLConnection::~CTLConnection()
{
    // The socket goes first so that its receive thread can end, because the wait that follows has
    // no time limit. Winsock is released only after that.
    Disconnect();
    WaitForReceiveThreads();
    WSACleanup();
}

BOOL CTLConnection::IsConnecting() const
{
    LONG state = m_state;
    return state == StateWaitChallenge || state == StateWaitAnswer || state == StateReconnecting;
}

BOOL CTLConnection::EnsureNetwork()
{
    if (IsNetworkAvailable())
        return TRUE;

    HANDLE held;
    {
        CSingleLock lock(&m_socketLock, TRUE);
        held = m_connection;
        m_connection = NULL;
    }
    if (held != NULL)
        ConnMgrReleaseConnection(held, 1);

    // Any address of the server's own network selects the destination network to bring up.
    CString url(L"http://");
    if (m_params != NULL && m_params->GetHost() != NULL)
        url += CString(m_params->GetHost());
    url += L"/";
    GUID destination;
    if (FAILED(ConnMgrMapURL(url, &destination, NULL)))
        return FALSE;

    CONNMGR_CONNECTIONINFO info;
    memset(&info, 0, sizeof(info));
    info.cbSize = sizeof(info);
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.dwFlags = 0;
    info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    info.bExclusive = FALSE;
    info.bDisabled = FALSE;
    info.guidDestNet = destination;
    HANDLE connection = NULL;
    DWORD status = CONNMGR_STATUS_UNKNOWN;
    // The status alone decides: it starts as unknown, and only a connected status counts as
    // success. The handle is kept even on failure, so that Disconnect or the next bring-up
    // releases it.
    ConnMgrEstablishConnectionSync(&info, &connection, m_networkTimeout, &status);
    {
        CSingleLock lock(&m_socketLock, TRUE);
        held = m_connection;
        m_connection = connection;
    }
    if (held != NULL)
        ConnMgrReleaseConnection(held, 1);
    return status == CONNMGR_STATUS_CONNECTED;
}

BOOL CTLConnection::Connect(CXMLConnectionParams* params)
{
    return ConnectSocket(params, -1);
}

BOOL CTLConnection::ConnectSocket(CXMLConnectionParams* params, LONG generation)
{
    if (params == NULL || params->GetHost() == NULL || params->GetPort() > 0xFFFF)
        return FALSE;
    CXMLConnectionParams* previous = m_params;
    // EnsureNetwork reads the host from m_params, so the new parameters go in first. Where the
    // connect does not come about, the previous ones are put back.
    m_params = params;
    if (m_useConnectionManager && !EnsureNetwork())
    {
        m_params = previous;
        return FALSE;
    }
    DropSocket();

    // One reference is ours for the time of the connect; the other becomes the connection's.
    CTLSocket* socket = new CTLSocket(this);
    if (!socket->Create() || (m_secure && !socket->EnableSsl()))
    {
        socket->Release();
        m_params = previous;
        return FALSE;
    }
    OnNewSocket();
    CTLSocket* replaced;
    {
        CSingleLock lock(&m_socketLock, TRUE);
        // Check and swap happen under one hold of the lock. A caller that passed 3 while
        // m_generation has moved on to 4 gets FALSE, and its socket never becomes current.
        if (generation != -1 && generation != m_generation)
        {
            lock.Unlock();
            socket->Release();
            m_params = previous;
            return FALSE;
        }
        replaced = m_socket;
        socket->AddRef();
        m_socket = socket;
        // Set before the receive thread can see the challenge.
        m_state = StateWaitChallenge;
    }
    if (replaced != NULL)
    {
        replaced->Close();
        replaced->Release();
    }

    // Runs without m_socketLock, because the receive thread needs that lock in IsCurrentReceiver
    // and DropSocket needs it to take the socket out meanwhile.
    BOOL connected = socket->Connect(params->GetHost(), params->GetPort());
    BOOL current;
    BOOL closedByOwner;
    {
        CSingleLock lock(&m_socketLock, TRUE);
        // When the member no longer holds this socket, whoever removed it also released the
        // member's reference.
        current = m_socket == socket;
        closedByOwner = generation != -1 && generation != m_generation;
        if (connected)
        {
            // Even a socket that is no longer current may still be in a callback.
            for (size_t i = m_receiveThreads.size(); i-- > 0;)
            {
                // Drops the handles of ended threads; walking from the end keeps erase from
                // shifting entries not yet visited.
                if (WaitForSingleObject(m_receiveThreads[i], 0) == WAIT_OBJECT_0)
                {
                    CloseHandle(m_receiveThreads[i]);
                    m_receiveThreads.erase(m_receiveThreads.begin() + i);
                }
            }
            HANDLE thread = socket->DuplicateThreadHandle();
            if (thread != NULL)
                m_receiveThreads.push_back(thread);
        }
        else if (current)
        {
            m_socket = NULL;
            InterlockedCompareExchange(&m_state, StateIdle, StateWaitChallenge);
        }
    }
    if (!connected)
    {
        socket->Close();
        if (current)
            socket->Release();
        m_params = previous;
    }
    socket->Release();
    // A connected socket may already have been refused and dropped by its own receive
    // thread; that outcome went to the callback, and the connect itself succeeded.
    return connected && !closedByOwner;
}

BOOL CTLConnection::IsCurrentReceiver()
{
    // A late callback from a replaced socket fails the thread comparison, so it cannot drop the
    // socket that took its place.
    CSingleLock lock(&m_socketLock, TRUE);
    return m_socket != NULL && !m_socket->IsClosing() && m_socket->GetReceiveThreadId() == GetCurrentThreadId();
}

void CTLConnection::AbortSocket()
{
    // The member keeps the socket here; taking it out would make IsCurrentReceiver fail and
    // OnClosed return without a report.
    CSingleLock lock(&m_socketLock, TRUE);
    if (m_socket != NULL)
        m_socket->Abort();
}

void CTLConnection::WaitForReceiveThreads()
{
    // The list is emptied under the lock but waited on outside it: a receive thread takes
    // m_socketLock in IsCurrentReceiver, so waiting with the lock held could block both for good.
    std::vector<HANDLE> threads;
    {
        CSingleLock lock(&m_socketLock, TRUE);
        threads.swap(m_receiveThreads);
    }
    for (HANDLE thread : threads)
    {
        // A thread waiting for its own end would never return; its handle is closed all the same.
        if (GetThreadId(thread) != GetCurrentThreadId())
            WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
}

BOOL CTLConnection::SendRaw(LPCSTR text, BOOL wait)
{
    if (text == NULL)
        return FALSE;
    if (wait)
        m_sendLock.Lock();
    else if (!TryEnterCriticalSection(&m_sendLock.m_sect))
        return FALSE;
    // m_sendLock stays held for the whole send so that two texts cannot mix. The extra reference
    // keeps the socket alive without m_socketLock, so DropSocket can close it during a slow send.
    CTLSocket* socket;
    {
        CSingleLock lock(&m_socketLock, TRUE);
        socket = m_socket;
        if (socket != NULL)
            socket->AddRef();
    }
    BOOL sent = FALSE;
    if (socket != NULL)
    {
        sent = socket->Send(text);
        socket->Release();
    }
    m_sendLock.Unlock();
    return sent;
}

void CTLConnection::DropSocket()
{
    CTLSocket* socket;
    {
        CSingleLock lock(&m_socketLock, TRUE);
        socket = m_socket;
        LONG state = m_state;
        // Nothing to do when idle or when another thread is already closing. StateReconnecting
        // without a socket still passes here and goes through StateClosing to StateIdle.
        if (socket == NULL && (state == StateIdle || state == StateClosing))
            return;
        m_socket = NULL;
        m_state = StateClosing;
    }
    if (socket != NULL)
    {
        socket->Close();
        socket->Release();
    }
    // A connect on another thread may have set StateWaitChallenge during Close, and that must not
    // be overwritten.
    InterlockedCompareExchange(&m_state, StateIdle, StateClosing);
}

void CTLConnection::Disconnect()
{
    HANDLE held;
    {
        CSingleLock lock(&m_socketLock, TRUE);
        held = m_connection;
        m_connection = NULL;
    }
    if (held != NULL)
        ConnMgrReleaseConnection(held, 1);
    DropSocket();
}

void CTLConnection::NoteClosedBeforeAnswer()
{
    LONG state = m_state;
    if (state == StateWaitChallenge || state == StateWaitAnswer)
        InterlockedExchange(&m_closedBeforeAnswer, 1);
}

void CTLConnection::OnClosed()
{
    if (!IsCurrentReceiver())
        return;
    // Has to precede DropSocket, which sets StateClosing and so hides that an answer was still
    // awaited.
    NoteClosedBeforeAnswer();
    DropSocket();
    ReportDisconnected();
}

void CTLConnection::OnSocketMessage(LPCTSTR text, int code, BOOL error)
{
    ReportMessage(text, code, error);
}

BOOL CTLConnection::Send(LPCTSTR text)
{
    if (text == NULL)
        return FALSE;
    int n = WideCharToMultiByte(CP_ACP, 0, text, -1, NULL, 0, NULL, NULL);
    if (n <= 0)
        return FALSE;
    std::string narrow((size_t)n, '\0');
    WideCharToMultiByte(CP_ACP, 0, text, -1, &narrow[0], n, NULL, NULL);
    return SendRaw(narrow.c_str(), TRUE);
}

void CTLConnection::HandleConnect()
{
    ReportLoggedOn();
}

BOOL CTLConnection::BuildLogOnText(std::string& output, LPCSTR challenge)
{
    output.clear();
    CXMLConnectionParams* params = m_params;
    if (params == NULL || challenge == NULL)
        return FALSE;
    // A line break would end the line early and let the rest pass as further log-on lines.
    if (HasLineBreak(params->GetUser()) || HasLineBreak(params->GetPassword()))
        return FALSE;

    std::string answer = MakeAnswer(params, challenge);
    // The first five lines carry no label. AppendLine writes a line even for an absent value, so
    // the app name stays third when the answer is empty.
    AppendLine(output, "", params->GetUser());
    AppendLine(output, "", answer.c_str());
    AppendLine(output, "", params->GetAppName());
    output += "1\ntelvo3\n";
    Wipe(answer);

    char* deviceId = GetDeviceId();
    AppendLine(output, "device_id: ", deviceId);
    delete[] deviceId;
    AppendLine(output, "device: ", params->GetDeviceName());
    AppendLine(output, "imei: ", params->GetImei());
    char number[32];
    if (params->GetClientRevision() > 0)
    {
        sprintf(number, "%d", params->GetClientRevision());
        AppendLine(output, "client_revision: ", number);
        AppendLine(output, "client_id: ", params->GetClientId());
    }
    sprintf(number, "%d", kProtocolRevision);
    AppendLine(output, "telvo_revision: ", number);
    if (params->GetExtraLine() != NULL)
        AppendLine(output, "", params->GetExtraLine());
    output += "\n";
    return TRUE;
}

// Takes lines only in two states: the first line after the connect is the challenge, the later
// ones are answers until one settles the log-on. In other states a line is ignored.
void CTLConnection::HandleLine(LPCSTR line)
{
    if (line == NULL)
        return;
    if (m_state == StateWaitChallenge)
    {
        std::string block;
        if (!BuildLogOnText(block, line))
        {
            Disconnect();
            ReportDisconnected();
            ReportMessage(LoadText(kInvalidLogOn), 401, TRUE);
            return;
        }
        if (SendRaw(block.c_str(), TRUE))
            InterlockedCompareExchange(&m_state, StateWaitAnswer, StateWaitChallenge);
        Wipe(block);
        return;
    }
    if (m_state != StateWaitAnswer)
        return;

    // Skips the three digits and the separator: "601 Update" gives "Update", and a line of fewer
    // than four characters gives an empty text.
    LPCSTR text = strlen(line) >= 4 ? line + 4 : "";
    if (strncmp(line, "220", 3) == 0)
    {
        InterlockedExchange(&m_closedBeforeAnswer, 0);
        // Set before HandleConnect so that the callback already finds IsLoggedOn TRUE.
        m_state = StateLoggedOn;
        HandleConnect();
    }
    else if (strncmp(line, "401", 3) == 0 || strncmp(line, "403", 3) == 0)
    {
        BOOL invalid = line[2] == '1';
        Disconnect();
        ReportDisconnected();
        ReportMessage(LoadText(invalid ? kInvalidLogOn : kNoAccess), invalid ? 401 : 403, TRUE);
    }
    else if (strncmp(line, "601", 3) == 0)
    {
        ReportAnswerText(text, 601, TRUE);
        Disconnect();
        ReportDisconnected();
    }
    else if (strncmp(line, "602", 3) == 0)
    {
        // 602 is only a notice: the state stays at StateWaitAnswer and the next line is still read
        // as an answer.
        ReportAnswerText(text, 602, FALSE);
    }
    else
    {
        int code = 0;
        // The digit tests run left to right and stop at the first mismatch, so a short line is not
        // read past its terminator. "535" gives 500 + 30 + 5; a line without three leading digits
        // reports 0.
        if (line[0] >= '0' && line[0] <= '9' && line[1] >= '0' && line[1] <= '9' && line[2] >= '0' && line[2] <= '9')
            code = (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
        Disconnect();
        ReportDisconnected();
        ReportMessage(LoadText(kLogOnError), code, TRUE);
    }
}

void CTLConnection::ReportAnswerText(LPCSTR text, int code, BOOL error)
{
    CString wide;
    // n includes the terminator, so an empty text gives 1 and is reported as empty; the fixed text
    // stands in only when the conversion fails.
    int n = MultiByteToWideChar(CP_ACP, 0, text, -1, NULL, 0);
    if (n > 0)
    {
        LPWSTR buffer = wide.GetBuffer(n);
        MultiByteToWideChar(CP_ACP, 0, text, -1, buffer, n);
        wide.ReleaseBuffer();
    }
    else
    {
        wide = L"Client is outdated";
    }
    ReportMessage(wide, code, error);
}

void CTLConnection::ReportMessage(LPCTSTR text, int code, BOOL error)
{
    if (m_callback != NULL)
        m_callback->OnMessage(text, code, error);
    else
        MessageBoxW(NULL, text, error ? L"Telvo error message" : L"Telvo message",
                    MB_OK | (error ? MB_ICONERROR : MB_ICONINFORMATION));
}

CString LoadTableText(UINT id, LPCTSTR fallback)
{
    LPCWSTR resource = NULL;
    // With a buffer size of 0, LoadStringW returns a pointer into the resource itself. That text
    // need not end with a zero, so its length n goes along to CString.
    int n = LoadStringW(GetModuleHandleW(NULL), id, (LPWSTR)&resource, 0);
    if (n > 0 && resource != NULL)
        return CString(resource, n);
    return CString(fallback);
}

namespace
{
// Stands in for the state reports, which have no text of their own to show.
void CallbackMissing()
{
    MessageBoxW(NULL, L"Callback was null!", L"Telvo error message", MB_OK | MB_ICONERROR);
}
}

void CTLConnection::ReportLoggedOn()
{
    if (m_callback != NULL)
        m_callback->OnLoggedOn();
    else
        CallbackMissing();
}

void CTLConnection::ReportDisconnected()
{
    if (m_callback != NULL)
        m_callback->OnDisconnected();
    else
        CallbackMissing();
}

void CTLConnection::ReportReconnecting()
{
    if (m_callback != NULL)
        m_callback->OnReconnecting();
    else
        CallbackMissing();
}

void CTLConnection::ReportReconnected()
{
    if (m_callback != NULL)
        m_callback->OnReconnected();
    else
        CallbackMissing();
}
