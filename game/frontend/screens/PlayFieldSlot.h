// The game's one current play field, in a game-wide slot beside the screens.
//
// The game screen builds the field when the slot is empty and takes up the
// one it finds otherwise: the field outlives its screen only across a visit
// to the how-to-play pages, so that coming back continues the same level.
// Any other screen change drops it, so a later game never resumes a stale
// field. The slot owns the field. Main thread only.
#pragma once

#include "engine/core/TString.h"

class PlayField;

// Null when no field is kept.
PlayField* GetPlayField();
// The level the kept field was built for; -1 without a field.
int GetPlayFieldLevel();
// Builds a new field for the level in the slot (dropping the old one first)
// and returns it.
PlayField& BuildPlayField(int level);
void DropPlayField();
// The rule for a screen change: the field survives only on the way to the
// game screen or the how-to-play screen.
void KeepPlayFieldOnlyFor(const TString& nextScreen);
