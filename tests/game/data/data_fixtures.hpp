#pragma once
// Fixtures of the data-layer tests: temporary data folders, bundles made from sheet texts or
// from the shipped content, log capture and the preference store pointed at a folder.
#include "engine/platform/bundle.hpp"
#include "game/data/app_settings.hpp"
#include "game/data/first_start_seeder.hpp"
#include "game/data/http_csv_loader.hpp"
#include "game/data/sql.hpp"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace game::testing {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Switches the debug log and its capture on for the test, and restores both afterwards.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  bool contains(std::string_view needle) const;
  // Lines that contain `needle`.
  size_t count(std::string_view needle) const;
  std::string all() const;

 private:
  bool was_enabled_;
};

// Points the preference store at `folder` for the test and forgets it afterwards.
class PrefsInFolder {
 public:
  explicit PrefsInFolder(const std::filesystem::path& folder);
  ~PrefsInFolder();
};

// A bundle file written into `folder` from (asset name, text) pairs, opened.
engine::Bundle make_bundle(const std::filesystem::path& folder,
                           const std::vector<std::pair<std::string, std::string>>& assets);
// The shipped sheets of content/bundles/myresources packed into `folder` (asset name = file name
// without extension, as the build packs them), opened.
engine::Bundle shipped_bundle(const std::filesystem::path& folder);
// A shipped sheet's text.
std::string shipped_sheet(const std::string& name);

std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& text);

// One start of the app: the boot scene's objects, driven the way its script drives them.
struct Boot {
  explicit Boot(const std::filesystem::path& data, MainResources& res, const AppSettings& settings = AppSettings())
      : db(data), loader(&db, settings.SHEET_URL), seeder(db, loader, res, settings) {
    seeder.load_scene = [this](const std::string& scene) { loaded.push_back(scene); };
  }
  // Awake, Start, then frames (with the 0.1 s bundle polls) until a scene loads.
  void run(int frames = 10) {
    seeder.Awake();
    seeder.Start();
    for (int f = 0; f < frames && loaded.empty(); ++f) {
      if (seeder.waiting_for_bundle()) seeder.BundleWait();
      seeder.Update();
    }
  }
  SqlDatabase db;
  HttpCsvLoader loader;
  FirstStartSeeder seeder;
  std::vector<std::string> loaded;
};

}  // namespace game::testing
