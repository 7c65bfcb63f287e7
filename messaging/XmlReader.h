#pragma once
// Pull reader for values that are small XML documents held in a string. Callers step
// through events with Next, or hand one element and its children to a CParseHandler with
// ReadElement. Malformed input throws CParseException, reading past the end CIOException;
// the caller catches CVKOException, deletes it and treats the value as unreadable.
#include "afx.h"
#include "afxcoll.h"
#include "messaging/VKOException.h"

class CXmlInputStream;
class CXmlTokenizer;
class CXmlReader;

// Attributes of one start tag, keyed by the name in lower case.
class CXmlAttributes : public CMapStringToString
{
public:
    CXmlAttributes();

    // Empties the map.
    void Init();
    void Set(LPCTSTR name, LPCTSTR value);
    BOOL Has(LPCTSTR name) const;
    // The value, or the empty text when the attribute is absent.
    CString GetValue(LPCTSTR name) const;
    CString GetString(LPCTSTR name) const;
    // Decimal value as _wtol reads it; 0 when absent or not a number.
    int GetInt(LPCTSTR name) const;
    __int64 GetInt64(LPCTSTR name) const;
    // TRUE for "1" and for "true" in any letter case.
    BOOL GetBool(LPCTSTR name) const;
};

// Fills an object from one element: the element's attributes first, then each child.
class CParseHandler : public CObject
{
    DECLARE_DYNAMIC(CParseHandler)
public:
    // TRUE when the handler has read the child (the reader then stands behind its end);
    // FALSE has the reader skip it.
    virtual BOOL OnElement(const CString& name, CXmlReader* reader, void* object);
    virtual void OnAttributes(CXmlAttributes& attributes, void* object);
};

class CXmlReader
{
public:
    enum
    {
        EventStartTag = 0,
        EventAttribute = 1,
        EventText = 2,
        EventEndTag = 3,
        EventEndOfInput = 4,
        EventContent = 5,       // chunk of a comment, CDATA section or entity declaration
        EventError = 6,
        EventOther = 7          // opening or closing of a comment, CDATA or declaration
    };
    // ReadElement calls nested deeper than this throw CParseException, so that a hostile
    // document cannot exhaust the stack through recursive handlers.
    enum { MaxNestingDepth = 256 };

    CXmlReader();
    virtual ~CXmlReader();

    // Starts reading text from its beginning.
    void Open(LPCTSTR text);

    int Next();

    // Name of the current start or end tag.
    CString GetName() const;
    BOOL IsElement(LPCTSTR name) const;
    // Text of the current text event, attribute value or content chunk.
    CString GetValue() const;
    // Name of the current attribute event.
    CString GetAttributeName() const;

    // Reads the attributes of the current start tag into the map; returns the event that
    // follows them.
    int ReadAttributes(CXmlAttributes& attributes);
    // Text of the current element, up to the first end tag.
    CString ReadElementText();
    // Skips the current element with its children.
    void SkipElement();
    // Reads the current element into object through the handler.
    void ReadElement(CParseHandler* handler, void* object);

private:
    CString GetElementName() const;
    void ThrowInvalidToken(const CString& name);

    CXmlTokenizer* m_tokenizer;
    CXmlInputStream* m_input;
    int m_depth;
    BOOL m_ended;

    CXmlReader(const CXmlReader&);
    CXmlReader& operator=(const CXmlReader&);
};
