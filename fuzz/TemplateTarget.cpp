// The template engine (CTemplateParser over CTemplateTokenizer, CExpression) on template
// texts, against a reference expander written from the template rules: the output within
// the bounds must be the reference's, an expansion that passes a bound must end in a prefix
// of it with an error said, and a tree parsed once must expand to the same text.
#include "fuzz/Fuzz.h"
#include "fuzz/Seeds.h"
#include "ui/TemplateContext.h"
#include "ui/TemplateParser.h"
#include <stdlib.h>
#include <wctype.h>
#include <memory>

namespace
{

// Opening directives stand here without their ">", since a condition may come between. No marker
// is the beginning of another, so the order of the list does not affect which one Tokenize finds.
const wchar_t* const kMarkers[] = {
    L"<#list", L"</#list>", L"${", L"}", L">", L"<#if", L"</#if>",
    L"<#choose", L"</#choose>", L"<#when", L"</#when>", L"<#else", L"</#else>",
};

Text Trim(const Text& t)
{
    size_t a = 0, b = t.size();
    while (a < b && iswspace(t[a]))
        a++;
    while (b > a && iswspace(t[b - 1]))
        b--;
    return t.substr(a, b - a);
}

// Tokens carry no kind of their own; text and marker are told apart by comparing the whole token.
bool IsMarker(const Text& t)
{
    for (const wchar_t* m : kMarkers)
        if (t == m)
            return true;
    return false;
}

// Cuts the text at each marker and keeps what lies between as one token: "<#if n=1>x</#if>" gives
// "<#if", " n=1", ">", "x", "</#if>". Empty stretches give no token, so two text tokens never
// follow each other.
std::vector<Text> Tokenize(const Text& text)
{
    std::vector<Text> out;
    Text pending;
    size_t i = 0;
    while (i < text.size())
    {
        const wchar_t* hit = NULL;
        for (const wchar_t* m : kMarkers)
        {
            if (text.compare(i, wcslen(m), m) == 0)
            {
                hit = m;
                break;
            }
        }
        if (hit != NULL)
        {
            if (!pending.empty())
                out.push_back(pending);
            pending.clear();
            out.push_back(hit);
            i += wcslen(hit);
            continue;
        }
        // A byte order mark is dropped wherever it stands in the text, not only at the start.
        if (text[i] != 0xFEFF)
            pending += text[i];
        i++;
    }
    if (!pending.empty())
        out.push_back(pending);
    return out;
}

// The context both sides read from.
struct Values
{
    // The values are picked for the paths of the expander: "3,5" for the decimal comma in Number,
    // the long text for Wrap, "R&D <b>" to show that values go out unescaped.
    std::map<Text, Text> values = {
        { L"user", L"Kari" }, { L"status", L"open" }, { L"n", L"3,5" }, { L"amp", L"R&D <b>" },
        { L"long", L"alpha beta gamma delta epsilon" }, { L"empty", L"" },
    };
    // An unknown name gives the same empty text as the name "empty".
    Text Get(const Text& name) const
    {
        auto it = values.find(name);
        return it != values.end() ? it->second : Text();
    }
    bool IsTrue(const Text& name) const { return name == L"online" || name == L"yes"; }
};

class CFuzzContext : public CTemplateContext
{
public:
    explicit CFuzzContext(const Values& v) : m_values(v) {}
    virtual CString GetValue(const CString& name)
    {
        Text t = m_values.Get(Text((LPCTSTR)name, name.GetLength()));
        return CString(t.c_str(), (int)t.size());
    }
    virtual BOOL IsTrue(const CString& name) { return m_values.IsTrue(Text((LPCTSTR)name, name.GetLength())); }

private:
    // Held by reference, so the Values must outlive the context.
    const Values& m_values;
};

struct Node
{
    enum Kind { Root, TextNode, Variable, Condition, Choose, Else, List } kind = Root;
    Text text;          // text, variable name, condition
    // Zero means that the value is not wrapped.
    long width = 0;
    // False for a blank condition, as in "<#if>"; Expand then leaves the whole block out.
    bool hasCondition = false;
    std::vector<std::unique_ptr<Node>> children;
};

// Works in one go from the constructor: tokens, then a tree, then the text in out. It applies no
// bound on the length or the number of elements, so out is the full text against which a cut
// expansion can be checked as a prefix.
class Reference
{
public:
    Reference(const Text& templ, bool skipNewlines, const Values& values) : m_values(values), m_skip(skipNewlines)
    {
        m_tokens = Tokenize(templ);
        Parse(m_root, NULL, 0);
        // The expansion's own scope and the root's.
        m_elements = 1;
        Expand(m_root);
    }

