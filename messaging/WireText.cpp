#include "messaging/WireText.h"
#include "messaging/NarrowText.h"
#include <stdio.h>
#include <string.h>
#include <new>

namespace
{

const WCHAR kCDataStart[] = L"<![CDATA[";
const WCHAR kCDataEnd[] = L"]]>";

// Where a character stands in the text, which decides the form it may take.
enum Context
{
    InText,
    InMarkup,   // names and the rest of a tag outside its quoted values
    InValue,
    InCData
};

BOOL StartsWith(LPCWSTR text, LPCWSTR prefix)
{
    return wcsncmp(text, prefix, wcslen(prefix)) == 0;
}

// The bytes of one character (units 1, or 2 for a surrogate pair); 0 when the code page has
// no exact form of it.
int EncodeChar(LPCWSTR c, int units, char* bytes, int capacity)
{
    // The UTF-8 code page holds every character and refuses the lossiness question.
    BOOL utf8 = GetACP() == CP_UTF8;
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, c, units, bytes, capacity, NULL,
                                utf8 ? NULL : &lossy);
    return n <= 0 || lossy ? 0 : n;
}

WireTextResult ConvertCharByChar(LPCWSTR xml, std::string& output)
{
    size_t length = wcslen(xml);
    output.reserve(length + 16);
    Context context = InText;
    WCHAR quote = 0;
    size_t i = 0;
    while (i < length)
    {
        WCHAR c = xml[i];
        if (c < 0x80)
        {
            if (context == InText && c == L'<' && StartsWith(xml + i, kCDataStart))
            {
                output += "<![CDATA[";
                i += wcslen(kCDataStart);
                context = InCData;
                continue;
            }
            if (context == InCData && c == L']' && StartsWith(xml + i, kCDataEnd))
            {
                output += "]]>";
                i += wcslen(kCDataEnd);
                context = InText;
                continue;
            }
            output += (char)c;
            i++;
            if (context == InText && c == L'<')
                context = InMarkup;
            else if (context == InMarkup && (c == L'"' || c == L'\''))
            {
                quote = c;
                context = InValue;
            }
            else if (context == InMarkup && c == L'>')
                context = InText;
            else if (context == InValue && c == quote)
                context = InMarkup;
            continue;
        }

        unsigned int code = c;
        int units = 1;
        if (IS_HIGH_SURROGATE(c) && i + 1 < length && IS_LOW_SURROGATE(xml[i + 1]))
        {
            code = 0x10000 + (((unsigned int)c - 0xD800) << 10) + ((unsigned int)xml[i + 1] - 0xDC00);
            units = 2;
        }
        else if (IS_HIGH_SURROGATE(c) || IS_LOW_SURROGATE(c))
        {
            return WireTextUnsendable;
        }
        char bytes[16];
        int n = EncodeChar(xml + i, units, bytes, sizeof(bytes));
        i += units;
        if (n > 0)
        {
            output.append(bytes, (size_t)n);
            continue;
        }
        if (context == InMarkup)
            return WireTextUnsendable;
        char ref[16];
        snprintf(ref, sizeof(ref), "&#x%X;", code);
        if (context == InCData)
        {
            // A section holds no references: it ends before the character and starts again.
            output += "]]>";
            output += ref;
            output += "<![CDATA[";
        }
        else
        {
            output += ref;
        }
    }
    return WireTextOk;
}

}

WireTextResult ToWireText(LPCWSTR xml, std::string& output)
{
    output.clear();
    if (xml == NULL)
        return WireTextUnsendable;
    try
    {
        // Most documents fit the code page whole and go in one conversion.
        int n = NarrowTextLength(xml);
        if (n == 0)
            return WireTextOk;
        if (n > 0)
        {
            // Room for one more byte: the stream puts a space behind every element.
            output.resize((size_t)n + 1);
            BOOL utf8 = GetACP() == CP_UTF8;
            if (WideCharToMultiByte(CP_ACP, utf8 ? 0 : WC_NO_BEST_FIT_CHARS, xml, -1, &output[0], n + 1, NULL, NULL)
                != n + 1)
            {
                output.clear();
                return WireTextUnsendable;
            }
            output.resize((size_t)n);
            return WireTextOk;
        }
        WireTextResult result = ConvertCharByChar(xml, output);
        if (result != WireTextOk)
            output.clear();
        return result;
    }
    catch (const std::bad_alloc&)
    {
        output.clear();
        return WireTextNoMemory;
    }
}
