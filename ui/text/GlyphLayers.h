// The number of layers in the glyph programs of a vector font, counted
// before the font is used: filling a glyph costs time that grows with the
// square of its layer count, so a font from outside whose glyphs hold more
// than kMaxGlyphLayers layers is refused by the font table.
//
// A glyph program is a run of commands: 1 starts a layer; 2 and 3 take one
// operand byte, 4 and 5 four, 6 eight, 7 three; 8 or any other byte, or a
// command cut short by the end of the file, ends the glyph (the renderer's
// own reading, TZnMiniVecDraw::Rasterise).
#pragma once

class TVecFont;

// Our fonts draw each glyph in one layer; colour glyphs take a few more.
inline constexpr int kMaxGlyphLayers = 64;

// The most layer commands of any one glyph of the font, counted no higher
// than kMaxGlyphLayers + 1. Linear in the size of the font's programs,
// however many glyphs share or overlap them.
int MostGlyphLayers(const TVecFont& font);
