// The markup reader that the markup renderer reads through (CXmlMarkupReader over the pull
// reader), and the renderer itself drawing into a bitmap. Where expat calls the markup
// well-formed and it holds nothing the reader does not read, the reader's start tags,
// attributes, end tags and text must be expat's; elsewhere it must end in its end or error
// event, never an exception, and keep giving that event. The renderer must come back from
// every input with the DC as it was.
#include "fuzz/Fuzz.h"
#include "fuzz/Seeds.h"
#include "fuzz/XmlCompare.h"
#include "messaging/XmlMarkupReader.h"
#include "messaging/XmlReader.h"
#include "ui/ImageProvider.h"
#include "ui/MarkupRenderer.h"
#include "afxwin.h"
#include <map>
#include <memory>

namespace
{

// What the reader gave, as events, checked against expat's own as it goes.
struct ReadResult
{
    std::vector<XmlEvent> events;
    // True when the reader ended in its error event rather than its end event.
    bool error = false;
    // Empty while all is well. Read stops after the event that sets it.
    std::string mismatch;
};

// Prepare builds one renderer and one bitmap DC that all runs share, which is why Run checks that
// the DC comes back unchanged. The comparison with expat uses a fresh reader each time, while the
// renderer keeps m_drawReader.
class MarkupTarget : public FuzzTarget
{
public:
    MarkupTarget() : m_renderer(NULL) {}

    virtual const char* Name() const { return "markup"; }
    virtual bool IsWide() const { return true; }

    virtual bool Prepare(FuzzContext& context)
    {
        for (const Seed* s : SeedsNamed(context, { "file/markup-*" }))
            m_seeds.push_back(ToUtf16Bytes(DecodeSeedText(s->bytes)));
        if (m_seeds.empty())
            return false;
        m_provider.reset(new CCachingImageProvider(new CResourceImageProvider()));
        // The renderer is given plain pointers to the provider and to m_drawReader, so both must
        // outlive it.
        m_renderer = new CMarkupRenderer(m_provider.get(), &m_drawReader);
        HDC screen = ::GetDC(NULL);
        m_dc = ::CreateCompatibleDC(screen);
        // Made from the screen DC because a new memory DC holds a monochrome bitmap of one pixel;
        // compatible with that, the bitmap would have no colours.
        m_bitmap = ::CreateCompatibleBitmap(screen, 240, 64);
        ::ReleaseDC(NULL, screen);
        m_oldBitmap = ::SelectObject(m_dc, m_bitmap);
        return m_dc != NULL && m_bitmap != NULL;
    }
    virtual void Finish()
    {
        // The renderer goes before the provider that it points to.
        delete m_renderer;
        m_renderer = NULL;
        m_provider.reset();
        // The old bitmap is selected back first, as GDI does not delete a bitmap that is still
        // selected into a DC. The handles are cleared at the end, so a second call does nothing.
        if (m_dc != NULL)
        {
            ::SelectObject(m_dc, m_oldBitmap);
            ::DeleteDC(m_dc);
        }
        if (m_bitmap != NULL)
            ::DeleteObject(m_bitmap);
        m_dc = NULL;
        m_bitmap = NULL;
    }
    virtual const std::vector<Blob>& Seeds() const { return m_seeds; }
    // Every text run is drawn: a header bar's markup is short.
    virtual size_t MaxInput() const { return 64u << 10; }
    virtual std::vector<Blob> Dictionary() const
    {
        // Goes on top of the general XML dictionary: the markup's own tags, and a size of 99999
        // where the others use values such as 20.
        return { "<markup bg=\"804020\">", "</markup>", "<b>", "</b>", "<i>", "</i>", "<f s=\"20\">", "</f>",
                 "<line>", "</line>", "<icon name=\"logo\" height=\"24\" align=\"right\"/>", "&amp;", "s=\"99999\"" };
    }

