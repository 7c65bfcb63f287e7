/*
 * Holds one registration in memory and turns it into XML documents for sending. Lines, pictures
 * and the position are shared by reference count, while the signature bitmap belongs to the header
 * alone. Removing a picture goes through DropPicture, which also deletes its file, so documents
 * must be built before pictures are removed. BuildDocuments calls ToXml on the header and on each
 * picture and delivers the complete set or nothing.
 */
#include "app/PackageHeader.h"
#include "app/UserData.h"
#include "devices/GPSPosition.h"
#include "messaging/FileElement.h"
#include "messaging/GuidText.h"
#include "messaging/XMLElement.h"
#include "ui/FileBitmap.h"
#include <time.h>

namespace
{

// An empty path or a file that is already gone is passed over, so a picture that never got a file
// can be dropped too.
void DeleteExistingFile(const CString& path)
{
    if (!path.IsEmpty() && GetFileAttributes(path) != INVALID_FILE_ATTRIBUTES)
        ::DeleteFile(path);
}

} // namespace

// A NULL text gives an empty string. Control characters vanish wherever they stand, but inner
// blanks stay: " AB", a group separator and "12 3 " become "AB12 3".
CString StripControlChars(LPCTSTR text)
{
    CString result;
    for (; text != NULL && *text; text++)
    {
        // The cast turns a negative char into a large number, so characters above 127 are kept
        // even where TCHAR is signed.
        if ((unsigned)*text >= 32)
            result += *text;
    }
    result.Trim();
    return result;
}

CXMLElement* SignatureImageToXml(const CFileBitmap* signature)
{
    if (signature == NULL)
        return NULL;
    CFileElement file(signature->GetPath());
    file.SetElementName(_T("sig"));
    file.SetAttributeName(_T("sd"));
    file.SetExtensionAttribute(_T("t"));
    file.SetMode(CFileElement::ModeCompressed);
    CXMLElement* element = new CXMLElement(TRUE);
    if (!file.Write(element))
    {
        delete element;
        return NULL;
    }
    return element;
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPackageLine, CVKOObject)

CPackageLine::CPackageLine()
    : m_scanTime((__int64)_time64(NULL)), m_weight(0.0), m_value(NULL)
{
    NewGuidText(m_guid);
}

CPackageLine::~CPackageLine()
{
    if (m_value != NULL)
        m_value->Release();
}

// The new reference is taken before the old one is dropped. Setting the same value again, with
// this line as its sole holder, then counts 1, 2, 1 and does not destroy it at 0.
void CPackageLine::SetValue(CEventFieldValue* value)
{
    if (value != NULL)
        value->AddRef();
    if (m_value != NULL)
        m_value->Release();
    m_value = value;
}

CXMLElement* CPackageLine::ToXml() const
{
    CXMLElement* element = new CXMLElement(_T("pl"), TRUE);
    element->AddAttribute(_T("ba"), m_barcode);
    element->AddAttributeInt64(_T("ts"), m_scanTime);
    if (m_weight != 0.0)
        element->AddAttributeDouble(_T("w"), m_weight);
    // A value without an id is sent as its text.
    if (m_value != NULL)
        element->AddAttribute(_T("pev"), m_value->GetId().IsEmpty() ? m_value->GetEfvt() : m_value->GetId());
    return element;
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPictureAttachment, CVKOObject)

CPictureAttachment::CPictureAttachment()
{
    NewGuidText(m_id);
}

CPictureAttachment::~CPictureAttachment()
{
}

// NULL clears both fields. A picture without a line guid is later matched by barcode in
// RemoveLinePictures.
void CPictureAttachment::SetLine(const CPackageLine* line)
{
    SetBarcode(line != NULL ? (LPCTSTR)line->GetBarcode() : NULL);
    SetLineGuid(line != NULL ? (LPCTSTR)line->GetGuid() : NULL);
}

