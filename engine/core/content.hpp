#pragma once
// Where the game's content lives (scenes, prefabs, resources, art): MZ_CONTENT_DIR unless
// overridden (tests point it at a temporary folder). Core's only knowledge of the file system.
#include <filesystem>

namespace engine {

std::filesystem::path content_folder();
void set_content_folder(const std::filesystem::path& folder);

}  // namespace engine
