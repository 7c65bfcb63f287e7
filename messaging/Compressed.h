#pragma once
// zlib one-shot compression combined with base64, and the "compr" value element: a text
// stored as the base64 of a zlib stream of its 8-bit characters and a terminating zero.
//   <compr ul="length + 1"><c>base64 of the zlib stream</c></compr>
// "ul" 0 means compression failed and "c" holds the text itself.
#include "afx.h"

class CXMLElement;
class CXmlReader;

// Compresses count bytes at zlib's default level and encodes the stream. On TRUE, text is
// a new terminated ASCII text (delete[]) and size the size of its buffer. With text NULL
// only the size is reported and the result is FALSE. FALSE when memory runs out or
// compression fails.
BOOL CompressToBase64(const BYTE* bytes, int count, char** text, int* size);
// The same text straight into a wide string, for an element to carry; FALSE, and text
// empty, when memory runs out or compression fails.
BOOL CompressToBase64(const BYTE* bytes, int count, CString& text);

// Decodes the base64 text and uncompresses it into buffer, which must hold capacity + 1
// bytes: at most capacity bytes of data, then a zero byte. length, when given, receives
// the number of uncompressed bytes. On FALSE the buffer holds the reason, cut to fit:
// "DecodeBase64 failed", "Dest. buf too small", "Not enough memory", "Corrupted data" or
// "Unknown error".
BOOL DecompressFromBase64(const char* text, BYTE* buffer, int capacity, int* length = NULL);
// The same for wide text; a character beyond ASCII is outside the alphabet and skipped.
BOOL DecompressFromBase64(const WCHAR* text, int textLength, BYTE* buffer, int capacity, int* length = NULL);

class CCompressed : public CObject
{
    DECLARE_DYNAMIC(CCompressed)
public:
    // The largest "ul" that is accepted from input; it bounds the buffer that a value
    // uncompresses into.
    enum { MaxUncompressedLength = 16 * 1024 * 1024 };

    CCompressed() : m_uncompressedLength(0) {}

    // A new "compr" element owned by its parent-to-be. Characters keep their low 8 bits
    // only, so text beyond U+00FF does not survive the round trip.
    static CXMLElement* ToXml(const CString& value);

    // Reads the "compr" element the reader stands at. A value that does not decode (bad
    // or missing "ul", bad base64, corrupt stream, length other than "ul") throws
    // CParseException, as malformed XML does; the reader throws CVKOException for the rest.
    static CString FromXml(CXmlReader* reader);
    // The same without exceptions: FALSE, and value left empty, for any unreadable value.
    static BOOL FromXml(CXmlReader* reader, CString& value);

    int m_uncompressedLength;     // "ul"; -1 while read when it is missing or not a number
    CString m_compressedText;     // "c"
};
