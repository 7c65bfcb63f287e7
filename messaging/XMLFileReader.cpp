#include "messaging/XMLFileReader.h"
#include <expat.h>
#include <stdio.h>

struct CXMLFileReaderCallbacks
{
    static void XMLCALL Start(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        CXMLFileReader* reader = (CXMLFileReader*)data;
        reader->m_depth++;
        if (reader->m_failed)
            return;
        if (reader->m_maxDepth > 0 && reader->m_depth > reader->m_maxDepth)
        {
            WCHAR reason[64];
            swprintf(reason, 64, L"elements nested deeper than %d", reader->m_maxDepth);
            reader->Fail(reason);
            return;
        }
        reader->m_handler->OnStartElement(NULL, name, attributes);
    }

    static void XMLCALL End(void* data, const XML_Char* name)
    {
        CXMLFileReader* reader = (CXMLFileReader*)data;
        reader->m_depth--;
        // expat may still report the end of an empty element after a stop.
        if (!reader->m_failed)
            reader->m_handler->OnEndElement(NULL, name);
    }

    static void XMLCALL Text(void* data, const XML_Char* text, int length)
    {
        CXMLFileReader* reader = (CXMLFileReader*)data;
        if (!reader->m_failed)
            reader->m_handler->OnCharacterData(NULL, text, length);
    }
};

CXMLFileReader::CXMLFileReader(CXMLElementHandler* handler)
    : m_handler(handler), m_parser(NULL), m_spare(NULL),
      m_depth(0), m_maxDepth(DefaultMaxDepth), m_failed(FALSE), m_inParse(FALSE)
{
}

CXMLFileReader::~CXMLFileReader()
{
    EndParse();
    if (m_spare != NULL)
        XML_ParserFree(m_spare);
}

void CXMLFileReader::Fail(LPCTSTR reason)
{
    if (!m_failed)
    {
        m_failed = TRUE;
        m_errorText = reason;
    }
    // Inside a callback: expat delivers nothing more and XML_Parse reports the abort.
    if (m_parser != NULL && m_inParse)
        XML_StopParser(m_parser, XML_FALSE);
}

void CXMLFileReader::FailFromParser()
{
    if (m_failed)
        return;
    WCHAR position[64];
    swprintf(position, 64, L"line %lu, column %lu: ", (unsigned long)XML_GetCurrentLineNumber(m_parser),
             (unsigned long)XML_GetCurrentColumnNumber(m_parser));
    const XML_LChar* text = XML_ErrorString(XML_GetErrorCode(m_parser));
    m_failed = TRUE;
    m_errorText = position;
    m_errorText += text ? text : L"parse error";
}

void CXMLFileReader::StopParsing()
{
    Fail(_T("stopped by the handler"));
}

BOOL CXMLFileReader::BeginParse(LPCTSTR encoding)
{
    // The parser that is calling a handler cannot be replaced under it.
    if (m_inParse)
    {
        Fail(_T("parse restarted from its own callback"));
        return FALSE;
    }
    EndParse();
    m_failed = FALSE;
    m_errorText.Empty();
    m_depth = 0;
    if (m_handler == NULL)
    {
        m_failed = TRUE;
        m_errorText = _T("no handler");
        return FALSE;
    }
    // The last parser, reset, serves again: a queue of thousands of files would otherwise
    // make and free a parser and its buffer for each.
    LPCTSTR name = encoding ? encoding : _T("ISO-8859-1");
    if (m_spare != NULL && XML_ParserReset(m_spare, name))
        m_parser = m_spare;
    else if (m_spare != NULL)
        XML_ParserFree(m_spare);
    m_spare = NULL;
    if (m_parser == NULL)
        m_parser = XML_ParserCreate(name);
    if (m_parser == NULL)
    {
        m_failed = TRUE;
        m_errorText = _T("out of memory");
        return FALSE;
    }
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, CXMLFileReaderCallbacks::Start, CXMLFileReaderCallbacks::End);
    XML_SetCharacterDataHandler(m_parser, CXMLFileReaderCallbacks::Text);
    return TRUE;
}

