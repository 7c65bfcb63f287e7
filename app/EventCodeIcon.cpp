/*
 * Checks the structure of PNG, GIF, BMP and JPEG data before an image decoder gets it, and reads
 * and writes icon files. DecodeIconImage passes on only data that IsSoundIconImage accepts, then
 * checks the sides of the decoded picture too. CEventCodeIcon::GetImage loads its file on first
 * use and keeps the outcome, picture or failure. One lock shared by all icons keeps WriteIconFile
 * apart from those reads and guards each icon's loaded state.
 */
#include "app/EventCodeIcon.h"
#include "afxmt.h"
#include "messaging/AtomicFile.h"
#include "ui/AlphaImage.h"
#include <string>
#include <string.h>

namespace
{

CCriticalSection& IconFileLock()
{
    static CCriticalSection lock;
    return lock;
}

DWORD ReadBigEndian(const BYTE* p, int nBytes)
{
    // The first byte ends up highest, so 00 00 00 0D gives 13. A DWORD has room for four bytes,
    // and the caller must have checked that they exist.
    DWORD v = 0;
    for (int i = 0; i < nBytes; i++)
        v = (v << 8) | p[i];
    return v;
}

DWORD ReadLittleEndian(const BYTE* p, int nBytes)
{
    // Starts at the last byte, so 10 01 gives 0x0110, which is 272.
    DWORD v = 0;
    for (int i = nBytes - 1; i >= 0; i--)
        v = (v << 8) | p[i];
    return v;
}

BOOL IsIconSide(DWORD dwSide)
{
    return dwSide >= 1 && dwSide <= MaxIconSide;
}

// Bytes of [dwPos, dwPos + cb) lie inside the data; no sum can wrap.
BOOL Fits(DWORD dwPos, DWORD cb, DWORD cbData)
{
    // The first test keeps the subtraction from going below zero. With 20 bytes of data, 12 bytes
    // fit at position 8 but not at 9.
    return dwPos <= cbData && cb <= cbData - dwPos;
}

// Walks the chunks, each made of a length, a type, its data and a checksum, which is 12 bytes
// besides the data. IHDR must come first, and only IEND after at least one IDAT gives TRUE; data
// that ends earlier is refused. Chunk types not named here are stepped over.
BOOL IsSoundPng(const BYTE* p, DWORD cb)
{
    static const BYTE kSignature[8] = { 0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A };
    if (cb < 8 || memcmp(p, kSignature, 8) != 0)
        return FALSE;
    DWORD dwPos = 8;
    BYTE colourType = 0, bitDepth = 0;
    DWORD dwPaletteEntries = 0;
    BOOL bHeader = FALSE, bPalette = FALSE, bData = FALSE, bTransparency = FALSE;
    for (;;)
    {
        if (!Fits(dwPos, 12, cb))
            return FALSE;
        DWORD dwLength = ReadBigEndian(p + dwPos, 4);
        const BYTE* type = p + dwPos + 4;
        const BYTE* data = p + dwPos + 8;
        if (dwLength > 0x7FFFFFFF || !Fits(dwPos + 12, dwLength, cb))
            return FALSE;
        // Noted before dwPos moves on. Position 8 follows the signature, so a second IHDR is
        // refused as well as a late one.
        BOOL bFirst = dwPos == 8;
        dwPos += 12 + dwLength;
        if (memcmp(type, "IHDR", 4) == 0)
        {
            // The 13 bytes are two sides of four bytes and five single bytes, so data[12] below is
            // the last one.
            if (!bFirst || dwLength != 13)
                return FALSE;
            bitDepth = data[8];
            colourType = data[9];
            if (!IsIconSide(ReadBigEndian(data, 4)) || !IsIconSide(ReadBigEndian(data + 4, 4)))
                return FALSE;
            BOOL bDepthOk;
            // Grey (0) and palette (3) pixels may be packed into less than a byte; the other types
            // need 8 or 16 bits per channel.
            switch (colourType)
            {
            case 0: bDepthOk = bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16; break;
            case 3: bDepthOk = bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8; break;
            case 2: case 4: case 6: bDepthOk = bitDepth == 8 || bitDepth == 16; break;
            default: bDepthOk = FALSE; break;
            }
            // Compression and filter method 0; interlace none or Adam7.
            if (!bDepthOk || data[10] != 0 || data[11] != 0 || data[12] > 1)
                return FALSE;
            bHeader = TRUE;
            continue;
        }
        if (!bHeader)
            return FALSE;
        // An entry takes three bytes: at type 3 and depth 2 at most 1 << 2 = 4 entries, or 12
        // bytes, are allowed. The count is kept because it limits tRNS.
        if (memcmp(type, "PLTE", 4) == 0)
        {
            // Only colour pictures may carry one, once, before their data.
            if (bPalette || bData || colourType == 0 || colourType == 4 || dwLength == 0 || dwLength % 3 != 0
                || dwLength / 3 > 256 || (colourType == 3 && dwLength / 3 > (1u << bitDepth)))
                return FALSE;
            bPalette = TRUE;
            dwPaletteEntries = dwLength / 3;
        }
        else if (memcmp(type, "tRNS", 4) == 0)
        {
            // Transparency is one grey value of two bytes, one colour of six, or one byte per
            // palette entry, which is why the palette must come first. Types 4 and 6 carry their
            // own alpha and are refused here.
            BOOL bOk = !bTransparency && !bData
                       && ((colourType == 0 && dwLength == 2) || (colourType == 2 && dwLength == 6)
                           || (colourType == 3 && bPalette && dwLength <= dwPaletteEntries));
            if (!bOk)
                return FALSE;
            bTransparency = TRUE;
        }
        else if (memcmp(type, "IDAT", 4) == 0)
        {
            if (colourType == 3 && !bPalette)
                return FALSE;
            bData = TRUE;
        }
        else if (memcmp(type, "IEND", 4) == 0)
            return bData && dwLength == 0;
    }
}

// The sub-blocks that follow a GIF extension label or an image's code size, up to their
// empty terminator; the position after it, or 0 when they run past the data.
DWORD SkipGifSubBlocks(const BYTE* p, DWORD cb, DWORD dwPos)
{
    // From position 20, the bytes 03 x x x 00 lead to 21, 24 and then 25, which is returned. Zero
    // can mean failure because a good result lies past at least one size byte.
    for (;;)
    {
        if (dwPos >= cb)
            return 0;
        DWORD dwSize = p[dwPos];
        dwPos++;
        if (dwSize == 0)
            return dwPos;
        if (!Fits(dwPos, dwSize, cb))
            return 0;
        dwPos += dwSize;
    }
}

// Steps over the 13 bytes of header and screen descriptor and the global colour table, then from
// block to block: 0x21 is an extension, 0x2C a frame, 0x3B the end. The end must be reached and a
// frame must precede it. Pixel data is followed by its block lengths and not unpacked.
BOOL IsSoundGif(const BYTE* p, DWORD cb)
{
    if (cb < 13 || (memcmp(p, "GIF87a", 6) != 0 && memcmp(p, "GIF89a", 6) != 0))
        return FALSE;
    DWORD dwScreenWidth = ReadLittleEndian(p + 6, 2);
    DWORD dwScreenHeight = ReadLittleEndian(p + 8, 2);
    if (!IsIconSide(dwScreenWidth) || !IsIconSide(dwScreenHeight))
        return FALSE;
    BOOL bGlobalTable = (p[10] & 0x80) != 0;
    DWORD dwPos = 13;
    if (bGlobalTable)
    {
        // The low three bits n stand for 2^(n+1) entries of three bytes: n = 7 gives 3 << 8 = 768
        // bytes.
        DWORD cbTable = 3u << ((p[10] & 7) + 1);
        if (!Fits(dwPos, cbTable, cb))
            return FALSE;
        dwPos += cbTable;
    }
    // Every frame is checked: a decoder may read them all when it opens the picture.
    BOOL bFrame = FALSE;
    for (;;)
    {
        if (dwPos >= cb)
            return FALSE;
        BYTE block = p[dwPos];
        if (block == 0x3B)
            return bFrame;
        if (block == 0x21)
        {
            if (!Fits(dwPos, 3, cb))
                return FALSE;
            // A graphic control block has exactly four bytes.
            if (p[dwPos + 1] == 0xF9 && p[dwPos + 2] != 4)
                return FALSE;
            dwPos = SkipGifSubBlocks(p, cb, dwPos + 2);
            if (dwPos == 0)
                return FALSE;
            continue;
        }
        if (block != 0x2C || !Fits(dwPos, 10, cb))
            return FALSE;
        DWORD dwLeft = ReadLittleEndian(p + dwPos + 1, 2);
        DWORD dwTop = ReadLittleEndian(p + dwPos + 3, 2);
        DWORD dwWidth = ReadLittleEndian(p + dwPos + 5, 2);
        DWORD dwHeight = ReadLittleEndian(p + dwPos + 7, 2);
        BYTE flags = p[dwPos + 9];
        dwPos += 10;
        // All four values come from 16 bits, so the sums cannot wrap. A frame 24 wide at left 10
        // needs a screen at least 34 wide.
        if (!IsIconSide(dwWidth) || !IsIconSide(dwHeight) || dwLeft + dwWidth > dwScreenWidth
            || dwTop + dwHeight > dwScreenHeight)
            return FALSE;
        if (flags & 0x80)
        {
            DWORD cbTable = 3u << ((flags & 7) + 1);
            if (!Fits(dwPos, cbTable, cb))
                return FALSE;
            dwPos += cbTable;
        }
        else if (!bGlobalTable)
            return FALSE;       // no colours to give the pixels
        // This byte is the LZW minimum code size; the sub-blocks start right after it.
        if (dwPos >= cb || p[dwPos] < 2 || p[dwPos] > 8)
            return FALSE;
        dwPos = SkipGifSubBlocks(p, cb, dwPos + 1);
        if (dwPos == 0)
            return FALSE;
        bFrame = TRUE;
    }
}

// The header's size selects its layout: 12 bytes with 16-bit sides, or one of the longer forms
// with signed 32-bit sides. The colour table must end before the pixels start, and uncompressed
// rows must lie wholly inside the data.
BOOL IsSoundBmp(const BYTE* p, DWORD cb)
{
    // 26 is the file header's 14 bytes plus the smallest picture header of 12, so every fixed
    // offset of the short form can be read.
    if (cb < 26 || p[0] != 'B' || p[1] != 'M')
        return FALSE;
    DWORD dwPixels = ReadLittleEndian(p + 10, 4);
    DWORD cbHeader = ReadLittleEndian(p + 14, 4);
    if (!Fits(14, cbHeader, cb))
        return FALSE;
    DWORD dwWidth, dwHeight, dwPlanes, dwBits, dwCompression = 0, dwColours = 0;
    BOOL bTopDown = FALSE;
    DWORD cbEntry = 4;
    if (cbHeader == 12)
    {
        dwWidth = ReadLittleEndian(p + 18, 2);
        dwHeight = ReadLittleEndian(p + 20, 2);
        dwPlanes = ReadLittleEndian(p + 22, 2);
        dwBits = ReadLittleEndian(p + 24, 2);
        cbEntry = 3;
        if (dwBits != 1 && dwBits != 4 && dwBits != 8 && dwBits != 24)
            return FALSE;
    }
    else if (cbHeader == 40 || cbHeader == 52 || cbHeader == 56 || cbHeader == 108 || cbHeader == 124)
    {
        LONG nWidth = (LONG)ReadLittleEndian(p + 18, 4);
        LONG nHeight = (LONG)ReadLittleEndian(p + 22, 4);
        // LONG_MIN has no positive counterpart in a LONG, so it must go before the negation below.
        // A negative height marks rows stored from the top down.
        if (nWidth <= 0 || nHeight == 0 || nHeight == LONG_MIN)
            return FALSE;
        dwWidth = (DWORD)nWidth;
        bTopDown = nHeight < 0;
        dwHeight = (DWORD)(nHeight < 0 ? -nHeight : nHeight);
        dwPlanes = ReadLittleEndian(p + 26, 2);
        dwBits = ReadLittleEndian(p + 28, 2);
        dwCompression = ReadLittleEndian(p + 30, 4);
        dwColours = ReadLittleEndian(p + 46, 4);
        if (dwBits != 1 && dwBits != 4 && dwBits != 8 && dwBits != 16 && dwBits != 24 && dwBits != 32)
            return FALSE;
    }
    else
        return FALSE;
    if (!IsIconSide(dwWidth) || !IsIconSide(dwHeight) || dwPlanes != 1)
        return FALSE;
    // Run-length pictures have their own depth and are stored bottom-up; masks go with 16
    // and 32 bits only.
    BOOL bRunLength = dwCompression == BI_RLE8 || dwCompression == BI_RLE4;
    if ((dwCompression == BI_RLE8 && dwBits != 8) || (dwCompression == BI_RLE4 && dwBits != 4)
        || (dwCompression == BI_BITFIELDS && dwBits != 16 && dwBits != 32)
        || (dwCompression != BI_RGB && !bRunLength && dwCompression != BI_BITFIELDS) || (bRunLength && bTopDown))
        return FALSE;
    DWORD dwTable = 14 + cbHeader;
    // Here the three colour masks follow the 40-byte header; the longer headers contain them.
    if (dwCompression == BI_BITFIELDS && cbHeader == 40)
        dwTable += 12;
    // Up to 8 bits the pixels index the table, and a stored count of 0 means a full one: 16
    // entries at 4 bits.
    if (dwBits <= 8)
    {
        DWORD dwMax = 1u << dwBits;
        if (dwColours > dwMax)
            return FALSE;
        if (dwColours == 0)
            dwColours = dwMax;
    }
    else if (dwColours > 256)
        return FALSE;
    // At most 256 * 4 = 1024 bytes. Fits runs first, so the sum after it stays within cb.
    DWORD cbTable = dwColours * cbEntry;
    if (!Fits(dwTable, cbTable, cb) || dwPixels < dwTable + cbTable || dwPixels >= cb)
        return FALSE;
    // The length of run-length data does not follow from the sides, so only its start has been
    // checked.
    if (bRunLength)
        return TRUE;
    // Rows are padded to four bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 is 4, so 16
    // bytes.
    DWORD cbRow = ((dwWidth * dwBits + 31) / 32) * 4;
    return Fits(dwPixels, cbRow * dwHeight, cb);
}

// Follows the marker segments up to the first scan, whose header decides the result. Exactly one
// frame header must come before it, since that is where the sides are checked.
BOOL IsSoundJpeg(const BYTE* p, DWORD cb)
{
    if (cb < 4 || p[0] != 0xFF || p[1] != 0xD8)
        return FALSE;
    DWORD dwPos = 2;
    BOOL bFrame = FALSE;
    for (;;)
    {
        if (!Fits(dwPos, 2, cb) || p[dwPos] != 0xFF)
            return FALSE;
        BYTE marker = p[dwPos + 1];
        // A marker may be preceded by extra FF bytes, so one is dropped and the next pair
        // examined.
        if (marker == 0xFF)
        {
            dwPos++;
            continue;
        }
        // These markers stand alone, without a length field to read.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
        {
            dwPos += 2;
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9 || !Fits(dwPos + 2, 2, cb))
            return FALSE;
        // The length counts its own two bytes but not the marker, hence the minimum of 2 here and
        // the step of 2 + cbSegment below.
        DWORD cbSegment = ReadBigEndian(p + dwPos + 2, 2);
        if (cbSegment < 2 || !Fits(dwPos + 2, cbSegment, cb))
            return FALSE;
        const BYTE* s = p + dwPos + 4;
        // C0 to CF open a frame, except C4 (Huffman tables), C8 (reserved) and CC (arithmetic
        // coding conditions).
        BOOL bSof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (bSof)
        {
            // A length of 8 covers s[0] to s[5]. Each component adds three bytes, so three
            // components need exactly 17.
            if (bFrame || cbSegment < 8)
                return FALSE;
            DWORD dwComponents = s[5];
            if ((s[0] != 8 && s[0] != 12) || !IsIconSide(ReadBigEndian(s + 1, 2)) || !IsIconSide(ReadBigEndian(s + 3, 2))
                || dwComponents < 1 || dwComponents > 4 || cbSegment != 8 + 3 * dwComponents)
                return FALSE;
            for (DWORD i = 0; i < dwComponents; i++)
            {
                // The high half is the horizontal factor and the low half the vertical: 0x21 means
                // 2 by 1. The byte after it numbers a quantisation table, 0 to 3.
                BYTE sampling = s[6 + 3 * i + 1];
                if ((sampling >> 4) < 1 || (sampling >> 4) > 4 || (sampling & 15) < 1 || (sampling & 15) > 4
                    || s[6 + 3 * i + 2] > 3)
                    return FALSE;
            }
            bFrame = TRUE;
        }
        else if (marker == 0xDA)
        {
            // The scan: its header must name 1 to 4 components and entropy data must follow.
            if (!bFrame || cbSegment < 3)
                return FALSE;
            // Three components need a length of 6 + 2 * 3 = 12, and at least one byte must follow
            // the segment.
            DWORD dwComponents = s[0];
            return dwComponents >= 1 && dwComponents <= 4 && cbSegment == 6 + 2 * dwComponents
                   && dwPos + 2 + cbSegment < cb;
        }
        dwPos += 2 + cbSegment;
    }
}

// The file's bytes when it exists and holds 1 to MaxIconFileBytes bytes.
BOOL ReadIconFile(LPCTSTR pszPath, std::string& bytes)
{
    // Sharing for reading only makes the open fail while another handle can write to the file.
    HANDLE hFile = CreateFile(pszPath, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return FALSE;
    LARGE_INTEGER size;
    BOOL bOk = GetFileSizeEx(hFile, &size) && size.QuadPart > 0 && size.QuadPart <= MaxIconFileBytes;
    if (bOk)
    {
        // The size test above comes first: it bounds the allocation and ensures that &bytes[0]
        // exists. A short read counts as failure.
        bytes.resize((size_t)size.QuadPart);
        DWORD cbRead = 0;
        bOk = ReadFile(hFile, &bytes[0], (DWORD)bytes.size(), &cbRead, NULL) && cbRead == bytes.size();
    }
    CloseHandle(hFile);
    return bOk;
}

} // namespace

BOOL IsSoundIconImage(const BYTE* pData, DWORD cbData)
{
    if (pData == NULL || cbData == 0 || cbData > MaxIconFileBytes)
        return FALSE;
    return IsSoundPng(pData, cbData) || IsSoundGif(pData, cbData) || IsSoundBmp(pData, cbData)
           || IsSoundJpeg(pData, cbData);
}

CAlphaImage* DecodeIconImage(const BYTE* pData, DWORD cbData)
{
    if (!IsSoundIconImage(pData, cbData))
        return NULL;
    CAlphaImage* pImage = new CAlphaImage;
    // LoadPngData is given all four formats, whatever its name says.
    if (!pImage->LoadPngData(pData, cbData) || !IsIconSide((DWORD)pImage->GetWidth())
        || !IsIconSide((DWORD)pImage->GetHeight()))
    {
        delete pImage;
        return NULL;
    }
    return pImage;
}

// Holds the lock that GetImage reads under, so within the process a read does not meet a
// half-finished write.
BOOL WriteIconFile(LPCTSTR pszPath, const BYTE* pData, DWORD cbData)
{
    CSingleLock lock(&IconFileLock(), TRUE);
    return WriteFileAtomic(pszPath, pData, cbData);
}

// Only the path is kept; a missing file shows up at the first GetImage.
CEventCodeIcon::CEventCodeIcon(LPCTSTR pszPath)
    : m_strPath(pszPath), m_pImage(NULL), m_bLoaded(FALSE)
{
}

// Takes over pImage, which the destructor deletes. Being marked as loaded, the icon does not read
// its file, even when pImage is NULL.
CEventCodeIcon::CEventCodeIcon(LPCTSTR pszPath, CAlphaImage* pImage)
    : m_strPath(pszPath), m_pImage(pImage), m_bLoaded(TRUE)
{
}

CEventCodeIcon::~CEventCodeIcon()
{
    delete m_pImage;
}

// The picture stays the icon's property, so a caller must not delete it or use it after the icon
// is gone.
CAlphaImage* CEventCodeIcon::GetImage()
{
    std::string bytes;
    {
        CSingleLock lock(&IconFileLock(), TRUE);
        if (m_bLoaded)
            return m_pImage;
        // Set before the read, so a missing or refused file is tried once and later calls return
        // NULL without touching the disk.
        m_bLoaded = TRUE;
        if (!ReadIconFile(m_strPath, bytes))
            return NULL;
    }
    // Decoded outside the lock: a write of another icon need not wait for it.
    CAlphaImage* pImage = DecodeIconImage((const BYTE*)bytes.data(), (DWORD)bytes.size());
    // Taken again because other calls read m_pImage under this lock.
    CSingleLock lock(&IconFileLock(), TRUE);
    m_pImage = pImage;
    return m_pImage;
}
