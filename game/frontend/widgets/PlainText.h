// Texts from outside the game (a player's or an account's name, a server's
// table name, anything typed) prepared for the markup layout so that they are
// drawn exactly as they stand and never act as markup: the text layer's
// MakeValidUtf8 and EscapeMarkupText on the engine's strings, and a cut that
// never splits a character.
#pragma once

#include "engine/core/TString.h"

// Every byte that does not begin a whole, shortest-form UTF-8 character
// becomes U+FFFD; the result is valid UTF-8.
TString MakeValidUtf8(const TString& text);

// At most `maxBytes` bytes of a valid UTF-8 text, never ending inside a
// character; a negative limit keeps the whole text.
TString CutUtf8(const TString& text, int maxBytes);

// A valid UTF-8 text with every control character (U+0000..U+001F, U+007F,
// U+0080..U+009F) replaced by a space, for a text that must stay on one line:
// the layout breaks lines at a line feed and has no glyph for the others.
TString SpaceOutControls(const TString& validText);

// Valid UTF-8, cut at `maxBytes` (negative: uncut), then "<", ">" and "\"
// escaped, so the layout shows every character as it is.
TString PlainTextMarkup(const TString& text, int maxBytes = -1);
