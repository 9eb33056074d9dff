// Picture recipes: one picture a line,
//
//   # comment
//   NAME PAINTER key=value ...        a trailing "\" continues the line
//
// NAME is the file written below the output folder (".png", or ".jpg" for an
// opaque picture). Keys every painter understands:
//   size=WxH      the whole picture in pixels (required)
//   frames=N      N frames side by side, each W/N wide
//   grid=CxR      C x R frames, read row by row
//   files=N       N separate pictures; NAME holds one printf number ("%02d"),
//                 and picture i is frame i of an N-frame animation
//   seed=N        noise seed (default: from the name)
//   alpha=no      write an opaque PNG;  quality=N  JPEG quality (default 90)
// All other keys belong to the painter (see the painter's comment).
#pragma once

#include <string>
#include <vector>

#include "Art.h"

namespace art {

struct PictureRecipe {
  std::string name;
  std::string painter;
  Params params;
  int line = 0;
};

// Parses a recipe file; files=N is expanded into N entries. On failure `error`
// is "<line>: <what is wrong>".
bool ParseArtRecipe(const std::string& text, std::vector<PictureRecipe>* pictures, std::string* error);
// Paints one picture. On failure `error` says why.
bool PaintPicture(const PictureRecipe& recipe, Image* image, std::string* error);
// Encodes a painted picture in the format its name asks for.
bool EncodePicture(const PictureRecipe& recipe, const Image& image, std::vector<unsigned char>* bytes,
                   std::string* error);

// The contact sheet: every picture with its name under it, on a neutral
// checkered ground so transparent parts show; `zoom` enlarges small pictures.
Image ContactSheet(const std::vector<std::pair<std::string, Image>>& pictures, int width, int zoom = 1);

}  // namespace art
