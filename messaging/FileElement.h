#pragma once
// Embeds a whole file (a picture, a signature bitmap) in an XML element as base64, plain or
// of a zlib stream, either as the element's text or as one attribute, with the extension of
// the file's name in a second attribute.
#include "afx.h"

class CXMLElement;

class CFileElement
{
public:
    enum { ModeBase64 = 0, ModeCompressed = 1 };
    // Bytes beyond this are refused: the base64 text of a larger file would not fit the
    // encoder's int counts.
    enum { MaxFileSize = 256 * 1024 * 1024 };

    explicit CFileElement(LPCTSTR path);
    virtual ~CFileElement();

    void SetElementName(LPCTSTR name) { m_elementName = name ? name : _T(""); }
    void SetAttributeName(LPCTSTR name) { m_dataAttribute = name ? name : _T(""); }
    void SetExtensionAttribute(LPCTSTR name) { m_extensionAttribute = name ? name : _T(""); }
    void SetMode(BYTE mode) { m_mode = mode; }

    // Names the element and puts the file into it. FALSE (the element untouched: no name,
    // no data) when no element name is set or the file cannot be read or encoded.
    BOOL Write(CXMLElement* element) const;

    // The text after the last "." of the file's own name; empty when the name has none.
    static CString GetExtension(LPCTSTR path);

private:
    CString m_path;
    BYTE m_mode;
    CString m_elementName;
    CString m_dataAttribute;
    CString m_extensionAttribute;

    CFileElement(const CFileElement&);
    CFileElement& operator=(const CFileElement&);
};
