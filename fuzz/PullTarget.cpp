// The XML pull reader (CXmlReader over CXmlCharRefTokenizer) on values held in a string.
// Where expat calls the text well-formed, and it uses nothing the reader does not read
// (a document type, processing instructions other than the declaration), the reader must
// deliver exactly expat's elements, attributes and text, token by token and through
// ReadElement; elsewhere it may refuse with its own exception, never anything else.
#include "fuzz/Fuzz.h"
#include "fuzz/Seeds.h"
#include "fuzz/XmlCompare.h"
#include "messaging/XmlReader.h"
#include "messaging/XmlTokenizer.h"
#include <algorithm>

namespace
{

// What a token walk found. The walk stops at the first malformed token or unsupported construct,
// so at most one of the two is set, and events then holds only what came before it.
struct PullResult
{
    std::vector<XmlEvent> events;
    bool error = false;             // a malformed token
    std::string unsupported;        // a construct the reader does not read, met in the walk
};

// The tokens of the whole text, as the event list of the root element.
PullResult TokenWalk(const Text& text)
{
    PullResult r;
    CXmlStringStream stream(text.c_str());
    CXmlCharRefTokenizer tokenizer(&stream);
    int depth = 0;
    // Tells the part before the root from the part after it, as depth is 0 in both.
    bool started = false;
    bool inDeclaration = false;
    bool inCData = false;
    XmlEvent* open = NULL;      // the start tag whose attributes are arriving
    for (;;)
    {
        int token = tokenizer.NextToken();
        // open points into r.events, where a push_back may move the elements. Clearing it at every
        // token but an attribute means it is never used after the list has grown.
        if (token != CXmlTokenizer::TokenAttribute)
        {
            open = NULL;
            if (token != CXmlTokenizer::TokenStartTag)
                inDeclaration = false;
        }
        switch (token)
        {
        case CXmlTokenizer::TokenEnd:
            return r;
        case CXmlTokenizer::TokenMalformed:
            r.error = true;
            return r;
        case CXmlTokenizer::TokenStartTag:
        {
            Text name = Widen(Blob(tokenizer.GetElementName(), (size_t)tokenizer.GetElementNameLength()));
            inDeclaration = false;
            // The tokenizer reports the XML declaration as a start tag named ?xml. Before the root
            // it leaves no event and does not raise depth, and its attributes are skipped.
            if (depth == 0 && !started && name == L"?xml")
            {
                inDeclaration = true;
                break;
            }
            if (depth == 0 && started)
            {
                r.unsupported = "markup after the root element";
                return r;
            }
            XmlEvent e;
            e.kind = XmlEvent::Start;
            e.name = name;
            r.events.push_back(e);
            // Taken only after the push, so it points at the stored copy and not at the local e.
            open = &r.events.back();
            started = true;
            depth++;
            break;
        }
        case CXmlTokenizer::TokenAttribute:
            if (inDeclaration)
                break;
            if (open == NULL)
            {
                r.unsupported = "attribute outside a start tag";
                return r;
            }
            open->attributes.push_back(std::make_pair(
                Widen(Blob(tokenizer.GetAttributeName(), (size_t)tokenizer.GetAttributeNameLength())),
                Text(tokenizer.GetText(), (size_t)tokenizer.GetTextLength())));
            break;
        case CXmlTokenizer::TokenEndTag:
        {
            // Only the depth is checked here. An end tag with the wrong name is kept as it comes
            // and shows up in the comparison with expat.
            if (depth == 0)
            {
                r.unsupported = "end tag outside the root";
                return r;
            }
            XmlEvent e;
            e.kind = XmlEvent::End;
            e.name = Widen(Blob(tokenizer.GetElementName(), (size_t)tokenizer.GetElementNameLength()));
            r.events.push_back(e);
            depth--;
            break;
        }
        case CXmlTokenizer::TokenText:
        case CXmlTokenizer::TokenWhiteSpace:
            // White space inside the root counts as text, outside it is dropped. Pieces stay
            // separate here; Run puts both lists through JoinText before comparing them.
            if (depth > 0)
            {
                XmlEvent e;
                e.kind = XmlEvent::Chars;
                e.text.assign(tokenizer.GetText(), (size_t)tokenizer.GetTextLength());
                r.events.push_back(e);
            }
            break;
        case CXmlTokenizer::TokenCDataOpen:
            inCData = true;
            break;
        case CXmlTokenizer::TokenCDataClose:
            inCData = false;
            break;
        case CXmlTokenizer::TokenChunk:
            // Chunks count as text only between the opening and closing CDATA tokens; elsewhere
            // they are dropped.
            if (inCData && depth > 0)
            {
                XmlEvent e;
                e.kind = XmlEvent::Chars;
                e.text.assign(tokenizer.GetText(), (size_t)tokenizer.GetTextLength());
                r.events.push_back(e);
            }
            break;
        case CXmlTokenizer::TokenEntityOpen:
            r.unsupported = "entity declaration";
            return r;
        default:
            break;
        }
    }
}

// Reads every element through ReadElement: names and attributes as the handlers get them.
class TreeHandler : public CParseHandler
{
public:
    // Adds the attributes to the Start event that OnElement has just pushed, so they must arrive
    // before any child element does. If the list does not end in a Start, they are ignored.
    virtual void OnAttributes(CXmlAttributes& attributes, void* object)
    {
        std::vector<XmlEvent>& events = *(std::vector<XmlEvent>*)object;
        if (events.empty() || events.back().kind != XmlEvent::Start)
            return;
        std::vector<std::pair<Text, Text>> list;
        POSITION pos = attributes.GetStartPosition();
        while (pos != NULL)
        {
            CString key, value;
            attributes.GetNextAssoc(pos, key, value);
            list.push_back(std::make_pair(Text((LPCTSTR)key, key.GetLength()), Text((LPCTSTR)value, value.GetLength())));
        }
        // The map hands out its entries in no useful order. Sorting by name gives the order that
        // ExpectedTree gets from std::map.
        std::sort(list.begin(), list.end());
        events.back().attributes = list;
    }
    // Records the start, lets ReadElement call this same handler for attributes and children, then
    // records the end, which yields document order by recursion. An exception from below skips the
    // End event; Run does not compare the tree in that case.
    virtual BOOL OnElement(const CString& name, CXmlReader* reader, void* object)
    {
        if (name == L"?xml")
            return FALSE;
        std::vector<XmlEvent>& events = *(std::vector<XmlEvent>*)object;
        XmlEvent start;
        start.kind = XmlEvent::Start;
        start.name = Text((LPCTSTR)name, name.GetLength());
        events.push_back(start);
        reader->ReadElement(this, object);
        XmlEvent end;
        end.kind = XmlEvent::End;
        end.name = start.name;
        events.push_back(end);
        return TRUE;
    }
};

// expat's elements as ReadElement hands them on: names cut and narrowed, attributes keyed in
// lower case (the last of a name wins) with escaped line feeds decoded once more, no text.
std::vector<XmlEvent> ExpectedTree(const std::vector<XmlEvent>& events)
{
    std::vector<XmlEvent> out;
    // Names of the elements still open. Taking the last one at an End relies on balanced events,
    // which holds because Run calls this only for text that expat found well-formed.
    std::vector<Text> names;
    for (const XmlEvent& e : events)
    {
        // TreeHandler records no text, so there is nothing to compare it with.
        if (e.kind == XmlEvent::Chars)
            continue;
        XmlEvent t;
        t.kind = e.kind;
        if (e.kind == XmlEvent::End)
        {
            // The reader names an end by the element it ends.
            t.name = names.back();
            names.pop_back();
            out.push_back(t);
            continue;
        }
        t.name = PullName(e.name);
        names.push_back(t.name);
        std::map<Text, Text> map;
        for (const auto& a : e.attributes)
        {
            Text key = PullName(a.first);
            CharLowerBuffW(&key[0], (DWORD)key.size());
            Text value = a.second;
            for (const wchar_t* escaped : { L"&#xa;", L"&#xA;" })
            {
                size_t at;
                // Both spellings are five characters long. A source value of a&amp;#xA;b leaves
                // expat as a&#xA;b and becomes a, line feed, b here. Each pass shortens the value,
                // so the loop ends.
                while ((at = value.find(escaped)) != Text::npos)
                    value.replace(at, 5, L"\n");
            }
            // Names that differ only in case are separate attributes to expat but share a key
            // here: a="1" A="2" leaves a with the value 2.
            map[key] = value;
        }
        t.attributes.assign(map.begin(), map.end());
        out.push_back(t);
    }
    return out;
}

// Runs each input through expat, the token walk and ReadElement in turn. The two readings are
// compared with expat only where its verdict applies; for other input the test is just which
// exceptions come out.
class PullTarget : public FuzzTarget
{
public:
    virtual const char* Name() const { return "pull"; }
    virtual bool IsWide() const { return true; }

