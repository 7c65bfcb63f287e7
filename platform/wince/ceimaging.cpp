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
    void Attach(T* p) { if (m_p) m_p->Release(); m_p = p; }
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

// Room for width x height pixels; FALSE, and none, when the memory can't be had.
BOOL AllocatePixels(CeDecodedImage& image, UINT width, UINT height)
{
    try
    {
        image.pixels.resize((size_t)width * height);
        return TRUE;
    }
    catch (const std::bad_alloc&)
    {
        image.pixels.clear();
        return FALSE;
    }
}

// The first frame of the picture in the bytes, and its size, when it is one the program takes;
// the factory is handed back for further work on the frame.
BOOL OpenFirstFrame(const void* pData, DWORD cbData, CComRelease<IWICImagingFactory>& factory,
                    IWICBitmapFrameDecode** ppFrame, UINT& width, UINT& height)
{
    width = height = 0;
    if (pData == NULL || cbData == 0)
        return FALSE;
    factory.Attach(NewFactoryReference());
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
    if (FAILED(frame->GetSize(&width, &height)) || width == 0 || height == 0
        || width > CE_MAX_IMAGE_SIDE || height > CE_MAX_IMAGE_SIDE)
        return FALSE;
    *ppFrame = frame.Get();
    (*ppFrame)->AddRef();
    return TRUE;
}

}

BOOL CeReadImageSize(const void* pData, DWORD cbData, UINT* pWidth, UINT* pHeight)
{
    if (pWidth == NULL || pHeight == NULL)
        return FALSE;
    CComRelease<IWICImagingFactory> factory;
    CComRelease<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
    if (!OpenFirstFrame(pData, cbData, factory, &frame, width, height))
        return FALSE;
    *pWidth = width;
    *pHeight = height;
    return TRUE;
}

BOOL CeDecodeImage(const void* pData, DWORD cbData, CeDecodedImage& image)
{
    image.width = image.height = 0;
    image.pixels.clear();
    CComRelease<IWICImagingFactory> factory;
    CComRelease<IWICBitmapFrameDecode> frame;
    UINT width = 0, height = 0;
    if (!OpenFirstFrame(pData, cbData, factory, &frame, width, height))
        return FALSE;
    CComRelease<IWICFormatConverter> converter;
    if (FAILED(factory->CreateFormatConverter(&converter))
        || FAILED(converter->Initialize(frame.Get(), GUID_WICPixelFormat32bppBGRA,
                                        WICBitmapDitherTypeNone, NULL, 0.0,
                                        WICBitmapPaletteTypeCustom)))
        return FALSE;

    if (!AllocatePixels(image, width, height))
        return FALSE;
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

BOOL CeScaleImage(const CeDecodedImage& source, UINT width, UINT height, CeDecodedImage& scaled)
{
    scaled.width = scaled.height = 0;
    scaled.pixels.clear();
    if (source.width == 0 || source.height == 0 || width == 0 || height == 0
        || source.pixels.size() < (size_t)source.width * source.height)
        return FALSE;
    if (!AllocatePixels(scaled, width, height))
        return FALSE;
    // Each new pixel covers the source pixels from [x * sw / w] up to (but not including)
    // [(x + 1) * sw / w], at least one: an average when shrinking, the nearest when growing.
    for (UINT y = 0; y < height; y++)
    {
        UINT top = (UINT)((unsigned long long)y * source.height / height);
        UINT bottom = (UINT)((unsigned long long)(y + 1) * source.height / height);
        if (bottom <= top)
            bottom = top + 1;
        for (UINT x = 0; x < width; x++)
        {
            UINT left = (UINT)((unsigned long long)x * source.width / width);
            UINT right = (UINT)((unsigned long long)(x + 1) * source.width / width);
            if (right <= left)
                right = left + 1;
            // Colours weighed by their alpha, so that transparent pixels lend the average
            // none of their (invisible) colour.
            unsigned long long sum[3] = { 0, 0, 0 };
            unsigned long long alpha = 0;
            for (UINT sy = top; sy < bottom; sy++)
            {
                const DWORD* row = &source.pixels[(size_t)sy * source.width];
                for (UINT sx = left; sx < right; sx++)
                {
                    DWORD p = row[sx];
                    DWORD a = p >> 24;
                    sum[0] += (p & 0xFF) * a;
                    sum[1] += ((p >> 8) & 0xFF) * a;
                    sum[2] += ((p >> 16) & 0xFF) * a;
                    alpha += a;
                }
            }
            unsigned long long n = (unsigned long long)(bottom - top) * (right - left);
            DWORD value = (DWORD)((alpha + n / 2) / n) << 24;
            if (alpha > 0)
            {
                for (int c = 0; c < 3; c++)
                    value |= (DWORD)((sum[c] + alpha / 2) / alpha) << (8 * c);
            }
            scaled.pixels[(size_t)y * width + x] = value;
        }
    }
    scaled.width = width;
    scaled.height = height;
    return TRUE;
}

HBITMAP SHLoadDIBitmap(LPCTSTR pszFileName)
{
    if (pszFileName == NULL || pszFileName[0] == 0)
        return NULL;
    return (HBITMAP)LoadImage(NULL, pszFileName, IMAGE_BITMAP, 0, 0,
                              LR_LOADFROMFILE | LR_CREATEDIBSECTION);
}