BOOL CXMLFileReader::ParseBlock(const void* data, int length, BOOL isFinal)
{
    if (m_parser == NULL)
    {
        if (!m_failed)
        {
            m_failed = TRUE;
            m_errorText = _T("no parse started");
        }
        return FALSE;
    }
    // A handler may not feed the reader that is calling it.
    if (m_failed || m_inParse || length < 0 || (data == NULL && length > 0))
    {
        if (!m_failed)
            Fail(m_inParse ? _T("reader fed from its own callback") : _T("invalid block"));
        return FALSE;
    }
    m_inParse = TRUE;
    XML_Status status = XML_Parse(m_parser, (const char*)data, length, isFinal ? 1 : 0);
    m_inParse = FALSE;
    if (status != XML_STATUS_OK)
        FailFromParser();
    return !m_failed;
}

void CXMLFileReader::EndParse()
{
    if (m_parser != NULL && !m_inParse)
    {
        if (m_spare != NULL)
            XML_ParserFree(m_spare);
        m_spare = m_parser;
        m_parser = NULL;
    }
}

BOOL CXMLFileReader::ParseFile(LPCTSTR path)
{
    // One parse at a time: an incremental parse that is still open is not disturbed.
    if (IsParsing())
        return FALSE;
    if (m_handler == NULL || path == NULL)
    {
        m_failed = TRUE;
        m_errorText = m_handler == NULL ? _T("no handler") : _T("no file");
        return FALSE;
    }

    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (file == INVALID_HANDLE_VALUE)
    {
        m_failed = TRUE;
        m_errorText = _T("cannot open the file");
        return FALSE;
    }

    BOOL ok = BeginParse(NULL);
    __int64 fed = 0;
    while (ok)
    {
        // expat scans a token that is still incomplete again with every block, so a block
        // at least as long as the pending part keeps a huge attribute (a picture in a queue
        // entry) from costing quadratic time. The bytes go straight into expat's own buffer.
        __int64 consumed = XML_GetCurrentByteIndex(m_parser);
        __int64 pending = consumed >= 0 ? fed - consumed : fed;
        int size = BufferSize;
        if (pending > size)
            size = pending < MaxBlockSize ? (int)pending : MaxBlockSize;
        void* block = XML_GetBuffer(m_parser, size);
        if (block == NULL)
        {
            Fail(_T("out of memory"));
            ok = FALSE;
            break;
        }
        DWORD read = 0;
        if (!ReadFile(file, block, (DWORD)size, &read, NULL))
        {
            Fail(_T("cannot read the file"));
            ok = FALSE;
            break;
        }
        // A file gives fewer bytes than asked only at its end: no read is needed to see it.
        BOOL last = read < (DWORD)size;
        m_inParse = TRUE;
        XML_Status status = XML_ParseBuffer(m_parser, (int)read, last ? 1 : 0);
        m_inParse = FALSE;
        if (status != XML_STATUS_OK)
            FailFromParser();
        ok = !m_failed;
        fed += read;
        if (last)
            break;
    }
    EndParse();
    CloseHandle(file);
    return ok;
}

int CXMLFileReader::ParseFolder(LPCTSTR folder, LPCTSTR extension)
{
    if (folder == NULL)
        return 0;
    CString pattern = extension ? extension : _T("");
    if (pattern.IsEmpty() || pattern[0] != _T('*'))
        pattern = _T("*") + pattern;
    if (pattern.GetLength() < 2 || pattern[1] != _T('.'))
        pattern.Insert(1, _T('.'));

    CString directory = folder;
    if (directory.IsEmpty() || directory[directory.GetLength() - 1] != _T('\\'))
        directory += _T('\\');

    WIN32_FIND_DATA found;
    HANDLE search = FindFirstFile(directory + pattern, &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int parsed = 0;
    do
    {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        if (ParseFile(directory + found.cFileName))
            parsed++;
    } while (FindNextFile(search, &found));
    FindClose(search);
    return parsed;
}
