// Texts from outside the game (a player's or an account's name, a server's
// table name, anything typed) prepared for the markup layout so that they are
// drawn exactly as they stand and never act as markup.
//
// A local stand-in until the text layer offers the same service.
#pragma once

#include "engine/core/TString.h"

// Every byte that does not begin a whole, shortest-form UTF-8 character (a
// stray continuation byte, a cut or overlong sequence, a surrogate, a code
// above U+10FFFF) becomes "?"; the result is valid UTF-8.
TString MakeValidUtf8(const TString& text);

// At most `maxBytes` bytes of a valid UTF-8 text, never ending inside a
// character; a negative limit keeps the whole text.
TString CutUtf8(const TString& text, int maxBytes);

// "<" and "\" get a backslash, so the layout reads them as characters.
TString EscapeMarkup(const TString& text);

// The three in order: valid UTF-8, cut at `maxBytes` (negative: uncut), escaped.
TString PlainTextMarkup(const TString& text, int maxBytes = -1);
