/*
 * Copies pixels from the screen or from one window's client area into a ScreenImage, counts and
 * compares them, and writes them as PNG through WIC. Every grab ends in GrabDCRect and every save
 * in SavePng, which reads the file back and succeeds only if the pixels match. The functions
 * ending in When repeat the grab, pumping messages between tries, until a check holds or the time
 * is up. Pixels are 0x00RRGGBB, top row first.
 */
#include "support/Screenshot.h"
#include <atomic>
#include <wincodec.h>
#include <algorithm>
#include <cstdlib>

namespace
{

// Takes NULL and clears the pointer, so the cleanup after a chain of calls can run over
// everything, whether or not the chain got as far as creating it.
template <class T> void Release(T*& p)
{
    if (p != NULL)
    {
        p->Release();
        p = NULL;
    }
}

// One COM apartment for the calls of one helper, unless the thread has one already.
class CComScope
{
public:
    CComScope()
    {
        HRESULT init = CoInitializeEx(NULL, COINIT_MULTITHREADED);
        // S_FALSE, for a thread already initialised in this mode, counts as success and also needs
        // its CoUninitialize. RPC_E_CHANGED_MODE means the thread has the other kind of apartment:
        // COM is usable, but there is nothing to undo here.
        m_owns = SUCCEEDED(init);
        m_ok = m_owns || init == RPC_E_CHANGED_MODE;
    }
    ~CComScope()
    {
        if (m_owns)
            CoUninitialize();
    }
    BOOL IsOk() const { return m_ok; }

private:
    BOOL m_owns;
    BOOL m_ok;
};

// The picture as 24-bit BGR rows, top row first, as the encoder takes them.
std::vector<BYTE> ToBgrRows(const ScreenImage& image, UINT stride)
{
    // The padding at the end of each row stays zero; SavePng compares whole rows, padding
    // included, with what it reads back.
    std::vector<BYTE> rows((size_t)stride * image.height, 0);
    for (int y = 0; y < image.height; y++)
        for (int x = 0; x < image.width; x++)
        {
            DWORD p = image.pixels[(size_t)y * image.width + x];
            // Pixel 0x00112233 goes out as the bytes 33 22 11.
            BYTE* out = &rows[(size_t)y * stride + (size_t)x * 3];
            out[0] = (BYTE)(p & 0xFF);
            out[1] = (BYTE)((p >> 8) & 0xFF);
            out[2] = (BYTE)((p >> 16) & 0xFF);
        }
    return rows;
}

// Each step runs only if all before it succeeded, so hr keeps the first failure and the releases
// at the end serve both outcomes.
HRESULT WritePngFile(IWICImagingFactory* factory, const std::vector<BYTE>& rows, UINT width, UINT height,
                     UINT stride, LPCWSTR path)
{
    IWICStream* stream = NULL;
    IWICBitmapEncoder* encoder = NULL;
    IWICBitmapFrameEncode* frame = NULL;
    HRESULT hr = factory->CreateStream(&stream);
    if (SUCCEEDED(hr))
        hr = stream->InitializeFromFilename(path, GENERIC_WRITE);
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
    // SetPixelFormat may put another format in place of the one asked for. The rows are laid out
    // for 24-bit BGR only, so a different answer counts as failure.
    if (SUCCEEDED(hr) && !IsEqualGUID(format, GUID_WICPixelFormat24bppBGR))
        hr = E_FAIL;
    if (SUCCEEDED(hr))
        hr = frame->WritePixels(height, stride, (UINT)rows.size(), (BYTE*)rows.data());
    // The commits go from the inside out: the frame, then the encoder that holds it, then the
    // stream below both.
    if (SUCCEEDED(hr))
        hr = frame->Commit();
    if (SUCCEEDED(hr))
        hr = encoder->Commit();
    if (SUCCEEDED(hr))
        hr = stream->Commit(STGC_DEFAULT);
    // Letting go of the stream closes the file, which has to happen before SavePng can move it.
    Release(frame);
    Release(encoder);
    Release(stream);
    return hr;
}

// The file's picture as 24-bit BGR rows of the given stride.
HRESULT ReadPngFile(IWICImagingFactory* factory, LPCWSTR path, UINT& width, UINT& height, UINT stride,
                    std::vector<BYTE>& rows)
{
    IWICBitmapDecoder* decoder = NULL;
    IWICBitmapFrameDecode* frame = NULL;
    IWICFormatConverter* converter = NULL;
    HRESULT hr = factory->CreateDecoderFromFilename(path, NULL, GENERIC_READ, WICDecodeMetadataCacheOnDemand, &decoder);
    if (SUCCEEDED(hr))
        hr = decoder->GetFrame(0, &frame);
    if (SUCCEEDED(hr))
        hr = frame->GetSize(&width, &height);
    if (SUCCEEDED(hr))
        hr = factory->CreateFormatConverter(&converter);
    // The decoder may hand out another pixel format than the one written; converting to BGR makes
    // the bytes comparable with the rows that were saved.
    if (SUCCEEDED(hr))
        hr = converter->Initialize(frame, GUID_WICPixelFormat24bppBGR, WICBitmapDitherTypeNone, NULL, 0.0,
                                   WICBitmapPaletteTypeCustom);
    if (SUCCEEDED(hr))
    {
        // Sized by the file's own height but the caller's stride, so the caller still has to
        // compare width and height with its picture.
        rows.assign((size_t)stride * height, 0);
        hr = converter->CopyPixels(NULL, stride, (UINT)rows.size(), rows.data());
    }
    Release(converter);
    Release(frame);
    Release(decoder);
    return hr;
}

} // namespace

