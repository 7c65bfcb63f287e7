#pragma once
// XML text for the server's stream, in the device's current multibyte code page.
#include <windows.h>
#include <string>

enum WireTextResult
{
    WireTextOk,
    // A character stands where XML can carry it in no form that the code page holds (in a
    // name or other markup), or the text is not UTF-16: it can never go out as it is.
    WireTextUnsendable,
    WireTextNoMemory
};

// A character that the code page cannot carry becomes a character reference in character
// data and attribute values (a CDATA section is closed around it), so that nothing of a
// document is lost whatever the device's code page.
WireTextResult ToWireText(LPCWSTR xml, std::string& output);
