// Text helpers of the string library that do not touch the script machine:
// escape expansion (`lualex`), the quoted forms of `format`'s %Q and the raw
// binary fields of its %b option.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace script {

// Expands backslash escapes as a script literal would. In wide mode every
// character becomes two bytes, low byte first.
std::string ExpandEscapes(const char* s, size_t len, bool wide);

// %Q of an 8-bit string: double quotes, C escapes for 7-13, a backslash before
// '"' and '\', "\xHH" for other bytes the C library does not class printable.
void AppendQuoted(std::string& out, const char* s, size_t len);

// %Q of a wide string: L"...", with "\xHHHH" for units of 256 or more and for
// non-printable ones.
void AppendQuotedWide(std::string& out, const uint16_t* s, size_t len);

// %b<letter>: the number as a little-endian binary field; an unknown letter
// adds nothing.
void AppendBinaryField(std::string& out, char letter, double value);

// The IEEE single-precision bits of a double; out-of-range values become
// infinities instead of an undefined conversion.
uint32_t SingleBits(double value);

}  // namespace script