DWORD ScreenImage::At(int x, int y) const
{
    // Outside the picture the answer is 0, which is also what a black pixel gives.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return 0;
    return pixels[(size_t)y * width + x];
}

namespace
{

// NULL stands for the whole picture. A rectangle without overlap comes back empty, so the loops
// over it do nothing and the counts are 0. In a 100 x 50 picture, (90, 40, 120, 60) becomes (90,
// 40, 100, 50).
RECT ClipToImage(const ScreenImage& image, const RECT* rc)
{
    RECT all = { 0, 0, image.width, image.height };
    RECT clipped = all;
    if (rc != NULL && !IntersectRect(&clipped, rc, &all))
        SetRectEmpty(&clipped);
    return clipped;
}

}

// Blue, green and red must each lie within the tolerance, limits included. With colour 0x102030
// and tolerance 2, 0x122230 counts and 0x132030 does not. The colour is in the pixels' order, not
// that of a COLORREF.
int ScreenImage::CountNear(DWORD colour, int tolerance, const RECT* rc) const
{
    RECT area = ClipToImage(*this, rc);
    int n = 0;
    for (int y = area.top; y < area.bottom; y++)
        for (int x = area.left; x < area.right; x++)
        {
            DWORD p = At(x, y);
            bool close = true;
            for (int shift = 0; shift <= 16; shift += 8)
                close = close && abs((int)((p >> shift) & 0xFF) - (int)((colour >> shift) & 0xFF)) <= tolerance;
            n += close;
        }
    return n;
}

int ScreenImage::CountColours(const RECT* rc) const
{
    RECT area = ClipToImage(*this, rc);
    std::vector<DWORD> seen;
    for (int y = area.top; y < area.bottom; y++)
        seen.insert(seen.end(), pixels.begin() + (size_t)y * width + area.left, pixels.begin() + (size_t)y * width + area.right);
    // unique drops only equal neighbours, hence the sort: 5, 3, 5 becomes 3, 5, 5 and counts as 2.
    std::sort(seen.begin(), seen.end());
    return (int)(std::unique(seen.begin(), seen.end()) - seen.begin());
}

// Pixels are paired by their place in each picture, whatever screenRect says. The area is clipped
// to this picture only; where the other is smaller, its missing pixels read as 0 and differ from
// all but black.
int ScreenImage::CountDiffering(const ScreenImage& other, const RECT* rc) const
{
    RECT area = ClipToImage(*this, rc);
    int n = 0;
    for (int y = area.top; y < area.bottom; y++)
        for (int x = area.left; x < area.right; x++)
            n += At(x, y) != other.At(x, y);
    return n;
}

// For a picture grabbed at (100, 50), the screen rectangle (110, 60, 120, 70) becomes (10, 10, 20,
// 20). The result is not clipped; the counting methods do that themselves.
RECT ScreenImage::FromScreen(const RECT& rc) const
{
    RECT out = rc;
    OffsetRect(&out, -screenRect.left, -screenRect.top);
    return out;
}

