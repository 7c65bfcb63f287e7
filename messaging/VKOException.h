#pragma once
// Errors of the program's own readers. They are thrown as heap objects
// (throw new CParseException(...)); whoever catches one deletes it.
#include "afx.h"

class CVKOException : public CObject
{
    DECLARE_DYNAMIC(CVKOException)
public:
    CVKOException() {}
    explicit CVKOException(LPCTSTR message) : m_message(message) {}
    virtual ~CVKOException() {}

    const CString& GetText() const { return m_message; }
    void Delete() { delete this; }

protected:
    CString m_message;
};

// Reading beyond the end of an input.
class CIOException : public CVKOException
{
    DECLARE_DYNAMIC(CIOException)
public:
    CIOException() {}
    explicit CIOException(LPCTSTR message) : CVKOException(message) {}
};

// Input that is not well-formed, or a value that does not decode.
class CParseException : public CVKOException
{
    DECLARE_DYNAMIC(CParseException)
public:
    CParseException() {}
    explicit CParseException(LPCTSTR message) : CVKOException(message) {}
};
