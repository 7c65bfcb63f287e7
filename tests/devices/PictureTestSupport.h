#pragma once
// Shared pieces of the camera, picture, attachment and picture view tests: picture files
// written through WIC in a pattern that keeps far from the view's grey and white, and the
// scripted camera's values under this process's device key.
#include "HttpTestSupport.h"
#include "ScannerTestSupport.h"
#include <windows.h>
#include <wincodec.h>
#include <algorithm>
#include <string>
#include <vector>

namespace pictest
{

// The pattern's colour at (x, y) of a width x height picture: red rising and blue falling
// from left to right, green between 40 and 100, so every pixel lies at least 96 from the
// view's grey (196, 196, 196) in green.
inline COLORREF PatternColor(UINT x, UINT y, UINT width, UINT height)
{
    BYTE r = (BYTE)(width > 1 ? x * 255 / (width - 1) : 0);
    BYTE g = (BYTE)(40 + (height > 1 ? y * 60 / (height - 1) : 0));
    return RGB(r, g, 255 - r);
}

// Writes a width x height picture in the pattern as JPEG (or PNG) to path.
inline bool WritePicture(const std::wstring& path, UINT width, UINT height, bool jpeg = true)
{
    HRESULT init = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    bool ok = false;
    IWICImagingFactory* factory = NULL;
    IWICStream* stream = NULL;
    IWICBitmapEncoder* encoder = NULL;
    IWICBitmapFrameEncode* frame = NULL;
    if (SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, NULL, CLSCTX_INPROC_SERVER, IID_IWICImagingFactory,
                                   (void**)&factory))
        && SUCCEEDED(factory->CreateStream(&stream))
        && SUCCEEDED(stream->InitializeFromFilename(path.c_str(), GENERIC_WRITE))
        && SUCCEEDED(factory->CreateEncoder(jpeg ? GUID_ContainerFormatJpeg : GUID_ContainerFormatPng, NULL, &encoder))
        && SUCCEEDED(encoder->Initialize(stream, WICBitmapEncoderNoCache))
        && SUCCEEDED(encoder->CreateNewFrame(&frame, NULL)) && SUCCEEDED(frame->Initialize(NULL))
        && SUCCEEDED(frame->SetSize(width, height)))
    {
        WICPixelFormatGUID format = GUID_WICPixelFormat24bppBGR;
        UINT stride = (width * 3 + 3) & ~3u;
        std::vector<BYTE> pixels((size_t)stride * height);
        for (UINT y = 0; y < height; y++)
        {
            for (UINT x = 0; x < width; x++)
            {
                COLORREF c = PatternColor(x, y, width, height);
                BYTE* p = &pixels[(size_t)y * stride + x * 3];
                p[0] = GetBValue(c);
                p[1] = GetGValue(c);
                p[2] = GetRValue(c);
            }
        }
        ok = SUCCEEDED(frame->SetPixelFormat(&format)) && IsEqualGUID(format, GUID_WICPixelFormat24bppBGR)
             && SUCCEEDED(frame->WritePixels(height, stride, (UINT)pixels.size(), pixels.data()))
             && SUCCEEDED(frame->Commit()) && SUCCEEDED(encoder->Commit());
    }
    if (frame != NULL)
        frame->Release();
    if (encoder != NULL)
        encoder->Release();
    if (stream != NULL)
        stream->Release();
    if (factory != NULL)
        factory->Release();
    if (SUCCEEDED(init))
        CoUninitialize();
    return ok;
}

// A value of the scripted camera under the device key; NULL or a negative number removes it.
inline void SetCameraString(LPCWSTR pszName, LPCWSTR pszValue)
{
    const std::wstring& key = scantest::DeviceKey();
    if (pszValue == NULL)
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), pszName);
    else
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), pszName, REG_SZ, pszValue,
                        (DWORD)((wcslen(pszValue) + 1) * sizeof(wchar_t)));
}

inline void SetCameraDword(LPCWSTR pszName, long long value)
{
    const std::wstring& key = scantest::DeviceKey();
    if (value < 0)
        RegDeleteKeyValueW(HKEY_CURRENT_USER, key.c_str(), pszName);
    else
    {
        DWORD data = (DWORD)value;
        RegSetKeyValueW(HKEY_CURRENT_USER, key.c_str(), pszName, REG_DWORD, &data, sizeof(data));
    }
}

// What the camera screen recorded; -1 when the value is not there.
inline long long CameraRecord(LPCWSTR pszName)
{
    DWORD data = 0, cb = sizeof(data);
    if (RegGetValueW(HKEY_CURRENT_USER, scantest::DeviceKey().c_str(), pszName, RRF_RT_REG_DWORD, NULL, &data, &cb)
        != ERROR_SUCCESS)
        return -1;
    return data;
}

inline std::wstring CameraRecordText(LPCWSTR pszName)
{
    wchar_t data[MAX_PATH * 2];
    DWORD cb = sizeof(data);
    if (RegGetValueW(HKEY_CURRENT_USER, scantest::DeviceKey().c_str(), pszName, RRF_RT_REG_SZ, NULL, data, &cb)
        != ERROR_SUCCESS)
        return L"<none>";
    return data;
}

// A camera that takes the picture at fixture with the given outcome (S_OK by default), and
// no record of earlier requests.
inline void ScriptCamera(const std::wstring& fixture, HRESULT result = S_OK)
{
    SetCameraString(L"CameraDeviceKey", L"Drivers\\BuiltIn\\Camera");
    SetCameraString(L"CameraPicture", fixture.empty() ? NULL : fixture.c_str());
    SetCameraDword(L"CameraResult", (long long)(DWORD)result);
    SetCameraDword(L"CameraCalls", -1);
}

// The device without a camera.
inline void RemoveCamera()
{
    for (LPCWSTR name : { L"CameraDeviceKey", L"CameraPicture", L"CameraResult", L"CameraNoHandle", L"CameraCalls" })
        SetCameraString(name, NULL);
}

// The names of the files in a folder, sorted.
inline std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> names = httptest::FolderFiles(folder);
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace pictest
