#pragma once
// The tree a template is parsed into. Each element appends its text to the output when it
// is expanded; an element owns its children and deletes them with itself.
//
// Expansion is bounded on its thread: elements nested deeper than MaxExpansionDepth,
// more than MaxExpandedElements elements, or more than MaxExpandedLength characters stop
// it, expansions started by a context while it expands a value included. So a template, or
// a value that a context makes by expanding a template that refers to it again, ends at
// the bound instead of running away.
#include "afx.h"
#include "afxcoll.h"

class CTemplateContext;
class CExpression;

enum
{
    MaxExpansionDepth = 64,
    MaxExpandedElements = 16384,
    MaxExpandedLength = 16384
};

class CTemplateElement : public CObject
{
    DECLARE_DYNAMIC(CTemplateElement)
public:
    CTemplateElement();
    virtual ~CTemplateElement();

    // The element takes ownership of pChild; adding an element to itself is refused.
    virtual void AddChild(CTemplateElement* pChild);
    virtual CPtrArray& GetChildren();
    // Appends the element's text to out. FALSE when a condition does not hold, which is
    // what a choice looks for; TRUE otherwise.
    virtual BOOL Expand(CString& out, CTemplateContext* pContext);

protected:
    void ExpandChildren(CString& out, CTemplateContext* pContext);

    CPtrArray m_children;
};

class CTemplateRootElement : public CTemplateElement
{
};

class CTemplateTextElement : public CTemplateElement
{
public:
    explicit CTemplateTextElement(const CString& text);
    virtual BOOL Expand(CString& out, CTemplateContext* pContext);
    const CString& GetText() const { return m_strText; }

private:
    CString m_strText;
};

// "${name}" or "${name:width}": the value, word-wrapped to width (pixels at 96 dpi, 0 for
// none) with "\r\n" between its lines, measured in a device context of the main window.
class CTemplateVariableElement : public CTemplateElement
{
public:
    CTemplateVariableElement(const CString& name, int nWidth);
    virtual BOOL Expand(CString& out, CTemplateContext* pContext);
    const CString& GetName() const { return m_strName; }
    int GetWidth() const { return m_nWidth; }

private:
    CString m_strName;
    int m_nWidth;
};

// "<#if" and "<#when": the children when the expression holds. The element owns the
// expression; without one the condition never holds.
class CConditionElement : public CTemplateElement
{
    DECLARE_DYNAMIC(CConditionElement)
public:
    explicit CConditionElement(CExpression* pExpression);
    virtual ~CConditionElement();
    virtual BOOL Expand(CString& out, CTemplateContext* pContext);
    CExpression* GetExpression() const { return m_pExpression; }

private:
    CExpression* m_pExpression;
};

// "<#choose": the children in order until one expands as holding.
class CTemplateChooseElement : public CTemplateElement
{
public:
    virtual BOOL Expand(CString& out, CTemplateContext* pContext);
};

class CElseElement : public CTemplateElement
{
    DECLARE_DYNAMIC(CElseElement)
};

// "<#list" list "as" item: the context offers no way to walk a list, so the body is
// expanded once, as a group, without the item's name bound.
class CTemplateListElement : public CTemplateElement
{
public:
    CTemplateListElement(const CString& listName, const CString& itemName);
    const CString& GetListName() const { return m_strListName; }
    const CString& GetItemName() const { return m_strItemName; }

private:
    CString m_strListName;
    CString m_strItemName;
};

// One element's part of a bounded expansion. The outermost scope on a thread starts a new
// budget; IsCut tells whether a bound has been passed since, after which elements expand
// nothing more.
class CTemplateExpansionScope
{
public:
    CTemplateExpansionScope();
    ~CTemplateExpansionScope();

    BOOL IsCut() const;
    // Which bound stopped the expansion, CutNone while none has.
    enum CutReason { CutNone, CutDepth, CutElements, CutLength };
    static CutReason GetCutReason();
    // Appends what the output budget still allows; FALSE when text did not fit whole.
    static BOOL Append(CString& out, const CString& text);
    // The characters that the budget still allows.
    static int Remaining();

private:
    CTemplateExpansionScope(const CTemplateExpansionScope&) = delete;
    CTemplateExpansionScope& operator=(const CTemplateExpansionScope&) = delete;
};