CXMLElement* CPictureAttachment::ToXml() const
{
    CFileElement file(m_filePath);
    file.SetElementName(_T("ia"));
    file.SetAttributeName(_T("iad"));
    file.SetExtensionAttribute(_T("iat"));
    file.SetMode(CFileElement::ModeCompressed);
    CXMLElement* element = new CXMLElement();
    // The file goes in before the other attributes, so a failure leaves just this element to
    // delete. The line's guid is not written; the document names the package by barcode.
    if (!file.Write(element))
    {
        delete element;
        return NULL;
    }
    element->AddAttribute(_T("id"), m_id);
    element->AddAttribute(_T("ba"), m_barcode);
    element->AddAttribute(_T("iadi"), m_iadi);
    element->AddAttribute(_T("iac"), m_iac);
    return element;
}

// ---------------------------------------------------------------------------------------

IMPLEMENT_DYNAMIC(CPackageHeader, CVKOObject)

CPackageHeader::CPackageHeader()
    : m_ts((__int64)_time64(NULL)), m_position(NULL), m_signature(NULL), m_signatureRequired(FALSE)
{
    NewGuidText(m_pg);
}

// A picture or line still referenced elsewhere outlives the header, but the picture's file does
// not.
CPackageHeader::~CPackageHeader()
{
    RemoveAllLines();
    RemoveAllPictures();
    SetSignature(NULL);
    SetPosition(NULL);
}

// Without an event code the header has just its GUID and time, and requires no signature.
CPackageHeader* CPackageHeader::CreateForEventCode(const CEventCode* eventCode)
{
    CPackageHeader* header = new CPackageHeader();
    if (eventCode != NULL)
    {
        header->m_ev = eventCode->GetId();
        header->m_en = eventCode->GetName();
        header->m_signatureRequired = eventCode->GetUs();
    }
    return header;
}

void CPackageHeader::SetPosition(CGPSPosition* position)
{
    if (position != NULL)
        position->AddRef();
    if (m_position != NULL)
        m_position->Release();
    m_position = position;
}

void CPackageHeader::SetSignature(CFileBitmap* signature)
{
    // Setting the current bitmap again must do nothing, or the code below would delete the very
    // object it is about to store.
    if (signature == m_signature)
        return;
    if (m_signature != NULL)
    {
        m_signature->DeleteFile();
        delete m_signature;
    }
    m_signature = signature;
}

// Duplicates are accepted, and each entry holds its own reference. A caller that wants unique
// barcodes asks HasBarcode before adding, since afterwards the line matches itself.
void CPackageHeader::AddLine(CPackageLine* line)
{
    if (line == NULL)
        return;
    line->AddRef();
    m_lines.Add(line);
}

BOOL CPackageHeader::RemoveLine(CPackageLine* line)
{
    for (INT_PTR i = 0; i < m_lines.GetSize(); i++)
    {
        if (m_lines.GetAt(i) == line)
        {
            // Taken out of the array before the release, which may destroy the line. The line's
            // pictures stay; DeleteLine removes those as well.
            m_lines.RemoveAt(i);
            line->Release();
            return TRUE;
        }
    }
    return FALSE;
}

void CPackageHeader::RemoveAllLines()
{
    for (INT_PTR i = 0; i < m_lines.GetSize(); i++)
        ((CPackageLine*)m_lines.GetAt(i))->Release();
    m_lines.RemoveAll();
}

// The pointer is borrowed: a caller that keeps it beyond the line's removal needs its own
// reference.
CPackageLine* CPackageHeader::GetLine(int index) const
{
    if (index < 0 || index >= m_lines.GetSize())
        return NULL;
    return (CPackageLine*)m_lines.GetAt(index);
}

BOOL CPackageHeader::HasBarcode(const CPackageLine* line) const
{
    if (line == NULL)
        return FALSE;
    for (INT_PTR i = 0; i < m_lines.GetSize(); i++)
    {
        if (((CPackageLine*)m_lines.GetAt(i))->GetBarcode() == line->GetBarcode())
            return TRUE;
    }
    return FALSE;
}

void CPackageHeader::AddPicture(CPictureAttachment* picture)
{
    if (picture == NULL)
        return;
    picture->AddRef();
    m_pictures.Add(picture);
}

// The index must be valid. The path is read before the release, which may destroy the picture.
void CPackageHeader::DropPicture(INT_PTR index)
{
    CPictureAttachment* picture = (CPictureAttachment*)m_pictures.GetAt(index);
    m_pictures.RemoveAt(index);
    DeleteExistingFile(picture->GetFilePath());
    picture->Release();
}

