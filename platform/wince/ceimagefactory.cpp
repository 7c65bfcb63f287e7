/*
 * Answers the imaging class with COM objects made here: CeCoCreateInstance makes a factory, the
 * factory reads a file into an image, and an image draws itself or makes thumbnails. A file's
 * bytes are read and the picture's size checked once, at creation; the pixels are decoded again at
 * each Draw or GetThumbnail, while a thumbnail carries its pixels along. Both classes share one
 * way of counting references, where an object starts with one that its creator must hand on or
 * release. Drawing ends in DrawPixels, which picks a plain copy or a blend by looking at the alpha
 * bytes.
 */
#include "ceimaging.h"
#include <new>
#include <string>

// {327ABDA8-072B-11D3-9D7B-0000F81EF32E}
const CLSID CLSID_ImagingFactory = { 0x327abda8, 0x072b, 0x11d3, { 0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e } };
// {327ABDA7-072B-11D3-9D7B-0000F81EF32E}
const IID IID_IImagingFactory = { 0x327abda7, 0x072b, 0x11d3, { 0x9d, 0x7b, 0x00, 0x00, 0xf8, 0x1e, 0xf3, 0x2e } };
// This layer's own: nothing outside it asks an image for another interface by number.
// {ADF98DDA-9DA1-4069-8827-7EF72EC1185D}
const IID IID_IImage = { 0xadf98dda, 0x9da1, 0x4069, { 0x88, 0x27, 0x7e, 0xf7, 0x2e, 0xc1, 0x18, 0x5d } };

