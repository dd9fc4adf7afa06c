#pragma once
// A fixture copy of the shipped content for the explorer's tests: every folder linked, with one
// prefab of area A (its screen or its windows) written anew after a change to its object tree.
#include "support/engine_fixture.hpp"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

namespace explore_fixture {

inline std::string read(const std::filesystem::path& p) {
  std::ifstream in(p);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// Calls `change` on each object of the tree until it returns true.
inline bool change_object(nlohmann::json& o, const std::function<bool(nlohmann::json&)>& change) {
  if (change(o)) return true;
  if (o.contains("children"))
    for (auto& c : o["children"])
      if (change_object(c, change)) return true;
  return false;
}

// Links the content in `real` into `into`, with prefabs/area_a/`prefab`.json changed by `change`
// (false when no object took the change).
inline bool linked_content(const std::filesystem::path& real, const std::filesystem::path& into,
                           const std::string& prefab, const std::function<bool(nlohmann::json&)>& change) {
  namespace fs = std::filesystem;
  for (auto& e : fs::directory_iterator(real))
    if (e.path().filename() != "prefabs") fs::create_directory_symlink(e.path(), into / e.path().filename());
  fs::create_directories(into / "prefabs" / "area_a");
  for (auto& e : fs::directory_iterator(real / "prefabs"))
    if (e.path().filename() != "area_a") fs::create_directory_symlink(e.path(), into / "prefabs" / e.path().filename());
  for (auto& e : fs::directory_iterator(real / "prefabs" / "area_a"))
    if (e.path().stem() != prefab) fs::create_symlink(e.path(), into / "prefabs" / "area_a" / e.path().filename());
  nlohmann::json j = nlohmann::json::parse(read(real / "prefabs" / "area_a" / (prefab + ".json")));
  if (!change_object(j["object"], change)) return false;
  std::ofstream(into / "prefabs" / "area_a" / (prefab + ".json")) << j.dump(1);
  return true;
}

// The shipped walkthrough of stage 1 up to (not with) the `nth` line that reads `stop`.
inline std::string stage1_up_to(const std::filesystem::path& real, const std::string& stop, int nth = 1) {
  std::istringstream walk(read(real / "walkthroughs/stage01.walk"));
  std::string from, line;
  while (std::getline(walk, line) && (line != stop || --nth > 0)) from += line + "\n";
  return from;
}

// The shipped walkthrough of stage 1 up to the big fan: the cable is in hand.
inline std::string stage1_up_to_the_fan(const std::filesystem::path& real) {
  return stage1_up_to(real, "tap /Canvas/Screen/Viewport/Content/A/a_senpuki");
}

}  // namespace explore_fixture
