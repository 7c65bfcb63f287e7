/*
 * Loads a file into memory, encodes it and hands the text to an XML element. Write reads and
 * encodes before it touches the element, so a failure leaves that as it was. ReadWholeFile passes
 * ownership of its buffer to Write, which frees it once the text exists.
 */
#include "messaging/FileElement.h"
#include "messaging/Base64.h"
#include "messaging/Compressed.h"
#include "messaging/XMLElement.h"
#include <new>
#include <string.h>

namespace
{

// The whole file with a zero byte behind it; NULL when it cannot be opened or read.
BYTE* ReadWholeFile(LPCTSTR path, int& size)
{
    size = 0;
    HANDLE file = CreateFile(path, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                             FILE_FLAG_SEQUENTIAL_SCAN, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return NULL;
    BYTE* bytes = NULL;
    LARGE_INTEGER length;
    // The limit is checked in 64 bits, so the cast to int and the extra byte below cannot
    // overflow.
    if (GetFileSizeEx(file, &length) && length.QuadPart >= 0 && length.QuadPart <= CFileElement::MaxFileSize)
    {
        int total = (int)length.QuadPart;
        // The extra byte also gives an empty file a real buffer, so NULL means failure alone.
        bytes = new (std::nothrow) BYTE[total + 1];
        int done = 0;
        while (bytes != NULL && done < total)
        {
            DWORD read = 0;
            // ReadFile may deliver less than asked, hence the loop; zero bytes before total means
            // the file ended early.
            if (!ReadFile(file, bytes + done, (DWORD)(total - done), &read, NULL) || read == 0)
            {
                // A file that shrank or failed under us is not embedded half.
                delete[] bytes;
                bytes = NULL;
                break;
            }
            done += (int)read;
        }
        if (bytes != NULL)
        {
            bytes[total] = 0;
            size = total;
        }
    }
    CloseHandle(file);
    return bytes;
}

} // namespace

CFileElement::CFileElement(LPCTSTR path)
    : m_path(path ? path : _T("")), m_mode(ModeBase64)
{
}

CFileElement::~CFileElement()
{
}

CString CFileElement::GetExtension(LPCTSTR path)
{
    CString text(path ? path : _T(""));
    int nameStart = 0;
    for (int i = text.GetLength() - 1; i >= 0; i--)
    {
        if (text[i] == _T('\\') || text[i] == _T('/'))
        {
            nameStart = i + 1;
            break;
        }
    }
    int dot = text.ReverseFind(_T('.'));
    // A dot in a folder name does not count: in "C:\a.b\file" the name starts at 7 and the dot is
    // at 4. With no dot at all, -1 is below any start.
    if (dot < nameStart)
        return CString();
    return text.Mid(dot + 1);
}

BOOL CFileElement::Write(CXMLElement* element) const
{
    if (element == NULL || m_elementName.IsEmpty())
        return FALSE;

    int size = 0;
    BYTE* bytes = ReadWholeFile(m_path, size);
    if (bytes == NULL)
        return FALSE;

    // Encoded straight into the wide text that the element keeps: a picture's text is the
    // largest string of its document.
    CString data;
    BOOL encoded = FALSE;
    // Any mode other than ModeCompressed is encoded as plain base64.
    if (m_mode == ModeCompressed)
        encoded = CompressToBase64(bytes, size, data);
    else if (Base64EncodedLength(size) >= 0)
    {
        data = Base64Encode(bytes, size);
        encoded = TRUE;
    }
    // Freed before the result is tested, so both outcomes release it.
    delete[] bytes;
    if (!encoded)
        return FALSE;

    element->SetName(m_elementName);
    if (!m_dataAttribute.IsEmpty())
        element->TakeAttribute(m_dataAttribute, data);
    else
        element->SetText(data);
    if (!m_extensionAttribute.IsEmpty())
        element->AddAttribute(m_extensionAttribute, GetExtension(m_path));
    return TRUE;
}
