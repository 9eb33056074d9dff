// artgen: paints the game's pictures from their recipes.
//
//   artgen [--fonts DIR] RECIPE OUTDIR [STAMP]
//                                  paints every picture of RECIPE below OUTDIR
//                                  (and touches STAMP when all are written);
//                                  lettering reads its fonts from DIR
//   artgen --sheet OUT.png DIR [ZOOM]  writes a contact sheet of every picture below DIR
//   artgen --painters              lists the painters
//
// The same recipe always gives the same bytes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "Lettering.h"
#include "Output.h"
#include "Recipe.h"
#include "tools/common/ToolFile.h"

namespace {

const char kUsage[] =
    "usage: artgen [--fonts DIR] RECIPE OUTDIR [STAMP]\n"
    "       artgen --sheet OUT.png DIR [ZOOM]\n"
    "       artgen --painters\n";

// Exit code 2 marks a wrong command line, while Paint and Sheet answer 1 when the work itself
// fails.
int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// Takes the pictures one at a time through paint, encode and write, and stops at the first
// failure. Pictures written before that stay below outDir, and the stamp is left as it was, so a
// fresh stamp means the whole recipe succeeded. `stamp` may be null, which skips that step.
int Paint(const char* recipePath, const char* outDir, const char* stamp) {
  std::string text, error;
  if (!tool::ReadFile(recipePath, &text, &error)) {
    std::fprintf(stderr, "artgen: %s\n", error.c_str());
    return 1;
  }
  std::vector<art::PictureRecipe> pictures;
  if (!art::ParseArtRecipe(text, &pictures, &error)) {
    std::fprintf(stderr, "%s:%s\n", recipePath, error.c_str());
    return 1;
  }
  for (const art::PictureRecipe& r : pictures) {
    art::Image image;
    std::vector<unsigned char> bytes;
    if (!art::PaintPicture(r, &image, &error)) {
      std::fprintf(stderr, "%s:%s\n", recipePath, error.c_str());
      return 1;
    }
    // The short-circuit keeps a picture that failed to encode from reaching the disk. The name
    // from the recipe is joined to outDir, so a name with slashes lands in a subfolder.
    if (!art::EncodePicture(r, image, &bytes, &error) ||
        !art::WriteFileAtomically(std::string(outDir) + "/" + r.name, bytes, &error)) {
      std::fprintf(stderr, "artgen: %s\n", error.c_str());
      return 1;
    }
  }
  if (stamp) {
    std::ofstream out(stamp, std::ios::trunc);
    out << pictures.size() << " pictures\n";
    // The text may still sit in the stream's buffer, so the result is tested after a flush. A
    // stamp that could not be opened fails the same test.
    if (!out.flush()) {
      std::fprintf(stderr, "artgen: cannot write %s\n", stamp);
      return 1;
    }
  }
  return 0;
}

// Gathers the names first, then loads every picture into memory, and only then lays out the sheet.
// One unreadable picture ends the run before outPath is written.
int Sheet(const char* outPath, const char* dir, int zoom) {
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    std::fprintf(stderr, "artgen: %s is not a folder\n", dir);
    return 1;
  }
  std::vector<std::string> names;
  for (auto it = std::filesystem::recursive_directory_iterator(dir, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    const std::string ext = it->path().extension().string();
    // The comparison is case-sensitive: "a.png" is taken, "a.PNG" is passed over. Names are kept
    // relative to dir with forward slashes.
    if (it->is_regular_file() && (ext == ".png" || ext == ".jpg"))
      names.push_back(std::filesystem::relative(it->path(), dir).generic_string());
  }
  // Directory iteration has no fixed order, so sorting is what gives the pictures the same places
  // on each run.
  std::sort(names.begin(), names.end());
  std::vector<std::pair<std::string, art::Image>> pictures;
  for (const std::string& name : names) {
    art::Image image;
    std::string error;
    if (!art::ReadPicture(std::string(dir) + "/" + name, &image, &error)) {
      std::fprintf(stderr, "artgen: %s\n", error.c_str());
      return 1;
    }
    pictures.emplace_back(name, std::move(image));
  }
  const art::Image sheet = art::ContactSheet(pictures, 1600, zoom);
  std::vector<unsigned char> bytes;
  std::string error;
  if (!art::EncodePng(sheet, false, &bytes, &error) || !art::WriteFileAtomically(outPath, bytes, &error)) {
    std::fprintf(stderr, "artgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  int rc = 0;
  // Help and --painters count only as the sole argument, because these tests come before --fonts
  // is removed.
  if (argc == 2 && tool::IsHelp(argv[1])) {
    std::fputs(kUsage, stdout);
    std::puts("Recipes: one picture a line, NAME PAINTER key=value ... (see tools/artgen/Recipe.h).");
    return 0;
  }
  if (argc == 2 && std::strcmp(argv[1], "--painters") == 0) {
    for (const auto& [name, painter] : art::Painters()) std::puts(name.c_str());
    return 0;
  }
  if (argc >= 3 && std::strcmp(argv[1], "--fonts") == 0) {
    art::SetFontFolder(argv[2]);
    // Dropping two arguments lets the tests below use the same positions with or without --fonts.
    // For "artgen --fonts F R O", argc goes from 5 to 3 and argv[1] becomes R.
    argv += 2;
    argc -= 2;
    if (argc < 2) return Usage();
  }
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "--sheet") == 0) {
    const int zoom = argc == 5 ? std::atoi(argv[4]) : 1;
    // atoi gives 0 for text that is no number, so the lower bound refuses that as well.
    if (zoom < 1 || zoom > 8) return Usage();
    rc = Sheet(argv[2], argv[3], zoom);
  }
  else if ((argc == 3 || argc == 4) && argv[1][0] != '-')
    rc = Paint(argv[1], argv[2], argc == 4 ? argv[3] : nullptr);
  else
    return Usage();
  // Cairo's static data may be reset only when no cairo object is in use, so this waits until
  // Paint or Sheet has returned and its local images are gone.
  cairo_debug_reset_static_data();
  return rc;
}
