#pragma once
// What the markup renderer needs of an XML reader: the events of a small document held in a
// string. The renderer (ui/) may not reach the messaging layer, where the pull reader lives;
// both reach this, and messaging/XmlMarkupReader.h implements it over CXmlReader. A page that
// gives a header bar a templated title hands it such a reader. User-interface thread only.
#include "afx.h"

class CMarkupReader
{
public:
    enum
    {
        EventStartTag = 0,      // its attributes are read with it
        EventText = 1,          // a text or white-space run
        EventEndTag = 2,        // also "/>" closing an empty element
        EventEnd = 3,           // the end of the input
        EventError = 4,         // malformed input; reading stops here
        EventOther = 5          // comments, CDATA sections, declarations
    };

    virtual ~CMarkupReader() {}

    // Starts reading text from its beginning; a text read before is let go.
    virtual void Open(LPCTSTR text) = 0;
    // The next event. Malformed input gives EventError, never an exception; after EventEnd
    // or EventError every further call gives the same event again.
    virtual int Next() = 0;
    // The name of the current start or end tag is name, compared without regard to case.
    virtual BOOL IsElement(LPCTSTR name) const = 0;
    // The text of the current text event, entities decoded.
    virtual CString GetText() const = 0;
    // An attribute of the current start tag, its name compared without regard to case;
    // FALSE, and value empty, when the tag has none of that name.
    virtual BOOL GetAttribute(LPCTSTR name, CString& value) const = 0;
    // Lets go of the text and of what was read from it.
    virtual void Close() = 0;
};
