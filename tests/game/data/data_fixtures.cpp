/*
 * Supplies the data tests with temporary folders, captured logs, a preference store in a folder of
 * their own, and resource bundles. The first three set things up in the constructor and undo them
 * in the destructor, so a test that ends early still cleans up. The log and the preference store
 * are shared by the whole process, so two overlapping captures or folders would disturb each
 * other.
 */
#include "data_fixtures.hpp"

#include "engine/core/log.hpp"
#include "engine/platform/prefs.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace game::testing {
namespace fs = std::filesystem;

TempFolder::TempFolder() {
  // mkdtemp writes the generated name over the X characters in place, so it needs a writable
  // string that ends in them.
  std::string tmpl = (fs::temp_directory_path() / "mz-data-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a temporary folder");
  path_ = tmpl;
}

TempFolder::~TempFolder() {
  // The overload with an error code reports a failed removal there instead of throwing out of a
  // destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

// The old state is read in the initializer, before the body switches the log on; otherwise the
// destructor would restore the wrong value.
LogCapture::LogCapture() : was_enabled_(engine::log::enabled()) {
  engine::log::set_enabled(true);
  engine::log::set_capture(true);
  engine::log::clear_captured();
}
LogCapture::~LogCapture() {
  engine::log::set_capture(false);
  engine::log::clear_captured();
  engine::log::set_enabled(was_enabled_);
}
bool LogCapture::contains(std::string_view needle) const { return engine::log::captured_contains(needle); }
size_t LogCapture::count(std::string_view needle) const {
  auto lines = engine::log::captured();
  // Counts lines, not matches: a line that holds the text twice adds one.
  return size_t(std::count_if(lines.begin(), lines.end(),
                              [&](const std::string& l) { return l.find(needle) != std::string::npos; }));
}
std::string LogCapture::all() const {
  std::string out;
  for (auto& l : engine::log::captured()) out += l + "\n";
  return out;
}

PrefsInFolder::PrefsInFolder(const fs::path& folder) { engine::Prefs::instance().set_folder(folder); }
PrefsInFolder::~PrefsInFolder() { engine::Prefs::instance().reset(); }

engine::Bundle make_bundle(const fs::path& folder, const std::vector<std::pair<std::string, std::string>>& assets) {
  const fs::path file = folder / "myresources";
  if (!engine::Bundle::write(file, assets)) throw std::runtime_error("cannot write a test bundle");
  auto b = engine::Bundle::open(file);
  if (!b) throw std::runtime_error("cannot open a test bundle");
  return std::move(*b);
}

std::string read_file(const fs::path& file) {
  // A file that cannot be opened gives an empty text and no error. Binary mode keeps the bytes as
  // they are, which damaged saves and bundles need.
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

std::string shipped_sheet(const std::string& name) {
  return read_file(engine::content_folder() / "bundles" / "myresources" / (name + ".csv"));
}

engine::Bundle shipped_bundle(const fs::path& folder) {
  std::vector<std::pair<std::string, std::string>> assets;
  for (auto& e : fs::directory_iterator(engine::content_folder() / "bundles" / "myresources"))
    if (e.is_regular_file()) assets.emplace_back(e.path().stem().string(), read_file(e.path()));
  // Directory order varies between systems, so sorting by name packs the assets in the same order
  // everywhere.
  std::sort(assets.begin(), assets.end());
  return make_bundle(folder, assets);
}

}  // namespace game::testing
