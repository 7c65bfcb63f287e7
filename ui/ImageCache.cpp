/*
 * Hands out one shared image per resource name or id and loads it on the first request. Both
 * functions use the same map, with names as they are (plus "_VGA" where it applies) and ids as
 * decimal text. The cache keeps the pointers it hands out, so callers must not delete them.
 */
#include "ui/AlphaImage.h"
#include "ui/Dpi.h"

namespace
{

// Emptied at exit without deleting its images: they live as long as the process.
class CPngCache
{
public:
    CPngCache() : m_map(10) { m_map.InitHashTable(17); }
    ~CPngCache() { m_map.RemoveAll(); }

    CAlphaImage* Find(const CString& key) const
    {
        void* p = NULL;
        return m_map.Lookup(key, p) ? (CAlphaImage*)p : NULL;
    }
    void Add(const CString& key, CAlphaImage* pImage) { m_map.SetAt(key, pImage); }

private:
    CMapStringToPtr m_map;
};

CPngCache& GetPngCache()
{
    static CPngCache cache;
    return cache;
}

}

CAlphaImage* GetCachedImage(LPCTSTR pszName, BOOL bVga)
{
    if (pszName == NULL || pszName[0] == 0)
        return NULL;
    CString key(pszName);
    if (bVga && IsVgaScreenNow())
        key += _T("_VGA");
    CPngCache& cache = GetPngCache();
    CAlphaImage* pImage = cache.Find(key);
    if (pImage != NULL)
        return pImage;
    pImage = new CAlphaImage;
    // Nothing is kept for a failed load, so the next request tries again.
    if (!pImage->LoadPng(key))
    {
        delete pImage;
        return NULL;
    }
    cache.Add(key, pImage);
    return pImage;
}

CAlphaImage* GetCachedImageById(UINT nId)
{
    CString key;
    key.Format(_T("%d"), (int)nId);
    CPngCache& cache = GetPngCache();
    CAlphaImage* pImage = cache.Find(key);
    if (pImage != NULL)
        return pImage;
    pImage = new CAlphaImage;
    if (!pImage->LoadPngId(nId))
    {
        delete pImage;
        return NULL;
    }
    cache.Add(key, pImage);
    return pImage;
}
