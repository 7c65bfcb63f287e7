#pragma once
// Shared parts of the fuzz program: the random source, what one input came to, the readers
// under test (targets), expat's view of a document, and reference codecs to compare with.
#include <windows.h>
#include <stdint.h>
#include <map>
#include <string>
#include <vector>
#include "support/TempDir.h"

typedef std::string Blob;
typedef std::wstring Text;

// xoshiro256**, seeded through splitmix64: the same seed gives the same inputs everywhere.
class Rng
{
public:
    explicit Rng(uint64_t seed = 1) { Seed(seed); }
    void Seed(uint64_t seed);
    uint64_t Next();
    // 0 .. n-1; 0 for n 0.
    size_t Below(size_t n) { return n == 0 ? 0 : (size_t)(Next() % n); }
    bool OneIn(unsigned n) { return Below(n) == 0; }
    // A length that is mostly small: 1, 2, 4 ... up to limit.
    size_t SmallLength(size_t limit);

private:
    uint64_t m_s[4];
};

// What one input came to.
struct Verdict
{
    enum Kind { Pass, Fail, Known };
    Kind kind = Pass;
    std::string what;           // why it failed, or the known class it fell into

    static Verdict Failed(const std::string& why) { Verdict v; v.kind = Fail; v.what = why; return v; }
    static Verdict KnownFault(const std::string& cls) { Verdict v; v.kind = Known; v.what = cls; return v; }
};

// Counters a target keeps while it runs; printed with its figures.
struct Tally
{
    std::map<std::string, long long> counts;
    void Add(const char* name, long long n = 1) { counts[name] += n; }
};

// Faults that are known and mended elsewhere: with tolerate set, an input that shows only
// such a fault passes as "known" (or is not run when running it would end the program).
struct KnownFaults
{
    bool tolerate = true;
};

struct Seed
{
    std::string name;
    Blob bytes;
};

// Everything a target may use: the seed documents, a scratch folder of its own, the
// random source of the current input.
struct FuzzContext
{
    std::vector<Seed> seeds;            // files and generated documents, by name
    std::wstring scratch;               // a fresh folder that only this run uses
    KnownFaults known;
    bool verbose = false;
    bool replay = false;                // one input, run through every check there is
};

class FuzzTarget
{
public:
    virtual ~FuzzTarget() {}
    virtual const char* Name() const = 0;
    // Inputs of UTF-16 units (stored as UTF-16LE bytes) instead of bytes.
    virtual bool IsWide() const { return false; }
    // Picks the seeds and prepares what the runs share. FALSE stops the run.
    virtual bool Prepare(FuzzContext& context) = 0;
    virtual const std::vector<Blob>& Seeds() const = 0;
    // Seeds that are costly to run (a payload of megabytes): run once each and picked rarely.
    virtual std::vector<Blob> RareSeeds() const { return {}; }
    // The longest input the target takes; longer ones are cut. A reader that handles each
    // element at some cost in files is given less than one that only parses.
    virtual size_t MaxInput() const { return 4u << 20; }
    // Tokens worth inserting into inputs of this target.
    virtual std::vector<Blob> Dictionary() const { return {}; }
    // Runs one input through the reader and compares with what it should have done.
    virtual Verdict Run(const Blob& input) = 0;
    // Cleans up what Prepare set up.
    virtual void Finish() {}
    Tally tally;
};

// The targets, each made on first use.
FuzzTarget* MakePullTarget();
FuzzTarget* MakeFileTarget();
FuzzTarget* MakeCompressedTarget();
FuzzTarget* MakeBase64Target();
FuzzTarget* MakeStreamTarget();
FuzzTarget* MakeDownlinkTarget();

// ---------------------------------------------------------------------------------------
// Text helpers.

Text FromUtf16Bytes(const Blob& bytes);
Blob ToUtf16Bytes(const Text& text);
// Blob as ISO-8859-1 characters.
Text Widen(const Blob& bytes);
// UTF-8 when the bytes are valid UTF-8, else ISO-8859-1.
Text DecodeSeedText(const Blob& bytes);
// Printable form for reports, cut to limit characters.
std::string Printable(const Text& text, size_t limit = 200);
std::string Printable(const Blob& bytes, size_t limit = 200);
std::string Narrow(const Text& text);
bool EqualsNoCase(const Text& a, const wchar_t* b);

