// The steps language of pagehost: one step a line, words separated by blanks,
// '#' lines and empty lines ignored.
//
//   wait-event PREFIX MS    wait for an event text that starts with PREFIX
//   wait-state STATE MS     wait for the control's state (idle loading running ended failed)
//   call METHOD [ARG]       call a method by name, with one text argument when given
//   invoke ID [ARG]...      invoke an id; ARG is text:T, int:N, double:X, bool:0|1, empty, object
//   names NAME...           ids of names
//   typeinfo INDEX          the interface's type information
//   sleep MS                let time pass (the page keeps working)
//   shot FILE.png           the page window's picture
//   destroy-page            destroy the page window (and the control's with it)
//   release                 release the control
#pragma once

#include <string>
#include <vector>

namespace pagehost {

struct Step {
  std::string verb;
  std::vector<std::string> words;  // after the verb
  int line = 0;
};

// False with "line N: reason" for a step it does not know or whose words are wrong.
bool ParseSteps(const std::string& text, std::vector<Step>* steps, std::string* error);

// A decimal number of milliseconds (0 to 3,600,000); false otherwise.
bool ParseMs(const std::string& word, int* ms);

}  // namespace pagehost
