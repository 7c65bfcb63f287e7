// The XML file reader (CXMLFileReader), over a file on disk and fed in blocks of random
// sizes that end at a guard page. Its verdict and its callbacks must be expat's own for the
// same bytes, read as ISO-8859-1; only nesting beyond its bound may fail in addition.
#include "fuzz/Fuzz.h"
#include "fuzz/Seeds.h"
#include "fuzz/XmlCompare.h"
#include "messaging/XMLFileReader.h"

namespace
{

class RecordingHandler : public CXMLElementHandler
{
public:
    virtual void OnStartElement(void*, LPCTSTR name, LPCTSTR* attributes)
    {
        XmlEvent e;
        e.kind = XmlEvent::Start;
        e.name = name;
        for (int i = 0; attributes != NULL && attributes[i] != NULL; i += 2)
            e.attributes.push_back(std::make_pair(Text(attributes[i]), Text(attributes[i + 1])));
        events.push_back(e);
    }
    virtual void OnEndElement(void*, LPCTSTR name)
    {
        XmlEvent e;
        e.kind = XmlEvent::End;
        e.name = name;
        events.push_back(e);
    }
    virtual void OnCharacterData(void*, LPCTSTR text, int length)
    {
        XmlEvent e;
        e.kind = XmlEvent::Chars;
        e.text.assign(text, (size_t)length);
        events.push_back(e);
    }

    std::vector<XmlEvent> events;
};

class FileTarget : public FuzzTarget
{
public:
    FileTarget() : m_fence(4u << 20) {}

    virtual const char* Name() const { return "file"; }

    virtual bool Prepare(FuzzContext& context)
    {
        for (const Seed* s : SeedsNamed(context, { "*.xml", "*.dat", "*.msg", "file/stream-*" }))
            m_seeds.push_back(s->bytes);
        m_path = context.scratch + L"\\file-input.xml";
        return !m_seeds.empty();
    }
    virtual const std::vector<Bytes>& Seeds() const { return m_seeds; }

    virtual Verdict Run(const Bytes& input)
    {
        XmlParse expat = ParseWithExpat(input, L"ISO-8859-1");
        std::vector<XmlEvent> expected = JoinText(expat.events);
        bool tooDeep = expat.maxDepth > CXMLFileReader::DefaultMaxDepth;
        tally.Add(tooDeep ? "nested beyond the bound" : expat.wellFormed ? "well-formed" : "not well-formed");

        if (!WriteWholeFile(m_path, input))
            return Verdict::Failed("the input file could not be written");
        RecordingHandler fileHandler;
        CXMLFileReader fileReader(&fileHandler);
        BOOL fileOk = fileReader.ParseFile(m_path.c_str());
        std::string why = Check("ParseFile", fileOk, fileReader, JoinText(fileHandler.events), expat, expected, tooDeep);
        if (!why.empty())
            return Verdict::Failed(why);

        // The same bytes in blocks; the sizes follow from the input, so a replay splits alike.
        Rng rng(HashBytes(input));
        RecordingHandler blockHandler;
        CXMLFileReader blockReader(&blockHandler);
        BOOL blockOk = blockReader.BeginParse(NULL);
        size_t at = 0;
        while (blockOk)
        {
            size_t left = input.size() - at;
            size_t n = rng.OneIn(4) ? left : std::min(left, rng.SmallLength(4096));
            Bytes block = input.substr(at, n);
            const char* placed = m_fence.PlaceCopy(block);
            at += n;
            bool last = at == input.size();
            blockOk = blockReader.ParseBlock(placed, (int)n, last ? TRUE : FALSE);
            if (last)
                break;
        }
        blockReader.EndParse();
        why = Check("ParseBlock", blockOk, blockReader, JoinText(blockHandler.events), expat, expected, tooDeep);
        if (!why.empty())
            return Verdict::Failed(why);
        return Verdict();
    }

private:
    static std::string Check(const char* how, BOOL ok, const CXMLFileReader& reader, const std::vector<XmlEvent>& got,
                             const XmlParse& expat, const std::vector<XmlEvent>& expected, bool tooDeep)
    {
        std::string prefix = std::string(how) + ": ";
        if ((ok != FALSE) == (reader.HasFailed() != FALSE))
            return prefix + "result and HasFailed disagree";
        if (!ok && reader.GetErrorText().IsEmpty())
            return prefix + "failed without a reason";
        if (tooDeep)
        {
            if (ok)
                return prefix + "nesting beyond the bound was accepted";
            // Everything before the refusal is expat's; the last text may be cut.
            if (got.size() > expected.size())
                return prefix + "more events than expat before the refusal";
            for (size_t i = 0; i + 1 < got.size(); i++)
                if (!CompareEvents({ expected[i] }, { got[i] }).empty())
                    return prefix + "before the refusal: " + CompareEvents({ expected[i] }, { got[i] });
            return "";
        }
        if ((ok != FALSE) != expat.wellFormed)
            return prefix + (ok ? "accepted what expat refuses (error " + std::to_string(expat.errorCode) + ")"
                                : "refused what expat accepts: " + Narrow(Text((LPCTSTR)reader.GetErrorText())));
        std::string diff = CompareEvents(expected, got);
        if (!diff.empty())
            return prefix + "callbacks differ from expat: " + diff;
        return "";
    }

    std::vector<Bytes> m_seeds;
    std::wstring m_path;
    FencedBuffer m_fence;
};

}

FuzzTarget* MakeFileTarget()
{
    return new FileTarget;
}
