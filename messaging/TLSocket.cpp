// Winsock 2 has to come before windows.h.
#include <winsock2.h>
#include <ws2tcpip.h>
#include "messaging/TLSocket.h"
#include <wincrypt.h>
#include <stdio.h>
#include <string.h>

namespace
{

// Longest time, in milliseconds, that WaitWritable sleeps before it looks at the closing and
// aborted flags again.
const DWORD kWaitStepMs = 250;

// The secure-socket interface of Windows CE. The desktop's Winsock has none of it, so there
// EnableSsl fails at its first step with the platform's error.
const int kSoSecure = 0x2001;
const DWORD kSoSecSsl = 0x2001;
const DWORD kSslSetValidateCertHook = 0x08730008;
const DWORD kSslSetProtocols = 0x08730003;
const DWORD kSslCertX509 = 1;
const int kSslCertAccept = 0;
const int kSslCertReject = 2;
const DWORD kSslProtocolTls1 = 0x80;

struct SslValidateHook
{
    int (*HookFunc)(DWORD dwType, LPVOID pvArg, DWORD dwChainLen, LPVOID pCertChain, DWORD dwFlags);
    LPVOID pvArg;
};

// Handed to WSAIoctl as raw bytes, so the order and size of the fields here and in SslProtocols
// must stay as they are.
struct SslProtocol
{
    DWORD dwProtocol;
    DWORD dwVersion;
    DWORD dwFlags;
};

struct SslProtocols
{
    DWORD dwCount;
    SslProtocol ProtocolList[1];
};

// Accepts only a chain that the platform found valid (trusted, in date: no flags) whose
// server certificate names the host that was connected to.
int ValidateCertificate(DWORD dwType, LPVOID pvArg, DWORD dwChainLen, LPVOID pCertChain, DWORD dwFlags)
{
    // pvArg is the connection's m_host, which EnableSsl put into the hook. A missing argument is
    // refused just like a flag from the platform.
    if (dwType != kSslCertX509 || dwFlags != 0 || dwChainLen < 1 || pCertChain == NULL || pvArg == NULL)
        return kSslCertReject;
    const CRYPT_DATA_BLOB* blob = (const CRYPT_DATA_BLOB*)pCertChain;
    PCCERT_CONTEXT cert = CertCreateCertificateContext(X509_ASN_ENCODING, blob->pbData, blob->cbData);
    if (cert == NULL)
        return kSslCertReject;
    char name[256];
    DWORD n = CertGetNameStringA(cert, CERT_NAME_DNS_TYPE, 0, NULL, name, sizeof(name));
    CertFreeCertificateContext(cert);
    // The returned length includes the terminator, so 1 means that the certificate gave no name.
    // The whole name has to match, without regard to case.
    return n > 1 && lstrcmpiA(name, (LPCSTR)pvArg) == 0 ? kSslCertAccept : kSslCertReject;
}

}

// m_wake is a manual-reset event: once Close or Abort has set it, it stays set, so a wait that
// starts afterwards returns at once.
CTLSocket::CTLSocket(CTLSocketListener* listener)
    : m_thread(NULL), m_buffer(new char[BufferSize]), m_closing(0), m_socket(INVALID_SOCKET),
      m_listener(listener), m_aborted(0), m_wake(CreateEventW(NULL, TRUE, FALSE, NULL)), m_refs(1),
      m_receiveThreadId(0)
{
    m_buffer[0] = 0;
    m_host[0] = 0;
}

CTLSocket::~CTLSocket()
{
    if (m_socket != INVALID_SOCKET)
        closesocket(m_socket);
    if (m_thread != NULL)
        CloseHandle(m_thread);
    if (m_wake != NULL)
        CloseHandle(m_wake);
    delete[] m_buffer;
}

void CTLSocket::AddRef()
{
    InterlockedIncrement(&m_refs);
}

void CTLSocket::Release()
{
    if (InterlockedDecrement(&m_refs) == 0)
        delete this;
}

BOOL CTLSocket::Create()
{
    // An object makes one socket at most, and none without the wake event, which the receive
    // thread needs to notice Close and Abort.
    if (m_socket != INVALID_SOCKET || m_wake == NULL)
        return FALSE;
    m_socket = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    return m_socket != INVALID_SOCKET;
}

void CTLSocket::Message(LPCTSTR text, int code, BOOL error)
{
    if (m_listener != NULL)
        m_listener->OnSocketMessage(text, code, error);
}

