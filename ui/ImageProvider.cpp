/*
 * Answers image requests by passing them along a chain of providers. A request is scaled to the
 * screen first, then looked up in the cache under the scaled size, then loaded from the resources,
 * and last answered by the broken image where the chain has one. Each outer provider deletes its
 * inner one, so deleting the head frees the whole chain and the cached images with it.
 */
#include "ui/ImageProvider.h"
#include "ui/AlphaImage.h"
#include "ui/Dpi.h"

namespace
{

CAlphaImage* LoadNewImage(const CString& resource)
{
    CAlphaImage* pImage = new CAlphaImage;
    if (pImage->LoadPng(resource))
        return pImage;
    delete pImage;
    return NULL;
}

}

CScalingImageProvider::CScalingImageProvider(CImageProvider* pInner)
    : m_pInner(pInner)
{
}

CScalingImageProvider::~CScalingImageProvider()
{
    delete m_pInner;
}

CAlphaImage* CScalingImageProvider::GetImage(LPCTSTR pszName, int nSize)
{
    // The test is on the horizontal dpi, the scaling on the vertical one: 24 becomes 48 when that
    // is 192 too.
    if (IsVgaScreenNow())
        nSize = ScaleY(nSize);
    return m_pInner != NULL ? m_pInner->GetImage(pszName, nSize) : NULL;
}

CCachingImageProvider::CCachingImageProvider(CImageProvider* pInner)
    : m_pInner(pInner), m_images(10)
{
    if (pInner == NULL)
        AfxThrowInvalidArgException();
    m_images.InitHashTable(17);
}

CCachingImageProvider::~CCachingImageProvider()
{
    POSITION pos = m_images.GetStartPosition();
    while (pos != NULL)
    {
        CString key;
        void* p = NULL;
        m_images.GetNextAssoc(pos, key, p);
        delete (CAlphaImage*)p;
    }
    m_images.RemoveAll();
    delete m_pInner;
}

CAlphaImage* CCachingImageProvider::GetImage(LPCTSTR pszName, int nSize)
{
    CString key;
    // "plus" at 24 is kept as "plus_24". A broken image is kept under the name that was asked for,
    // so that name is not looked up in the resources again.
    key.Format(_T("%s_%d"), pszName != NULL ? pszName : _T(""), nSize);
    void* p = NULL;
    if (m_images.Lookup(key, p))
        return (CAlphaImage*)p;
    CAlphaImage* pImage = m_pInner->GetImage(pszName, nSize);
    if (pImage != NULL)
        m_images.SetAt(key, pImage);
    return pImage;
}

CResourceImageProvider::CResourceImageProvider(CImageProvider* pInner)
    : m_pInner(pInner)
{
}

CResourceImageProvider::~CResourceImageProvider()
{
    delete m_pInner;
}

CAlphaImage* CResourceImageProvider::GetImage(LPCTSTR pszName, int nSize)
{
    if (pszName != NULL && pszName[0] != 0)
    {
        CString resource;
        resource.Format(_T("IDR_PNG_%s_%d"), pszName, nSize);
        CAlphaImage* pImage = LoadNewImage(resource);
        if (pImage != NULL)
            return pImage;
    }
    return m_pInner != NULL ? m_pInner->GetImage(pszName, nSize) : NULL;
}

CAlphaImage* CBrokenImageProvider::GetImage(LPCTSTR pszName, int nSize)
{
    (void)pszName;
    // The size is already scaled here: a request for 48 on a 192-dpi screen arrives as 96 and gets
    // NULL.
    if (nSize != 16 && nSize != 24 && nSize != 32 && nSize != 48 && nSize != 64)
        return NULL;
    CString resource;
    resource.Format(_T("IDR_PNG_BROKEN_IMAGE_%d"), nSize);
    return LoadNewImage(resource);
}

CImageProvider* NewImageProviderChain(BOOL bBrokenImage)
{
    CImageProvider* pBroken = bBrokenImage ? new CBrokenImageProvider : NULL;
    return new CScalingImageProvider(new CCachingImageProvider(new CResourceImageProvider(pBroken)));
}
