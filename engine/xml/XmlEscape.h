// Character references of the engine's XML: the five named ones and decimal
// byte references ("&#233;"). The writer escapes every byte outside 32-127, so
// any 8-bit text survives a write and a read.
#pragma once

#include <cstddef>
#include <string>

#include "engine/core/TString.h"

// The text with "&", "<", ">", '"' and "'" written as named references and every
// control byte and every byte above 127 as "&#" + its decimal value + ";".
TString XmlEscape(const char* text);

// Decodes references in place: `*length` bytes of `text` are read and `*length`
// becomes the decoded length. A reference is decoded only when it ends at its
// own ";": "&#" + decimal digits + ";" gives that number's low 8 bits, unless
// they are 0 (no NUL byte is ever inserted); anything else stays as written.
// `leadingReference`, when given, tells whether the text began with a reference.
void XmlUnescape(TString& text, int* length, bool* leadingReference = nullptr);

// The same decoding on plain bytes.
std::string XmlUnescapeBytes(const char* data, size_t size, bool* leadingReference = nullptr);
