#pragma once
// A signature as XML: the element (named by the caller) carries "n" (name), "e" (e-mail),
// "w" and "h" (the drawing area), an "email" child, one "point" child per pen sample with
// "x", "y" and "type", and a "data" child with the bitmap file in base64 when the signature
// has one. The bitmap is never read back.
//
// The readers take only what the writer can produce: every number a decimal that fits 32
// bits, no negative size, a type of 0 to 2 and at most CSignature::MaxPoints points. Anything
// else throws CParseException, as malformed XML does, and nothing is returned: the caller
// catches CVKOException, deletes it and treats the value as unreadable.
#include "afx.h"
#include "messaging/XmlReader.h"

class CSignature;
class CSignaturePoint;
class CXMLElement;

// Adds the signature's attributes and children to the element.
void SignatureToXml(CXMLElement* element, const CSignature* signature);
// A new element owned by its parent, named name and filled by SignatureToXml; NULL for no
// signature.
CXMLElement* CreateSignatureElement(LPCTSTR name, const CSignature* signature);

// The signature element the reader stands at, as a new signature for the caller.
CSignature* ParseSignatureXml(CXmlReader* reader);
// The "point" element the reader stands at, as a new point for the caller.
CSignaturePoint* ParseSignaturePoint(CXmlReader* reader);

class CSignatureParseHandler : public CParseHandler
{
public:
    virtual BOOL OnElement(const CString& name, CXmlReader* reader, void* object);
    virtual void OnAttributes(CXmlAttributes& attributes, void* object);
};

class CSignaturePointParseHandler : public CParseHandler
{
public:
    virtual BOOL OnElement(const CString& name, CXmlReader* reader, void* object);
    virtual void OnAttributes(CXmlAttributes& attributes, void* object);
};
