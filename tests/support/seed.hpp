#pragma once
// A save made the way a first start makes it: the three tables, filled from the seed sheets in
// `sheets` (a bundles/myresources folder). Fails the running test when a sheet gives no rows.
#include <filesystem>

namespace testing_support {
void seed_save(const std::filesystem::path& data_dir, const std::filesystem::path& sheets);
}
