#include "support/Screenshot.h"
#include <wincodec.h>

namespace
{

template <class T> void Release(T*& p)
{
    if (p != NULL)
    {
        p->Release();
        p = NULL;
    }
}

// Writes a 24-bit BGR picture, top row first, as PNG to a temporary file beside path and
// then moves it into place, so that a failed write leaves no broken file.
BOOL WritePng(const BYTE* bits, UINT width, UINT height, UINT stride, LPCWSTR path)
{
    HRESULT init = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    BOOL ownsCom = SUCCEEDED(init);
    if (FAILED(init) && init != RPC_E_CHANGED_MODE)
        return FALSE;

    std::wstring tmp = std::wstring(path) + L".tmp";
    IWICImagingFactory* factory = NULL;
    IWICStream* stream = NULL;
    IWICBitmapEncoder* encoder = NULL;
    IWICBitmapFrameEncode* frame = NULL;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER,
                                  IID_IWICImagingFactory, (void**)&factory);
    if (SUCCEEDED(hr))
        hr = factory->CreateStream(&stream);
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromFilename(tmp.c_str(), GENERIC_WRITE);
    if (SUCCEEDED(hr))
        hr = factory->CreateEncoder(GUID_ContainerFormatPng, NULL, &encoder);
    if (SUCCEEDED(hr))
        hr = encoder->Initialize(stream, WICBitmapEncoderNoCache);
    if (SUCCEEDED(hr))
        hr = encoder->CreateNewFrame(&frame, NULL);
    if (SUCCEEDED(hr))
        hr = frame->Initialize(NULL);
    if (SUCCEEDED(hr))
        hr = frame->SetSize(width, height);
    WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
    if (SUCCEEDED(hr))
        hr = frame->SetPixelFormat(&format);
    if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = frame->WritePixels(height, stride, stride * height, (BYTE*)bits);
    if (SUCCEEDED(hr))
        hr = frame->Commit();
    if (SUCCEEDED(hr))
        hr = encoder->Commit();
    if (SUCCEEDED(hr))
        hr = stream->Commit(STGC_DEFAULT);
    Release(frame);
    Release(encoder);
    Release(stream);
    Release(factory);
    if (ownsCom)
        CoUninitialize();

    if (FAILED(hr))
    {
        DeleteFileW(tmp.c_str());
        return FALSE;
    }
    if (!MoveFileExW(tmp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    {
        DeleteFileW(tmp.c_str());
        return FALSE;
    }
    return TRUE;
}

} // namespace

// The rectangle rc of the device context source (in its coordinates) as a PNG file.
static BOOL SaveDCRectPng(HDC source, const RECT& rc, LPCWSTR path)
{
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;   // top row first, as the encoder wants it
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HBITMAP dib = CreateDIBSection(source, &bmi, DIB_RGB_COLORS, &bits, NULL, 0);
    HDC mem = CreateCompatibleDC(source);
    BOOL ok = FALSE;
    if (dib != NULL && mem != NULL)
    {
        HGDIOBJ old = SelectObject(mem, dib);
        ok = BitBlt(mem, 0, 0, width, height, source, rc.left, rc.top, SRCCOPY);
        GdiFlush();
        SelectObject(mem, old);
        if (ok)
            ok = WritePng((const BYTE*)bits, (UINT)width, (UINT)height, (UINT)((width * 3 + 3) & ~3), path);
    }
    if (mem != NULL)
        DeleteDC(mem);
    if (dib != NULL)
        DeleteObject(dib);
    return ok;
}

BOOL SaveScreenRectPng(const RECT& rc, LPCWSTR path)
{
    if (path == NULL || rc.right <= rc.left || rc.bottom <= rc.top)
        return FALSE;
    HDC screen = GetDC(NULL);
    if (screen == NULL)
        return FALSE;
    BOOL ok = SaveDCRectPng(screen, rc, path);
    ReleaseDC(NULL, screen);
    return ok;
}

BOOL SaveWindowClientPng(HWND hwnd, LPCWSTR path)
{
    RECT rc;
    if (hwnd == NULL || path == NULL || !GetClientRect(hwnd, &rc) || rc.right <= 0 || rc.bottom <= 0)
        return FALSE;
    HDC hdc = GetDCEx(hwnd, NULL, DCX_CACHE);
    if (hdc == NULL)
        return FALSE;
    BOOL ok = SaveDCRectPng(hdc, rc, path);
    ReleaseDC(hwnd, hdc);
    return ok;
}

BOOL SaveScreenPng(LPCWSTR path)
{
    RECT rc = { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    return SaveScreenRectPng(rc, path);
}

BOOL SaveWindowPng(HWND hwnd, LPCWSTR path)
{
    RECT rc;
    if (hwnd == NULL || !GetWindowRect(hwnd, &rc))
        return FALSE;
    return SaveScreenRectPng(rc, path);
}

std::wstring GetTestOutputPath(LPCWSTR fileName)
{
    std::wstring folder;
    wchar_t value[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"TARVEL_TEST_OUTPUT", value, MAX_PATH);
    if (n > 0 && n < MAX_PATH)
    {
        folder = value;
        // The test script runs on the Linux side and names a Unix path; Wine knows its DOS name.
        typedef WCHAR* (CDECL * DosNameFn)(const char*);
        DosNameFn dosName = (DosNameFn)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"),
                                                              "wine_get_dos_file_name");
        if (value[0] == L'/' && dosName != NULL)
        {
            char unixPath[MAX_PATH * 3];
            if (WideCharToMultiByte(CP_UTF8, 0, value, -1, unixPath, sizeof(unixPath), NULL, NULL) > 0)
            {
                WCHAR* dos = dosName(unixPath);
                if (dos != NULL)
                {
                    folder = dos;
                    HeapFree(GetProcessHeap(), 0, dos);
                }
            }
        }
        CreateDirectoryW(folder.c_str(), NULL);   // already there, as a rule
    }
    else
    {
        n = GetTempPathW(MAX_PATH, value);
        folder = (n > 0 && n < MAX_PATH) ? value : L"C:\\";
    }
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder + fileName;
}

void PumpPendingMessages()
{
    for (int round = 0; round < 3; round++)
    {
        MSG msg;
        while (PeekMessageW(&msg, NULL, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        GdiFlush();
        Sleep(30);
    }
}
