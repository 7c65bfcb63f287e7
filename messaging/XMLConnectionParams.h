#pragma once
// Everything the server connection needs to log on: where the server is, who logs on, how
// the client names itself and how the connection keeps itself alive.
#include <windows.h>
#include "cetapi.h"

class CXMLConnectionParams
{
public:
    enum { PortNotSet = 0xFFFFFFFF };

    CXMLConnectionParams();
    ~CXMLConnectionParams();

    void SetPort(UINT port) { m_port = port; }
    UINT GetPort() const { return m_port; }

    // Intervals in seconds, kept in milliseconds; the Ms forms take milliseconds directly.
    // A keep-alive interval of 0 means no keep-alive and no automatic reconnect.
    void SetReconnectDelay(int seconds) { m_reconnectDelay = seconds > 0 ? (DWORD)seconds * 1000 : 0; }
    void SetKeepAliveInterval(int seconds) { m_keepAliveInterval = seconds > 0 ? seconds * 1000 : 0; }
    void SetReconnectDelayMs(DWORD ms) { m_reconnectDelay = ms; }
    void SetKeepAliveIntervalMs(int ms) { m_keepAliveInterval = ms > 0 ? ms : 0; }
    DWORD GetReconnectDelay() const { return m_reconnectDelay; }
    int GetKeepAliveInterval() const { return m_keepAliveInterval; }

    void SetClientRevision(int revision) { m_clientRevision = revision; }
    int GetClientRevision() const { return m_clientRevision; }
    // Answer every challenge with the password itself.
    void SetPlainPassword(BOOL plain) { m_plainPassword = plain ? 1 : 0; }
    BOOL GetPlainPassword() const { return m_plainPassword != 0; }

    // Texts are kept in the current multibyte code page; NULL when never set. A text that
    // the code page cannot hold is kept empty.
    void SetHost(LPCWSTR text) { SetText(m_host, text); }
    void SetUser(LPCWSTR text) { SetText(m_user, text); }
    void SetPassword(LPCWSTR text) { SetText(m_password, text); }
    void SetAppName(LPCWSTR text) { SetText(m_appName, text); }
    void SetClientId(LPCWSTR text) { SetText(m_clientId, text); }
    LPCSTR GetHost() const { return m_host; }
    LPCSTR GetUser() const { return m_user; }
    LPCSTR GetPassword() const { return m_password; }
    LPCSTR GetAppName() const { return m_appName; }
    LPCSTR GetClientId() const { return m_clientId; }
    LPCSTR GetExtraLine() const { return m_extraLine; }

    // Host, user, password and application name present (not empty) and the port set.
    BOOL IsComplete() const;

    // The device description and the phone's IMEI, read from the platform on first use.
    LPCSTR GetDeviceName();
    LPCSTR GetImei();

private:
    static void SetText(char*& field, LPCWSTR text);

    UINT m_port;
    DWORD m_reconnectDelay;
    int m_keepAliveInterval;
    int m_clientRevision;
    char* m_host;
    char* m_user;
    char* m_password;
    char* m_appName;
    char* m_clientId;
    char* m_deviceText;
    char* m_imei;
    char* m_extraLine;
    BYTE m_plainPassword;
    BOOL m_deviceTextRead;
    BOOL m_imeiRead;

    CXMLConnectionParams(const CXMLConnectionParams&) = delete;
    CXMLConnectionParams& operator=(const CXMLConnectionParams&) = delete;
};

// "platform (version) OEM text" of this device; delete[] it.
LPWSTR GetDeviceDescription();
// The device identifier as 28 characters of base64, or the empty text when the platform
// gives none; delete[] it.
LPSTR GetDeviceId();
// The IMEI of the phone line "Cellular Line", or the empty text; 255 characters of room;
// delete[] it.
LPWSTR GetImei();
// Fills buffer (255 characters) with the IMEI; TRUE when the line's information was read.
BOOL ReadImei(LPWSTR buffer);
// Index of the line device named name (exactly; the last when several match), or -1.
int FindLineDevice(HLINEAPP lineApp, DWORD deviceCount, DWORD lowVersion, DWORD highVersion, LPCWSTR name);