// ---------------------------------------------------------------------------------------
// expat's view of a document.

struct XmlEvent
{
    enum Kind { Start, End, Chars, Complete };     // Complete: a top-level element of the stream ended
    Kind kind;
    Text name;                                      // Start, End
    std::vector<std::pair<Text, Text>> attributes;  // Start, in document order
    Text text;                                      // Chars
    bool cdata = false;                             // Chars inside a CDATA section
};

struct XmlParse
{
    bool wellFormed = false;
    int errorCode = 0;
    std::vector<XmlEvent> events;   // up to the error; adjacent text of one kind joined
    bool hasDoctype = false;
    bool hasProcessingInstruction = false;
    int maxDepth = 0;
};

// encoding: as expat's XML_ParserCreate takes it (L"UTF-16LE", L"ISO-8859-1"). With prime,
// those bytes are parsed first without their events (the stream's "<stream> "). isFinal
// FALSE parses as the stream does: the document is never ended.
XmlParse ParseWithExpat(const Blob& bytes, const wchar_t* encoding, bool isFinal = true, const Blob& prime = Blob());
// The same, fed in blocks of these sizes (the rest in a last block). Before an error expat
// reports text up to where a block ended, so a reader fed in blocks compares with this.
XmlParse ParseWithExpatInBlocks(const Blob& bytes, const wchar_t* encoding, const std::vector<size_t>& blocks,
                                bool isFinal = true, const Blob& prime = Blob());
// A UTF-16 unit of a surrogate pair without its other half. expat's UTF-16 decoder takes any
// high surrogate together with the unit after it, so its verdict on such text says nothing.
bool HasUnpairedSurrogate(const Text& text);
// The document is well-formed XML by expat's verdict.
bool IsWellFormed(const Blob& bytes, const wchar_t* encoding);

// ---------------------------------------------------------------------------------------
// Reference codecs, written from the rules and not from the code under test.

// Base64 decoding: the first "=" ends the text, characters outside the alphabet are
// skipped, one character left over makes the text invalid (FALSE).
bool ReferenceBase64Decode(const Text& text, Blob& out);
bool ReferenceBase64Decode(const Blob& text, Blob& out);
Blob ReferenceBase64Encode(const Blob& bytes);
// TLBase64Decode into capacity bytes: 1 done, -1 a group would not fit, -2 invalid.
int ReferenceBase64DecodeInto(const Blob& text, int capacity, Blob& out);

// zlib's uncompress into at most capacity bytes: the zlib result code.
int ReferenceInflate(const Blob& compressed, int capacity, Blob& out);
// zlib's compress at the default level.
Blob ReferenceDeflate(const Blob& bytes);

// ---------------------------------------------------------------------------------------
// Files (the tests' own helpers do the reading, writing and removing).


// A file in a tree, as a snapshot sees it.
struct FileState
{
    ULONGLONG size = 0;
    FILETIME written = {};
    uint64_t hash = 0;      // of the content, when the snapshot read it
    bool operator==(const FileState& o) const
    {
        return size == o.size && hash == o.hash && written.dwLowDateTime == o.written.dwLowDateTime &&
               written.dwHighDateTime == o.written.dwHighDateTime;
    }
    bool operator!=(const FileState& o) const { return !(*this == o); }
};
// Every file below root (relative paths, in lower case), with sizes and write times; with
// contents the files are read and hashed as well.
std::map<std::wstring, FileState> SnapshotTree(const std::wstring& root, bool contents);
uint64_t HashBytes(const Blob& bytes);

// ---------------------------------------------------------------------------------------
// Memory with a guard page right behind it: reading or writing one byte past the end of a
// buffer placed by Place faults at once, so an overrun shows as a crash of the input.

class FencedBuffer
{
public:
    explicit FencedBuffer(size_t capacity);
    ~FencedBuffer();
    // size bytes that end right at the guard page; size up to the capacity.
    BYTE* Place(size_t size);
    // A copy of bytes that ends at the guard page.
    const char* PlaceCopy(const Blob& bytes);

private:
    BYTE* m_base;
    size_t m_capacity;
};