namespace
{

// The rectangle rc of the device context source (in its coordinates); the picture's
// screenRect is origin's place on the screen.
BOOL GrabDCRect(HDC source, const RECT& rc, POINT origin, ScreenImage& image)
{
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    image.screenRect = rc;
    OffsetRect(&image.screenRect, origin.x, origin.y);
    image.width = width > 0 ? width : 0;
    image.height = height > 0 ? height : 0;
    // Size and zeroed pixels are set before anything can fail, so after a failed grab the picture
    // is black but At and the counts still work on it.
    image.pixels.assign((size_t)image.width * image.height, 0);
    if (width <= 0 || height <= 0 || source == NULL)
        return FALSE;
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = width;
    bmi.bmiHeader.biHeight = -height;   // top row first
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HBITMAP dib = CreateDIBSection(source, &bmi, DIB_RGB_COLORS, &bits, NULL, 0);
    HDC mem = CreateCompatibleDC(source);
    BOOL ok = FALSE;
    if (dib != NULL && mem != NULL)
    {
        HGDIOBJ old = SelectObject(mem, dib);
        ok = BitBlt(mem, 0, 0, width, height, source, rc.left, rc.top, SRCCOPY);
        // GDI may batch its drawing, so the blit must be finished before the bits are read
        // directly.
        GdiFlush();
        SelectObject(mem, old);
        const DWORD* p = (const DWORD*)bits;
        // The top byte carries no colour and is cleared, so that whole values can be compared.
        // After a failed blit the loop does not run.
        for (size_t i = 0; ok && i < image.pixels.size(); i++)
            image.pixels[i] = p[i] & 0xFFFFFF;
    }
    if (mem != NULL)
        DeleteDC(mem);
    if (dib != NULL)
        DeleteObject(dib);
    return ok;
}

}

BOOL GrabScreenRect(const RECT& rc, ScreenImage& image)
{
    HDC screen = GetDC(NULL);
    POINT origin = { 0, 0 };
    BOOL ok = GrabDCRect(screen, rc, origin, image);
    if (screen != NULL)
        ReleaseDC(NULL, screen);
    return ok;
}

// Reads through the window's own device context, so screenRect needs the client area's screen
// position added. If the window can't be queried, the image is reset instead of keeping an earlier
// picture.
BOOL GrabWindowClient(HWND hwnd, ScreenImage& image)
{
    RECT rc = {};
    POINT origin = { 0, 0 };
    if (hwnd == NULL || !GetClientRect(hwnd, &rc) || !ClientToScreen(hwnd, &origin))
    {
        image = ScreenImage();
        return FALSE;
    }
    // Without the clipping flags, a cached context leaves child windows in the picture even if the
    // window has WS_CLIPCHILDREN.
    HDC hdc = GetDCEx(hwnd, NULL, DCX_CACHE);
    BOOL ok = GrabDCRect(hdc, rc, origin, image);
    if (hdc != NULL)
        ReleaseDC(hwnd, hdc);
    return ok;
}

