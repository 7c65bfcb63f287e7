#pragma once
// Where a record's element goes. Each record spells its element out once, as a Write over a
// sink, and that one spelling serves both ways out: a new element tree (documents, the
// stream) and an open file, which then takes the records one by one without building their
// elements first (the user's files hold thousands of them).
#include "afx.h"

class CXMLElement;
class CXMLFileWriter;

// Builds the tree; Take hands the first element started over to the caller.
class CElementSink
{
public:
    // bOwnedByParent: the flag of the tree's root (its children always have it).
    explicit CElementSink(BOOL bOwnedByParent);
    // Deletes a tree that was not taken.
    ~CElementSink();

    void Start(LPCTSTR name);
    // A text attribute; an empty value is not written.
    void Text(LPCTSTR name, LPCTSTR value);
    void Number(LPCTSTR name, __int64 value);
    void End();
    CXMLElement* Take();

private:
    enum { MaxDepth = 8 };
    CXMLElement* m_root;
    CXMLElement* m_open[MaxDepth];
    int m_depth;
    int m_skipped;
    BOOL m_bOwnedByParent;

    CElementSink(const CElementSink&) = delete;
    CElementSink& operator=(const CElementSink&) = delete;
};

// Writes through an open file writer; IsOk turns FALSE at the first write that fails.
class CFileSink
{
public:
    explicit CFileSink(CXMLFileWriter& writer) : m_writer(writer), m_bOk(TRUE) {}

    void Start(LPCTSTR name);
    void Text(LPCTSTR name, LPCTSTR value);
    void Number(LPCTSTR name, __int64 value);
    void End();
    BOOL IsOk() const { return m_bOk; }

private:
    CXMLFileWriter& m_writer;
    BOOL m_bOk;

    CFileSink(const CFileSink&) = delete;
    CFileSink& operator=(const CFileSink&) = delete;
};
