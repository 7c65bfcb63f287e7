#include "devices/Picture.h"
#include "afxfile.h"
#include "ceimaging.h"

BOOL DeleteFileSafe(LPCTSTR path)
{
    try
    {
        CFile::Remove(path);
        return TRUE;
    }
    catch (CFileException* e)
    {
        e->Delete();
        return FALSE;
    }
}

namespace
{

// The size the thumbnail of a picture gets in the box; FALSE when there is none (an empty box
// or a picture without size).
BOOL GetThumbnailSize(UINT imageWidth, UINT imageHeight, int boxWidth, int boxHeight, int& width, int& height)
{
    width = height = 0;
    if (imageWidth == 0 || imageHeight == 0 || boxWidth <= 0 || boxHeight <= 0)
        return FALSE;
    if (imageWidth >= imageHeight)
    {
        width = boxWidth;
        height = (int)((double)imageHeight / (double)imageWidth * boxWidth);
    }
    else
    {
        width = (int)((double)imageWidth / (double)imageHeight * boxHeight);
        height = boxHeight;
    }
    // A sliver of a picture still shows as one line of pixels rather than as nothing.
    if (width < 1)
        width = 1;
    if (height < 1)
        height = 1;
    return TRUE;
}

}

IMPLEMENT_DYNAMIC(CPicture, CVKOObject)

CPicture::CPicture(LPCTSTR path)
    : m_path(path != NULL ? path : _T("")), m_pImage(NULL), m_bDeleteFile(0)
{
}

CPicture::~CPicture()
{
    ReleaseImage();
    if (m_bDeleteFile)
        DeleteFileSafe(m_path);
}

BOOL CPicture::Load()
{
    if (m_pImage != NULL)
        return TRUE;
    HRESULT init = CoInitializeEx(NULL, 0);
    IImagingFactory* pFactory = NULL;
    if (SUCCEEDED(CeCoCreateInstance(CLSID_ImagingFactory, NULL, CLSCTX_INPROC_SERVER, IID_IImagingFactory,
                                     (void**)&pFactory)))
    {
        IImage* pImage = NULL;
        if (SUCCEEDED(pFactory->CreateImageFromFile(m_path, &pImage)))
            m_pImage = pImage;
        pFactory->Release();
    }
    // A thread already in another apartment keeps it; only a successful start is undone.
    if (SUCCEEDED(init))
        CoUninitialize();
    return m_pImage != NULL;
}

IImage* CPicture::CreateThumbnail(int width, int height)
{
    if (m_pImage == NULL)
        return NULL;
    ImageInfo info;
    if (FAILED(m_pImage->GetImageInfo(&info)))
        return NULL;
    int thumbWidth = 0, thumbHeight = 0;
    if (!GetThumbnailSize(info.Width, info.Height, width, height, thumbWidth, thumbHeight))
        return NULL;
    IImage* pThumb = NULL;
    if (FAILED(m_pImage->GetThumbnail((UINT)thumbWidth, (UINT)thumbHeight, &pThumb)))
        return NULL;
    return pThumb;
}

BOOL CPicture::GetImageSize(UINT& width, UINT& height) const
{
    width = height = 0;
    ImageInfo info;
    if (m_pImage == NULL || FAILED(m_pImage->GetImageInfo(&info)))
        return FALSE;
    width = info.Width;
    height = info.Height;
    return TRUE;
}

void CPicture::ReleaseImage()
{
    if (m_pImage != NULL)
        m_pImage->Release();
    m_pImage = NULL;
}
