/*
 * Turns a signature into an XML element and back. Writing walks the signature once and adds
 * attributes, points and the picture to an element. Reading goes through ReadNew, which makes the
 * object and lets a parse handler fill it: the signature's handler starts a nested ReadNew for
 * each point and hands the result to the signature. An error at either level is thrown as a
 * heap-allocated exception, and each ReadNew on the way out deletes its own half-filled object.
 */
#include "devices/SignatureXml.h"
#include "devices/Signature.h"
#include "messaging/FileElement.h"
#include "messaging/XMLElement.h"
#include "ui/FileBitmap.h"
#include <limits.h>

namespace
{

// Never returns, and ReadNumber relies on that: it carries on after each call as if the value were
// good. The exception is thrown as a pointer, so whoever catches it for good must delete it.
void ThrowParse(LPCTSTR format, LPCTSTR first, LPCTSTR second, LPCTSTR third)
{
    CString message;
    message.Format(format, first, second, third);
    throw new CParseException(message);
}

// The attribute as a decimal number in [minimum, maximum]; fallback when it is absent. A
// value that is not a plain decimal, or lies outside the range, throws.
int ReadNumber(const CXmlAttributes& attributes, LPCTSTR name, LPCTSTR element, int minimum, int maximum, int fallback)
{
    // Absent and empty differ: without "w" the width is the fallback 0, while w="" reaches the i
    // == length test below and throws, as a lone sign does.
    if (!attributes.Has(name))
        return fallback;
    CString text = attributes.GetValue(name);
    text.Trim();
    int length = text.GetLength();
    int i = 0;
    BOOL negative = FALSE;
    if (i < length && (text[i] == _T('-') || text[i] == _T('+')))
        negative = text[i++] == _T('-');
    if (i == length)
        ThrowParse(_T("Invalid number \"%s\" in attribute %s of element %s"), attributes.GetValue(name), name, element);
    // 64 bits leave room for one digit too many: value is at most 2147483648 before a step, so the
    // next result is at most 21474836489, and the test in the loop stops it there.
    __int64 value = 0;
    for (; i < length; i++)
    {
        if (text[i] < _T('0') || text[i] > _T('9'))
            ThrowParse(_T("Invalid number \"%s\" in attribute %s of element %s"), attributes.GetValue(name), name, element);
        value = value * 10 + (text[i] - _T('0'));
        // Past any 32-bit value: the remaining digits can only make it larger.
        if (value > (__int64)INT_MAX + 1)
            ThrowParse(_T("Number \"%s\" in attribute %s of element %s is out of range"), attributes.GetValue(name), name, element);
    }
    // "-2147483648" passes the loop because INT_MAX + 1 is let through, and becomes INT_MIN here.
    // The same digits without the sign also leave the loop, but the range test below refuses them.
    if (negative)
        value = -value;
    if (value < minimum || value > maximum)
        ThrowParse(_T("Number \"%s\" in attribute %s of element %s is out of range"), attributes.GetValue(name), name, element);
    return (int)value;
}

// A new T read from the element the reader stands at; nothing of it survives an error.
template <class T>
T* ReadNew(CXmlReader* reader, CParseHandler* handler)
{
    if (reader == NULL)
        throw new CParseException(_T("No reader for the signature"));
    T* object = new T();
    try
    {
        reader->ReadElement(handler, object);
    }
    catch (CVKOException*)
    {
        // Deleting a signature also deletes the points it has taken so far. The bare throw passes
        // on the same exception object, which must therefore not be deleted here.
        delete object;
        throw;
    }
    return object;
}

}

