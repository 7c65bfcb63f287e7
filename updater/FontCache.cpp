/*
 * Hands out shared fonts from a map made on the first request. Each request becomes a text key;
 * only when the lookup misses is a font created and stored under it.
 */
#include "updater/FontCache.h"
#include "updater/Dpi.h"
#include "afxwin.h"

namespace
{

// Never emptied: the fonts live until the process ends.
CMapStringToPtr* gpFonts = NULL;

CFont* LookupCachedFont(const CString& key)
{
    void* p = NULL;
    return gpFonts->Lookup(key, p) ? (CFont*)p : NULL;
}

CFont* CreateCachedFont(const CString& key, int nHeight, int nWeight, BOOL bUnderline)
{
    LOGFONT lf;
    ZeroMemory(&lf, sizeof(lf));
    lf.lfHeight = ScaleY(nHeight);
    lf.lfWeight = nWeight;
    lf.lfUnderline = bUnderline ? 1 : 0;
    lf.lfQuality = ANTIALIASED_QUALITY;
    lstrcpyn(lf.lfFaceName, _T("Tahoma"), LF_FACESIZE);
    CFont* pFont = new CFont;
    pFont->CreateFontIndirect(&lf);
    gpFonts->SetAt(key, pFont);
    return pFont;
}

}

CFont* GetCachedFont(int nHeight, int nWeight, BOOL bUnderline)
{
    if (gpFonts == NULL)
    {
        gpFonts = new CMapStringToPtr(10);
        // The table can be sized only while the map is empty.
        gpFonts->InitHashTable(17);
    }
    CString key;
    // Any nonzero underline counts as 1, so equal requests share one key, such as "12;400;0".
    key.Format(_T("%d;%d;%d"), nHeight, nWeight, bUnderline ? 1 : 0);
    CFont* pFont = LookupCachedFont(key);
    if (pFont != NULL)
        return pFont;
    return CreateCachedFont(key, nHeight, nWeight, bUnderline);
}
