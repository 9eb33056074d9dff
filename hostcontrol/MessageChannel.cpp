/*
 * Rebuilds the game's event texts from message words and tests a text against the known event
 * formats. TakeGamePiece feeds both words of a message to the caller's MessageBuffer, which
 * carries the unfinished text from one message to the next, so messages must arrive in order.
 * IsGameEventText keeps no state and accepts a text when one format covers it from end to end.
 */
#include "hostcontrol/MessageChannel.h"

#include "engine/host/HostEvents.h"

namespace vctl {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool IsWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsDigit(c) || c == '_';
}

// Length of the number at the start of `text` (0 when there is none).
size_t NumberLength(std::string_view text) {
  size_t at = !text.empty() && text[0] == '-' ? 1 : 0;
  size_t digits = 0;
  while (at + digits < text.size() && IsDigit(text[at + digits])) ++digits;
  // A lone '-' has no digits and 20 digits are too many; both give 0, which the caller takes as no
  // match.
  return digits == 0 || digits > 19 ? 0 : at + digits;
}

size_t WordLength(std::string_view text) {
  size_t n = 0;
  while (n < text.size() && n < 64 && IsWordChar(text[n])) ++n;
  // An empty word is allowed and has length 0, so a word of more than 64 characters needs a value
  // of its own, npos.
  return n < text.size() && IsWordChar(text[n]) ? std::string_view::npos : n;
}

// Matches `text` against one format; each conversion takes the longest run its
// class allows, which is exact here since a conversion is always followed by '<'.
bool MatchesForm(std::string_view text, std::string_view form) {
  size_t t = 0;
  for (size_t f = 0; f < form.size();) {
    if (form[f] != '%') {
      if (t >= text.size() || text[t] != form[f]) return false;
      ++t;
      ++f;
      continue;
    }
    const std::string_view rest = text.substr(t);
    size_t taken = 0;
    if (form.compare(f, 3, "%ld") == 0) {
      taken = NumberLength(rest);
      f += 3;
    } else if (form.compare(f, 2, "%d") == 0) {
      taken = NumberLength(rest);
      f += 2;
    } else if (form.compare(f, 2, "%s") == 0) {
      taken = WordLength(rest);
      if (taken == std::string_view::npos) return false;
      f += 2;
      t += taken;
      continue;
    } else {
      return false;
    }
    if (taken == 0) return false;
    t += taken;
  }
  return t == text.size();
}

}  // namespace

bool MessageBuffer::AppendWord(uint32_t word) {
  for (int i = 0; i < 4; ++i) {
    // The word 0x00006968 gives 'h', 'i' and the zero that ends the text.
    const char byte = static_cast<char>((word >> (8 * i)) & 0xff);
    if (mTooLong || mLength >= kSize) {
      mTooLong = true;
    } else {
      mBytes[mLength++] = byte;
    }
    if (byte == 0) return true;
  }
  return false;
}

std::string_view MessageBuffer::Text() const {
  const int end = mLength > 0 && mBytes[mLength - 1] == 0 ? mLength - 1 : mLength;
  return std::string_view(mBytes.data(), static_cast<size_t>(end));
}

void MessageBuffer::Clear() {
  mLength = 0;
  mTooLong = false;
}

PieceResult TakeGamePiece(MessageBuffer* buffer, uint32_t wParam, uint32_t lParam, std::string* text) {
  // The || keeps the second word out once the first has ended the text; its bytes would otherwise
  // start the next one.
  const bool ended = buffer->AppendWord(wParam) || buffer->AppendWord(lParam);
  if (!ended) return PieceResult::kMore;
  const bool tooLong = buffer->TooLong();
  // Text() is a view into the buffer, so it is copied before Clear lets the next text overwrite
  // it.
  if (!tooLong) *text = std::string(buffer->Text());
  buffer->Clear();
  return tooLong ? PieceResult::kTooLong : PieceResult::kText;
}

bool IsGameEventText(std::string_view text) {
  for (const char* form : hostevents::kAllForms) {
    if (MatchesForm(text, form)) return true;
  }
  return false;
}

}  // namespace vctl
