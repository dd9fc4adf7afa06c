#pragma once
// The test driver of every engine and end-to-end test: a fresh engine per test with a temporary
// data folder, the log captured, every type registered; load a scene, tap objects by path,
// advance time, read objects, logs and preferences. Tests that need their own content write it
// into a temporary content folder with write_content().
#include "engine/core/engine.hpp"
#include "engine/core/object.hpp"
#include "engine/core/scene.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace testing_support {

// A unique empty folder under the system's temporary folder, removed with everything in it when
// its owner lets go of it (destroyed, reset or assigned another folder).
class TempDir {
 public:
  TempDir() = default;
  explicit TempDir(const std::string& tag);
  ~TempDir() { reset(); }
  TempDir(TempDir&& o) noexcept : path_(std::move(o.path_)) { o.path_.clear(); }
  TempDir& operator=(TempDir&& o) noexcept;
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  void reset();

 private:
  std::filesystem::path path_;
};

class EngineFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Switches the content folder to a fresh temporary one (the real content is used otherwise).
  void use_temp_content();
  // Writes a content file (relative path, e.g. "scenes/T.json") into the temporary content.
  void write_content(const std::string& rel, const std::string& text);

  bool load(const std::string& scene);
  engine::Object* find(const std::string& path) const;  // inactive objects included
  // Taps an object's centre through the real raycast; false when something else is on top.
  bool tap(const std::string& path);
  void tap_point(float x, float y);
  void frames(int n);
  void advance(float seconds);
  bool logged(const std::string& needle) const;
  std::string logs() const;

  std::filesystem::path data_dir;
  std::filesystem::path temp_content;
  std::filesystem::path saved_content;

 private:
  // The fixture owns its folders: a second SetUp in one test or an early end removes them too.
  TempDir data_owner_, content_owner_;
};

// A unique empty folder under the system's temporary folder; the caller removes it (TempDir does).
std::filesystem::path make_temp_dir(const std::string& tag);

}  // namespace testing_support
