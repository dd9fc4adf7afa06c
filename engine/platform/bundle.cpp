/*
 * Packs named byte strings into one file and reads them back. Opening by path or by name ends in
 * from_bytes(), which holds the whole file in memory and checks the header, the index length, the
 * JSON index and each asset's range before it hands out a Bundle. The lookups rely on those checks
 * and copy bytes out of the buffer without testing ranges again. write() produces the layout that
 * from_bytes() expects.
 */
#include "engine/platform/bundle.hpp"

#include "engine/core/log.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>

namespace engine {
namespace fs = std::filesystem;

namespace {
constexpr std::string_view kMagic = "MZBUNDLE 1\n";
fs::path& streaming_override() { static fs::path p; return p; }
fs::path& content_override() { static fs::path p; return p; }
}  // namespace

std::optional<Bundle> Bundle::open(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    log::error(log::ch::bundle, "bundle {} not found", file.string());
    return std::nullopt;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // The stem (the file name without its last extension) becomes the bundle's name; the full path
  // goes along only for the log lines.
  return from_bytes(file.stem().string(), ss.str(), file.string());
}

std::optional<Bundle> Bundle::from_bytes(std::string name, std::string data, std::string_view source) {
  Bundle b;
  b.name_ = std::move(name);
  b.data_ = std::move(data);
  auto corrupt = [&](const std::string& why) -> std::optional<Bundle> {
    log::error(log::ch::bundle, "bundle {} is corrupt: {}", source, why);
    return std::nullopt;
  };
  if (b.data_.compare(0, kMagic.size(), kMagic) != 0) return corrupt("bad header");
  const size_t nl = b.data_.find('\n', kMagic.size());
  if (nl == std::string::npos) return corrupt("no index length");
  // Decimal digits only, and no more than the file holds (no sign, no wrap-around).
  const std::string_view digits = std::string_view(b.data_).substr(kMagic.size(), nl - kMagic.size());
  // Any 19-digit number fits in 64 bits, so the stoull below cannot overflow.
  if (digits.empty() || digits.size() > 19 ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return corrupt("bad index length");
  const size_t len = std::stoull(std::string(digits));
  if (len > b.data_.size() - (nl + 1)) return corrupt("index runs past the end");
  // With exceptions off, malformed JSON comes back as a discarded value, which the next test
  // catches.
  auto idx = nlohmann::json::parse(b.data_.substr(nl + 1, len), nullptr, false);
  if (idx.is_discarded() || !idx.is_object() || !idx.contains("assets") || !idx["assets"].is_array())
    return corrupt("bad index");
  // Asset offsets count from here. With an index length of 40, the header takes bytes 0 to 10, the
  // digits 11 and 12, the newline 13 and the index 14 to 53, so base_ is 54.
  b.base_ = nl + 1 + len;
  const size_t payload = b.data_.size() - b.base_;
  size_t n = 0;
  for (auto& a : idx["assets"]) {
    const std::string at = "index entry " + std::to_string(n++);
    if (!a.is_object() || !a.contains("name") || !a.contains("offset") || !a.contains("size"))
      return corrupt(at + " lacks name, offset or size");
    if (!a["name"].is_string()) return corrupt(at + ": name is not a text");
    // The parser stores only non-negative integers as unsigned, so -1 and 1.5 are both refused
    // here.
    if (!a["offset"].is_number_unsigned() || !a["size"].is_number_unsigned())
      return corrupt(at + ": offset and size must be whole numbers");
    const auto offset = a["offset"].get<uint64_t>(), size = a["size"].get<uint64_t>();
    // Comparing with what is left after the offset avoids a sum that could wrap. With a payload of
    // 100 and an offset of 60, a size of 40 passes and 41 is corrupt.
    if (offset > payload || size > payload - offset) return corrupt(at + ": asset runs past the end");
    // When a name occurs twice, the later entry wins.
    b.index_[a["name"].get<std::string>()] = Entry{size_t(offset), size_t(size)};
  }
  return b;
}

std::optional<Bundle> Bundle::open_named(std::string_view name) {
  return open(streaming_assets_folder() / std::string(name));
}

bool Bundle::contains(std::string_view asset) const { return index_.find(asset) != index_.end(); }

std::vector<std::string> Bundle::asset_names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : index_) out.push_back(k);
  return out;
}

std::optional<std::string> Bundle::bytes(std::string_view asset) const {
  auto it = index_.find(asset);
  if (it == index_.end()) return std::nullopt;
  return data_.substr(base_ + it->second.offset, it->second.size);
}

std::optional<std::string> Bundle::text(std::string_view asset) const {
  auto b = bytes(asset);
  if (b && b->compare(0, 3, "\xEF\xBB\xBF") == 0) b->erase(0, 3);
  return b;
}

bool Bundle::write(const fs::path& file, const std::vector<std::pair<std::string, std::string>>& assets) {
  nlohmann::json idx;
  idx["assets"] = nlohmann::json::array();
  size_t offset = 0;
  for (auto& [name, data] : assets) {
    // Offsets are relative to the first asset byte, so they don't depend on the index's own
    // length: sizes 10 and 5 give offsets 0 and 10.
    idx["assets"].push_back({{"name", name}, {"offset", offset}, {"size", data.size()}});
    offset += data.size();
  }
  const std::string index = idx.dump();
  std::error_code ec;
  if (file.has_parent_path()) fs::create_directories(file.parent_path(), ec);
  // Written beside the target and renamed over it at the end, so a write that fails midway leaves
  // an existing bundle as it was.
  const fs::path tmp = file.string() + ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out << kMagic << index.size() << '\n' << index;
    for (auto& [name, data] : assets) out << data;
    if (!out) return false;
  }
  fs::rename(tmp, file, ec);
  return !ec;
}

fs::path streaming_assets_folder() {
  if (!streaming_override().empty()) return streaming_override();
  return fs::path(MZ_STREAMING_DIR);
}
// An empty path brings back the built-in folder.
void set_streaming_assets_folder(const fs::path& folder) { streaming_override() = folder; }

fs::path content_folder() {
  if (!content_override().empty()) return content_override();
  return fs::path(MZ_CONTENT_DIR);
}
void set_content_folder(const fs::path& folder) { content_override() = folder; }

}  // namespace engine
