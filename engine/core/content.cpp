/*
 * Resolves the content folder on each call: the override when it is set, otherwise the built-in
 * MZ_CONTENT_DIR.
 */
#include "engine/core/content.hpp"

namespace engine {

namespace {
std::filesystem::path& content_override() {
  static std::filesystem::path p;
  return p;
}
}  // namespace

std::filesystem::path content_folder() {
  if (!content_override().empty()) return content_override();
  return std::filesystem::path(MZ_CONTENT_DIR);
}

// An empty path brings the default back.
void set_content_folder(const std::filesystem::path& folder) { content_override() = folder; }

}  // namespace engine
