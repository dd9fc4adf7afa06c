/*
 * Builds the CommandLine the game runs with, and the help text, from one table of flags.
 * parse_flags walks the words once and lets the matching row of flags() check and store each
 * value. parse_command_line adds only the check between --stage and --scene. resolve_command_line
 * goes further: it parses once to find --play, puts the walk file's options in front, parses
 * again, and then tries the data folder on disk. A failed parse returns nullopt with a reason, so
 * a half-filled CommandLine never reaches a caller.
 */
#include "game/app/cli.hpp"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

namespace game {
namespace fs = std::filesystem;

namespace {

// The whole text must be the number: "12x" fails because parsing stops before the end, and "+5"
// fails because from_chars takes no plus sign. A value too large for int fails through ec.
bool to_int(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size() && !s.empty();
}

// One flag. `value` is null for a switch; `apply` stores the value (or sets the switch) and
// returns false with the reason when the value is not acceptable.
struct Flag {
  const char* name;
  const char* value;
  const char* help;
  std::function<bool(CommandLine&, const std::string&, std::string&)> apply;
};

bool not_empty(const std::string& v, const char* what, std::string& why) {
  if (!v.empty()) return true;
  why = std::string("needs ") + what + ", not an empty text";
  return false;
}

// Built on the first call and shared by parse_flags and usage, so the row order is also the order
// of the help text. A row that returns false must fill `why`, since parse_flags puts it into the
// error. The switches return the value of their assignment, which is true.
const std::vector<Flag>& flags() {
  static const std::vector<Flag> table = {
      {"--headless", nullptr, "no window, no audio device; fixed frames, full speed",
       [](CommandLine& c, const std::string&, std::string&) { return c.headless = true; }},
      {"--data-dir", "DIR", "where the database and preferences live",
       [](CommandLine& c, const std::string& v, std::string& why) {
         c.data_dir = v;
         return not_empty(v, "a folder", why);
       }},
      {"--frames", "N", "run N frames, then quit",
       [](CommandLine& c, const std::string& v, std::string& why) {
         // "-1" gets past to_int but not past the range test, so the default of -1 cannot be given
         // by hand.
         if (to_int(v, c.frames) && c.frames >= 0) return true;
         why = "\"" + v + "\" is not a number of frames (0 or more)";
         return false;
       }},
      {"--screenshot", "FILE.png", "write the last frame as a PNG",
       [](CommandLine& c, const std::string& v, std::string& why) {
         c.screenshot = v;
         return not_empty(v, "a file name", why);
       }},
      {"--play", "FILE.walk", "run a walkthrough; exit 0 when every step holds",
       [](CommandLine& c, const std::string& v, std::string& why) {
         c.play = v;
         return not_empty(v, "a walk file", why);
       }},
      {"--shots", "DIR", "where a walkthrough's screenshots go (default: build/walkthrough-shots)",
       [](CommandLine& c, const std::string& v, std::string& why) {
         c.shots = v;
         return not_empty(v, "a folder", why);
       }},
      {"--scene", "NAME", "start in a scene",
       [](CommandLine& c, const std::string& v, std::string& why) {
         c.scene = v;
         return not_empty(v, "a scene name", why);
       }},
      {"--stage", "N", "the chosen stage, 1 to 12 (with --scene)",
       [](CommandLine& c, const std::string& v, std::string& why) {
         if (to_int(v, c.stage) && c.stage >= kFirstStage && c.stage <= kLastStage) return true;
         why = "\"" + v + "\" is not a stage (" + std::to_string(kFirstStage) + " to " + std::to_string(kLastStage) +
               ")";
         return false;
       }},
      {"--window", "WxH", "window size",
       [](CommandLine& c, const std::string& v, std::string& why) {
         // Splits at the first x: "450x800" gives 450 and 800, while "450x800x2" leaves "800x2",
         // which to_int refuses.
         auto x = v.find('x');
         if (x != std::string::npos && to_int(v.substr(0, x), c.window_w) && to_int(v.substr(x + 1), c.window_h) &&
             c.window_w >= 100 && c.window_h >= 100)
           return true;
         why = "expected WIDTHxHEIGHT, e.g. 450x800";
         return false;
       }},
      {"--no-screenshots", nullptr, "write no screenshot (timing runs)",
       [](CommandLine& c, const std::string&, std::string&) { return c.no_screenshots = true; }},
      {"--fullscreen", nullptr, "start in fullscreen (F11 toggles)",
       [](CommandLine& c, const std::string&, std::string&) { return c.fullscreen = true; }},
      {"--help", nullptr, "this text",
       [](CommandLine& c, const std::string&, std::string&) { return c.help = true; }},
  };
  return table;
}

std::optional<std::string> read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  if (!in) return std::nullopt;
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace

std::string usage() {
  std::string out = "usage: minamozaka [options]\n";
  for (const Flag& f : flags()) {
    std::string left = std::string("  ") + f.name + (f.value ? std::string(" ") + f.value : "");
    // Pads to 26 characters, or to two spaces past a longer entry: the 23 characters of "
    // --screenshot FILE.png" grow to 26, and 30 would grow to 32.
    left.resize(std::max<size_t>(left.size() + 2, 26), ' ');
    out += left + f.help + "\n";
  }
  return out;
}

namespace {
// The flags one by one, without the checks between flags.
std::optional<CommandLine> parse_flags(const std::vector<std::string>& args, std::string& error) {
  CommandLine cl;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string name = args[i] == "-h" ? "--help" : args[i];
    const Flag* flag = nullptr;
    for (const Flag& f : flags())
      if (name == f.name) flag = &f;
    if (!flag) {
      error = "unknown option " + args[i];
      return std::nullopt;
    }
    std::string value, why;
    if (flag->value) {
      // A word starting with two dashes counts as the next flag, so "--scene --stage 3" reports
      // that --scene needs a value. A single dash is let through, so "--frames -1" gets the range
      // message instead.
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        error = name + " needs a value (" + flag->value + ")";
        return std::nullopt;
      }
      value = args[++i];
    }
    if (!flag->apply(cl, value, why)) {
      error = name + ": " + why;
      return std::nullopt;
    }
  }
  return cl;
}
}  // namespace

