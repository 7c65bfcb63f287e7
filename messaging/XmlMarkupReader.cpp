/*
 * Turns the events of the pull reader into those a markup renderer consumes, with the attributes
 * of a start tag already gathered. Gathering them runs one event ahead, so that event waits in
 * m_pending until the next call of Next. Without Open, or once m_final holds an end or an error,
 * Next repeats that answer and leaves the reader alone.
 */
#include "messaging/XmlMarkupReader.h"
#include "messaging/XMLNames.h"

namespace
{
const int kNone = -1;
}

CXmlMarkupReader::CXmlMarkupReader()
    : m_reader(NULL), m_pending(kNone), m_final(EventEnd)
{
}

CXmlMarkupReader::~CXmlMarkupReader()
{
    Close();
}

void CXmlMarkupReader::Open(LPCTSTR text)
{
    Close();
    m_reader = new CXmlReader();
    m_reader->Open(text != NULL ? text : _T(""));
    // Set last: if creating or opening the reader throws, m_final is still EventEnd from Close and
    // Next reads nothing.
    m_final = kNone;
}

void CXmlMarkupReader::Close()
{
    delete m_reader;
    m_reader = NULL;
    m_attributes.Init();
    m_name.Empty();
    m_text.Empty();
    m_pending = kNone;
    m_final = EventEnd;
}

int CXmlMarkupReader::Next()
{
    if (m_final != kNone)
        return m_final;
    try
    {
        // For "<b>hi</b>" the first call returns the start tag and keeps the text event; the
        // second takes it here, while the pull reader still holds "hi".
        int event = m_pending;
        m_pending = kNone;
        if (event == kNone)
            event = m_reader->Next();
        return ReadEvent(event);
    }
    catch (CVKOException* e)
    {
        e->Delete();
        m_final = EventError;
        return m_final;
    }
}

int CXmlMarkupReader::ReadEvent(int event)
{
    switch (event)
    {
    case CXmlReader::EventStartTag:
        // The name first: reading the attributes may already read the next tag.
        m_name = m_reader->GetName();
        m_attributes.Init();
        m_pending = m_reader->ReadAttributes(m_attributes);
        // The pull reader hands the XML declaration on as a tag; it is none of the markup's.
        if (!m_name.IsEmpty() && m_name[0] == _T('?'))
        {
            m_name.Empty();
            m_attributes.Init();
            return EventOther;
        }
        return EventStartTag;
    case CXmlReader::EventEndTag:
        m_name = m_reader->GetName();
        return EventEndTag;
    case CXmlReader::EventText:
        m_text = m_reader->GetValue();
        return EventText;
    case CXmlReader::EventEndOfInput:
        m_final = EventEnd;
        return m_final;
    case CXmlReader::EventError:
        m_final = EventError;
        return m_final;
    default:
        return EventOther;
    }
}

BOOL CXmlMarkupReader::IsElement(LPCTSTR name) const
{
    return NameIs(m_name, name != NULL ? name : _T(""));
}

CString CXmlMarkupReader::GetText() const
{
    return m_text;
}

BOOL CXmlMarkupReader::GetAttribute(LPCTSTR name, CString& value) const
{
    value.Empty();
    // Has is asked first because GetValue returns empty text both for an absent attribute and for
    // one with an empty value.
    if (name == NULL || !m_attributes.Has(name))
        return FALSE;
    value = m_attributes.GetValue(name);
    return TRUE;
}
