#pragma once
// Images by name and pixel size. Providers form a chain, each asking its inner provider
// (which it owns) for what it can't answer itself. The program's chain is
//   CScalingImageProvider -> CCachingImageProvider -> CResourceImageProvider -> CBrokenImageProvider
// and the images it returns belong to the cache: callers only draw them.
#include "afx.h"
#include "afxcoll.h"

class CAlphaImage;

class CImageProvider
{
public:
    // The image of that name at size x size pixels, or NULL. Who owns the answer depends on
    // the provider; through a caching provider it is the cache.
    virtual CAlphaImage* GetImage(LPCTSTR pszName, int nSize) = 0;
    virtual ~CImageProvider() {}
};

// Doubles the requested size on a 192-dpi screen (the dpi is read on every request).
class CScalingImageProvider : public CImageProvider
{
public:
    explicit CScalingImageProvider(CImageProvider* pInner);
    virtual CAlphaImage* GetImage(LPCTSTR pszName, int nSize);
    virtual ~CScalingImageProvider();

private:
    CImageProvider* m_pInner;
};

// Keeps every image its inner provider answered under "<name>_<size>"; NULL answers are not
// kept, so they are asked again. The cached images are deleted with the provider.
class CCachingImageProvider : public CImageProvider
{
public:
    // Throws CInvalidArgException* when pInner is NULL.
    explicit CCachingImageProvider(CImageProvider* pInner);
    virtual CAlphaImage* GetImage(LPCTSTR pszName, int nSize);
    virtual ~CCachingImageProvider();

private:
    CImageProvider* m_pInner;
    CMapStringToPtr m_images;
};

// A new image of the PNG resource "IDR_PNG_<name>_<size>", owned by the caller; when that
// does not load, the inner provider's answer (NULL without an inner provider).
class CResourceImageProvider : public CImageProvider
{
public:
    explicit CResourceImageProvider(CImageProvider* pInner = NULL);
    virtual CAlphaImage* GetImage(LPCTSTR pszName, int nSize);
    virtual ~CResourceImageProvider();

private:
    CImageProvider* m_pInner;
};

// For any name, a new image of the resource "IDR_PNG_BROKEN_IMAGE_<size>" for the sizes
// 16, 24, 32, 48 and 64, owned by the caller; NULL for every other size.
class CBrokenImageProvider : public CImageProvider
{
public:
    CBrokenImageProvider() {}
    virtual CAlphaImage* GetImage(LPCTSTR pszName, int nSize);
    virtual ~CBrokenImageProvider() {}
};

// The scaling provider over the cache over the PNG resources, with or without the broken
// image at the end. The caller deletes the chain.
CImageProvider* NewImageProviderChain(BOOL bBrokenImage);