std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string& error) {
  auto cl = parse_flags(args, error);
  // Checked after all flags are read, so that --stage may stand before --scene.
  if (cl && cl->stage && cl->scene.empty()) {
    error = "--stage needs --scene";
    return std::nullopt;
  }
  return cl;
}

std::vector<std::string> walk_file_options(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // The "#!" must start the line, but the line may stand anywhere in the file. "#! --scene A
    // --stage 3" yields four words; there is no quoting, so a value cannot hold a space.
    if (line.rfind("#!", 0) != 0) continue;
    std::istringstream words(line.substr(2));
    for (std::string w; words >> w;) out.push_back(w);
  }
  return out;
}

bool usable_data_folder(const std::string& dir, std::string& reason) {
  if (dir.empty()) {
    reason = "needs a folder, not an empty text";
    return false;
  }
  std::error_code ec;
  const fs::path p(dir);
  if (fs::exists(p, ec) && !fs::is_directory(p, ec)) {
    reason = dir + " is not a folder";
    return false;
  }
  if (!fs::exists(p, ec) && !fs::create_directories(p, ec)) {
    reason = dir + " cannot be made: " + (ec ? ec.message() : std::string("unknown error"));
    return false;
  }
  // A real write tells the truth where permission bits do not (root, read-only mounts, ACLs).
  const fs::path probe = p / (".minamozaka-write-test-" + std::to_string(::getpid()));
  bool wrote = false;
  {
    std::ofstream out(probe, std::ios::binary);
    // flush pushes the byte out now, so that a write error shows in `wrote` instead of being lost
    // when the stream closes. The block ends first, so the file is closed before it is removed.
    wrote = out && (out << "x") && out.flush();
  }
  fs::remove(probe, ec);
  if (!wrote) {
    reason = dir + " cannot be written to";
    return false;
  }
  return true;
}

std::optional<CommandLine> resolve_command_line(const std::vector<std::string>& args, std::string& error) {
  // Read --play first (the walk file may bring --scene for a --stage given here).
  auto cl = parse_flags(args, error);
  if (!cl) return std::nullopt;
  if (!cl->play.empty()) {
    std::error_code ec;
    if (!fs::is_regular_file(cl->play, ec)) {
      error = "--play: " + cl->play + (fs::exists(cl->play, ec) ? " is not a regular file" : " does not exist");
      return std::nullopt;
    }
    auto text = read_file(cl->play);
    if (!text) {
      error = "--play: cannot read " + cl->play;
      return std::nullopt;
    }
    // The walk file's own options first: a flag given on the command line comes later and wins.
    std::vector<std::string> all = walk_file_options(*text);
    // The command line's own --play comes later and would win, so a --play in the walk file would
    // be dropped without a word.
    for (const auto& w : all)
      if (w == "--play") {
        error = cl->play + ": its #! options cannot name --play";
        return std::nullopt;
      }
    all.insert(all.end(), args.begin(), args.end());
    // Kept for the error text, since a failed second parse leaves cl empty.
    const std::string walk = cl->play;
    std::string why;
    // Starts again from a fresh CommandLine: "#! --scene A --stage 3" in the walk and --stage 5 on
    // the command line give scene A, stage 5.
    cl = parse_flags(all, why);
    if (!cl) {
      error = why + " (with the #! options of " + walk + ")";
      return std::nullopt;
    }
  }
  if (cl->stage && cl->scene.empty()) {
    error = "--stage needs --scene";
    return std::nullopt;
  }
  // Comes last because it may create the folder: a command line that fails above leaves nothing on
  // disk.
  if (!cl->data_dir.empty()) {
    std::string why;
    if (!usable_data_folder(cl->data_dir, why)) {
      error = "--data-dir: " + why;
      return std::nullopt;
    }
  }
  return cl;
}

}  // namespace game