namespace
{

// Files larger than this are not pictures a handheld takes or shows.
const DWORD kMaxImageFileBytes = 64 * 1024 * 1024;

// The count behind AddRef and Release of both classes here. It starts at 1, so a new object
// already belongs to whoever made it, and the virtual destructor lets "delete this" reach the
// derived object's members.
class CRefCounted
{
protected:
    CRefCounted() : m_refs(1) {}
    virtual ~CRefCounted() {}
    ULONG AddRefImpl() { return (ULONG)InterlockedIncrement(&m_refs); }
    ULONG ReleaseImpl()
    {
        LONG refs = InterlockedDecrement(&m_refs);
        if (refs == 0)
            delete this;
        // The local copy is returned because m_refs no longer exists once the object is deleted.
        return (ULONG)refs;
    }

private:
    LONG m_refs;
};

// Draws decoded pixels into the destination rectangle of hdc (already at its size or not):
// opaque pictures are copied, pictures with alpha blended.
HRESULT DrawPixels(HDC hdc, const CeDecodedImage& image, const RECT& dst, const RECT& src)
{
    int cxDst = dst.right - dst.left, cyDst = dst.bottom - dst.top;
    int cxSrc = src.right - src.left, cySrc = src.bottom - src.top;
    if (cxDst <= 0 || cyDst <= 0 || cxSrc <= 0 || cySrc <= 0)
        return E_INVALIDARG;

    BITMAPINFO bmi;
    ZeroMemory(&bmi, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = (LONG)image.width;
    // A negative height tells GDI that the top row comes first, as in image.pixels; a positive one
    // would show the picture upside down.
    bmi.bmiHeader.biHeight = -(LONG)image.height;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;

    // One pixel below full alpha is enough to send the whole picture down the blending path, since
    // SRCCOPY would ignore its alpha.
    bool opaque = true;
    for (DWORD p : image.pixels)
    {
        if ((p >> 24) != 0xFF)
        {
            opaque = false;
            break;
        }
    }
    if (opaque)
    {
        // HALFTONE averages pixels when shrinking, and GDI asks for the brush origin to be set
        // after choosing it. Mode and origin belong to the caller's DC, so both are put back.
        int oldMode = SetStretchBltMode(hdc, HALFTONE);
        POINT origin;
        SetBrushOrgEx(hdc, 0, 0, &origin);
        int lines = StretchDIBits(hdc, dst.left, dst.top, cxDst, cyDst, src.left, src.top, cxSrc, cySrc,
                                  image.pixels.data(), &bmi, DIB_RGB_COLORS, SRCCOPY);
        SetBrushOrgEx(hdc, origin.x, origin.y, NULL);
        SetStretchBltMode(hdc, oldMode);
        return lines > 0 ? S_OK : E_FAIL;
    }

    // AlphaBlend takes premultiplied pixels from a bitmap selected into a DC.
    void* pBits = NULL;
    HBITMAP hBitmap = CreateDIBSection(hdc, &bmi, DIB_RGB_COLORS, &pBits, NULL, 0);
    if (hBitmap == NULL)
        return E_OUTOFMEMORY;
    DWORD* out = (DWORD*)pBits;
    // Rows of 32-bit pixels need no padding, so index i names the same pixel in both buffers. For
    // example 0x80FF4000 has a = 128 and gives r = 128, g = 64 * 128 / 255 = 32 and b = 0, stored
    // as 0x80802000.
    for (size_t i = 0; i < image.pixels.size(); i++)
    {
        DWORD p = image.pixels[i];
        DWORD a = p >> 24;
        DWORD b = (p & 0xFF) * a / 255, g = ((p >> 8) & 0xFF) * a / 255, r = ((p >> 16) & 0xFF) * a / 255;
        out[i] = (a << 24) | (r << 16) | (g << 8) | b;
    }
    HRESULT hr = E_FAIL;
    HDC hdcMem = CreateCompatibleDC(hdc);
    if (hdcMem != NULL)
    {
        HGDIOBJ old = SelectObject(hdcMem, hBitmap);
        BLENDFUNCTION blend = { AC_SRC_OVER, 0, 255, AC_SRC_ALPHA };
        if (AlphaBlend(hdc, dst.left, dst.top, cxDst, cyDst, hdcMem, src.left, src.top, cxSrc, cySrc, blend))
            hr = S_OK;
        // A bitmap still selected into a DC can't be deleted, so the old one goes back first.
        SelectObject(hdcMem, old);
        DeleteDC(hdcMem);
    }
    DeleteObject(hBitmap);
    return hr;
}

// One picture: the bytes of its file, decoded on demand, or the pixels of a thumbnail.
class CeImage : public IImage, private CRefCounted
{
public:
    // Takes over the bytes, whose picture size the caller must already have read; m_bDecoded stays
    // false, so Pixels decodes them at each use. NULL when there is no memory, else one reference
    // for the caller.
    static CeImage* FromFileBytes(std::string&& bytes, UINT width, UINT height)
    {
        CeImage* image = new (std::nothrow) CeImage();
        if (image != NULL)
        {
            image->m_bytes = std::move(bytes);
            image->m_width = width;
            image->m_height = height;
        }
        return image;
    }
    static CeImage* FromPixels(CeDecodedImage&& pixels)
    {
        CeImage* image = new (std::nothrow) CeImage();
        if (image != NULL)
        {
            image->m_width = pixels.width;
            image->m_height = pixels.height;
            image->m_pixels = std::move(pixels);
            image->m_bDecoded = true;
        }
        return image;
    }

    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == NULL)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IImage))
        {
            *ppv = static_cast<IImage*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
    STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }

    STDMETHODIMP GetImageInfo(ImageInfo* pInfo) override
    {
        if (pInfo == NULL)
            return E_POINTER;
        pInfo->Width = m_width;
        pInfo->Height = m_height;
        return S_OK;
    }

    STDMETHODIMP Draw(HDC hdc, const RECT* pDstRect, const RECT* pSrcRect) override
    {
        if (hdc == NULL || pDstRect == NULL)
            return E_INVALIDARG;
        RECT whole = { 0, 0, (LONG)m_width, (LONG)m_height };
        RECT src = pSrcRect != NULL ? *pSrcRect : whole;
        RECT clipped;
        // The part must be non-empty and lie wholly inside the picture. In a picture 100 wide, a
        // part from 50 to 120 is clipped to 50 to 100, which differs from what was asked, so it is
        // refused rather than drawn narrower.
        if (!IntersectRect(&clipped, &src, &whole) || !EqualRect(&clipped, &src))
            return E_INVALIDARG;
        if (pDstRect->right <= pDstRect->left || pDstRect->bottom <= pDstRect->top)
            return E_INVALIDARG;
        // Pixels may return a pointer to this local, so it must live until the drawing is done.
        CeDecodedImage decoded;
        const CeDecodedImage* pixels = Pixels(decoded);
        if (pixels == NULL)
            return E_FAIL;
        return DrawPixels(hdc, *pixels, *pDstRect, src);
    }

    STDMETHODIMP GetThumbnail(UINT thumbWidth, UINT thumbHeight, IImage** ppThumbImage) override
    {
        if (ppThumbImage == NULL)
            return E_POINTER;
        *ppThumbImage = NULL;
        if (thumbWidth == 0 || thumbHeight == 0 || thumbWidth > CE_MAX_IMAGE_SIDE || thumbHeight > CE_MAX_IMAGE_SIDE)
            return E_INVALIDARG;
        CeDecodedImage decoded;
        const CeDecodedImage* pixels = Pixels(decoded);
        if (pixels == NULL)
            return E_FAIL;
        CeDecodedImage scaled;
        if (!CeScaleImage(*pixels, thumbWidth, thumbHeight, scaled))
            return E_OUTOFMEMORY;
        // The thumbnail owns its pixels and keeps no tie to this image, so either may be released
        // first.
        CeImage* thumb = FromPixels(std::move(scaled));
        if (thumb == NULL)
            return E_OUTOFMEMORY;
        *ppThumbImage = thumb;
        return S_OK;
    }