BOOL SavePng(const ScreenImage& image, LPCWSTR path)
{
    if (path == NULL || image.width <= 0 || image.height <= 0)
        return FALSE;
    // Declared before the factory is created and destroyed after it is released, as COM must
    // outlive its objects.
    CComScope com;
    if (!com.IsOk())
        return FALSE;
    IWICImagingFactory* factory = NULL;
    HRESULT hr = CoCreateInstance(CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                  (void**)&factory);
    if (FAILED(hr))
        return FALSE;
    // Rows are rounded up to a multiple of four bytes: width 5 needs 15 and takes 16, width 4
    // needs 12 and stays at 12.
    UINT stride = ((UINT)image.width * 3 + 3) & ~3u;
    std::vector<BYTE> rows = ToBgrRows(image, stride);
    // A temporary file beside the picture (of this save: two may save one picture, and process
    // ids repeat between programs that run beside each other), moved into place: a failed write
    // leaves no broken file.
    static std::atomic<unsigned> saves{0};
    std::wstring tmp = std::wstring(path) + L"." + std::to_wstring(GetCurrentProcessId()) + L"-"
        + std::to_wstring(GetTickCount()) + L"-" + std::to_wstring(saves++) + L".tmp";
    hr = WritePngFile(factory, rows, (UINT)image.width, (UINT)image.height, stride, tmp.c_str());
    if (SUCCEEDED(hr) && !MoveFileExW(tmp.c_str(), path, MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        hr = HRESULT_FROM_WIN32(GetLastError());
    if (FAILED(hr))
        DeleteFileW(tmp.c_str());
    // What the file holds, as a viewer would read it.
    UINT width = 0, height = 0;
    std::vector<BYTE> back;
    if (SUCCEEDED(hr))
        hr = ReadPngFile(factory, path, width, height, stride, back);
    Release(factory);
    // Both buffers began as zeros, so the padding agrees and any difference is in the picture. A
    // mismatch gives FALSE but leaves the file in place.
    return SUCCEEDED(hr) && width == (UINT)image.width && height == (UINT)image.height && back == rows;
}

BOOL SaveScreenRectPng(const RECT& rc, LPCWSTR path, ScreenImage* shown)
{
    ScreenImage image;
    BOOL ok = GrabScreenRect(rc, image) && SavePng(image, path);
    // Handed over even when the save failed, so a test can still examine what was grabbed.
    if (shown != NULL)
        *shown = image;
    return ok;
}

namespace
{

RECT ScreenRect()
{
    RECT rc = { 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN) };
    return rc;
}

}

BOOL SaveScreenPng(LPCWSTR path, ScreenImage* shown)
{
    return SaveScreenRectPng(ScreenRect(), path, shown);
}

// Takes the window's whole rectangle, frame included, from the screen, so whatever covers the
// window is in the picture too. SaveWindowClientPng reads from the window instead.
BOOL SaveWindowPng(HWND hwnd, LPCWSTR path, ScreenImage* shown)
{
    RECT rc;
    if (hwnd == NULL || !GetWindowRect(hwnd, &rc))
        return FALSE;
    return SaveScreenRectPng(rc, path, shown);
}

BOOL SaveWindowClientPng(HWND hwnd, LPCWSTR path, ScreenImage* shown)
{
    ScreenImage image;
    BOOL ok = GrabWindowClient(hwnd, image) && SavePng(image, path);
    if (shown != NULL)
        *shown = image;
    return ok;
}

BOOL SaveScreenRectPngWhen(const RECT& rc, LPCWSTR path, const ScreenCheck& shows, ScreenImage* shown, DWORD timeoutMs)
{
    ScreenImage image;
    ULONGLONG start = GetTickCount64();
    BOOL held = FALSE;
    for (;;)
    {
        held = GrabScreenRect(rc, image) && shows(image);
        // Time is looked at only after a grab and its check, so even a timeout of 0 gets one try.
        if (held || GetTickCount64() - start > timeoutMs)
            break;
        PumpPendingMessages();
    }
    // The last picture is saved even if the check never held, which leaves something to look at;
    // the result still needs both.
    BOOL saved = SavePng(image, path);
    if (shown != NULL)
        *shown = image;
    return held && saved;
}

BOOL SaveScreenPngWhen(LPCWSTR path, const ScreenCheck& shows, ScreenImage* shown, DWORD timeoutMs)
{
    return SaveScreenRectPngWhen(ScreenRect(), path, shows, shown, timeoutMs);
}

BOOL SaveWindowPngWhen(HWND hwnd, LPCWSTR path, const ScreenCheck& shows, ScreenImage* shown, DWORD timeoutMs)
{
    // Read once: a window that moves during the wait is not followed.
    RECT rc;
    if (hwnd == NULL || !GetWindowRect(hwnd, &rc))
        return FALSE;
    return SaveScreenRectPngWhen(rc, path, shows, shown, timeoutMs);
}

std::wstring GetTestOutputPath(LPCWSTR fileName)
{
    std::wstring folder;
    wchar_t value[MAX_PATH];
    DWORD n = GetEnvironmentVariableW(L"TARVEL_TEST_OUTPUT", value, MAX_PATH);
    // 0 means unset or empty. A value too long for the buffer returns the size it needs, at least
    // MAX_PATH, and then the temporary folder is used as well.
    if (n > 0 && n < MAX_PATH)
    {
        folder = value;
        // The test script runs on the Linux side and names a Unix path; Wine knows its DOS name.
        typedef WCHAR* (CDECL * DosNameFn)(const char*);
        DosNameFn dosName = (DosNameFn)(void*)GetProcAddress(GetModuleHandleW(L"kernel32.dll"),
                                                              "wine_get_dos_file_name");
        if (value[0] == L'/' && dosName != NULL)
        {
            // One UTF-16 unit takes at most three bytes in UTF-8.
            char unixPath[MAX_PATH * 3];
            if (WideCharToMultiByte(CP_UTF8, 0, value, -1, unixPath, sizeof(unixPath), NULL, NULL) > 0)
            {
                WCHAR* dos = dosName(unixPath);
                if (dos != NULL)
                {
                    folder = dos;
                    // The name was allocated on the process heap and is the caller's to free.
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
    // Adds a separator only where one is missing, as GetTempPathW's result already ends in one.
    if (!folder.empty() && folder.back() != L'\\' && folder.back() != L'/')
        folder += L'\\';
    return folder + fileName;
}

// Goes round three times, since handling one message can lead to others that arrive a little
// later. A call takes about 90 ms even with an empty queue, which also paces the loops that wait
// with it. WM_QUIT is removed like any other message and does not end the pump.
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
