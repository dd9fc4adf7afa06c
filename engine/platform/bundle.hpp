#pragma once
// Resource bundles: one file holding named assets ("myresources" holds the CSV sheets as text
// assets, "bgm" and "se" hold audio clips). Built from content/ by tools/bundle into the build's
// streaming-assets folder. Layout: the line "MZBUNDLE 1\n", a decimal index length and "\n",
// a JSON index {"assets": [{"name", "offset", "size"}]}, then the asset bytes.
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class Bundle {
 public:
  // Opens a bundle file; nullopt (with a log line naming the file and fault) when missing or corrupt.
  static std::optional<Bundle> open(const std::filesystem::path& file);
  // Reads a bundle held in memory; `source` names it in log lines.
  static std::optional<Bundle> from_bytes(std::string name, std::string data, std::string_view source);
  // Opens `name` from the streaming-assets folder (streaming_assets_folder()).
  static std::optional<Bundle> open_named(std::string_view name);

  const std::string& name() const { return name_; }
  bool contains(std::string_view asset) const;
  std::vector<std::string> asset_names() const;
  // The bytes of an asset; nullopt when the bundle has no such asset.
  std::optional<std::string> bytes(std::string_view asset) const;
  // Same as bytes(): a text asset is its UTF-8 bytes (a leading BOM is dropped).
  std::optional<std::string> text(std::string_view asset) const;

  // Writes a bundle of (name, bytes) pairs. Returns false when the file cannot be written.
  static bool write(const std::filesystem::path& file,
                    const std::vector<std::pair<std::string, std::string>>& assets);

 private:
  struct Entry { size_t offset = 0, size = 0; };
  std::string name_;
  std::string data_;
  size_t base_ = 0;
  std::map<std::string, Entry, std::less<>> index_;
};

// The folder the build packs bundles into (overridable with set_streaming_assets_folder).
std::filesystem::path streaming_assets_folder();
void set_streaming_assets_folder(const std::filesystem::path& folder);
// The content folder (scenes, resources, art): MZ_CONTENT_DIR unless overridden.
std::filesystem::path content_folder();
void set_content_folder(const std::filesystem::path& folder);

}  // namespace engine