private:
    CeImage() : m_width(0), m_height(0), m_bDecoded(false) {}

    // The pixels: a thumbnail's own, or the file's decoded into decoded for this one use, so
    // that an image held for a long time keeps only the file's bytes.
    const CeDecodedImage* Pixels(CeDecodedImage& decoded) const
    {
        if (m_bDecoded)
            return &m_pixels;
        if (!CeDecodeImage(m_bytes.data(), (DWORD)m_bytes.size(), decoded))
            return NULL;
        return &decoded;
    }

    std::string m_bytes;
    CeDecodedImage m_pixels;
    UINT m_width;
    UINT m_height;
    bool m_bDecoded;
};

// Reads a file of 1 to kMaxImageFileBytes bytes in one go; the limit also keeps the size within
// the DWORD that ReadFile and the decoder take. After a failure bytes may be partly filled and
// must not be used.
HRESULT ReadWholeFile(const WCHAR* filename, std::string& bytes)
{
    HANDLE hFile = CreateFileW(filename, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, NULL,
                               OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return HRESULT_FROM_WIN32(GetLastError());
    HRESULT hr = S_OK;
    LARGE_INTEGER size;
    if (!GetFileSizeEx(hFile, &size))
        hr = HRESULT_FROM_WIN32(GetLastError());
    else if (size.QuadPart == 0 || size.QuadPart > kMaxImageFileBytes)
        hr = E_FAIL;
    else
    {
        // Caught here because an exception would skip CloseHandle and leave through a COM method.
        try
        {
            bytes.resize((size_t)size.QuadPart);
        }
        catch (const std::bad_alloc&)
        {
            hr = E_OUTOFMEMORY;
        }
        DWORD read = 0;
        if (SUCCEEDED(hr) && (!ReadFile(hFile, &bytes[0], (DWORD)bytes.size(), &read, NULL) || read != bytes.size()))
            hr = E_FAIL;
    }
    CloseHandle(hFile);
    return hr;
}

class CeImagingFactory : public IImagingFactory, private CRefCounted
{
public:
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (ppv == NULL)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IImagingFactory))
        {
            *ppv = static_cast<IImagingFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return AddRefImpl(); }
    STDMETHODIMP_(ULONG) Release() override { return ReleaseImpl(); }

    STDMETHODIMP CreateImageFromFile(const WCHAR* filename, IImage** ppImage) override
    {
        if (ppImage == NULL)
            return E_POINTER;
        *ppImage = NULL;
        if (filename == NULL || filename[0] == 0)
            return E_INVALIDARG;
        std::string bytes;
        HRESULT hr = ReadWholeFile(filename, bytes);
        if (FAILED(hr))
            return hr;
        UINT width = 0, height = 0;
        // Reading the size opens the first frame, so data the codecs can't read is refused here
        // and not only at the first Draw.
        if (!CeReadImageSize(bytes.data(), (DWORD)bytes.size(), &width, &height))
            return E_FAIL;
        CeImage* image = CeImage::FromFileBytes(std::move(bytes), width, height);
        if (image == NULL)
            return E_OUTOFMEMORY;
        *ppImage = image;
        return S_OK;
    }
};

}

HRESULT CeCoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid, LPVOID* ppv)
{
    if (!IsEqualCLSID(rclsid, CLSID_ImagingFactory))
        return CoCreateInstance(rclsid, pUnkOuter, dwClsContext, riid, ppv);
    if (ppv == NULL)
        return E_POINTER;
    *ppv = NULL;
    if (pUnkOuter != NULL)
        return CLASS_E_NOAGGREGATION;
    CeImagingFactory* factory = new (std::nothrow) CeImagingFactory();
    if (factory == NULL)
        return E_OUTOFMEMORY;
    HRESULT hr = factory->QueryInterface(riid, ppv);
    // QueryInterface added the caller's reference, so this drops the one from creation. When riid
    // is not supported that was the last one, and the factory is deleted here.
    factory->Release();
    return hr;
}
