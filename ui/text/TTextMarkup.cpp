/*
 * Reads the markup that the text layout walks through, and writes plain text so that it survives
 * that walk. At a '<' the layout tries ParseTag first, and whatever is not a tag goes through
 * DecodeChar as one character. ParseTag leaves a normalised copy of the tag, from which Attribute
 * and then ParseMarkupColor take their values. EscapeMarkupText works the other way, adding the
 * backslashes that DecodeChar removes. No state is kept between calls.
 */
#include "ui/text/TTextMarkup.h"

#include <cctype>
#include <cstring>

namespace {

struct Name {
  const char* prefix;
  TTagKind kind;
};

// In matching order: the first prefix that fits wins.
constexpr Name kNames[] = {
    {"br", TTagKind::kBr},         {"/p", TTagKind::kEndP},           {"a", TTagKind::kA},
    {"/a", TTagKind::kEndA},       {"b", TTagKind::kB},               {"/b", TTagKind::kEndB},
    {"i", TTagKind::kI},           {"/i", TTagKind::kEndI},           {"u", TTagKind::kU},
    {"/u", TTagKind::kEndU},       {"cursor", TTagKind::kCursor},     {"center", TTagKind::kCenter},
    {"/center", TTagKind::kEndCenter}, {"left", TTagKind::kLeft},     {"/left", TTagKind::kEndLeft},
    {"right", TTagKind::kRight},   {"/right", TTagKind::kEndRight},   {"font", TTagKind::kFont},
    {"/font", TTagKind::kEndFont}, {"outline", TTagKind::kOutline},   {"/outline", TTagKind::kEndOutline},
    {"tab", TTagKind::kTab},
};

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// A character that is no hex digit counts as 0, so a malformed colour still gives a colour.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return 0;
}

}  // namespace

// False without a closing '>', and the layout then shows the '<' as text. The first '>' ends the
// tag, even inside quotes.
bool ParseTag(const char* text, size_t length, size_t pos, TMarkupTag* tag) {
  if (pos >= length || text[pos] != '<') return false;
  const void* close = std::memchr(text + pos + 1, '>', length - pos - 1);
  if (!close) return false;
  const size_t end = size_t(static_cast<const char*>(close) - text);
  tag->normalised.clear();
  bool quoted = false, keepCase = false;
  // Text beyond the size limit is dropped, but the end still lies past the '>', so the layout
  // skips the whole tag.
  for (size_t i = pos + 1; i < end && tag->normalised.size() < TMarkupTag::kMaxNormalised; ++i) {
    const char c = text[i];
    if (c == '\'' || c == '"') quoted = !quoted;
    // Case is kept from '=' to the next blank: FONT Face="Arial" SIZE="12" becomes
    // fontface="Arial"size="12".
    if (c == '=') keepCase = true;
    if (IsBlank(c)) {
      keepCase = false;
      if (!quoted) continue;
    }
    tag->normalised += keepCase ? c : char(std::tolower(static_cast<unsigned char>(c)));
  }
  tag->end = end + 1;
  tag->kind = TTagKind::kUnknown;
  // Only the start is compared, so "br" must stand before "b" in the table. A tag that fits no
  // entry stays kUnknown and is still consumed.
  for (const Name& n : kNames)
    if (tag->normalised.compare(0, std::strlen(n.prefix), n.prefix) == 0) {
      tag->kind = n.kind;
      break;
    }
  return true;
}

// The value's quote is the first quote of either kind after the name, and the
// value ends at the next quote of the same kind.
bool TMarkupTag::Attribute(const char* name, std::string* value) const {
  const size_t at = normalised.find(name);
  if (at == std::string::npos) return false;
  const size_t open = normalised.find_first_of("\"'", at + std::strlen(name));
  if (open == std::string::npos) return false;
  const size_t close = normalised.find(normalised[open], open + 1);
  if (close == std::string::npos) return false;
  *value = normalised.substr(open + 1, close - open - 1);
  return true;
}

// Returns the bytes consumed, including an escaping backslash; this is at least 1 before the end,
// so the caller's loop advances.
size_t DecodeChar(const char* text, size_t length, size_t pos, uint32_t* code) {
  if (pos >= length) {
    *code = 0;
    return 0;
  }
  size_t taken = 0;
  // A backslash as the last byte stands for itself.
  if (text[pos] == '\\' && pos + 1 < length) {
    ++pos;
    taken = 1;
  }
  const uint8_t lead = uint8_t(text[pos]);
  int more = lead < 0xC0 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
  uint32_t value = more == 0 ? lead : more == 1 ? (lead & 0x1F) : more == 2 ? (lead & 0x0F) : (lead & 0x07);
  size_t i = pos + 1;
  // E2 82 AC gives 2, then 130, then 8364 (U+20AC). Following bytes are masked, not checked, and a
  // sequence cut off by the end yields the bits read so far.
  for (; more > 0 && i < length; --more, ++i) value = value << 6 | (uint8_t(text[i]) & 0x3F);
  *code = value;
  return taken + (i - pos);
}

namespace {

// The length of the whole, shortest-form UTF-8 sequence at `pos`, or 0 when
// the byte there starts none.
size_t ValidSequenceLength(std::string_view text, size_t pos) {
  const uint8_t lead = uint8_t(text[pos]);
  if (lead < 0x80) return 1;
  // The second byte's range depends on the lead: it rules out overlong
  // forms, surrogates and codes above U+10FFFF.
  uint8_t low = 0x80, high = 0xBF;
  size_t length = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (text.size() - pos < length) return 0;
  const uint8_t second = uint8_t(text[pos + 1]);
  if (second < low || second > high) return 0;
  for (size_t i = 2; i < length; ++i)
    if ((uint8_t(text[pos + i]) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

std::string MakeValidUtf8(std::string_view text) {
  static constexpr char kReplacement[] = "\xEF\xBF\xBD";
  std::string out;
  out.reserve(text.size());
  for (size_t pos = 0; pos < text.size();) {
    const size_t length = ValidSequenceLength(text, pos);
    if (length == 0) {
      out += kReplacement;
      // Only one byte is skipped, so valid text right after a broken sequence is kept: E2 82 41
      // becomes two replacement characters and an 'A'.
      ++pos;
    } else {
      out.append(text.substr(pos, length));
      pos += length;
    }
  }
  return out;
}

std::string EscapeMarkupText(std::string_view text) {
  // Validation must come first: DecodeChar would let a cut-off lead byte swallow the backslash
  // added after it.
  const std::string valid = MakeValidUtf8(text);
  std::string out;
  out.reserve(valid.size());
  for (char c : valid) {
    if (c == '<' || c == '>' || c == '\\') out += '\\';
    out += c;
  }
  return out;
}

TColor ParseMarkupColor(const std::string& value) {
  const size_t start = !value.empty() && value[0] == '#' ? 1 : 0;
  const size_t digits = value.size() - start;
  auto byte = [&](size_t k) {
    const size_t i = start + 2 * k;
    const int hi = i < value.size() ? HexDigit(value[i]) : 0;
    // A missing digit counts as 0, so "#F" gives red 240/255. Alpha is read only with exactly
    // eight digits, otherwise it is 1.
    const int lo = i + 1 < value.size() ? HexDigit(value[i + 1]) : 0;
    return (hi * 16 + lo) / 255.0f;
  };
  return TColor(byte(0), byte(1), byte(2), digits == 8 ? byte(3) : 1.0f);
}
