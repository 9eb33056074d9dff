// Scenes built from shapes: the pieces the screen pictures share (the city on
// its hills, clouds, gilded and carved lettering). Every shape is lit from the
// upper left like the rest of the game's art.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "Art.h"
#include "Lettering.h"

namespace art {

// A shape laid over the picture: its bounds (to skip pixels quickly), its
// signed distance and its colour where it covers.
struct Shape {
  double x0, y0, x1, y1;
  std::function<double(double, double)> sd;
  std::function<Col(double, double)> paint;
};
using Shapes = std::vector<Shape>;

// Lays the shapes over the frame in order, back to front.
void LayShapes(Frame& f, const Shapes& shapes);

// The colours of one city view.
struct CityLook {
  Col skyTop, skyLow, haze, stone, roof, green;
};
CityLook LookNamed(const std::string& name);  // "day", "dawn" or "dusk"

// The sky: the look's gradient from the top to the horizon, with a glow where
// the sun stands (upper left).
Col SkyAt(const CityLook& look, double x, double y, double horizon, double width);

// Rolling hills whose crest wanders about `ground` by `amplitude` pixels.
void AddHills(Shapes& s, const CityLook& look, double x0, double x1, double ground, double amplitude,
              double haze, uint32_t seed, double bottom);
// A row of buildings standing on `ground` from x0 to x1: temples, domes,
// towers, houses, cypresses; `scale` is a storey's height in pixels, `haze`
// 0 (near) to 1 (lost in the distance).
void AddCity(Shapes& s, const CityLook& look, double x0, double x1, double ground, double scale, double haze,
             uint32_t seed);
// One temple front (steps, columns, architrave, pediment) centred on cx.
void AddTemple(Shapes& s, const CityLook& look, double cx, double ground, double width, double height,
               double haze, uint32_t seed);
// A cypress tree standing on `ground`.
void AddCypress(Shapes& s, const CityLook& look, double cx, double ground, double width, double height,
                double haze, uint32_t seed);

// Lettering in raised gold with its shadow, or cut into the stone.
void GildLetters(Frame& f, const Mask& mask, const Col& metal, double shadow = 1.0);
void CarveLetters(Frame& f, const Mask& mask, const Col& inside);

// The lettering face of the titles.
extern const char kSerif[];

// Signed distances of boxes.
double SdBox(double x, double y, double x0, double y0, double x1, double y1);
// "x,y,w,h[,kind]" from a recipe value; throws when it is not one.
struct Box {
  double x = 0, y = 0, w = 0, h = 0;
  std::string kind;
};
Box ParseBox(const std::string& text);
double SdRect(double x, double y, const Box& b, double r = 0);

// The game's white marble, and shapes raised in it or in gold.
Col MarbleAt(double x, double y, uint32_t seed);
void MarbleRelief(Frame& f, const std::function<double(double, double)>& sd, double bevel, uint32_t seed,
                  double light = 1.0);
void GoldRelief(Frame& f, const std::function<double(double, double)>& sd, double bevel, bool sunken = false);
// A groove for a bar: a bronze rim round a dark channel.
void Groove(Frame& f, const Box& b);
// Gilded lettering centred on cx.
void Title(Frame& f, const std::string& text, double cx, double baseline, double size, double tracking);

}  // namespace art