    virtual bool Prepare(FuzzContext& context)
    {
        // Seeds are decoded from whatever encoding they have and stored as UTF-16 bytes, the form
        // that Run turns back into text. Without any matching seed the target reports failure.
        for (const Seed* s : SeedsNamed(context, { "*.xml", "*.dat", "*.msg" }))
            m_seeds.push_back(ToUtf16Bytes(DecodeSeedText(s->bytes)));
        return !m_seeds.empty();
    }
    virtual const std::vector<Blob>& Seeds() const { return m_seeds; }

    virtual Verdict Run(const Blob& input)
    {
        Text text = FromUtf16Bytes(input);
        // The bytes are made again from text instead of passing input on, so expat and the reader
        // judge the same characters.
        XmlParse expat = ParseWithExpat(ToUtf16Bytes(text), L"UTF-16LE");
        bool judged = !HasUnpairedSurrogate(text);
        bool comparable = judged && expat.wellFormed && !expat.hasDoctype && !expat.hasProcessingInstruction;
        tally.Add(!judged ? "unpaired surrogate, expat cannot judge"
                  : expat.wellFormed ? (comparable ? "well-formed, compared" : "well-formed, outside what it reads")
                                     : "not well-formed");

        PullResult walk;
        // Unlike the ReadElement call below, this one does not catch the reader's exception, so
        // Guarded reports it as a failure: the tokenizer has to signal bad text with a malformed
        // token.
        std::string failure = Guarded([&] { walk = TokenWalk(text); });
        if (!failure.empty())
            return Verdict::Failed("token walk: " + failure);
        if (comparable)
        {
            if (walk.error)
                return Verdict::Failed("well-formed text refused as malformed");
            if (!walk.unsupported.empty())
                return Verdict::Failed("well-formed text read as " + walk.unsupported);
            std::vector<XmlEvent> expected = JoinText(expat.events);
            // Expat's names are brought into the reader's form first. Values are compared as they
            // are, without the second decoding of line feeds that ExpectedTree applies.
            for (XmlEvent& e : expected)
            {
                e.name = PullName(e.name);
                for (auto& a : e.attributes)
                    a.first = PullName(a.first);
            }
            std::string diff = CompareEvents(expected, JoinText(walk.events));
            if (!diff.empty())
                return Verdict::Failed("tokens differ from expat: " + diff);
        }

        std::vector<XmlEvent> tree;
        bool refused = false;
        // The inner catch has to sit inside the function passed on; if the exception got out,
        // Guarded would count an allowed refusal as a failure.
        failure = Guarded([&] {
            try
            {
                CXmlReader reader;
                reader.Open(text.c_str());
                TreeHandler handler;
                reader.ReadElement(&handler, &tree);
            }
            catch (CVKOException* e)
            {
                e->Delete();
                refused = true;
            }
        });
        if (!failure.empty())
            return Verdict::Failed("ReadElement: " + failure);
        tally.Add(refused ? "ReadElement refused" : "ReadElement read");
        if (comparable)
        {
            if (refused)
            {
                // Only nesting beyond the reader's bound may be refused.
                if (expat.maxDepth + 1 <= CXmlReader::MaxNestingDepth)
                    return Verdict::Failed("ReadElement refused a well-formed text");
                // The text is nested too deeply for the reader, so the refusal is accepted. The
                // tree is incomplete and is not compared.
                return Verdict();
            }
            std::string diff = CompareEvents(ExpectedTree(expat.events), tree);
            if (!diff.empty())
                return Verdict::Failed("ReadElement differs from expat: " + diff);
        }
        return Verdict();
    }

private:
    // Runs f; anything but the reader's own exceptions, which f catches, is a failure.
    template <typename F>
    static std::string Guarded(F f)
    {
        // Returns an empty string when f ends normally, otherwise a description of what it threw.
        try
        {
            f();
            return "";
        }
        catch (CVKOException* e)
        {
            // The text is copied out before Delete, which releases the exception object.
            std::string what = "uncaught " + Narrow(Text((LPCTSTR)e->GetText()));
            e->Delete();
            return what;
        }
        catch (std::exception& e)
        {
            return std::string("exception ") + e.what();
        }
        catch (...)
        {
            return "unknown exception";
        }
    }

    std::vector<Blob> m_seeds;
};

}

// PullTarget is local to this file, so other code gets it only through this function. The object
// comes from new and nothing here deletes it.
FuzzTarget* MakePullTarget()
{
    return new PullTarget;
}
