// The control's end of the page channel, apart from X: the buffer in which the
// game's event texts are rebuilt from their 8-byte pieces, and the check that a
// rebuilt text is one the game sends before it is run as the page's script.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace vctl {

// Holds the pieces of the text being received, its terminating zero included, so a
// text has at most 1,023 characters. A text that does not fit is skipped whole.
class MessageBuffer {
 public:
  static constexpr int kSize = 1024;

  // Takes the word's bytes low byte first, up to and including the first zero; the
  // bytes after it are not looked at. A byte that does not fit sets too-long and is
  // dropped. True when the zero was taken.
  bool AppendWord(uint32_t word);
  bool TooLong() const { return mTooLong; }
  // The text received so far, without its zero.
  std::string_view Text() const;
  void Clear();

 private:
  std::array<char, kSize> mBytes{};
  int mLength = 0;
  bool mTooLong = false;
};

// What one WM_USER message of the game gave.
enum class PieceResult {
  kMore,     // the text goes on
  kText,     // a whole text that fits: in *text
  kTooLong,  // a whole text that did not fit, dropped
};

// Adds one message's two words (the second only when the first held no zero); at the
// end of a text the buffer is emptied for the next one.
PieceResult TakeGamePiece(MessageBuffer* buffer, uint32_t wParam, uint32_t lParam, std::string* text);

// True when `text` is exactly what one of the game's event formats produces: a
// decimal number (with an optional '-', at most 19 digits) for %ld and %d, a word of
// [A-Za-z0-9_] (at most 64) for %s.
bool IsGameEventText(std::string_view text);

}  // namespace vctl
