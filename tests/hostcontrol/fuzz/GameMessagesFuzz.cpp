// Messages from any X client to the control's window: 8 bytes each, rebuilt into
// texts in the control's buffer; only the game's own event texts may pass, never
// longer than the buffer allows.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "hostcontrol/MessageChannel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  vctl::MessageBuffer buffer;
  for (size_t at = 0; at + 8 <= size; at += 8) {
    uint32_t w = 0, l = 0;
    memcpy(&w, data + at, 4);
    memcpy(&l, data + at + 4, 4);
    std::string text;
    if (vctl::TakeGamePiece(&buffer, w, l, &text) != vctl::PieceResult::kText) continue;
    if (text.size() > 1023 || text.find('\0') != std::string::npos) abort();
    if (vctl::IsGameEventText(text) &&
        (text.find(';') != std::string::npos || text.find('\\') != std::string::npos))
      abort();
  }
  return 0;
}
