#pragma once
// What a registration road through the running program needs beside the harness: a scanner
// that the program finds in its own folder and that the test makes read codes, the device's
// scripted camera, and the queue's documents read back element by element.
#include <windows.h>
#include "support/XmlTree.h"
#include <string>
#include <vector>

struct ScanTestChannel;

// The test build of the scanner library that the program loads from its own folder, reached
// through the channel that the library opens in the program's process.
class CProgramScanner
{
public:
    CProgramScanner() : m_pChannel(NULL), m_hMapping(NULL), m_hData(NULL) {}
    ~CProgramScanner();
    CProgramScanner(const CProgramScanner&) = delete;
    CProgramScanner& operator=(const CProgramScanner&) = delete;

    // Puts the library beside the program, before the program starts.
    static bool Install(const std::wstring& programFolder);
    // Opens the channel of the program's process (before or after the library did).
    bool Attach(DWORD pid);
    // A read of the library is waiting for a code: the program listens.
    bool IsReading() const;
    // Once a read waits, delivers the code as the device would, and waits until the read
    // returned it; FALSE when no read came or the code was not taken.
    bool Scan(const std::string& code, DWORD timeoutMs = 20000);

private:
    ScanTestChannel* m_pChannel;
    HANDLE m_hMapping;
    HANDLE m_hData;
};

// A value under the device key that the program was started with (TARVEL_DEVICE_KEY); NULL
// removes it.
void SetDeviceString(LPCWSTR name, LPCWSTR value);
void SetDeviceNumber(LPCWSTR name, DWORD value);
DWORD GetDeviceNumber(LPCWSTR name, DWORD missing = 0);
// The camera that "takes" the picture file when its screen opens; with no picture, no camera.
void ScriptCamera(const std::wstring& picture);
void RemoveCamera();

// A queued document or a server's copy of one, read with expat.
typedef xmltest::Node XmlNode;
// The bytes of a file (UTF-8 unless the document declares its encoding), and a text.
XmlNode ParseBytes(const std::string& bytes);
XmlNode ParseText(const std::wstring& text);
bool HasAttr(const XmlNode& node, const wchar_t* name);

// The files of a folder with that extension (".msg"), names only, sorted.
std::vector<std::wstring> FilesWithExtension(const std::wstring& folder, const std::wstring& extension);
// Inflates a zlib stream that was base64-coded; empty when it is not one.
std::string InflateBase64(const std::wstring& text);
