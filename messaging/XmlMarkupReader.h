#pragma once
// The pull reader as the markup renderer reads it: start tags come with their attributes
// already read, and an exception of the reader ends the reading as an error event, caught
// and deleted here, as every caller of the pull reader must.
#include "foundation/MarkupReader.h"
#include "messaging/XmlReader.h"

class CXmlMarkupReader : public CMarkupReader
{
public:
    CXmlMarkupReader();
    virtual ~CXmlMarkupReader();

    virtual void Open(LPCTSTR text);
    virtual int Next();
    virtual BOOL IsElement(LPCTSTR name) const;
    virtual CString GetText() const;
    virtual BOOL GetAttribute(LPCTSTR name, CString& value) const;
    virtual void Close();

private:
    int ReadEvent(int event);

    CXmlReader* m_reader;
    CXmlAttributes m_attributes;
    CString m_name;
    CString m_text;
    // The event that ended a start tag's attributes, handed out by the next call.
    int m_pending;
    // EventEnd or EventError once reading has stopped; -1 before.
    int m_final;

    CXmlMarkupReader(const CXmlMarkupReader&);
    CXmlMarkupReader& operator=(const CXmlMarkupReader&);
};
