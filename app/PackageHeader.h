#pragma once
// One event registration made in the field: its packages, the pictures taken of them, the
// signature and the position, and the documents "ph" and "ia" that carry it to the server.
// The header owns the registration's picture and signature files: they go with it.
#include "afx.h"
#include "afxcoll.h"
#include "foundation/VKOObject.h"

class CXMLElement;
class CEventCode;
class CEventFieldValue;
class CGPSPosition;
class CFileBitmap;

// The text without characters below 32, trimmed of white space at both ends.
CString StripControlChars(LPCTSTR text);

// The "sig" element of a signature bitmap: the file compressed into "sd", its extension in
// "t". NULL when there is no bitmap or its file cannot be read.
CXMLElement* SignatureImageToXml(const CFileBitmap* signature);

class CPackageLine : public CVKOObject
{
    DECLARE_DYNAMIC(CPackageLine)
public:
    // A new GUID and the current time as scan time; no weight, no value.
    CPackageLine();
    // Releases the value.
    virtual ~CPackageLine();

    const CString& GetGuid() const { return m_guid; }
    const CString& GetBarcode() const { return m_barcode; }
    // Without control characters and trimmed, however it was entered: a scanner's group
    // separator is no part of the number, and no document may carry one.
    void SetBarcode(LPCTSTR barcode) { m_barcode = StripControlChars(barcode); }
    __int64 GetScanTime() const { return m_scanTime; }
    void SetScanTime(__int64 time) { m_scanTime = time; }
    // Kilograms; 0 means that no weight was given.
    double GetWeight() const { return m_weight; }
    void SetWeight(double weight) { m_weight = weight; }
    CEventFieldValue* GetValue() const { return m_value; }
    // Takes a reference on the new value and releases the old one.
    void SetValue(CEventFieldValue* value);

    virtual CString GetText() const { return m_barcode; }
    // A new "pl" element owned by its parent-to-be.
    CXMLElement* ToXml() const;

private:
    CString m_guid;
    CString m_barcode;
    __int64 m_scanTime;
    double m_weight;
    CEventFieldValue* m_value;
};

class CPictureAttachment : public CVKOObject
{
    DECLARE_DYNAMIC(CPictureAttachment)
public:
    CPictureAttachment();
    // The picture's file stays; the header that holds the picture deletes it.
    virtual ~CPictureAttachment();

    const CString& GetId() const { return m_id; }
    const CString& GetBarcode() const { return m_barcode; }
    void SetBarcode(LPCTSTR barcode) { m_barcode = barcode ? barcode : _T(""); }
    // The guid of the package line the picture was taken of: two lines may share a barcode,
    // and deleting one of them must leave the other's pictures.
    const CString& GetLineGuid() const { return m_lineGuid; }
    void SetLineGuid(LPCTSTR guid) { m_lineGuid = guid ? guid : _T(""); }
    // The line's barcode and guid.
    void SetLine(const CPackageLine* line);
    const CString& GetIadi() const { return m_iadi; }
    void SetIadi(LPCTSTR text) { m_iadi = text ? text : _T(""); }
    const CString& GetIac() const { return m_iac; }
    void SetIac(LPCTSTR text) { m_iac = text ? text : _T(""); }
    const CString& GetFilePath() const { return m_filePath; }
    void SetFilePath(LPCTSTR path) { m_filePath = path ? path : _T(""); }

    // A new "ia" document owned by the caller, the picture's file compressed into "iad";
    // NULL when the file cannot be read, so that no document without its picture is sent.
    CXMLElement* ToXml() const;

private:
    CString m_id;
    CString m_barcode;
    CString m_lineGuid;
    CString m_iadi;
    CString m_iac;
    CString m_filePath;
};

class CPackageHeader : public CVKOObject
{
    DECLARE_DYNAMIC(CPackageHeader)
public:
    // A new GUID and the current time; nothing else set.
    CPackageHeader();
    // Releases lines, pictures and position, and deletes the picture files and the signature
    // bitmap with its file.
    virtual ~CPackageHeader();

    // A new header (count 1) for the event code: its id and raw name, and whether its
    // registrations end with a signature.
    static CPackageHeader* CreateForEventCode(const CEventCode* eventCode);

    const CString& GetGuid() const { return m_pg; }
    const CString& GetLocationId() const { return m_lo; }
    void SetLocationId(LPCTSTR id) { m_lo = id ? id : _T(""); }
    const CString& GetLocationName() const { return m_ln; }
    void SetLocationName(LPCTSTR name) { m_ln = name ? name : _T(""); }
    const CString& GetLocationText() const { return m_ld; }
    void SetLocationText(LPCTSTR text) { m_ld = text ? text : _T(""); }
    const CString& GetEventId() const { return m_ev; }
    const CString& GetEventName() const { return m_en; }
    __int64 GetTimestamp() const { return m_ts; }
    const CString& GetSignerName() const { return m_sn; }
    void SetSignerName(LPCTSTR name) { m_sn = name ? name : _T(""); }

    // Takes a reference on the new position and releases the old one; NULL clears it.
    void SetPosition(CGPSPosition* position);
    CGPSPosition* GetPosition() const { return m_position; }
    BOOL HasPosition() const { return m_position != NULL; }

    // The header takes the bitmap over; a different bitmap set before is deleted with its file.
    void SetSignature(CFileBitmap* signature);
    CFileBitmap* GetSignature() const { return m_signature; }
    // The event code asks for a signature: a "ph" is then never built without its "sig".
    BOOL IsSignatureRequired() const { return m_signatureRequired; }
    void SetSignatureRequired(BOOL required) { m_signatureRequired = required; }

    void AddLine(CPackageLine* line);
    // Finds the line by identity; TRUE when it was there.
    BOOL RemoveLine(CPackageLine* line);
    void RemoveAllLines();
    int GetLineCount() const { return (int)m_lines.GetSize(); }
    CPackageLine* GetLine(int index) const;
    // Some line has exactly the given line's barcode.
    BOOL HasBarcode(const CPackageLine* line) const;

    void AddPicture(CPictureAttachment* picture);
    // Removes every picture of exactly that barcode and deletes their files.
    void RemovePicture(LPCTSTR barcode);
    // Removes the pictures taken of that line and deletes their files; a picture that knows
    // no line is taken as the line's when it has the line's barcode.
    void RemoveLinePictures(const CPackageLine* line);
    // The line's pictures, then the line itself; TRUE when the line was there.
    BOOL DeleteLine(CPackageLine* line);
    void RemoveAllPictures();
    const CPtrArray& GetPictures() const { return m_pictures; }

    // A new "ph" document owned by the caller. NULL when a signature is set or required and
    // cannot be put in: a registration is not sent without its signature.
    CXMLElement* ToXml() const;
    // The "ph" followed by one "ia" per picture, in order, each a new element for the
    // caller; all or none: FALSE, and documents left empty, when any of them cannot be built.
    BOOL BuildDocuments(CPtrArray& documents) const;

private:
    void DropPicture(INT_PTR index);

    CString m_pg;
    CString m_lo;
    CString m_ln;
    CString m_ld;
    CString m_ev;
    CString m_en;
    CPtrArray m_lines;
    __int64 m_ts;
    CString m_sn;
    CGPSPosition* m_position;
    CFileBitmap* m_signature;
    CPtrArray m_pictures;
    BOOL m_signatureRequired;
};
