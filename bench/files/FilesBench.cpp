// Costs of the file layer on the paths the game takes often: opening and reading
// a packaged file by name, parsing and writing a small XML document, one string
// lookup, and enciphering a record.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/crypto/TCipher.h"
#include "engine/files/LogicalNames.h"
#include "engine/files/Package.h"
#include "engine/files/PackageWriter.h"
#include "engine/files/TFile.h"
#include "engine/text/TStringTable.h"
#include "engine/xml/TXmlNode.h"

namespace {

// A package of 212 entries of 4 KiB in a scratch asset folder, mapped once.
class PackageScratch {
 public:
  PackageScratch() {
    // mkdtemp overwrites the XXXXXX in place, so the path has to sit in a writable string;
    // afterwards `folder` holds the name of the directory it made.
    std::string folder = (std::filesystem::temp_directory_path() / "vantorel-bench-XXXXXX").string();
    if (!mkdtemp(folder.data())) std::abort();
    mFolder = folder;
    std::filesystem::create_directories(mFolder / "assets");
    std::vector<TPackageSource> files;
    for (int i = 0; i < 212; ++i)
      files.push_back({"levels/" + std::to_string(i) + ".aml", std::string(4096, 'x')});
    std::string bytes, error;
    BuildPackage(files, &bytes, &error);
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // package before the name map is built.
    std::ofstream(mFolder / "assets/assets.znp", std::ios::binary) << bytes;
    std::filesystem::current_path(mFolder);
    BuildNameMap();
  }
  ~PackageScratch() {
    // The name map and the open packages are global state, so both are dropped before the folder
    // under them is deleted.
    ClearNameMap();
    ClosePackages();
    // With an error code remove_all reports a failed deletion here instead of throwing out of the
    // destructor.
    std::error_code ec;
    std::filesystem::remove_all(mFolder, ec);
  }

 private:
  std::filesystem::path mFolder;
};

void BM_OpenAndReadPackagedFile(benchmark::State& state) {
  PackageScratch scratch;
  char buffer[4096];
  for (auto _ : state) {
    TFile file;
    // Entry 117 is one of 0 to 211, stored as "levels/117.aml"; the capital L here makes the
    // lookup cope with a different spelling.
    file.Open("Levels/117.aml", kFileReadBinary);
    benchmark::DoNotOptimize(file.Read(buffer, sizeof buffer));
  }
  // Counts 4,096 bytes per pass, the size of one entry, whatever Read returned.
  state.SetBytesProcessed(state.iterations() * sizeof buffer);
}
BENCHMARK(BM_OpenAndReadPackagedFile);

std::string SettingsDocument() {
  std::string text = "<?xml version=\"1.0\"?>\n<root><settings>\n";
  for (int i = 0; i < 40; ++i)
    text += "  <key" + std::to_string(i) + " a=\"1\" b=\"two\">value &amp; more</key>\n";
  return text + "</settings></root>\n";
}

void BM_XmlParse(benchmark::State& state) {
  const std::string text = SettingsDocument();
  for (auto _ : state) {
    // A new tree for each pass, so building and freeing the nodes is timed along with the parsing.
    TXmlNode root;
    root.LoadString(text.data(), text.size());
    benchmark::DoNotOptimize(root.FindChild("root"));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_XmlParse);

void BM_XmlWriteAgain(benchmark::State& state) {
  const std::string text = SettingsDocument();
  TXmlNode root;
  root.LoadString(text.data(), text.size());
  // Despite its name this is the outer <root> element, so the text written includes <settings> and
  // its 40 keys.
  TXmlNode* settings = root.FindChild("root");
  for (auto _ : state) benchmark::DoNotOptimize(settings->ToString());
}
BENCHMARK(BM_XmlWriteAgain);

void BM_StringLookup(benchmark::State& state) {
  std::string file;
  for (int i = 0; i < 1000; ++i)
    file += "<Row><Cell><Data>label" + std::to_string(i) +
            "</Data></Cell><Cell><Data>Level %1% of %2% in %city%</Data></Cell></Row>";
  file += "<Row><Cell><Data>city</Data></Cell><Cell><Data>the Marble City</Data></Cell></Row>";
  TStringTable table;
  table.AddRows(file.data(), file.size());
  // The text has two numbered places for the two arguments, and %city%, which is the label of the
  // last row added.
  for (auto _ : state) benchmark::DoNotOptimize(table.GetString("label517", "3", "10"));
}
BENCHMARK(BM_StringLookup);

void BM_EncipherRecord(benchmark::State& state) {
  TCipher cipher;
  cipher.SetKey("profilekey01");
  const std::string record(1024, 'r');
  // This first call, without an output buffer, gives the size to allocate, so the timed loop
  // reuses one buffer.
  std::vector<char> out(cipher.Encrypt(record.data(), 1024, nullptr, 0, true));
  for (auto _ : state)
    benchmark::DoNotOptimize(
        cipher.Encrypt(record.data(), 1024, out.data(), static_cast<int>(out.size()), true));
  state.SetBytesProcessed(state.iterations() * 1024);
}
BENCHMARK(BM_EncipherRecord);

// Times the key set-up alone, which BM_EncipherRecord does once before its loop.
void BM_CipherSetKey(benchmark::State& state) {
  TCipher cipher;
  for (auto _ : state) cipher.SetKey("profilekey01");
}
BENCHMARK(BM_CipherSetKey);

}  // namespace
