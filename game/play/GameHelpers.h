// Small helpers the play field and the game's screens share: texts by label,
// the angle of a vector, numbers with thousands separators.
#pragma once

#include "engine/core/TString.h"

class TStringTable;

// The table GetText reads. Null (the default) means the engine's table when an
// engine runs; without either, GetText returns the label itself, so headless
// tools and tests still get readable texts.
void SetGameStringTable(const TStringTable* table);

// The text of a label with up to six arguments filled in.
TString GetText(const TString& label, const TString& a1 = TString(), const TString& a2 = TString(),
                const TString& a3 = TString(), const TString& a4 = TString(), const TString& a5 = TString(),
                const TString& a6 = TString());

// Angle of (x, y) from +x toward +y, in -pi/2 .. 3pi/2: the third quadrant gives
// values above pi, and (0, 0) gives pi/2.
float AngleOf(float x, float y);

// The number in decimal with the "separator" text between groups of three
// digits, counted from the right (a minus sign counts as a digit).
TString FormatNumber(int n);

// A name without its parenthesised suffix: "Ann (3)" gives "Ann". The character
// before the first "(" goes too; a text that begins with "(" gives the empty text.
TString CutAtParenthesis(const TString& text);