void SignatureToXml(CXMLElement* element, const CSignature* signature)
{
    if (element == NULL || signature == NULL)
        return;
    element->AddAttribute(_T("n"), signature->GetName());
    element->AddAttribute(_T("e"), signature->GetEmail());
    // The e-mail is written twice, as "e" and as this child; the child is left out when there is
    // no e-mail.
    if (!signature->GetEmail().IsEmpty())
        element->AddTextChild(_T("email"), signature->GetEmail());
    element->AddAttributeInt(_T("w"), signature->GetWidth());
    element->AddAttributeInt(_T("h"), signature->GetHeight());
    for (int i = 0; i < signature->GetPointCount(); i++)
    {
        const CSignaturePoint* point = signature->GetPoint(i);
        if (point == NULL)
            continue;
        CXMLElement* child = new CXMLElement(_T("point"), TRUE);
        child->AddAttributeInt(_T("x"), point->x);
        child->AddAttributeInt(_T("y"), point->y);
        child->AddAttributeInt(_T("type"), point->type);
        element->AddChild(child);
    }
    if (signature->GetData() != NULL)
    {
        CFileElement file(signature->GetData()->GetPath());
        file.SetElementName(_T("data"));
        file.SetMode(CFileElement::ModeBase64);
        CXMLElement* data = new CXMLElement(TRUE);
        // A picture that cannot be written costs only the "data" child: the element for it is
        // still ours, so it is deleted, and the signature goes out without it.
        if (file.Write(data))
            element->AddChild(data);
        else
            delete data;
    }
}

CXMLElement* CreateSignatureElement(LPCTSTR name, const CSignature* signature)
{
    if (signature == NULL)
        return NULL;
    CXMLElement* element = new CXMLElement(name, TRUE);
    SignatureToXml(element, signature);
    return element;
}

// The handler can live on the stack because reading is finished, or has thrown, before this
// returns.
CSignature* ParseSignatureXml(CXmlReader* reader)
{
    CSignatureParseHandler handler;
    return ReadNew<CSignature>(reader, &handler);
}

CSignaturePoint* ParseSignaturePoint(CXmlReader* reader)
{
    CSignaturePointParseHandler handler;
    return ReadNew<CSignaturePoint>(reader, &handler);
}

// ---------------------------------------------------------------------------------------

void CSignatureParseHandler::OnAttributes(CXmlAttributes& attributes, void* object)
{
    CSignature* signature = (CSignature*)object;
    signature->SetName(attributes.GetValue(_T("n")));
    signature->SetHeight(ReadNumber(attributes, _T("h"), _T("signature"), 0, INT_MAX, 0));
    signature->SetWidth(ReadNumber(attributes, _T("w"), _T("signature"), 0, INT_MAX, 0));
    // Attributes are read before the children, so an "email" child replaces what is set here.
    if (attributes.Has(_T("e")))
        signature->SetEmail(attributes.GetValue(_T("e")));
}

BOOL CSignatureParseHandler::OnElement(const CString& name, CXmlReader* reader, void* object)
{
    CSignature* signature = (CSignature*)object;
    if (name.CompareNoCase(_T("point")) == 0)
    {
        // Tested before the point is read: the 999th point finds 998 held and is taken, the 1000th
        // finds 999 and throws, which discards the whole signature.
        if (signature->GetPointCount() >= CSignature::MaxPoints)
        {
            CString message;
            message.Format(_T("More than %d points in element signature"), (int)CSignature::MaxPoints);
            throw new CParseException(message);
        }
        signature->AddPoint(ParseSignaturePoint(reader));
        return TRUE;
    }
    if (name.CompareNoCase(_T("email")) == 0)
    {
        signature->SetEmail(reader->ReadElementText());
        return TRUE;
    }
    // "data" and unknown children end up here, unread; the signature's bitmap stays NULL.
    return FALSE;
}

void CSignaturePointParseHandler::OnAttributes(CXmlAttributes& attributes, void* object)
{
    CSignaturePoint* point = (CSignaturePoint*)object;
    // Coordinates may be negative, unlike the width and height. A missing one counts as 0, and a
    // missing type as TypeDown.
    point->x = ReadNumber(attributes, _T("x"), _T("point"), INT_MIN, INT_MAX, 0);
    point->y = ReadNumber(attributes, _T("y"), _T("point"), INT_MIN, INT_MAX, 0);
    point->type = ReadNumber(attributes, _T("type"), _T("point"), CSignaturePoint::TypeDown, CSignaturePoint::TypeUp,
                             CSignaturePoint::TypeDown);
}

BOOL CSignaturePointParseHandler::OnElement(const CString& name, CXmlReader* reader, void* object)
{
    (void)name;
    (void)reader;
    (void)object;
    // A point has no children; whatever stands in one is passed over as it comes.
    return TRUE;
}
