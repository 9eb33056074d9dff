// Texts that come from outside the game (player and account names, names from
// the score server, anything typed) drawn as they are: never as markup.
#pragma once

#include "engine/core/TString.h"

// The text as valid UTF-8 (a byte that starts no whole character becomes "?")
// with "<", ">" and "\" escaped, so the text layout shows it literally.
TString AsPlainText(const TString& text);

// Byte length of the UTF-8 character starting at text[i] (1 for a stray byte).
int Utf8CharLength(const char* text, int i, int length);
