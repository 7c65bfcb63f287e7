#include "ceimaging.h"
#include <objbase.h>
#include <wincodec.h>
#include <new>

namespace
{

template<class T> class CComRelease
{
public:
    CComRelease() : m_p(NULL) {}
    explicit CComRelease(T* p) : m_p(p) {}
    ~CComRelease() { if (m_p) m_p->Release(); }
    CComRelease(const CComRelease&) = delete;
    CComRelease& operator=(const CComRelease&) = delete;
    T** operator&() { return &m_p; }
    T* operator->() const { return m_p; }
    T* Get() const { return m_p; }
private:
    T* m_p;
};

// A new reference to an imaging factory. Creating one costs far more than decoding an icon,
// so a thread whose COM stays initialised for good (the initialisation here is never undone)
// keeps its factory. A thread already in a single-threaded apartment of its own may leave
// it, so there a factory lives for one call; the codecs still work in that apartment.
IWICImagingFactory* NewFactoryReference()
{
    static thread_local IWICImagingFactory* t_factory = NULL;
    if (t_factory != NULL)
    {
        t_factory->AddRef();
        return t_factory;
    }
    HRESULT hr = CoInitializeEx(NULL, COINIT_MULTITHREADED);
    if (FAILED(hr) && hr != RPC_E_CHANGED_MODE)
        return NULL;
    IWICImagingFactory* factory = NULL;
    if (FAILED(CoCreateInstance(CLSID_WICImagingFactory, NULL, CLSCTX_ALL, IID_IWICImagingFactory,
                                (void**)&factory)))
        return NULL;
    if (SUCCEEDED(hr))
    {
        factory->AddRef();
        t_factory = factory;
    }
    return factory;
}

}

BOOL CeDecodeImage(const void* pData, DWORD cbData, CeDecodedImage& image)
{
    image.width = image.height = 0;
    image.pixels.clear();
    if (pData == NULL || cbData == 0)
        return FALSE;
    CComRelease<IWICImagingFactory> factory(NewFactoryReference());
    if (factory.Get() == NULL)
        return FALSE;
    CComRelease<IWICStream> stream;
    if (FAILED(factory->CreateStream(&stream))
        || FAILED(stream->InitializeFromMemory((BYTE*)pData, cbData)))
        return FALSE;
    CComRelease<IWICBitmapDecoder> decoder;
    if (FAILED(factory->CreateDecoderFromStream(stream.Get(), NULL, WICDecodeMetadataCacheOnDemand,
                                                &decoder)))
        return FALSE;
    CComRelease<IWICBitmapFrameDecode> frame;
    if (FAILED(decoder->GetFrame(0, &frame)))
        return FALSE;
    UINT width = 0, height = 0;
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0
        || width > CE_MAX_IMAGE_SIDE || height > CE_MAX_IMAGE_SIDE)
        return FALSE;
    CComRelease<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter))
        || FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA,
                                        WICBitmapDitherTypeNone, NULL, 0.0,
                                        WICBitmapPaletteTypeCustom)))
        return FALSE;

    try
    {
        image.pixels.resize((size_t)width * height);
    }
    catch (const std::bad_alloc&)
    {
        image.pixels.clear();
        return FALSE;
    }
    UINT stride = width * 4;
    if (FAILED(converter->CopyPixels(NULL, stride, stride * height, (BYTE*)image.pixels.data())))
    {
        image.pixels.clear();
        return FALSE;
    }
    image.width = width;
    image.height = height;
    return TRUE;
}

HBITMAP SHLoadDIBitmap(LPCTSTR pszFileName)
{
    if (pszFileName == NULL || pszFileName[0] == 0)
        return NULL;
    return (HBITMAP)LoadImage(NULL, pszFileName, IMAGE_BITMAP, 0, 0,
                              LR_LOADFROMFILE | LR_CREATEDIBSECTION);
}
