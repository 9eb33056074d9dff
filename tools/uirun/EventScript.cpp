/*
 * Turns the events text into a list, one event for each line that is not skipped, and stops at the
 * first bad line. Skipped lines still count towards the line number in the error, and events read
 * before the failure stay in the list.
 */
#include "tools/uirun/EventScript.h"

#include <sstream>

namespace {

bool ReadInt(std::istringstream& in, int* value, int low, int high) {
  // Read wider than int, so a number too big for int fails the range test instead of being cut
  // short.
  long long v;
  if (!(in >> v) || v < low || v > high) return false;
  *value = static_cast<int>(v);
  return true;
}

bool ParseLine(const std::string& line, TScriptedEvent* e) {
  std::istringstream in(line);
  std::string word;
  in >> word;
  bool ok;
  if (word == "move" || word == "down" || word == "up") {
    e->kind = word == "move"   ? TScriptedEvent::kMove
              : word == "down" ? TScriptedEvent::kDown
                               : TScriptedEvent::kUp;
    ok = ReadInt(in, &e->a, -100000, 100000) && ReadInt(in, &e->b, -100000, 100000);
  } else if (word == "key") {
    e->kind = TScriptedEvent::kKey;
    ok = ReadInt(in, &e->a, 0, 0xFFFF);
  } else if (word == "char") {
    e->kind = TScriptedEvent::kChar;
    std::string c;
    // One byte exactly, so a character of several UTF-8 bytes is refused.
    ok = static_cast<bool>(in >> c) && c.size() == 1;
    // Going through unsigned char keeps bytes above 127 positive.
    if (ok) e->a = static_cast<unsigned char>(c[0]);
  } else if (word == "wait") {
    e->kind = TScriptedEvent::kWait;
    ok = ReadInt(in, &e->a, 0, 600000);
  } else if (word == "frame") {
    e->kind = TScriptedEvent::kFrame;
    ok = true;
  } else {
    return false;
  }
  // Any word left over makes the line bad, as in "frame 1".
  std::string rest;
  return ok && !(in >> rest);
}

}  // namespace

bool ParseEventScript(const std::string& text, std::vector<TScriptedEvent>* events, std::string* error) {
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#') continue;
    TScriptedEvent e;
    if (!ParseLine(line, &e)) {
      *error = "line " + std::to_string(number) + ": " + line;
      return false;
    }
    events->push_back(e);
  }
  return true;
}
