#include "game/app/cli.hpp"

#include <charconv>

namespace game {

const char* const kUsage =
    "usage: minamozaka [options]\n"
    "  --headless              no window, no audio device; fixed frames, full speed\n"
    "  --data-dir DIR          where the database and preferences live\n"
    "  --frames N              run N frames, then quit\n"
    "  --screenshot FILE.png   write the last frame as a PNG\n"
    "  --no-screenshots        write no screenshot (timing runs)\n"
    "  --play FILE.walk        run a walkthrough; exit 0 when every step holds\n"
    "  --scene NAME            start in a scene\n"
    "  --stage N               the chosen stage (with --scene)\n"
    "  --window WxH            window size\n"
    "  --fullscreen            start in fullscreen (F11 toggles)\n";

namespace {
bool to_int(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}
}  // namespace

std::optional<CommandLine> parse_command_line(const std::vector<std::string>& args, std::string& error) {
  CommandLine cl;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&](std::string& out) {
      if (i + 1 >= args.size() || args[i + 1].rfind("--", 0) == 0) {
        error = a + " needs a value";
        return false;
      }
      out = args[++i];
      return true;
    };
    std::string v;
    if (a == "--headless") cl.headless = true;
    else if (a == "--fullscreen") cl.fullscreen = true;
    else if (a == "--no-screenshots") cl.no_screenshots = true;
    else if (a == "--help" || a == "-h") cl.help = true;
    else if (a == "--data-dir") { if (!value(cl.data_dir)) return std::nullopt; }
    else if (a == "--screenshot") { if (!value(cl.screenshot)) return std::nullopt; }
    else if (a == "--play") { if (!value(cl.play)) return std::nullopt; }
    else if (a == "--scene") { if (!value(cl.scene)) return std::nullopt; }
    else if (a == "--frames" || a == "--stage") {
      if (!value(v)) return std::nullopt;
      int n = 0;
      if (!to_int(v, n) || n < (a == "--stage" ? 1 : 0)) {
        error = a + ": \"" + v + "\" is not a valid number";
        return std::nullopt;
      }
      (a == "--frames" ? cl.frames : cl.stage) = n;
    } else if (a == "--window") {
      if (!value(v)) return std::nullopt;
      auto x = v.find('x');
      if (x == std::string::npos || !to_int(v.substr(0, x), cl.window_w) || !to_int(v.substr(x + 1), cl.window_h) ||
          cl.window_w < 100 || cl.window_h < 100) {
        error = "--window: expected WIDTHxHEIGHT, e.g. 450x800";
        return std::nullopt;
      }
    } else {
      error = "unknown option " + a;
      return std::nullopt;
    }
  }
  if (cl.stage && cl.scene.empty()) {
    error = "--stage needs --scene";
    return std::nullopt;
  }
  return cl;
}

}  // namespace game
