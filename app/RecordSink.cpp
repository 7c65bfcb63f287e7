/*
 * Two sinks take the same sequence, Start, then Text and Number for the attributes, then End: one
 * builds a tree on the heap, the other passes each call to a file writer. In the tree an attribute
 * goes to the innermost open element, so one given before the first Start or after the last End is
 * dropped. The file sink makes no more writer calls after the first that fails.
 */
#include "app/RecordSink.h"
#include "messaging/XMLElement.h"
#include "messaging/XMLFileWriter.h"

CElementSink::CElementSink(BOOL bOwnedByParent)
    : m_root(NULL), m_depth(0), m_skipped(0), m_bOwnedByParent(bOwnedByParent)
{
}

CElementSink::~CElementSink()
{
    delete m_root;
}

void CElementSink::Start(LPCTSTR name)
{
    // Deeper than any record goes, or a second root: the element and what it holds are
    // left out.
    if (m_skipped > 0 || m_depth == MaxDepth || (m_depth == 0 && m_root != NULL))
    {
        // Elements nested in a left-out one are counted too, so their End calls bring m_skipped
        // back to 0 while m_depth stays put.
        m_skipped++;
        return;
    }
    CXMLElement* element = new CXMLElement(name, m_depth > 0 || m_bOwnedByParent);
    if (m_depth == 0)
        m_root = element;
    else
        m_open[m_depth - 1]->AddChild(element);
    m_open[m_depth++] = element;
}

void CElementSink::Text(LPCTSTR name, LPCTSTR value)
{
    if (m_skipped == 0 && m_depth > 0)
        m_open[m_depth - 1]->AddAttribute(name, value);
}

void CElementSink::Number(LPCTSTR name, __int64 value)
{
    if (m_skipped == 0 && m_depth > 0)
        m_open[m_depth - 1]->AddAttributeInt64(name, value);
}

void CElementSink::End()
{
    if (m_skipped > 0)
        m_skipped--;
    else if (m_depth > 0)
        m_depth--;
}

CXMLElement* CElementSink::Take()
{
    CXMLElement* root = m_root;
    m_root = NULL;
    m_depth = m_skipped = 0;
    return root;
}

void CFileSink::Start(LPCTSTR name)
{
    m_bOk = m_bOk && m_writer.StartElement(name);
}

void CFileSink::Text(LPCTSTR name, LPCTSTR value)
{
    m_bOk = m_bOk && m_writer.WriteAttribute(name, value);
}

void CFileSink::Number(LPCTSTR name, __int64 value)
{
    // Decimal digits from the end of the buffer; the files hold tens of thousands of numbers.
    TCHAR text[24];
    TCHAR* p = text + 23;
    *p = 0;
    // Negating in unsigned arithmetic also works for the lowest __int64, whose magnitude 2^63 has
    // no signed form.
    unsigned __int64 magnitude = value < 0 ? 0 - (unsigned __int64)value : (unsigned __int64)value;
    do
    {
        *--p = (TCHAR)(_T('0') + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = _T('-');
    Text(name, p);
}

void CFileSink::End()
{
    m_bOk = m_bOk && m_writer.EndElement();
}
