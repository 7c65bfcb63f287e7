#pragma once
// Builds the XML elements that the program writes (documents for the server, its own data
// files) and turns a tree of them into compact UTF-16 text.
#include "afx.h"
#include "afxcoll.h"

class CXMLElement
{
public:
    CXMLElement(LPCTSTR name, BOOL ownedByParent = FALSE);
    explicit CXMLElement(BOOL ownedByParent = FALSE);
    virtual ~CXMLElement();

    // Appends the element and its subtree to output: no declaration, no indentation, no line
    // breaks of its own. reserve characters are set aside in output first (0 for children).
    virtual void ToXml(CString& output, int reserve = 0) const;
    // The element's compact text as a new string.
    CString GetXml() const;

    void SetName(LPCTSTR name);
    void SetText(LPCTSTR text);

    // An empty or null value adds nothing, so an attribute with an empty value is never written.
    void AddAttribute(LPCTSTR name, LPCTSTR value);
    // The same with the value moved in, value left empty: an embedded file's text is the
    // largest string of a document, and a copy of it would be held twice for nothing.
    void TakeAttribute(LPCTSTR name, CString& value);
    void AddAttributeInt(LPCTSTR name, int value);
    void AddAttributeInt64(LPCTSTR name, __int64 value);
    // Shortest decimal of "%f": 2.5 gives 2.5, 3.0 gives 3, 0.0000001 gives 0.
    void AddAttributeDouble(LPCTSTR name, double value);

    // Appends a child that has a name; a null or unnamed child is not added and stays the caller's.
    void AddChild(CXMLElement* child);
    // A new owned child with that name and text; it is in the tree only when the name is not empty.
    CXMLElement* AddTextChild(LPCTSTR name, LPCTSTR text);

    const CString& GetName() const { return m_name; }
    const CString& GetText() const { return m_text; }
    int GetChildCount() const { return (int)m_children.GetSize(); }
    CXMLElement* GetChild(int index) const;
    int GetAttributeCount() const { return (int)(m_attributes.GetSize() / 2); }
    CString GetAttributeName(int index) const;
    CString GetAttributeValue(int index) const;
    BOOL IsOwnedByParent() const { return m_ownedByParent; }
    BOOL IsEscaped() const { return m_escape != 0; }

protected:
    // Characters of the compact text without its entities: room set aside before it is made.
    int GetPlainLength() const;

    CPtrArray m_children;
    CStringArray m_attributes;  // name, value, name, value ...
    CString m_name;
    CString m_text;
    BOOL m_ownedByParent;
    BYTE m_escape;

private:
    CXMLElement(const CXMLElement&);
    CXMLElement& operator=(const CXMLElement&);
};
