// Pictures made on the spot for the screens' tests: a solid PNG written beside
// the scratch log and entered in the name map under a picture name, so a test
// decides which pictures exist and what they look like.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "engine/files/LogicalNames.h"
#include "platform/gfx/SurfacePng.h"

// Writes a width x height picture of one ARGB colour and enters it under
// `name` + ".png" (lower-case keys), replacing what the package holds.
inline bool AddSolidPicture(const std::filesystem::path& folder, const std::string& name, int width,
                            int height, uint32_t argb) {
  gfx::ArgbImage image;
  image.width = width;
  image.height = height;
  image.pixels.assign(static_cast<size_t>(width) * static_cast<size_t>(height), argb);
  std::filesystem::path file = folder / "pictures" / (name + ".png");
  std::filesystem::create_directories(file.parent_path());
  if (!gfx::WritePng(file.string(), image)) return false;
  SetNameEntry(TString((name + ".png").c_str()), TResolvedName::Disk(TString(file.c_str())));
  return true;
}

// Takes a picture name out of the name map, whatever its file type.
inline void RemovePicture(const std::string& name) {
  for (const char* extension : {".png", ".jpg"}) RemoveNameEntry(TString((name + extension).c_str()));
}
