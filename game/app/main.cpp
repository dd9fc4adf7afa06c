// The game's entry point: parses the command line and runs the app (see game/app/app.hpp).
#include "game/app/app.hpp"
#include "game/app/cli.hpp"

#include <cstdio>
#include <string>
#include <vector>

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  auto cl = game::resolve_command_line(args, error);
  if (!cl) {
    std::fprintf(stderr, "minamozaka: %s (minamozaka --help lists the options)\n", error.c_str());
    return 2;
  }
  if (cl->help) {
    std::fputs(game::usage().c_str(), stdout);
    return 0;
  }
#ifdef MZ_SHOTS_DIR
  // A walkthrough's screenshots go into the build, never into the folder it was started from.
  if (cl->shots.empty()) cl->shots = MZ_SHOTS_DIR;
#endif
  return game::run_app(*cl);
}