void CPackageHeader::RemovePicture(LPCTSTR barcode)
{
    // A copy, because the caller may pass a string that belongs to a picture dropped in the loop.
    CString wanted = barcode ? barcode : _T("");
    // Counts down so that a removal shifts no unvisited entry. Counting up with matches at 1 and
    // 2, dropping 1 would move the other into its place and skip it.
    for (INT_PTR i = m_pictures.GetSize() - 1; i >= 0; i--)
    {
        if (((CPictureAttachment*)m_pictures.GetAt(i))->GetBarcode() == wanted)
            DropPicture(i);
    }
}

void CPackageHeader::RemoveLinePictures(const CPackageLine* line)
{
    if (line == NULL)
        return;
    for (INT_PTR i = m_pictures.GetSize() - 1; i >= 0; i--)
    {
        const CPictureAttachment* picture = (const CPictureAttachment*)m_pictures.GetAt(i);
        // With two lines that share barcode "123", a picture carrying the first line's guid
        // survives deletion of the second. One without a guid goes with whichever of them is
        // deleted first.
        BOOL ofLine = picture->GetLineGuid().IsEmpty() ? picture->GetBarcode() == line->GetBarcode()
                                                       : picture->GetLineGuid() == line->GetGuid();
        if (ofLine)
            DropPicture(i);
    }
}

BOOL CPackageHeader::DeleteLine(CPackageLine* line)
{
    if (line == NULL)
        return FALSE;
    // The line may hold the only reference left once it is removed.
    line->AddRef();
    RemoveLinePictures(line);
    BOOL removed = RemoveLine(line);
    line->Release();
    return removed;
}

void CPackageHeader::RemoveAllPictures()
{
    while (m_pictures.GetSize() > 0)
        DropPicture(m_pictures.GetSize() - 1);
}

CXMLElement* CPackageHeader::ToXml() const
{
    // Built before the "ph" element, so that a failure can return with nothing to free. A required
    // signature that was not set fails here too, since SignatureImageToXml returns NULL for a
    // missing bitmap.
    CXMLElement* signature = NULL;
    if (m_signature != NULL || m_signatureRequired)
    {
        signature = SignatureImageToXml(m_signature);
        if (signature == NULL)
            return NULL;
    }

    CXMLElement* element = new CXMLElement(_T("ph"));
    element->AddAttribute(_T("pg"), m_pg);
    element->AddAttribute(_T("ev"), m_ev);
    element->AddAttribute(_T("en"), m_en);
    element->AddAttribute(_T("lo"), m_lo);
    element->AddAttribute(_T("ln"), m_ln);
    element->AddAttribute(_T("ld"), m_ld);
    element->AddAttributeInt64(_T("ts"), m_ts);
    element->AddAttribute(_T("sn"), m_sn);
    // Without a position both coordinates are left out, so it cannot be mistaken for latitude 0,
    // longitude 0.
    if (m_position != NULL)
    {
        element->AddAttributeDouble(_T("lat"), m_position->GetLatitude());
        element->AddAttributeDouble(_T("lon"), m_position->GetLongitude());
    }
    if (signature != NULL)
        element->AddChild(signature);
    for (INT_PTR i = 0; i < m_lines.GetSize(); i++)
        element->AddChild(((CPackageLine*)m_lines.GetAt(i))->ToXml());
    return element;
}

BOOL CPackageHeader::BuildDocuments(CPtrArray& documents) const
{
    // This drops the pointers without deleting the elements; a caller reusing the array must free
    // the earlier documents first.
    documents.RemoveAll();
    CXMLElement* header = ToXml();
    if (header == NULL)
        return FALSE;
    documents.Add(header);
    for (INT_PTR i = 0; i < m_pictures.GetSize(); i++)
    {
        CXMLElement* picture = ((CPictureAttachment*)m_pictures.GetAt(i))->ToXml();
        if (picture == NULL)
        {
            // If the third picture fails, the "ph" and two "ia" elements already built are deleted
            // here, and the caller has nothing to free.
            for (INT_PTR j = 0; j < documents.GetSize(); j++)
                delete (CXMLElement*)documents.GetAt(j);
            documents.RemoveAll();
            return FALSE;
        }
        documents.Add(picture);
    }
    return TRUE;
}
