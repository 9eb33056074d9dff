// The rich-text markup: tags, their attributes and colours, UTF-8 characters
// and backslash escapes. Nothing here reads past the end of the text.
//
// A tag runs from "<" to the first ">"; without a ">" the "<" is a character.
// The tag is normalised (blanks outside quotes dropped, lower case except from
// an "=" to the next blank) into at most 128 characters and its name matched
// by prefix, the first of the table winning (so "bold" reads as "b").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/TColor.h"

enum class TTagKind {
  kUnknown, kBr, kEndP, kA, kEndA, kB, kEndB, kI, kEndI, kU, kEndU, kCursor, kCenter, kEndCenter,
  kLeft, kEndLeft, kRight, kEndRight, kFont, kEndFont, kOutline, kEndOutline, kTab
};

struct TMarkupTag {
  static constexpr size_t kMaxNormalised = 128;
  TTagKind kind = TTagKind::kUnknown;
  std::string normalised;  // the text after "<", normalised
  size_t end = 0;          // the byte after ">"

  // The quoted value after the attribute's name anywhere in the tag; false
  // when the name or a closing quote is missing.
  bool Attribute(const char* name, std::string* value) const;
};

// Reads a tag starting at `pos`; false when there is none.
bool ParseTag(const char* text, size_t length, size_t pos, TMarkupTag* tag);

// Decodes the character at `pos` (a backslash takes the next one literally);
// answers the bytes it took (at least 1 while pos < length) and sets `code`.
size_t DecodeChar(const char* text, size_t length, size_t pos, uint32_t* code);

// Hexadecimal RRGGBB or RRGGBBAA with an optional "#"; six digits give alpha 1.
TColor ParseMarkupColor(const std::string& value);

// The text with every byte that starts no whole UTF-8 sequence replaced by
// U+FFFD: a continuation byte out of place, a lead byte cut short or followed
// by a byte that is no continuation, an overlong form, a surrogate, or a code
// above U+10FFFF. Valid text comes back unchanged.
std::string MakeValidUtf8(std::string_view text);

// Text from outside (typed, pasted, a player's or a server's name) made to
// show exactly as it is inside markup: first valid UTF-8, then "<", ">" and
// "\" escaped with a backslash. Markup decodes characters without checking
// them, so a stray lead byte would swallow an escaping backslash and let the
// "<" after it start a tag; valid UTF-8 leaves none to swallow it.
std::string EscapeMarkupText(std::string_view text);
