#pragma once
// The game's command line (see README): parsed into options, or an error text for exit code 2.
// Every flag is one row of the table in cli.cpp (its name, its value, its help line and how it is
// applied and checked); the usage text is made from the same rows.
#include <optional>
#include <string>
#include <vector>

namespace game {

// The stages a player can be in.
inline constexpr int kFirstStage = 1;
inline constexpr int kLastStage = 12;

struct CommandLine {
  bool headless = false;
  std::string data_dir;
  int frames = -1;          // -1: until quit (headless: a default count)
  std::string screenshot;
  std::string play;         // walkthrough file
  std::string shots;        // folder for a walkthrough's screenshots ("" = the build's default)
  std::string scene;        // start scene ("" = the boot scene)
  int stage = 0;            // chosen stage for --scene (0 = none)
  int window_w = 0, window_h = 0;
  bool fullscreen = false;
  bool no_screenshots = false;  // walkthrough and --screenshot pictures are skipped
  bool help = false;
};

// Parses argv (without argv[0]). On error returns nullopt and sets `error`, which names the flag.
// A later flag overrides an earlier one. Checks values only, never the file system.
std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string& error);

// What the game runs with: the command line, and for --play the walk file's "#!" lines in front
// of it (so flags given on the command line win). Checks what the flags name: --play must be a
// regular file, --data-dir a folder that exists or can be made and can be written to.
std::optional<CommandLine> resolve_command_line(const std::vector<std::string>& args, std::string& error);

// The options a walk file carries in its "#! ..." lines, split on spaces.
std::vector<std::string> walk_file_options(const std::string& text);

// A usable data folder: not empty, a folder (made when missing), writable. False with the reason.
bool usable_data_folder(const std::string& dir, std::string& reason);

std::string usage();

}  // namespace game
