#pragma once
// A document as expat reads it, for tests that check what the program wrote element by
// element: each element's name, its attributes in document order and its children.
#include <expat.h>

#include <string>
#include <utility>
#include <vector>

namespace xmltest
{

struct Node
{
    std::wstring name;
    std::vector<std::pair<std::wstring, std::wstring>> attributes;
    std::vector<Node> children;

    std::vector<std::wstring> AttributeNames() const
    {
        std::vector<std::wstring> names;
        for (const auto& a : attributes)
            names.push_back(a.first);
        return names;
    }
    std::wstring Attr(const wchar_t* pszName) const
    {
        for (const auto& a : attributes)
            if (a.first == pszName)
                return a.second;
        return L"<none>";
    }
};

// The root of the bytes in that encoding ("UTF-8", "ISO-8859-1"); a root named
// "<unreadable>" when expat refused them.
inline Node ParseXml(const std::string& bytes, const XML_Char* encoding)
{
    struct State
    {
        Node root;
        std::vector<Node*> open;
    } state;
    XML_Parser parser = XML_ParserCreate(encoding);
    XML_SetUserData(parser, &state);
    XML_SetElementHandler(
        parser,
        [](void* pData, const XML_Char* name, const XML_Char** attrs) {
            State* s = (State*)pData;
            Node* pNode = &s->root;
            if (!s->open.empty())
            {
                s->open.back()->children.push_back(Node());
                pNode = &s->open.back()->children.back();
            }
            pNode->name = name;
            for (int i = 0; attrs[i] != NULL; i += 2)
                pNode->attributes.push_back({ attrs[i], attrs[i + 1] });
            s->open.push_back(pNode);
        },
        [](void* pData, const XML_Char*) { ((State*)pData)->open.pop_back(); });
    if (XML_Parse(parser, bytes.data(), (int)bytes.size(), 1) != XML_STATUS_OK)
        state.root.name = L"<unreadable>";
    XML_ParserFree(parser);
    return state.root;
}

} // namespace xmltest
