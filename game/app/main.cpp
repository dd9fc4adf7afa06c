// The game's entry point: parses the command line and runs the app (see game/app/app.hpp).
#include "game/app/app.hpp"
#include "game/app/cli.hpp"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto cl = game::parse_command_line(args, error);
  if (!cl) {
    std::fprintf(stderr, "minamozaka: %s\n%s", error.c_str(), game::kUsage);
    return 2;
  }
  if (cl->help) {
    std::fputs(game::kUsage, stdout);
    return 0;
  }
  return game::run_app(*cl);
}
