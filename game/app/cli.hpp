#pragma once
// The game's command line (see README): parsed into options, or an error text for exit code 2.
#include <optional>
#include <string>
#include <vector>

namespace game {

struct CommandLine {
  bool headless = false;
  std::string data_dir;
  int frames = -1;          // -1: until quit (headless: a default count)
  std::string screenshot;
  std::string play;         // walkthrough file
  std::string scene;        // start scene ("" = the boot scene)
  int stage = 0;            // chosen stage for --scene (0 = none)
  int window_w = 0, window_h = 0;
  bool fullscreen = false;
  bool no_screenshots = false;  // walkthrough and --screenshot pictures are skipped
  bool help = false;
};

// Parses argv (without argv[0]). On error returns nullopt and sets `error`.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string& error);
extern const char* const kUsage;

}  // namespace game
