#pragma once
// One TCP connection to the server with a receive thread of its own.
#include <windows.h>

// What a socket reports, all of it on its receive thread.
class CTLSocketListener
{
public:
    virtual ~CTLSocketListener() {}
    // A received block; buffer[length] is a zero byte.
    virtual void OnReceive(char* buffer, int length) = 0;
    // Every block that has arrived was handed over; the thread now waits for more, or the
    // connection has ended.
    virtual void OnReceiveIdle() {}
    // The peer closed or the connection broke. Not reported after CTLSocket::Close.
    virtual void OnClosed() = 0;
    virtual void OnSocketMessage(LPCTSTR text, int code, BOOL error) = 0;
    // How long the socket may wait for data before it reports OnQuiet; INFINITE: no limit.
    // Asked each time the socket starts to wait.
    virtual DWORD GetQuietTime() { return INFINITE; }
    virtual void OnQuiet() {}
};

// Reference-counted: the creator holds one reference and the receive thread another, so a
// socket that closes on its receive thread stays valid for a thread that is still sending
// on it; the handle is closed when the last reference goes. Make it with new and end it
// with Release, never delete.
class CTLSocket
{
public:
    enum { BufferSize = 16385, ReceiveSize = 16375 };

    explicit CTLSocket(CTLSocketListener* listener);

    void AddRef();
    void Release();

    BOOL Create();
    BOOL EnableSsl();
    // host: dotted address or name. TRUE when connected and the receive thread runs.
    // Close from another thread ends a connect in progress.
    BOOL Connect(LPCSTR host, UINT port);
    // The whole zero-terminated text, without its terminator.
    BOOL Send(LPCSTR text);
    BOOL Send(const char* data, int length);
    // Ends the connection from the owner's side; the listener hears nothing more. Only the
    // first call acts; any thread may call it.
    void Close();
    // Ends the connection after a failure; the receive thread then reports OnClosed once.
    void Abort();

    BOOL IsClosing() const { return m_closing != 0; }
    DWORD GetReceiveThreadId() const { return m_receiveThreadId; }
    // A handle of the receive thread for the owner to wait on (the owner closes it), or NULL.
    HANDLE DuplicateThreadHandle() const;

protected:
    virtual ~CTLSocket();

private:
    static DWORD WINAPI ReceiveThreadProc(LPVOID param);
    void ReceiveThread();
    void Message(LPCTSTR text, int code, BOOL error);
    BOOL WaitWritable(BOOL connecting);

    HANDLE m_thread;
    char* m_buffer;
    volatile LONG m_closing;
    UINT_PTR m_socket;          // SOCKET; winsock2.h stays out of this header
    CTLSocketListener* m_listener;
    volatile LONG m_aborted;
    // Wakes the receive thread for Close and Abort: a blocked receive does not end on
    // every platform when the socket is shut down from another thread.
    HANDLE m_wake;
    volatile LONG m_refs;
    volatile DWORD m_receiveThreadId;
    char m_host[256];

    CTLSocket(const CTLSocket&) = delete;
    CTLSocket& operator=(const CTLSocket&) = delete;
};
