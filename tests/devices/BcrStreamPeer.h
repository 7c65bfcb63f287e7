#pragma once
// The "BCR0:" stream device as a test peer: a data pipe that carries the codes, a control
// pipe that answers the device's control requests, and the device's data-ready event, all
// registered for the stream layer under the process's device key (see cestream.h).
#include <windows.h>
#include <string>
#include <vector>

class BcrStreamPeer
{
public:
    BcrStreamPeer();
    ~BcrStreamPeer();
    BcrStreamPeer(const BcrStreamPeer&) = delete;
    BcrStreamPeer& operator=(const BcrStreamPeer&) = delete;

    // eventName: what the device answers when asked for its event's name; empty: the
    // request fails.
    bool Start(const std::wstring& deviceKey, const std::wstring& eventName);
    bool Start(const std::wstring& deviceKey);   // a name of its own
    void Stop();

    // Writes the bytes to the device's client and signals the data-ready event.
    bool Inject(const std::string& bytes);

    int Connections();
    const std::wstring& EventName() const { return m_eventName; }

    struct Request
    {
        DWORD code;
        std::string input;
    };
    std::vector<Request> Requests();

private:
    static DWORD WINAPI DataThreadProc(LPVOID pParam);
    static DWORD WINAPI ControlThreadProc(LPVOID pParam);
    void DataLoop();
    void ControlLoop();
    std::string Answer(const std::string& request);

    std::wstring m_deviceKey;
    std::wstring m_dataPipe;
    std::wstring m_controlPipe;
    std::wstring m_eventName;
    HANDLE m_hDataEvent;
    HANDLE m_hStop;
    HANDLE m_hDataThread;
    HANDLE m_hControlThread;
    CRITICAL_SECTION m_lock;
    HANDLE m_hClient;   // the data pipe instance connected last
    int m_nConnections;
    std::vector<Request> m_requests;
    std::vector<HANDLE> m_dataListeners;   // made before the thread starts, so a client never misses one
    HANDLE m_hControlInstance;
};
