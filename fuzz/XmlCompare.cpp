/*
 * Turns what an XML reader reports into a list of events and finds the first place where two such
 * lists part. The Record functions each append one event, JoinText evens out how a reader cut its
 * character data, and CompareEvents walks two lists by index, wording a difference through
 * DescribeEvent. Since events are matched by position, text that one reader splits and another
 * does not has to pass through JoinText first.
 */
#include "fuzz/XmlCompare.h"

Text PullName(const Text& name)
{
    Text out;
    for (size_t i = 0; i < name.size() && out.size() < 127; i++)
        out += name[i] <= 0xFF ? name[i] : L'\x1A';
    return out;
}

std::vector<XmlEvent> JoinText(const std::vector<XmlEvent>& events)
{
    std::vector<XmlEvent> out;
    for (const XmlEvent& e : events)
    {
        if (e.kind == XmlEvent::Chars)
        {
            if (e.text.empty())
                continue;
            // Empty events were dropped above, so they do not break a run: "a", "", "b" becomes
            // one event "ab".
            if (!out.empty() && out.back().kind == XmlEvent::Chars)
            {
                out.back().text += e.text;
                continue;
            }
            XmlEvent t = e;
            t.cdata = false;
            out.push_back(t);
            continue;
        }
        out.push_back(e);
    }
    return out;
}

std::string DescribeEvent(const XmlEvent& e)
{
    switch (e.kind)
    {
    case XmlEvent::Start:
    {
        std::string s = "<" + Printable(e.name, 60);
        for (const auto& a : e.attributes)
            s += " " + Printable(a.first, 40) + "=\"" + Printable(a.second, 80) + "\"";
        return s + ">";
    }
    case XmlEvent::End:
        return "</" + Printable(e.name, 60) + ">";
    case XmlEvent::Complete:
        return "(element complete)";
    default:
        return "text \"" + Printable(e.text, 120) + "\"";
    }
}

std::string CompareEvents(const std::vector<XmlEvent>& expected, const std::vector<XmlEvent>& actual)
{
    size_t n = std::min(expected.size(), actual.size());
    for (size_t i = 0; i < n; i++)
    {
        const XmlEvent& a = expected[i];
        const XmlEvent& b = actual[i];
        // The cdata flag is left out, so a CDATA section equals plain text. Attributes must agree
        // in order too.
        bool same = a.kind == b.kind && a.name == b.name && a.text == b.text && a.attributes == b.attributes;
        if (!same)
            return "event " + std::to_string(i) + ": expected " + DescribeEvent(a) + ", got " + DescribeEvent(b);
    }
    // Here the first n events are equal, so the longer list has an event at index n to show.
    if (expected.size() != actual.size())
    {
        std::string s = "expected " + std::to_string(expected.size()) + " events, got " + std::to_string(actual.size());
        if (expected.size() > n)
            s += "; next expected " + DescribeEvent(expected[n]);
        else
            s += "; next got " + DescribeEvent(actual[n]);
        return s;
    }
    return "";
}

void RecordStart(std::vector<XmlEvent>& events, const wchar_t* name, const wchar_t* const* attributes)
{
    XmlEvent e;
    e.kind = XmlEvent::Start;
    e.name = name;
    // Steps over name and value pairs, so NULL ends the list only in a name's place.
    for (int i = 0; attributes != NULL && attributes[i] != NULL; i += 2)
        e.attributes.push_back(std::make_pair(Text(attributes[i]), Text(attributes[i + 1])));
    events.push_back(e);
}

void RecordEnd(std::vector<XmlEvent>& events, const wchar_t* name)
{
    XmlEvent e;
    e.kind = XmlEvent::End;
    e.name = name;
    events.push_back(e);
}

void RecordChars(std::vector<XmlEvent>& events, const wchar_t* text, int length)
{
    XmlEvent e;
    e.kind = XmlEvent::Chars;
    // The text needs no terminator; a negative length would turn into a huge size_t.
    e.text.assign(text, (size_t)length);
    events.push_back(e);
}
