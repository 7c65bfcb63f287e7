#pragma once
// One picture file with its decoded image, from which the picture view draws thumbnails; and
// the removal of a file that may fail harmlessly.
//
// A picture lives by reference counting. It decodes its file only when asked (Load) and
// holds the decoded image until ReleaseImage or its end. User-interface thread.
#include "foundation/VKOObject.h"

struct IImage;

// Removes the file with the framework's file removal; TRUE when it was removed. A failure
// never reaches the caller: the framework's exception is caught and FALSE returned.
BOOL DeleteFileSafe(LPCTSTR path);

class CPicture : public CVKOObject
{
    DECLARE_DYNAMIC(CPicture)

public:
    explicit CPicture(LPCTSTR path);
    // Releases the image; deletes the file when the picture was told to.
    virtual ~CPicture();

    // Decodes the file through the platform's imaging factory; TRUE when an image is held
    // afterwards (also when one was held already).
    BOOL Load();
    BOOL HasImage() const { return m_pImage != NULL; }
    // A new thumbnail for the caller (who releases it) that fits width x height with the
    // picture's aspect ratio kept: as wide as the box for a picture at least as wide as high,
    // else as high as the box, each side at least one pixel. NULL without an image, for an
    // empty box or a picture without size, or when the platform can't make it.
    IImage* CreateThumbnail(int width, int height);
    // The decoded picture's size; FALSE without an image.
    BOOL GetImageSize(UINT& width, UINT& height) const;
    void ReleaseImage();

    void SetPath(LPCTSTR path) { m_path = path != NULL ? path : _T(""); }
    const CString& GetPath() const { return m_path; }
    void SetDeleteFile(BOOL bDelete) { m_bDeleteFile = bDelete ? 1 : 0; }

private:
    CString m_path;
    IImage* m_pImage;
    BYTE m_bDeleteFile;
};
