#pragma once
// Event code icons: the picture files that the server sends with its event codes and that
// lie in the user's folder. Every picture is checked by reading its format's header here
// before any decoder sees it, and each file is decoded once, when it is first drawn: a
// log-on reads hundreds of event codes, and most icons are never shown.
//
// Icon files are read and written under one lock of their own (a file that is open for
// reading cannot be replaced), which any thread may take; it is never held while waiting
// for anything else.
#include "afx.h"
#include "foundation/VKOObject.h"

class CAlphaImage;

// Largest icon file in bytes and largest picture side in pixels: an icon is drawn at a few
// dozen pixels, and the receive thread must never be held up by a huge picture. Names are
// one file name of at most MaxIconNameLength characters.
enum { MaxIconFileBytes = 256 * 1024, MaxIconSide = 512, MaxIconNameLength = 255 };

// TRUE when the bytes are a PNG, GIF, BMP or JPEG picture whose header is whole and agrees
// with itself: sides of 1 to MaxIconSide pixels, every block inside the data, and the parts
// a decoder relies on present (a colour table for palette pictures, the image data).
BOOL IsSoundIconImage(const BYTE* pData, DWORD cbData);

// The picture decoded after IsSoundIconImage passed it; NULL when either refuses it.
CAlphaImage* DecodeIconImage(const BYTE* pData, DWORD cbData);

// Writes an icon file whole (or leaves the old one) under the icon files' lock.
BOOL WriteIconFile(LPCTSTR pszPath, const BYTE* pData, DWORD cbData);

// One icon file of an event code, decoded at most once and shared by every event code that
// names the same file.
class CEventCodeIcon : public CVKOObject
{
public:
    // The file at pszPath, decoded when GetImage is first called.
    explicit CEventCodeIcon(LPCTSTR pszPath);
    // A picture decoded already; the icon owns it.
    CEventCodeIcon(LPCTSTR pszPath, CAlphaImage* pImage);
    virtual ~CEventCodeIcon();

    // The decoded picture, or NULL when the file is missing, too large or refused; a file
    // is looked at only the first time.
    CAlphaImage* GetImage();
    const CString& GetPath() const { return m_strPath; }

private:
    CString m_strPath;
    CAlphaImage* m_pImage;
    BOOL m_bLoaded;
};
