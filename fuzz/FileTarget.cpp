// The XML file reader (CXMLFileReader), fed in blocks of random sizes that end at a guard
// page, and for a quarter of the inputs (and every replayed one) over a file on disk. Its verdict and its callbacks must be expat's own for the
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
    virtual void OnStartElement(void*, LPCTSTR name, LPCTSTR* attributes) { RecordStart(events, name, attributes); }
    virtual void OnEndElement(void*, LPCTSTR name) { RecordEnd(events, name); }
    virtual void OnCharacterData(void*, LPCTSTR text, int length) { RecordChars(events, text, length); }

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
        m_everyInput = context.replay;
        return !m_seeds.empty();
    }
    virtual const std::vector<Blob>& Seeds() const { return m_seeds; }

    virtual Verdict Run(const Blob& input)
    {
        XmlParse expat = ParseWithExpat(input, L"ISO-8859-1");
        std::vector<XmlEvent> expected = JoinText(expat.events);
        bool tooDeep = expat.maxDepth > CXMLFileReader::DefaultMaxDepth;
        tally.Add(tooDeep ? "nested beyond the bound" : expat.wellFormed ? "well-formed" : "not well-formed");

        // Through a file every fourth input: writing and reading files costs far more than
        // the parsing.
        if (m_everyInput || HashBytes(input) % 4 == 0)
        {
            if (!WriteFileBytes(m_path, input))
                return Verdict::Failed("the input file could not be written");
            RecordingHandler fileHandler;
            CXMLFileReader fileReader(&fileHandler);
            BOOL fileOk = fileReader.ParseFile(m_path.c_str());
            std::string why = Check("ParseFile", fileOk, fileReader, JoinText(fileHandler.events), expat, expected, tooDeep, false);
            if (!why.empty())
                return Verdict::Failed(why);
            tally.Add("read from a file");
        }

        // The same bytes in blocks; the sizes follow from the input, so a replay splits alike.
        Rng rng(HashBytes(input));
        std::vector<size_t> blocks;
        for (size_t at = 0; at < input.size();)
        {
            size_t left = input.size() - at;
            size_t n = rng.OneIn(4) ? left : std::min(left, rng.SmallLength(4096));
            blocks.push_back(n);
            at += n;
        }
        RecordingHandler blockHandler;
        CXMLFileReader blockReader(&blockHandler);
        BOOL blockOk = blockReader.BeginParse(NULL);
        size_t at = 0;
        for (size_t i = 0; blockOk && i < blocks.size(); i++)
        {
            const char* placed = m_fence.PlaceCopy(input.substr(at, blocks[i]));
            at += blocks[i];
            blockOk = blockReader.ParseBlock(placed, (int)blocks[i], i + 1 == blocks.size() ? TRUE : FALSE);
        }
        if (blocks.empty())
            blockOk = blockReader.ParseBlock("", 0, TRUE);
        blockReader.EndParse();
        XmlParse inBlocks = ParseWithExpatInBlocks(input, L"ISO-8859-1", blocks);
        std::string why = Check("ParseBlock", blockOk, blockReader, JoinText(blockHandler.events), inBlocks, JoinText(inBlocks.events),
                    tooDeep, true);
        if (!why.empty())
            return Verdict::Failed(why);
        return Verdict();
    }

private:
    // sameBlocks: expat had the reader's blocks too, so even the text before an error is
    // the same; otherwise that last text may end elsewhere.
    static std::string Check(const char* how, BOOL ok, const CXMLFileReader& reader, std::vector<XmlEvent> got,
                             const XmlParse& expat, std::vector<XmlEvent> expected, bool tooDeep, bool sameBlocks)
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
        if (!ok && !sameBlocks)
        {
            if (!got.empty() && got.back().kind == XmlEvent::Chars)
                got.pop_back();
            if (!expected.empty() && expected.back().kind == XmlEvent::Chars)
                expected.pop_back();
        }
        std::string diff = CompareEvents(expected, got);
        if (!diff.empty())
            return prefix + "callbacks differ from expat: " + diff;
        return "";
    }

    std::vector<Blob> m_seeds;
    std::wstring m_path;
    bool m_everyInput = false;
    FencedBuffer m_fence;
};

}

FuzzTarget* MakeFileTarget()
{
    return new FileTarget;
}