    Text out;
    // Set when a complete directive was refused for its depth; out then holds the directive's
    // marker as plain text.
    bool tooDeep = false;
    long long elements() const { return m_elements; }

private:
    bool IsText(size_t i) const { return i < m_tokens.size() && !IsMarker(m_tokens[i]); }

    // Reads tokens into parent until its closing marker, which is left for the caller to step
    // over. All levels of the recursion share m_i. A directive that is never closed simply takes
    // the rest of the template.
    void Parse(Node& parent, const wchar_t* end, int depth)
    {
        while (m_i < m_tokens.size())
        {
            const Text token = m_tokens[m_i];
            // Only a token that is exactly one newline is skipped, such as one between two
            // directives. The newline in "a\n" stays, and so does "\r\n".
            if (m_skip && token == L"\n")
            {
                m_i++;
                continue;
            }
            // Only the innermost open directive's marker ends this level. A "</#if>" directly
            // inside "<#choose>" falls through to the end of the loop and becomes text.
            if (end != NULL && token == end)
                return;
            if (token == L"${")
            {
                // A variable is exactly three tokens. For "${}" or "${a>b}" the "${" becomes text
                // and the tokens after it are read on their own, so the output shows the source
                // unchanged.
                if (IsText(m_i + 1) && m_i + 2 < m_tokens.size() && m_tokens[m_i + 2] == L"}")
                {
                    Text inner = m_tokens[m_i + 1];
                    size_t colon = inner.find(L':');
                    auto node = std::make_unique<Node>();
                    node->kind = Node::Variable;
                    node->text = Trim(colon == Text::npos ? inner : inner.substr(0, colon));
                    // "${long:40}" gives the name "long" and the width 40. The first colon
                    // divides, and a width that is no number becomes 0, which means no wrapping.
                    node->width = colon == Text::npos ? 0 : _wtol(Trim(inner.substr(colon + 1)).c_str());
                    parent.children.push_back(std::move(node));
                    m_i += 3;
                }
                else
                    AddText(parent, token);
                continue;
            }
            bool condition = token == L"<#if" || token == L"<#when";
            bool group = token == L"<#choose" || token == L"<#else";
            if (condition || group || token == L"<#list")
            {
                // j looks for the ">" that ends the opening directive, past at most one text
                // token. "<#choose" and "<#else" accept only blank text there, so "<#else x>" is
                // not a directive. As ">" is a marker, "<#if a>b>" has the condition "a" and a
                // body that starts with "b>".
                size_t j = m_i + 1;
                if (IsText(j) && (!group || Trim(m_tokens[j]).empty()))
                    j++;
                bool closed = j < m_tokens.size() && m_tokens[j] == L">";
                // The outermost directive is read at depth 0, so MaxNestingDepth levels are
                // accepted and the next one is refused. An unclosed opening does not count as too
                // deep, as it would be text at any depth.
                if (closed && depth >= CTemplateParser::MaxNestingDepth)
                    tooDeep = true;
                if (!closed || depth >= CTemplateParser::MaxNestingDepth)
                {
                    // Only the opening marker becomes text. What follows is read as part of the
                    // parent, so the closing marker of a refused directive can close a parent of
                    // the same kind.
                    AddText(parent, token);
                    continue;
                }
                // j is m_i + 2 just when a text token was passed; "<#if>" gives an empty text.
                Text text = j == m_i + 2 ? m_tokens[m_i + 1] : Text();
                auto node = std::make_unique<Node>();
                const wchar_t* own;
                if (condition)
                {
                    node->kind = Node::Condition;
                    node->text = Trim(text);
                    node->hasCondition = !node->text.empty();
                    own = token == L"<#if" ? L"</#if>" : L"</#when>";
                }
                else if (token == L"<#choose")
                {
                    node->kind = Node::Choose;
                    own = L"</#choose>";
                }
                else if (group)
                {
                    node->kind = Node::Else;
                    own = L"</#else>";
                }
                else
                {
                    node->kind = Node::List;
                    own = L"</#list>";
                }
                // The reference stays good after the move, because the node itself lives on the
                // heap and only its pointer goes into the vector.
                Node& added = *node;
                parent.children.push_back(std::move(node));
                m_i = j + 1;
                Parse(added, own, depth + 1);
                // Steps over the closing marker. When the tokens ran out, m_i goes past the end,
                // which the checks against m_tokens.size() allow for.
                m_i++;
                continue;
            }
            AddText(parent, token);
        }
    }

