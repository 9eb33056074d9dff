// playsim's pictures: the field drawn through the real renderer on the
// software display (no window), with the game's resources loaded by the
// loading task, written as a PNG.
#pragma once

#include <string>

class Intellect;
class PlayField;

// Sets up the display, the fonts and the resources; false with a reason on
// standard error when it cannot.
bool StartPictures();
// Draws one frame of the field (and the computer's panel and aim when given)
// and writes it; false with a reason on standard error. As the arcade
// screen's preview the field is drawn as a simulation: no launcher, HUD,
// light rays or computer's panel.
bool WritePicture(PlayField& field, const Intellect* intellect, const std::string& path, bool asPreview);
void EndPictures();
