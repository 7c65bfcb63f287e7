// The printf engine behind CString::Format and CStringA::Format.
//
// Written out here rather than left to the C runtime, whose wide printf changes meaning
// between runtimes and build options (%s narrow or wide). Here %s and %c take the string's
// own character type, %S and %C the other one, h forces narrow and l or w wide, as in the
// Unicode framework this code is written against. Integers take h, hh, l (32 bits), ll,
// I64, I32, I, z, t and j; %p prints all pointer digits in upper case; %n is refused (it
// consumes its argument and writes nothing). Floating point goes to the MinGW formatter.

#include "afx.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <wchar.h>
#include <algorithm>

namespace {

// Size prefix of a conversion. For integers lenL, len32 and lenNone all end up reading a 32-bit
// int, since long has 32 bits on Windows; for strings and characters lenL and lenWide mean wide,
// lenH and lenHH narrow.
enum LengthModifier { lenNone, lenHH, lenH, lenL, lenLL, lenLongDouble, len64, len32, lenSize, lenWide };

// Upper limit for width and precision, 1048576. It bounds the padding a format can ask for and
// keeps the int arithmetic on widths from overflowing.
const int kMaxWidth = 1 << 20;

// One parsed conversion. precision counts only when hasPrecision is set, because an explicit
// precision of 0 differs from none: %.0d prints nothing for 0, %d prints 0.
struct Spec
{
    bool minus = false;
    bool plus = false;
    bool space = false;
    bool hash = false;
    bool zero = false;
    int width = 0;
    bool hasPrecision = false;
    int precision = 0;
    LengthModifier length = lenNone;
};

void AppendWide(std::wstring& out, const wchar_t* p, size_t n)
{
    out.append(p, n);
}

// Converts to the ANSI code page in two calls, one to measure and one to write straight into the
// grown string. The length is passed explicitly, so no terminator is needed or added; empty input
// returns early because the system call rejects a length of 0.
void AppendWide(std::string& out, const wchar_t* p, size_t n)
{
    if (n == 0)
        return;
    int cb = WideCharToMultiByte(CP_ACP, 0, p, (int)n, NULL, 0, NULL, NULL);
    if (cb <= 0)
        return;
    size_t at = out.size();
    out.resize(at + (size_t)cb);
    WideCharToMultiByte(CP_ACP, 0, p, (int)n, &out[at], cb, NULL, NULL);
}

void AppendNarrow(std::string& out, const char* p, size_t n)
{
    out.append(p, n);
}

// The mirror of the wide-to-narrow form: measure, grow, convert in place. If the bytes cannot be
// converted, nothing is appended.
void AppendNarrow(std::wstring& out, const char* p, size_t n)
{
    if (n == 0)
        return;
    int cch = MultiByteToWideChar(CP_ACP, 0, p, (int)n, NULL, 0);
    if (cch <= 0)
        return;
    size_t at = out.size();
    out.resize(at + (size_t)cch);
    MultiByteToWideChar(CP_ACP, 0, p, (int)n, &out[at], cch);
}

// Widens byte by byte without a code page, so it suits only ASCII text such as digits, signs and
// prefixes. The step through unsigned char prevents sign extension.
template<class CH> void AppendAscii(std::basic_string<CH>& out, const char* p, size_t n)
{
    for (size_t i = 0; i < n; i++)
        out += (CH)(unsigned char)p[i];
}

template<class CH> void Pad(std::basic_string<CH>& out, int n, CH ch)
{
    // Zero or negative counts are ignored, so callers can pass width minus length without checking
    // it.
    if (n > 0)
        out.append((size_t)n, ch);
}

// Places an already converted field in its width.
template<class CH> void PutField(std::basic_string<CH>& out, const Spec& spec, const std::basic_string<CH>& field)
{
    // A field of 5 characters in a width of 8 gets 3 spaces, on the left or, with the minus flag,
    // on the right. A field longer than its width gives a negative pad and is written in full.
    int pad = spec.width - (int)field.size();
    if (!spec.minus)
        Pad(out, pad, (CH)' ');
    out += field;
    if (spec.minus)
        Pad(out, pad, (CH)' ');
}

// Builds the number in parts: digits, then precision zeros, then sign or 0x prefix, then zero fill
// up to the width. The sign travels separately from the magnitude so that the digit loop works on
// unsigned values alone.
template<class CH>
void PutInteger(std::basic_string<CH>& out, const Spec& spec, unsigned long long magnitude, bool negative,
                bool isSigned, CH conv)
{
    unsigned base = 10;
    const char* digitSet = "0123456789abcdef";
    if (conv == 'o')
        base = 8;
    else if (conv == 'x' || conv == 'X' || conv == 'p')
        base = 16;
    if (conv == 'X' || conv == 'p')
        digitSet = "0123456789ABCDEF";

    // Large enough for every base used here: a 64-bit value needs at most 22 octal digits.
    char buf[64];
    int n = 0;
    // An explicit precision of 0 prints no digits at all for the value 0; otherwise the do loop
    // yields at least one digit.
    if (!(spec.hasPrecision && spec.precision == 0 && magnitude == 0))
    {
        do
        {
            // Yields the lowest digit first, so the text is reversed below: 42 gives "24", then
            // "42".
            buf[n++] = digitSet[magnitude % base];
            magnitude /= base;
        } while (magnitude != 0);
    }
    std::string digits(buf, (size_t)n);
    std::string reversed(digits.rbegin(), digits.rend());
    if (spec.hasPrecision && (int)reversed.size() < spec.precision)
        reversed.insert(0, (size_t)(spec.precision - (int)reversed.size()), '0');
    // The hash flag promises a leading zero in octal: 8 becomes 010. If precision has already put
    // a zero in front, no second one is added.
    if (conv == 'o' && spec.hash && (reversed.empty() || reversed[0] != '0'))
        reversed.insert(0, 1, '0');

    std::string prefix;
    if (isSigned)
    {
        if (negative)
            prefix = "-";
        else if (spec.plus)
            prefix = "+";
        else if (spec.space)
            prefix = " ";
    }
    // Tests digits, the text before precision zeros were added, so that a zero value gets no 0x
    // however many zeros it is padded to.
    if (spec.hash && (conv == 'x' || conv == 'X') && !digits.empty() && digits != "0")
        prefix += conv == 'x' ? "0x" : "0X";

    std::basic_string<CH> field;
    AppendAscii(field, prefix.data(), prefix.size());
    // Zero fill belongs between prefix and digits: %#08x with 255 has the prefix 0x and the digits
    // ff, so 8 - 4 = 4 zeros give 0x0000ff. The minus flag or a precision turns it off, and
    // PutField then pads with spaces.
    if (spec.zero && !spec.minus && !spec.hasPrecision)
        Pad(field, spec.width - (int)(prefix.size() + reversed.size()), (CH)'0');
    AppendAscii(field, reversed.data(), reversed.size());
    PutField(out, spec, field);
}

// Rebuilds a narrow format from the parsed Spec and lets the MinGW formatter convert. args is
// taken by reference so that the caller's next va_arg continues after this argument.
template<class CH> void PutFloat(std::basic_string<CH>& out, const Spec& spec, CH conv, va_list& args)
{
    // The longest result is a percent sign, five flags, *, .*, L, the letter and the terminator:
    // 12 characters.
    char fmt[16];
    int n = 0;
    fmt[n++] = '%';
    if (spec.minus) fmt[n++] = '-';
    if (spec.plus) fmt[n++] = '+';
    if (spec.space) fmt[n++] = ' ';
    if (spec.hash) fmt[n++] = '#';
    if (spec.zero) fmt[n++] = '0';
    fmt[n++] = '*';
    if (spec.hasPrecision)
    {
        fmt[n++] = '.';
        fmt[n++] = '*';
    }
    bool isLong = spec.length == lenLongDouble;
    if (isLong)
        fmt[n++] = 'L';
    fmt[n++] = (char)conv;
    fmt[n] = 0;

    // The argument is fetched once and kept, because print may run twice and a second va_arg would
    // take the next argument instead.
    long double ld = 0;
    double d = 0;
    if (isLong)
        ld = va_arg(args, long double);
    else
        d = va_arg(args, double);

    auto print = [&](char* buf, size_t size) -> int {
        if (isLong)
            return spec.hasPrecision ? __mingw_snprintf(buf, size, fmt, spec.width, spec.precision, ld)
                                     : __mingw_snprintf(buf, size, fmt, spec.width, ld);
        return spec.hasPrecision ? __mingw_snprintf(buf, size, fmt, spec.width, spec.precision, d)
                                 : __mingw_snprintf(buf, size, fmt, spec.width, d);
    };
    char small[128];
    int len = print(small, sizeof(small));
    if (len < 0)
        return;
    // len is the full length needed, without the terminator. Output that does not fit into 128
    // bytes, such as 1e200 under %f, is printed again into a string of len + 1.
    if ((size_t)len < sizeof(small))
    {
        AppendAscii(out, small, (size_t)len);
        return;
    }
    std::string big((size_t)len + 1, '\0');
    len = print(&big[0], big.size());
    if (len > 0)
        AppendAscii(out, big.data(), std::min((size_t)len, big.size() - 1));
}

// With a precision at most that many characters are examined, so the argument need not be
// terminated within them.
size_t BoundedLength(const wchar_t* p, const Spec& spec)
{
    return spec.hasPrecision ? wcsnlen(p, (size_t)spec.precision) : wcslen(p);
}

size_t BoundedLength(const char* p, const Spec& spec)
{
    return spec.hasPrecision ? strnlen(p, (size_t)spec.precision) : strlen(p);
}

// Converts the argument to the output's character type first and places it in its width last, so
// the width counts output characters. A null pointer prints as (null), which a precision shortens
// like other text.
template<class CH> void PutString(std::basic_string<CH>& out, const Spec& spec, bool wideArg, va_list& args)
{
    std::basic_string<CH> field;
    if (wideArg)
    {
        const wchar_t* p = va_arg(args, const wchar_t*);
        if (p == NULL)
            p = L"(null)";
        AppendWide(field, p, BoundedLength(p, spec));
    }
    else
    {
        const char* p = va_arg(args, const char*);
        if (p == NULL)
            p = "(null)";
        AppendNarrow(field, p, BoundedLength(p, spec));
    }
    // Conversion can change the length: a precision of 3 lets 3 wide characters through, which may
    // become more than 3 bytes. The precision is therefore applied again to the converted text.
    if (spec.hasPrecision && field.size() > (size_t)spec.precision)
        field.resize((size_t)spec.precision);
    PutField(out, spec, field);
}

template<class CH> void PutChar(std::basic_string<CH>& out, const Spec& spec, bool wideArg, va_list& args)
{
    std::basic_string<CH> field;
    // Characters reach a variable argument list promoted to int, so an int is read and narrowed
    // afterwards. A zero character is kept, as its length of 1 is given explicitly.
    int value = va_arg(args, int);
    if (wideArg)
    {
        wchar_t ch = (wchar_t)value;
        AppendWide(field, &ch, 1);
    }
    else
    {
        char ch = (char)value;
        AppendNarrow(field, &ch, 1);
    }
    PutField(out, spec, field);
}

// Moves p past all the digits but stops adding once the value reaches kMaxWidth; the last step is
// at most 1048575 * 10 + 9, which fits an int. With no digits it returns 0 and p stays put.
template<class CH> int ReadNumber(const CH*& p)
{
    int value = 0;
    while (*p >= '0' && *p <= '9')
    {
        if (value < kMaxWidth)
            value = value * 10 + (*p - '0');
        p++;
    }
    return std::min(value, kMaxWidth);
}

// Walks the format once, copying plain text in runs and parsing each conversion in the fixed order
// flags, width, precision, length, letter. Each va_arg must match what the caller passed, since
// one wrong size shifts the arguments that follow.
template<class CH> void FormatImpl(std::basic_string<CH>& out, const CH* pszFormat, va_list args)
{
    const bool nativeIsWide = sizeof(CH) == sizeof(wchar_t);
    if (pszFormat == NULL)
        AfxThrowInvalidArgException();

    const CH* p = pszFormat;
    while (*p)
    {
        if (*p != '%')
        {
            const CH* run = p;
            while (*p && *p != '%')
                p++;
            out.append(run, (size_t)(p - run));
            continue;
        }
        // Remembers the percent sign so that an incomplete or unknown conversion can be copied out
        // as written.
        const CH* specStart = p++;
        if (*p == '%')
        {
            out += (CH)'%';
            p++;
            continue;
        }

        Spec spec;
        // Flags may come in any order and repeat. A leading 0 is taken here as a flag, so %08d
        // reaches the width with only the 8 left.
        for (bool more = true; more;)
        {
            switch (*p)
            {
            case '-': spec.minus = true; p++; break;
            case '+': spec.plus = true; p++; break;
            case ' ': spec.space = true; p++; break;
            case '#': spec.hash = true; p++; break;
            case '0': spec.zero = true; p++; break;
            default: more = false; break;
            }
        }
        if (*p == '*')
        {
            int w = va_arg(args, int);
            // A negative width argument means left alignment with its absolute value: -6 acts like
            // %-6d. INT_MIN has no positive counterpart in an int, so it goes straight to the
            // limit.
            if (w < 0)
            {
                spec.minus = true;
                w = w == INT_MIN ? kMaxWidth : -w;
            }
            spec.width = std::min(w, kMaxWidth);
            p++;
        }
        else
        {
            spec.width = ReadNumber(p);
        }
        if (*p == '.')
        {
            p++;
            spec.hasPrecision = true;
            if (*p == '*')
            {
                int prec = va_arg(args, int);
                // A negative precision argument counts as no precision at all.
                if (prec < 0)
                    spec.hasPrecision = false;
                else
                    spec.precision = std::min(prec, kMaxWidth);
                p++;
            }
            else
            {
                // A dot without digits gives a precision of 0, not a missing one.
                spec.precision = ReadNumber(p);
            }
        }
        switch (*p)
        {
        case 'h':
            p++;
            if (*p == 'h') { spec.length = lenHH; p++; }
            else spec.length = lenH;
            break;
        case 'l':
            p++;
            if (*p == 'l') { spec.length = lenLL; p++; }
            else spec.length = lenL;
            break;
        case 'q': spec.length = lenLL; p++; break;
        case 'L': spec.length = lenLongDouble; p++; break;
        case 'j': spec.length = len64; p++; break;
        case 'z':
        case 't': spec.length = lenSize; p++; break;
        case 'w': spec.length = lenWide; p++; break;
        case 'I':
            if (p[1] == '6' && p[2] == '4') { spec.length = len64; p += 3; }
            else if (p[1] == '3' && p[2] == '2') { spec.length = len32; p += 3; }
            else { spec.length = lenSize; p++; }
            break;
        default:
            break;
        }

        CH conv = *p;
        // The format ended inside a conversion: the unfinished text is written out and the break
        // leaves the main loop.
        if (conv == 0)
        {
            out.append(specStart, (size_t)(p - specStart));
            break;
        }
        p++;
        switch (conv)
        {
        case 'd':
        case 'i':
        {
            long long value;
            switch (spec.length)
            {
            // Smaller types arrive promoted to int and are cut back here: 255 under %hhd prints
            // -1.
            case lenHH: value = (signed char)va_arg(args, int); break;
            case lenH: value = (short)va_arg(args, int); break;
            case lenLL:
            case len64: value = va_arg(args, long long); break;
            case lenSize: value = (long long)va_arg(args, INT_PTR); break;
            default: value = va_arg(args, int); break;
            }
            // Negates in unsigned arithmetic, so the most negative long long, which has no
            // positive counterpart, still gives its magnitude of 2^63.
            unsigned long long magnitude = value < 0 ? 0ULL - (unsigned long long)value : (unsigned long long)value;
            PutInteger(out, spec, magnitude, value < 0, true, conv);
            break;
        }
        case 'u':
        case 'o':
        case 'x':
        case 'X':
        {
            unsigned long long value;
            switch (spec.length)
            {
            case lenHH: value = (unsigned char)va_arg(args, unsigned int); break;
            case lenH: value = (unsigned short)va_arg(args, unsigned int); break;
            case lenLL:
            case len64: value = va_arg(args, unsigned long long); break;
            case lenSize: value = (unsigned long long)va_arg(args, UINT_PTR); break;
            default: value = va_arg(args, unsigned int); break;
            }
            PutInteger(out, spec, value, false, false, conv);
            break;
        }
        case 'p':
        {
            // Precision is forced to two digits per pointer byte, 16 in a 64-bit build and 8 in a
            // 32-bit one. That also switches off zero fill, so a larger width pads with spaces.
            Spec pointerSpec = spec;
            pointerSpec.hasPrecision = true;
            pointerSpec.precision = (int)sizeof(void*) * 2;
            pointerSpec.hash = false;
            PutInteger(out, pointerSpec, (unsigned long long)(UINT_PTR)va_arg(args, void*), false, false, conv);
            break;
        }
        case 'c':
        case 'C':
        {
            // Without a prefix, lower case means the output's own type and upper case the other.
            // In wide output c compares true == true and reads wide, C false == true and reads
            // narrow; in narrow output both results flip.
            bool wideArg;
            if (spec.length == lenH || spec.length == lenHH)
                wideArg = false;
            else if (spec.length == lenL || spec.length == lenWide)
                wideArg = true;
            else
                wideArg = (conv == 'c') == nativeIsWide;
            PutChar(out, spec, wideArg, args);
            break;
        }
        case 's':
        case 'S':
        {
            // Must agree with how the caller passed the pointer; the choice follows the same rule
            // as for c and C.
            bool wideArg;
            if (spec.length == lenH || spec.length == lenHH)
                wideArg = false;
            else if (spec.length == lenL || spec.length == lenWide)
                wideArg = true;
            else
                wideArg = (conv == 's') == nativeIsWide;
            PutString(out, spec, wideArg, args);
            break;
        }
        case 'e':
        case 'E':
        case 'f':
        case 'F':
        case 'g':
        case 'G':
        case 'a':
        case 'A':
            PutFloat(out, spec, conv, args);
            break;
        case 'n':
            (void)va_arg(args, void*);
            break;
        // Arguments taken by a * in the width or precision are already consumed at this point; the
        // unknown letter itself takes none.
        default:
            // Not a conversion: the text stays as written.
            out.append(specStart, (size_t)(p - specStart));
            break;
        }
    }
}

} // namespace

// Appends to out without clearing it, so text already there is kept. The overload picks the
// character type and with it the meaning of %s and %c.
void AFXAPI AfxFormatStringV(std::wstring& out, LPCWSTR pszFormat, va_list args)
{
    FormatImpl(out, pszFormat, args);
}

void AFXAPI AfxFormatStringV(std::string& out, LPCSTR pszFormat, va_list args)
{
    FormatImpl(out, pszFormat, args);
}