    void AddText(Node& parent, const Text& text)
    {
        auto node = std::make_unique<Node>();
        node->kind = Node::TextNode;
        node->text = text;
        parent.children.push_back(std::move(node));
        m_i++;
    }

    // Takes decimal comma and point alike: "3,5" gives 3.5. Text that does not begin with a number
    // gives 0.
    static double Number(Text t)
    {
        for (wchar_t& c : t)
            if (c == L',')
                c = L'.';
        return wcstod(t.c_str(), NULL);
    }

    bool Evaluate(const Text& text) const
    {
        if (_wcsicmp(text.c_str(), L"true") == 0)
            return true;
        if (_wcsicmp(text.c_str(), L"false") == 0)
            return false;
        // The operators are tried in this order, not by their place in the text. "!=" must come
        // before "=", or "status!=open" would be split at its "=" and look up the name "status!".
        const wchar_t* ops[] = { L"!=", L"=", L"&lt;", L"&gt;" };
        for (int k = 0; k < 4; k++)
        {
            size_t at = text.find(ops[k]);
            if (at == Text::npos)
                continue;
            Text left = Trim(text.substr(0, at));
            Text right = Trim(text.substr(at + wcslen(ops[k])));
            // Strips the run of the same quote at both ends: "'open'" and "'open" both give
            // "open", and a value of quotes alone gives an empty text.
            if (!right.empty() && (right[0] == L'"' || right[0] == L'\''))
            {
                wchar_t q = right[0];
                size_t a = right.find_first_not_of(q);
                right = a == Text::npos ? Text() : right.substr(a, right.find_last_not_of(q) - a + 1);
            }
            // The left side is a name to look up, the right side is literal. With "n" as "3,5",
            // "n=3.5" is false, since equality compares text, while "n&gt;3" compares 3.5 with 3
            // and is true.
            Text value = m_values.Get(left);
            double d = Number(value) - Number(right);
            switch (k)
            {
            case 0: return value != right;
            case 1: return value == right;
            case 2: return d < 1e-15;
            default: return d > 1e-15;
            }
        }
        // Reached only when no operator was found, so a leading "!" here is a negation, as in
        // "!online".
        if (!text.empty() && text[0] == L'!')
            return !m_values.IsTrue(Trim(text.substr(1)));
        return m_values.IsTrue(text);
    }