    virtual Verdict Run(const Blob& input)
    {
        // The renderer reads a terminated text.
        Text text = FromUtf16Bytes(input);
        // Cuts at the first null character, so that expat, the reader and the renderer all see the
        // same text: "ab", a null and "cd" become "ab".
        text = text.substr(0, wcslen(text.c_str()));
        XmlParse expat = ParseWithExpat(ToUtf16Bytes(text), L"UTF-16LE");
        bool judged = !HasUnpairedSurrogate(text);
        // Expat's events are a fair measure only without a doctype, processing instructions or
        // unpaired surrogates. The + 1 keeps one level below the reader's limit: with a limit of
        // N, a document N - 1 deep is compared and one N deep is not.
        bool comparable = judged && expat.wellFormed && !expat.hasDoctype && !expat.hasProcessingInstruction &&
                          expat.maxDepth + 1 <= CXmlReader::MaxNestingDepth;

        ReadResult read;
        try
        {
            read = Read(text, comparable ? &expat.events : NULL);
        }
        catch (...)
        {
            return Verdict::Failed("the markup reader let an exception out");
        }
        tally.Add(!comparable ? (read.error ? "not compared, refused" : "not compared, read") : "well-formed, compared");
        // Comes before the comparable test, because staying at the last event and ending at all
        // are asked of malformed markup too.
        if (!read.mismatch.empty())
            return Verdict::Failed(read.mismatch);
        if (comparable)
        {
            if (read.error)
                return Verdict::Failed("well-formed markup refused");
            // CDATA sections are passed over, as comments are.
            std::vector<XmlEvent> events;
            for (const XmlEvent& e : expat.events)
                if (e.kind != XmlEvent::Chars || !e.cdata)
                    events.push_back(e);
            // Joined only after the CDATA events are gone, so that the text before and after a
            // dropped section counts as neighbouring.
            std::vector<XmlEvent> expected = JoinText(events);
            for (XmlEvent& e : expected)
            {
                // Names get the same conversion that Read applies. Attributes are dropped because
                // Read has already checked them one by one and stores none in its events.
                e.name = PullName(e.name);
                e.attributes.clear();
            }
            std::string diff = CompareEvents(expected, JoinText(read.events));
            if (!diff.empty())
                return Verdict::Failed("markup reader differs from expat: " + diff);
        }

        // Taken before drawing, to be compared afterwards; the font is compared by handle.
        HGDIOBJ font = ::GetCurrentObject(m_dc, OBJ_FONT);
        int mode = ::GetBkMode(m_dc);
        BOOL whole;
        try
        {
            RECT rect = { 0, 0, 240, 64 };
            whole = m_renderer->Draw(CString(text.c_str()), CDC::FromHandle(m_dc), rect);
        }
        catch (...)
        {
            return Verdict::Failed("the renderer let an exception out");
        }
        if (::GetCurrentObject(m_dc, OBJ_FONT) != font || ::GetBkMode(m_dc) != mode)
            return Verdict::Failed("the renderer left its font or background mode in the DC");
        // Equal values mean disagreement: a whole drawing must go with no error, and a partial one
        // with an error.
        if ((whole != FALSE) == read.error)
            return Verdict::Failed("the renderer and the reader disagree on whether the markup ends well");
        return Verdict();
    }

private:
    // The reader's events; with expat's events, each start tag's name and attributes are
    // asked for as expat has them.
    ReadResult Read(const Text& text, const std::vector<XmlEvent>* pExpat)
    {
        ReadResult r;
        CXmlMarkupReader reader;
        reader.Open(text.c_str());
        size_t next = 0;    // the expat event to compare the next start tag with
        // Text at depth 0, outside the root element, is not recorded, since expat reports no
        // character data there.
        int depth = 0;
        for (int n = 0;; n++)
        {
            int event = reader.Next();
            if (event == CMarkupReader::EventEnd || event == CMarkupReader::EventError)
            {
                r.error = event == CMarkupReader::EventError;
                // Asks twice more, as the last event has to repeat for as long as a caller goes on
                // asking.
                if (reader.Next() != event || reader.Next() != event)
                    r.mismatch = "the reader did not stay at its last event";
                break;
            }
            // A text of 10 units may give up to 56 events, an empty one 16. This turns an endless
            // reader into an ordinary failure with a reason, well before the watchdog would step
            // in.
            if (n > 4 * (int)text.size() + 16)
            {
                r.mismatch = "the reader gives events without end";
                break;
            }
            if (event == CMarkupReader::EventStartTag)
            {
                XmlEvent e;
                e.kind = XmlEvent::Start;
                depth++;
                if (pExpat != NULL)
                {
                    // Start tags are paired by their order alone; text and end tags are compared
                    // later in Run. If the reader gives more start tags than expat, the extra ones
                    // keep an empty name and show up there.
                    while (next < pExpat->size() && (*pExpat)[next].kind != XmlEvent::Start)
                        next++;
                    if (next < pExpat->size())
                    {
                        const XmlEvent& x = (*pExpat)[next++];
                        Text name = PullName(x.name);
                        // The reader is asked whether the tag has expat's name, and on a match the
                        // event carries that name.
                        if (!reader.IsElement(name.c_str()))
                            r.mismatch = "start tag is not " + Printable(name);
                        for (const auto& a : PullAttributes(x))
                        {
                            CString value;
                            if (!reader.GetAttribute(a.first.c_str(), value))
                                r.mismatch = "attribute " + Printable(a.first) + " missing";
                            else if (Text((LPCTSTR)value, value.GetLength()) != a.second)
                                r.mismatch = "attribute " + Printable(a.first) + " has another value";
                        }
                        CString none;
                        // A lookup that fails must also leave the value empty.
                        if (reader.GetAttribute(L"no-such-attribute-here", none) || !none.IsEmpty())
                            r.mismatch = "an attribute that is not there was found";
                        e.name = name;
                    }
                }
                r.events.push_back(e);
            }
            else if (event == CMarkupReader::EventEndTag)
            {
                XmlEvent e;
                e.kind = XmlEvent::End;
                depth--;
                r.events.push_back(e);
            }
            else if (event == CMarkupReader::EventText && depth > 0)
            {
                XmlEvent e;
                e.kind = XmlEvent::Chars;
                CString t = reader.GetText();
                // Copied by length, not up to a terminator.
                e.text.assign((LPCTSTR)t, t.GetLength());
                r.events.push_back(e);
            }
            if (!r.mismatch.empty())
                break;
        }
        reader.Close();
        // End tags are named by the start tag that they close.
        std::vector<Text> open;
        // For <a><b></b></a> the stack holds a and b, so the first end tag is named b and the
        // second a. An end tag with nothing open keeps an empty name.
        for (XmlEvent& e : r.events)
        {
            if (e.kind == XmlEvent::Start)
                open.push_back(e.name);
            else if (e.kind == XmlEvent::End && !open.empty())
            {
                e.name = open.back();
                open.pop_back();
            }
        }
        return r;
    }

    std::vector<Blob> m_seeds;
    std::unique_ptr<CImageProvider> m_provider;
    CXmlMarkupReader m_drawReader;
    // Owned here: made in Prepare and deleted in Finish.
    CMarkupRenderer* m_renderer;
    HDC m_dc = NULL;
    HBITMAP m_bitmap = NULL;
    HGDIOBJ m_oldBitmap = NULL;
};

}

FuzzTarget* MakeMarkupTarget()
{
    // The caller owns the target and must call Prepare before Run.
    return new MarkupTarget;
}
