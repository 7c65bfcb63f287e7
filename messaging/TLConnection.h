#pragma once
// The server connection below the XML stream: network bring-up, the TCP socket, sending
// under one lock, and the log-on handshake in text lines.
#include "afx.h"
#include "afxmt.h"
#include "messaging/TLSocket.h"
#include <string>
#include <vector>

class CXMLConnectionCallback;
class CXMLConnectionParams;

// The text of the program's string table with that id, or fallback in a module without it.
CString LoadTableText(UINT id, LPCTSTR fallback);

// The device has a network connection (the DWORD "Count" under
// HKEY_LOCAL_MACHINE\System\State\Connections exists and is not 0).
BOOL IsNetworkAvailable();

class CTLConnection : public CTLSocketListener
{
public:
    enum
    {
        StateIdle = 0,          // no socket
        StateWaitChallenge = 1, // connected (or connecting), waiting for the challenge
        StateWaitAnswer = 2,    // log-on block sent
        StateLoggedOn = 3,      // stream open
        StateClosing = 4,
        StateReconnecting = 5
    };
    enum { DefaultNetworkTimeout = 30000, MaxLineLength = 8192 };

    // callback: the application's receiver (may be NULL: message boxes instead).
    CTLConnection(CXMLConnectionCallback* callback, BOOL useConnectionManager);
    virtual ~CTLConnection();

    virtual void OnReceive(char* buffer, int length) = 0;
    virtual void OnClosed();
    virtual void OnSocketMessage(LPCTSTR text, int code, BOOL error);
    virtual BOOL Send(LPCTSTR text);
    virtual void HandleConnect();
    virtual void HandleLine(LPCSTR line);

    // Brings the network up when asked, connects to the parameters' host and port and waits
    // for the challenge (state 1). The parameters stay the caller's and must outlive the
    // connection; they are kept for reconnects.
    BOOL Connect(CXMLConnectionParams* params);
    // wait FALSE: only tries the send lock and gives FALSE when another send holds it.
    BOOL SendRaw(LPCSTR text, BOOL wait);
    void DropSocket();
    void Disconnect();
    BOOL EnsureNetwork();
    // The log-on block for challenge; FALSE when the credentials cannot go on the wire.
    BOOL BuildLogOnText(std::string& output, LPCSTR challenge);

    int GetState() const { return (int)m_state; }
    BOOL IsLoggedOn() const { return m_state == StateLoggedOn; }
    BOOL IsConnecting() const;
    // The server ended the connection before it answered the log-on: no verdict will come,
    // unlike a refusal. Cleared by the next "220".
    BOOL WasClosedBeforeAnswer() const { return m_closedBeforeAnswer != 0; }
    CXMLConnectionParams* GetParams() const { return m_params; }
    CXMLConnectionCallback* GetCallback() const { return m_callback; }

    // How long a network bring-up may take, in milliseconds.
    void SetNetworkTimeout(DWORD ms) { m_networkTimeout = ms; }

protected:
    // Called before a new socket becomes the current one.
    virtual void OnNewSocket() {}
    // Connect, but the new socket is taken only while the close count is still generation
    // (-1: any); the reconnect loop uses it so that a close by the owner wins.
    BOOL ConnectSocket(CXMLConnectionParams* params, LONG generation);
    // TRUE when the calling thread is the receive thread of the current socket. Virtual, so
    // that a program can feed the stream's parsers blocks of its own without a socket.
    virtual BOOL IsCurrentReceiver();
    // Notes a close by the server while its log-on answer is still awaited; called by the
    // receive thread of the current socket before the socket is dropped.
    void NoteClosedBeforeAnswer();
    // Breaks the current socket; its receive thread then reports OnClosed.
    void AbortSocket();
    // Waits until every receive thread of this connection's sockets has ended, except the
    // calling thread's own.
    void WaitForReceiveThreads();

    void ReportMessage(LPCTSTR text, int code, BOOL error);
    void ReportLoggedOn();
    void ReportDisconnected();
    void ReportReconnecting();
    void ReportReconnected();
    void ReportAnswerText(LPCSTR line, int code, BOOL error);

    CXMLConnectionCallback* m_callback;
    CXMLConnectionParams* m_params;
    volatile LONG m_state;
    BOOL m_useConnectionManager;
    CCriticalSection m_sendLock;
    BOOL m_secure;
    HANDLE m_connection;
    CTLSocket* m_socket;

    // Guards m_socket, the thread list and the Connection Manager handle; held only briefly.
    CCriticalSection m_socketLock;
    std::vector<HANDLE> m_receiveThreads;
    volatile LONG m_generation;
    volatile LONG m_closedBeforeAnswer;
    DWORD m_networkTimeout;

private:
    CTLConnection(const CTLConnection&) = delete;
    CTLConnection& operator=(const CTLConnection&) = delete;
};