    // Character by character: the line that first measures more than the width breaks at its
    // last space.
    static Text Wrap(const Text& value, long width)
    {
        HDC hdc = ::GetDC(NULL);
        int dpi = ::GetDeviceCaps(hdc, LOGPIXELSX);
        auto measure = [&](const Text& t) {
            SIZE size = { 0, 0 };
            if (!t.empty())
                ::GetTextExtentPoint32W(hdc, t.c_str(), (int)t.size(), &size);
            long long m = size.cx < 0 ? -(long long)size.cx : size.cx;
            // Turns device pixels into units of 1/96 inch, rounded to the nearest: at 120 dpi, 51
            // pixels give (4896 + 60) / 120 = 41. The sign is taken off first so that a negative
            // size rounds alike.
            long long u = (m * 96 + dpi / 2) / dpi;
            return size.cx < 0 ? -u : u;
        };
        Text result;
        if (measure(value) <= width)
            result = value;
        else
        {
            Text line;
            size_t i = 0;
            while (i < value.size())
            {
                line += value[i++];
                if (measure(line) <= width)
                    continue;
                size_t space = line.rfind(L' ');
                if (space != Text::npos)
                {
                    // Goes back to just after the space. If "alpha be" is the first to be too
                    // wide, the space is at 5 and i goes from 8 back by 8 - 5 - 1 = 2 to the "b";
                    // the line becomes "alpha" and the space is lost. At least the space is
                    // consumed each time, so the loop ends. Without a space the line breaks after
                    // the character that was too much.
                    i -= line.size() - space - 1;
                    line.erase(space);
                }
                result += line + L"\r\n";
                line.clear();
            }
            result += line;
        }
        ::ReleaseDC(NULL, hdc);
        return result;
    }

    // Appends the node's text to out and tells whether the node was taken, which matters only to
    // an enclosing Choose. A condition that holds counts as taken even if its body gives nothing.
    bool Expand(const Node& node)
    {
        // Counted before the condition is looked at, so a false condition costs one element, but
        // its children cost none.
        m_elements++;
        switch (node.kind)
        {
        case Node::TextNode:
            out += node.text;
            return true;
        case Node::Variable:
        {
            Text value = m_values.Get(node.text);
            out += node.width != 0 ? Wrap(value, node.width) : value;
            return true;
        }
        case Node::Condition:
            if (!node.hasCondition || !Evaluate(node.text))
                return false;
            for (const auto& c : node.children)
                Expand(*c);
            return true;
        case Node::Choose:
            // The first child taken ends the choice, and text or a variable counts as taken. With
            // newlines not skipped, a "\n" right after "<#choose>" is therefore the only thing
            // expanded.
            for (const auto& c : node.children)
                if (Expand(*c))
                    return true;
            return false;
        // Root, Else and List expand all their children once; the text in a list's head has no
        // effect.
        default:
            for (const auto& c : node.children)
                Expand(*c);
            return true;
        }
    }

    const Values& m_values;
    bool m_skip;
    std::vector<Text> m_tokens;
    size_t m_i = 0;
    Node m_root;
    long long m_elements = 0;
};

class TemplateTarget : public FuzzTarget
{
public:
    virtual const char* Name() const { return "template"; }
    virtual bool IsWide() const { return true; }

    virtual bool Prepare(FuzzContext& context)
    {
        // Run reads its input as UTF-16, so the seeds are brought into that form first.
        for (const Seed* s : SeedsNamed(context, { "file/template-*" }))
            m_seeds.push_back(ToUtf16Bytes(DecodeSeedText(s->bytes)));
        return !m_seeds.empty();
    }
    virtual const std::vector<Blob>& Seeds() const { return m_seeds; }
    // Long enough for an expansion to pass its bounds of elements and characters.
    virtual size_t MaxInput() const { return 256u << 10; }
    virtual std::vector<Blob> Dictionary() const
    {
        return { "${", "}", ">", "<#if", "</#if>", "<#choose", "</#choose>", "<#when", "</#when>", "<#else",
                 "</#else>", "<#list", "</#list>", "${user}", "${long:40}", " as ", "&lt;", "&gt;", "!=", "=",
                 "\"", "'", "!online", "\n", "\xEF\xBB\xBF" };
    }

