/*
 * Checks the log's file output: which levels reach it, how it rotates by size, and what happens
 * when it cannot be opened. Tests that read the file close it first, so that everything written is
 * on disk. The open file and the enabled flag belong to the whole process, so the fixture closes
 * the one and restores the other after each test.
 */
#include "engine/core/log.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace engine {
namespace {
namespace fs = std::filesystem;

std::string read(const fs::path& f) {
  std::ifstream in(f, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class LogFile : public ::testing::Test {
 protected:
  LogFile() {
    std::string tmpl = (fs::temp_directory_path() / "mz-log-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer.
    folder = mkdtemp(tmpl.data());
    was_enabled = log::enabled();
    log::set_enabled(false);  // as in a release build: the console shows errors only
  }
  ~LogFile() override {
    log::close_file();
    log::set_enabled(was_enabled);
    fs::remove_all(folder);
  }
  fs::path folder;
  bool was_enabled;
};

TEST_F(LogFile, TakesInfoAndAboveInEveryBuild) {
  ASSERT_TRUE(log::open_file(folder, "minamozaka.log"));
  EXPECT_TRUE(log::active());
  log::info(log::ch::settings, "settings file x: unknown key \"{}\" ignored", "FOO");
  log::warn(log::ch::http, "a sheet line skipped");
  log::channel(log::ch::game).debug("not for the file");
  log::close_file();
  const std::string text = read(folder / "minamozaka.log");
  EXPECT_NE(text.find("[settings] info: settings file x: unknown key \"FOO\" ignored"), std::string::npos) << text;
  EXPECT_NE(text.find("[http] warning: a sheet line skipped"), std::string::npos) << text;
  EXPECT_EQ(text.find("not for the file"), std::string::npos);
}

TEST_F(LogFile, RotatesBySizeKeepingAFewFiles) {
  ASSERT_TRUE(log::open_file(folder, "minamozaka.log", 4096, 2));
  // Each line is at least 55 bytes, so 400 make over 22000, more than three files of 4096 hold.
  // The oldest must be dropped.
  for (int i = 0; i < 400; ++i) log::info(log::ch::game, "line {} of a long run of the game, padded to some length", i);
  log::close_file();
  EXPECT_TRUE(fs::exists(folder / "minamozaka.log"));
  EXPECT_TRUE(fs::exists(folder / "minamozaka.1.log"));
  EXPECT_TRUE(fs::exists(folder / "minamozaka.2.log"));
  EXPECT_FALSE(fs::exists(folder / "minamozaka.3.log"));
  for (auto& e : fs::directory_iterator(folder)) EXPECT_LE(fs::file_size(e.path()), 4096u + 200) << e.path();
  EXPECT_NE(read(folder / "minamozaka.log").find("line 399"), std::string::npos);
}

TEST_F(LogFile, AFolderThatCannotBeWrittenLeavesTheLogWithoutAFile) {
  // A regular file as the parent makes creating the folder fail even for root, whom permission
  // bits would not stop.
  const fs::path blocker = folder / "file";
  std::ofstream(blocker) << "x";
  EXPECT_FALSE(log::open_file(blocker / "sub", "minamozaka.log"));
  log::info(log::ch::game, "still fine");
}

TEST(LogChannels, AreOneKnownList) {
  for (auto name : log::ch::all) EXPECT_TRUE(log::is_known_channel(name)) << name;
  EXPECT_FALSE(log::is_known_channel("sqll"));
}

}  // namespace
}  // namespace engine
