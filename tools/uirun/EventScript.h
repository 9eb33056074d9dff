// The events file of uirun: one event per line, in screen pixels of the
// 800x600 display. Blank lines and lines starting with '#' are skipped.
//   move X Y | down X Y | up X Y | key CODE | char C | wait MS | frame
#pragma once

#include <string>
#include <vector>

struct TScriptedEvent {
  enum Kind { kMove, kDown, kUp, kKey, kChar, kWait, kFrame };
  Kind kind = kFrame;
  int a = 0;  // x, key code, character or milliseconds
  int b = 0;  // y
};

// Parses the whole file; false with `error` naming the bad line.
bool ParseEventScript(const std::string& text, std::vector<TScriptedEvent>* events, std::string* error);