    virtual Verdict Run(const Blob& input)
    {
        // A template is a terminated text.
        Text templ = FromUtf16Bytes(input);
        templ = templ.substr(0, wcslen(templ.c_str()));
        // Taken from the input's hash, so a replay of the input uses the same setting.
        bool skip = (HashBytes(input) & 1) != 0;
        Reference reference(templ, skip, m_values);
        // Reaching a bound exactly is still within it; only going beyond must cut the expansion.
        bool expectCut = reference.out.size() > (size_t)MaxExpandedLength || reference.elements() > MaxExpandedElements;
        tally.Add(expectCut ? "passes a bound" : reference.tooDeep ? "nested too deeply" : "within the bounds");

        CFuzzContext context(m_values);
        CString templateText(templ.data(), (int)templ.size());
        CString out;
        CTemplateParser parser(&context, skip);
        BOOL within = parser.Expand(templateText, out);
        Text got((LPCTSTR)out, out.GetLength());
        std::string why = Check("Expand", within, parser.GetError(), got, reference, expectCut);
        if (!why.empty())
            return Verdict::Failed(why);

        CTemplateRootElement root;
        CTemplateParser first(&context, skip);
        BOOL parsed = first.Parse(templateText, &root);
        // Parse answers for the nesting alone. A template that passes a bound on expansion must
        // still parse.
        if (parsed != !reference.tooDeep)
            return Verdict::Failed("Parse said the template nested too deeply where it did not, or the other way");
        CTemplateParser second(&context, skip);
        CString again;
        // The tree is expanded even after Parse returned FALSE, because the text for a template
        // nested too deeply is compared as well. The call must stay on the left of "&&" for that.
        BOOL againWithin = second.ExpandParsed(&root, again) && parsed;
        // Either parser may hold the error: the first for the nesting, the second for a bound.
        // Check wants one whenever the result is FALSE.
        why = Check("ExpandParsed", againWithin, second.GetError().IsEmpty() ? first.GetError() : second.GetError(),
                    Text((LPCTSTR)again, again.GetLength()), reference, expectCut);
        return why.empty() ? Verdict() : Verdict::Failed(why);
    }

private:
    // Returns an empty string when all holds, otherwise what went wrong, with who naming the call.
    static std::string Check(const char* who, BOOL within, const CString& error, const Text& got,
                             const Reference& reference, bool expectCut)
    {
        std::string w(who);
        if (within != error.IsEmpty())
            return w + (within ? " said an error and returned TRUE" : " returned FALSE without an error");
        if (!expectCut)
        {
            if (within && reference.tooDeep)
                return w + " took directives nested too deeply";
            if (!within && !reference.tooDeep)
                return w + " stopped within the bounds: " + Narrow(Text((LPCTSTR)error));
            // Asked also of a template nested too deeply: it returns FALSE with an error, but its
            // text must be complete.
            if (got != reference.out)
                return w + " gave \"" + Printable(got) + "\" instead of \"" + Printable(reference.out) + "\"";
            return "";
        }
        if (within)
            return w + " passed a bound without saying so";
        if (got.size() > (size_t)MaxExpandedLength)
            return w + " gave more than the bound of characters";
        if (reference.out.compare(0, got.size(), got) != 0)
        {
            size_t at = 0;
            while (at < got.size() && got[at] == reference.out[at])
                at++;
            // Shows the difference with up to 40 characters before it: at 100, the excerpt runs
            // from 60 to 139.
            size_t from = at < 40 ? 0 : at - 40;
            return w + " cut at a bound gave other text than the reference's beginning, at " + std::to_string(at) +
                   " of " + std::to_string(got.size()) + ": \"" + Printable(got.substr(from, 80)) + "\" instead of \"" +
                   Printable(reference.out.substr(from, 80)) + "\"";
        }
        return "";
    }

    std::vector<Blob> m_seeds;
    // Shared by the reference and the engine's context, so that both expand with the same values.
    Values m_values;
};

}

FuzzTarget* MakeTemplateTarget()
{
    return new TemplateTarget;
}
