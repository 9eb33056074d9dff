/*
 * Turns a steps text into Step records, line by line, and checks each against a table of verbs and
 * word counts. The session that runs them relies on this check when it indexes the words. The
 * first bad line ends the parsing.
 */
#include "hostcontrol/pagehost/Steps.h"

#include <sstream>

namespace pagehost {
namespace {

struct Shape {
  const char* verb;
  size_t minWords, maxWords;
  int msWord;  // index of a word that must be milliseconds, -1 for none
};

// The counts leave out the verb: invoke's 64 words are the id and up to 63 arguments.
constexpr Shape kShapes[] = {
    {"wait-event", 2, 2, 1},    {"wait-state", 2, 2, 1}, {"call", 1, 2, -1}, {"invoke", 1, 64, -1},
    {"names", 1, 64, -1},       {"typeinfo", 1, 1, -1},  {"sleep", 1, 1, 0}, {"shot", 1, 1, -1},
    {"destroy-page", 0, 0, -1}, {"release", 0, 0, -1},
};

}  // namespace

bool ParseMs(const std::string& word, int* ms) {
  // Seven digits at most keep stoi from overflowing; 9999999 converts, then fails the range check.
  // Signs and blanks are refused.
  if (word.empty() || word.size() > 7 || word.find_first_not_of("0123456789") != std::string::npos)
    return false;
  *ms = std::stoi(word);
  return *ms <= 3600000;
}

bool ParseSteps(const std::string& text, std::vector<Step>* steps, std::string* error) {
  std::istringstream in(text);
  std::string line;
  for (int number = 1; std::getline(in, line); ++number) {
    std::istringstream words(line);
    Step step;
    step.line = number;
    // Skipped lines still advance the number, so messages name the line in the file.
    if (!(words >> step.verb) || step.verb[0] == '#') continue;
    for (std::string w; words >> w;) step.words.push_back(w);
    const Shape* shape = nullptr;
    for (const Shape& s : kShapes) {
      if (step.verb == s.verb) shape = &s;
    }
    int ms = 0;
    if (!shape) {
      *error = "line " + std::to_string(number) + ": unknown step " + step.verb;
      return false;
    }
    if (step.words.size() < shape->minWords || step.words.size() > shape->maxWords ||
        (shape->msWord >= 0 && !ParseMs(step.words[static_cast<size_t>(shape->msWord)], &ms))) {
      *error = "line " + std::to_string(number) + ": wrong words for " + step.verb;
      return false;
    }
    steps->push_back(step);
  }
  return true;
}

}  // namespace pagehost
