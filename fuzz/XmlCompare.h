#pragma once
// Event lists in one comparable form, for the readers whose view of a document is compared
// with expat's.
#include "fuzz/Fuzz.h"

// A name as the pull reader keeps it: 8-bit units (U+001A for any other) and at most 127.
Text PullName(const Text& name);

// Adjacent text joined (CDATA or not), empty text dropped.
std::vector<XmlEvent> JoinText(const std::vector<XmlEvent>& events);

// "" when equal, else where and how the lists first differ.
std::string CompareEvents(const std::vector<XmlEvent>& expected, const std::vector<XmlEvent>& actual);
std::string DescribeEvent(const XmlEvent& e);

// An event as a reader's callback hands it on; attributes: name, value, ..., NULL.
void RecordStart(std::vector<XmlEvent>& events, const wchar_t* name, const wchar_t* const* attributes);
void RecordEnd(std::vector<XmlEvent>& events, const wchar_t* name);
void RecordChars(std::vector<XmlEvent>& events, const wchar_t* text, int length);
