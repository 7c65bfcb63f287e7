#pragma once
// What the server connection reports to the application. Every call comes from one of the
// connection's own threads (receive, keep-alive timer or reconnect), never from the caller
// of the connection's operations.
#include <windows.h>

class CXMLConnection;

class CTLConnectionCallback
{
public:
    virtual ~CTLConnectionCallback() {}
    // The server accepted the log-on ("220") and the stream is open.
    virtual void OnLoggedOn() = 0;
    // The connection ended and will not come back by itself.
    virtual void OnDisconnected() = 0;
    // The connection broke; it is being made again.
    virtual void OnReconnecting() = 0;
    // A new socket is connected; its log-on follows.
    virtual void OnReconnected() {}
    // A top-level element of the server's stream has ended.
    virtual void OnElementComplete(CXMLConnection* connection) = 0;
    virtual void OnMessage(LPCTSTR text, int code, BOOL error) = 0;
    // While TRUE, silence from the server does not count against the connection.
    virtual BOOL IsBusy() = 0;
    // Everything that has arrived was delivered; the receive thread waits for more now.
    virtual void OnReceiveIdle() {}
};

class CXMLConnectionCallback : public CTLConnectionCallback
{
public:
    // The server's elements, except those the connection handles itself ("ping", "pong",
    // "stream", "uncompressed", "compressed" get no start). attributes: name, value, ...,
    // NULL. userData is always NULL.
    virtual void OnStartElement(void* userData, LPCTSTR name, LPCTSTR* attributes) = 0;
    virtual void OnEndElement(void* userData, LPCTSTR name) = 0;
    // text is not terminated; length is in characters.
    virtual void OnCharacterData(void* userData, LPCTSTR text, int length) { (void)userData; (void)text; (void)length; }
};