BOOL CTLSocket::EnableSsl()
{
    if (m_socket == INVALID_SOCKET)
        return FALSE;
    wchar_t text[32];
    DWORD secure = kSoSecSsl;
    if (setsockopt(m_socket, SOL_SOCKET, kSoSecure, (const char*)&secure, sizeof(secure)) == SOCKET_ERROR)
    {
        swprintf(text, 32, L"%d", WSAGetLastError());
        Message(text, 0, TRUE);
        return FALSE;
    }
    // The hook holds the address of m_host, whose text Connect fills in later. As a member it
    // lives as long as the socket, which a local copy of the name would not.
    SslValidateHook hook = { ValidateCertificate, m_host };
    DWORD returned = 0;
    if (WSAIoctl(m_socket, kSslSetValidateCertHook, &hook, sizeof(hook), NULL, 0, &returned, NULL, NULL)
        == SOCKET_ERROR)
    {
        Message(L"WSAIoctl failed", 0, TRUE);
        return FALSE;
    }
    SslProtocols protocols = { 1, { { kSslProtocolTls1, 0, 0 } } };
    if (WSAIoctl(m_socket, kSslSetProtocols, &protocols, sizeof(protocols), NULL, 0, &returned, NULL, NULL)
        == SOCKET_ERROR)
    {
        swprintf(text, 32, L"%d", WSAGetLastError());
        Message(text, 0, TRUE);
        Message(L"WSAIoctl(SO_SSL_GET_PROTOCOLS) failed", 0, FALSE);
        return FALSE;
    }
    return TRUE;
}

// The socket stays non-blocking from its connect on: waits happen here, in short steps, so
// that Close and Abort end them on every platform.
BOOL CTLSocket::WaitWritable(BOOL connecting)
{
    for (;;)
    {
        // An abort counts only once the connection stands; during the connect it is Close that
        // ends the wait.
        if (m_closing || (!connecting && m_aborted))
            return FALSE;
        fd_set writable, failed;
        FD_ZERO(&writable);
        FD_ZERO(&failed);
        FD_SET(m_socket, &writable);
        // Winsock reports a failed non-blocking connect in the exception set, not in the writable
        // one. select rewrites both sets, so they are built anew in each round.
        FD_SET(m_socket, &failed);
        // 250 * 1000 gives 250000 microseconds. A step of a second or more would have to be split
        // between both fields of the timeval.
        timeval step = { 0, (long)(kWaitStepMs * 1000) };
        int n = select(0, NULL, &writable, &failed, &step);
        if (n == SOCKET_ERROR || FD_ISSET(m_socket, &failed))
            return FALSE;
        // A timeout gives n == 0 and goes round again. Close may have come while select was
        // waiting, so its flag has the last word even on a writable socket.
        if (n > 0 && FD_ISSET(m_socket, &writable))
            return !m_closing;
    }
}

BOOL CTLSocket::Connect(LPCSTR host, UINT port)
{
    // A thread handle from an earlier Connect is never cleared, so an object connects once; a
    // further connection needs a new object.
    if (m_socket == INVALID_SOCKET || host == NULL || port > 0xFFFF || m_thread != NULL)
        return FALSE;
    lstrcpynA(m_host, host, sizeof(m_host));

    sockaddr_in address;
    memset(&address, 0, sizeof(address));
    address.sin_family = AF_INET;
    address.sin_port = htons((u_short)port);
    address.sin_addr.s_addr = inet_addr(host);
    // INADDR_NONE means that host is no dotted address, so it is looked up as a name. The lookup
    // blocks, and Close takes effect only after it.
    if (address.sin_addr.s_addr == INADDR_NONE)
    {
        hostent* entry = gethostbyname(host);
        if (entry == NULL || entry->h_addrtype != AF_INET || entry->h_addr_list[0] == NULL)
            return FALSE;
        memcpy(&address.sin_addr, entry->h_addr_list[0], sizeof(address.sin_addr));
    }

    u_long nonBlocking = 1;
    if (ioctlsocket(m_socket, FIONBIO, &nonBlocking) == SOCKET_ERROR)
        return FALSE;
    BOOL connected = connect(m_socket, (const sockaddr*)&address, sizeof(address)) == 0;
    if (!connected && WSAGetLastError() == WSAEWOULDBLOCK)
        connected = WaitWritable(TRUE);
    if (connected)
    {
        // Being writable is not yet proof of a connection: the socket's pending error has to be
        // zero too.
        int error = 0;
        int size = sizeof(error);
        connected = getsockopt(m_socket, SOL_SOCKET, SO_ERROR, (char*)&error, &size) == 0 && error == 0;
    }
    if (!connected)
        return FALSE;

    // The thread's reference is taken before the thread exists, because it may run to its end and
    // release it before CreateThread returns.
    AddRef();
    m_thread = CreateThread(NULL, 0, ReceiveThreadProc, this, 0, NULL);
    if (m_thread == NULL)
    {
        // Takes back the thread's reference, 2 to 1. The creator still holds its own, so nothing
        // is deleted here.
        InterlockedDecrement(&m_refs);
        return FALSE;
    }
    return TRUE;
}

HANDLE CTLSocket::DuplicateThreadHandle() const
{
    // The copy can only be waited on, and it stays valid when the socket object and its own handle
    // are gone.
    HANDLE copy = NULL;
    if (m_thread == NULL
        || !DuplicateHandle(GetCurrentProcess(), m_thread, GetCurrentProcess(), &copy, SYNCHRONIZE, FALSE, 0))
        return NULL;
    return copy;
}

