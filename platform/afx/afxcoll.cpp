/*
 * Computes the string hashes that the HashKey specialisations use for map keys, and supplies the
 * runtime class data of the concrete collection classes.
 */
#include "afxcoll.h"

UINT AFXAPI AfxHashString(LPCWSTR key)
{
    // FNV-1a over the UTF-16 code units.
    UINT hash = 2166136261u;
    // A NULL key skips the loop and hashes like an empty string.
    if (key != NULL)
    {
        for (; *key; key++)
        {
            hash ^= (UINT)*key;
            hash *= 16777619u;
        }
    }
    return hash;
}

UINT AFXAPI AfxHashString(LPCSTR key)
{
    UINT hash = 2166136261u;
    if (key != NULL)
    {
        for (; *key; key++)
        {
            // Without the unsigned char step, a signed char of 0xE9 would sign-extend to
            // 0xFFFFFFE9 and disturb the upper bits as well.
            hash ^= (UINT)(unsigned char)*key;
            hash *= 16777619u;
        }
    }
    return hash;
}

// A class declared with DECLARE_DYNAMIC needs one matching line here.
IMPLEMENT_DYNAMIC(CPtrArray, CObject)
IMPLEMENT_DYNAMIC(CObArray, CObject)
IMPLEMENT_DYNAMIC(CStringArray, CObject)
IMPLEMENT_DYNAMIC(CDWordArray, CObject)
IMPLEMENT_DYNAMIC(CUIntArray, CObject)
IMPLEMENT_DYNAMIC(CWordArray, CObject)
IMPLEMENT_DYNAMIC(CByteArray, CObject)
IMPLEMENT_DYNAMIC(CPtrList, CObject)
IMPLEMENT_DYNAMIC(CObList, CObject)
IMPLEMENT_DYNAMIC(CStringList, CObject)
IMPLEMENT_DYNAMIC(CMapStringToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapStringToOb, CObject)
IMPLEMENT_DYNAMIC(CMapStringToString, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapPtrToWord, CObject)
IMPLEMENT_DYNAMIC(CMapWordToPtr, CObject)
IMPLEMENT_DYNAMIC(CMapWordToOb, CObject)
