// Download throughput of a 20 MB file from the HTTP test server on loopback: the program's
// download path (CHttpDownload into a file, temporary file, flush and move)
// against a bare WinInet read of the same URL into memory, in the same run. Each figure is
// the best of several runs, taken in turns. Run it beside the server:
//   tests/server/run-with-http.sh wine bench/download_bench.exe
#include <windows.h>
#include <wininet.h>
#include <stdio.h>
#include <algorithm>
#include <string>
#include <vector>
#include "afx.h"
#include "devices/HttpDownload.h"

namespace
{

const int Runs = 11;
const size_t FileSize = 20 * 1024 * 1024;

// Seconds since an arbitrary start, so only the difference of two calls means anything. The
// frequency is fixed while the system runs and is asked for once.
double Now()
{
    static LARGE_INTEGER frequency = { 0 };
    if (frequency.QuadPart == 0)
        QueryPerformanceFrequency(&frequency);
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return (double)now.QuadPart / (double)frequency.QuadPart;
}

// The variable's value, or empty when it is unset or does not fit. For a short buffer the call
// returns the size needed, so n of 1024 or more means that nothing usable was stored; 1023
// characters is the longest value accepted.
std::wstring Env(const wchar_t* pszName)
{
    wchar_t value[1024];
    DWORD n = GetEnvironmentVariableW(pszName, value, 1024);
    return n > 0 && n < 1024 ? std::wstring(value, n) : std::wstring();
}

// The bare read: one session, the URL opened, read until the end in pieces of that size.
bool BareRead(const std::wstring& url, size_t piece, size_t& total, const wchar_t* pszFile = NULL)
{
    // The caller reuses one variable for its runs, so the count starts again here.
    total = 0;
    HINTERNET hSession = InternetOpenW(NULL, INTERNET_OPEN_TYPE_DIRECT, NULL, NULL, 0);
    if (hSession == NULL)
        return false;
    // RELOAD fetches from the server and NO_CACHE_WRITE stores nothing. Without them a later run
    // could be measuring WinInet's cache instead of the transfer.
    HINTERNET hFile = InternetOpenUrlW(hSession, url.c_str(), NULL, 0,
                                       INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD, 1);
    bool ok = hFile != NULL;
    HANDLE hOut = pszFile != NULL ? CreateFileW(pszFile, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL) : NULL;
    std::vector<BYTE> buffer(piece);
    while (ok)
    {
        DWORD n = 0;
        // The end of the data is a successful read of 0 bytes, while a failed read clears ok and
        // so ends the loop at its next test.
        if (!InternetReadFile(hFile, buffer.data(), (DWORD)buffer.size(), &n))
            ok = false;
        else if (n == 0)
            break;
        total += n;
        DWORD written = 0;
        if (hOut != NULL)
            WriteFile(hOut, buffer.data(), n, &written, NULL);
    }
    if (hOut != NULL)
    {
        // Flushed before returning, so the caller's time includes getting the data to the disk, as
        // the download path's does.
        FlushFileBuffers(hOut);
        CloseHandle(hOut);
    }
    if (hFile != NULL)
        InternetCloseHandle(hFile);
    InternetCloseHandle(hSession);
    return ok;
}

}

// Writes the test file into the server's root, times the three bare reads and the download in each
// round, then prints the best times. The root must be the folder that the server on the given port
// serves, or the URL will not find big.bin.
int main()
{
    std::wstring root = Env(L"TARVEL_TEST_HTTP_ROOT");
    std::wstring port = Env(L"TARVEL_TEST_HTTP_PORT");
    if (root.empty() || port.empty())
    {
        fprintf(stderr, "run beside the HTTP test server: tests/server/run-with-http.sh wine download_bench.exe\n");
        return 1;
    }
    std::string bytes(FileSize, '\0');
    // Fills the file with a repeatable pattern, bits 13 to 20 of the product: byte 0 is 0, byte 1
    // is 187 and byte 2 is 119.
    for (size_t i = 0; i < bytes.size(); i++)
        bytes[i] = (char)((i * 2654435761u) >> 13);
    HANDLE hFile = CreateFileW((root + L"\\big.bin").c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written = 0;
    WriteFile(hFile, bytes.data(), (DWORD)bytes.size(), &written, NULL);
    CloseHandle(hFile);
    std::wstring url = L"http://127.0.0.1:" + port + L"/big.bin";

    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // GetTempPathW's result ends with a backslash, so the name follows directly.
    std::wstring target = std::wstring(temp) + L"download_bench.bin";

    // Start values far above any real run, so the first round replaces them all.
    double bestBare = 1e9, bestSmall = 1e9, bestFile = 1e9, bestOurs = 1e9;
    for (int run = 0; run < Runs; run++)
    {
        size_t total = 0;
        double start = Now();
        // The size is checked as well as the result, because a short answer would otherwise count
        // as a very fast run.
        if (!BareRead(url, 65536, total) || total != FileSize)
        {
            fprintf(stderr, "bare read failed\n");
            return 1;
        }
        bestBare = std::min(bestBare, Now() - start);
        start = Now();
        if (!BareRead(url, 4096, total) || total != FileSize)
        {
            fprintf(stderr, "bare read failed\n");
            return 1;
        }
        bestSmall = std::min(bestSmall, Now() - start);
        start = Now();
        if (!BareRead(url, 65536, total, target.c_str()) || total != FileSize)
        {
            fprintf(stderr, "bare read failed\n");
            return 1;
        }
        bestFile = std::min(bestFile, Now() - start);
        // Deleted after the time is taken, so the removal costs nothing in the figure and the
        // download below starts without an existing target.
        DeleteFileW(target.c_str());

        CHttpDownload download;
        CString error;
        // Started after the objects are constructed; the time covers the Download call alone.
        start = Now();
        if (!download.Download(url.c_str(), target.c_str(), error))
        {
            fwprintf(stderr, L"download failed: %ls\n", (LPCWSTR)error);
            return 1;
        }
        bestOurs = std::min(bestOurs, Now() - start);
        DeleteFileW(target.c_str());
    }
    double mb = FileSize / (1024.0 * 1024.0);
    printf("file: %.0f MB over loopback, best of %d runs each\n", mb, Runs);
    printf("bare WinInet read (64 KB pieces, into memory): %7.1f MB/s  (%.3f s)\n", mb / bestBare, bestBare);
    printf("bare WinInet read (4 KB pieces, into memory):  %7.1f MB/s  (%.3f s)\n", mb / bestSmall, bestSmall);
    printf("bare WinInet read (64 KB pieces, into a file, flushed): %7.1f MB/s  (%.3f s)\n", mb / bestFile, bestFile);
    printf("CHttpDownload (%u KB pieces, into a file):      %7.1f MB/s  (%.3f s)\n",
           (unsigned)(CHttpDownload::ReadSize / 1024), mb / bestOurs, bestOurs);
    // Time over time, so above 1 means that the download path was faster: a bare read of 0.080 s
    // against 0.100 s for the download gives 0.80.
    printf("ratio (ours / bare read into memory): %.2f\n", bestBare / bestOurs);
    printf("ratio (ours / bare read into a file): %.2f\n", bestFile / bestOurs);
    DeleteFileW((root + L"\\big.bin").c_str());
    return 0;
}