DWORD WINAPI CTLSocket::ReceiveThreadProc(LPVOID param)
{
    CTLSocket* self = (CTLSocket*)param;
    self->ReceiveThread();
    // This may delete the object, so nothing after it may touch self.
    self->Release();
    return 0;
}

void CTLSocket::ReceiveThread()
{
    m_receiveThreadId = GetCurrentThreadId();
    WSAEVENT readable = WSACreateEvent();
    HANDLE events[2] = { m_wake, readable };
    // TRUE while blocks have been handed over that no OnReceiveIdle has followed yet.
    BOOL received = FALSE;
    try
    {
        while (m_listener != NULL && !m_closing && !m_aborted && readable != WSA_INVALID_EVENT)
        {
            // Read what is there first, and wait (watching for Close and Abort too) only
            // when nothing is.
            int n = recv(m_socket, m_buffer, ReceiveSize, 0);
            if (m_closing)
                break;
            if (n > 0)
            {
                // recv takes at most ReceiveSize (16375) bytes and the buffer holds 16385, so the
                // zero fits behind a full block.
                m_buffer[n] = 0;
                m_listener->OnReceive(m_buffer, n);
                received = TRUE;
                continue;
            }
            // Zero is the peer's orderly end. Of the errors, only "nothing there yet" leads on to
            // the wait.
            if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK)
                break;
            if (received)
            {
                received = FALSE;
                m_listener->OnReceiveIdle();
                if (m_closing)
                    break;
            }
            // Selected only for the wait: an event-selected socket reads more slowly.
            if (WSAEventSelect(m_socket, readable, FD_READ | FD_CLOSE) == SOCKET_ERROR)
                break;
            DWORD quiet = m_listener->GetQuietTime();
            DWORD woken = WSAWaitForMultipleEvents(2, events, FALSE, quiet == INFINITE ? WSA_INFINITE : quiet, FALSE);
            // Ends the selection but leaves the socket non-blocking, as the next recv needs. Data
            // that arrives between recv and WSAEventSelect is not missed, since selecting signals
            // at once for data already there.
            WSAEventSelect(m_socket, NULL, 0);
            // The event is manual-reset: left set, it would end the next wait immediately.
            WSAResetEvent(readable);
            if (woken == WSA_WAIT_TIMEOUT)
            {
                if (!m_closing && !m_aborted)
                    m_listener->OnQuiet();
                continue;
            }
            // The wake event has index 0 and the socket's has 1. Both go back to the loop
            // condition, which sees the flag that was set before the wake.
            if (woken != WSA_WAIT_EVENT_0 + 1 && woken != WSA_WAIT_EVENT_0)
                break;
        }
        // Reached after a peer's end, an error or Abort. Blocks not yet followed by OnReceiveIdle
        // get it first, so that OnClosed is the last report; after Close neither is made.
        if (m_listener != NULL && !m_closing)
        {
            shutdown(m_socket, SD_BOTH);
            if (received)
                m_listener->OnReceiveIdle();
            m_listener->OnClosed();
        }
    }
    catch (...)
    {
        // An escaped exception ends this connection's thread but not the program.
    }
    shutdown(m_socket, SD_BOTH);
    if (readable != WSA_INVALID_EVENT)
        WSACloseEvent(readable);
}

BOOL CTLSocket::Send(LPCSTR text)
{
    return text != NULL && Send(text, (int)strlen(text));
}

BOOL CTLSocket::Send(const char* data, int length)
{
    if (m_socket == INVALID_SOCKET || m_closing || m_aborted)
        return FALSE;
    BOOL sent = TRUE;
    while (length > 0)
    {
        // send may take just a part: of 20000 bytes it might accept 8192, and the loop goes on
        // with the remaining 11808. Callers on several threads must therefore serialise their
        // sends, or their texts could mix.
        int n = send(m_socket, data, length, 0);
        if (n > 0)
        {
            data += n;
            length -= n;
        }
        else if (n == 0 || WSAGetLastError() != WSAEWOULDBLOCK || !WaitWritable(FALSE))
        {
            sent = FALSE;
            break;
        }
    }
    // Part of the text may be out already, and nothing sensible can follow half an element, so the
    // connection is given up.
    if (!sent && !m_closing)
        Abort();
    return sent;
}

void CTLSocket::Close()
{
    // The flag is set before the shutdown and the event, so whichever of them wakes a thread, it
    // finds the flag. The socket handle stays open here because another thread may still be using
    // it.
    if (InterlockedExchange(&m_closing, 1) != 0)
        return;
    if (m_socket != INVALID_SOCKET)
        shutdown(m_socket, SD_BOTH);
    SetEvent(m_wake);
}

void CTLSocket::Abort()
{
    InterlockedExchange(&m_aborted, 1);
    if (m_socket != INVALID_SOCKET)
        shutdown(m_socket, SD_BOTH);
    SetEvent(m_wake);
}
