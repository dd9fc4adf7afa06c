// mz_explore: the command line of the explorer (see explorer.hpp).
#include "engine/platform/bundle.hpp"
#include "tools/explore/explorer.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace fs = std::filesystem;
using namespace explore;

namespace {

// Prints the reason and the option summary to stderr, then hands back 2 so that main can return
// the call directly. Exit code 2 means a bad command line, while 1 means the search ran and some
// stage did not pass.
int usage(const char* why) {
  std::fprintf(stderr,
               "mz_explore: %s\n"
               "usage: mz_explore [--stage N]... [--capped-ok] [--max-states N] [--max-seconds S] [--jobs N] [--out DIR]\n"
               "                  [--replays N] [--generations N] [--no-fold]\n"
               "                  [--game PATH] [--from FILE.walk] [--content DIR]\n",
               why);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  bool opt_capped_ok = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Moves the loop's own index, captured by reference, so the value is not read again as an
    // option: with "--stage 3" at i = 1, i becomes 2 and the loop goes on at 3. Returns null when
    // the flag is the last argument.
    auto value = [&](const char* flag) -> const char* {
      if (i + 1 >= argc) return nullptr;
      (void)flag;
      return argv[++i];
    };
    // std::stoi and std::stod throw when the text does not start with a number or is out of range;
    // the catch below turns that into a usage error.
    try {
      if (a == "--capped-ok") {
        opt_capped_ok = true;
      } else if (a == "--no-fold") {
        opt.fold_selection = false;
      } else if (a == "--stage") {
        const char* v = value("--stage");
        if (!v) return usage("--stage needs a number");
        // Repeated flags add up, and the stages run in the order given.
        opt.stages.push_back(std::stoi(v));
      } else if (a == "--max-states") {
        const char* v = value(a.c_str());
        if (!v) return usage("--max-states needs a number");
        opt.max_states = std::stoi(v);
      } else if (a == "--max-seconds") {
        const char* v = value(a.c_str());
        if (!v) return usage("--max-seconds needs a number");
        opt.max_seconds = std::stod(v);
      } else if (a == "--replays") {
        const char* v = value(a.c_str());
        if (!v) return usage("--replays needs a number");
        opt.replays = std::max(0, std::stoi(v));
      } else if (a == "--generations") {
        const char* v = value(a.c_str());
        if (!v) return usage("--generations needs a number");
        opt.generations = std::max(1, std::stoi(v));
      } else if (a == "--jobs") {
        const char* v = value(a.c_str());
        if (!v) return usage("--jobs needs a number");
        // Values below 1 are raised, so "--jobs 0" runs with 1.
        opt.jobs = std::max(1, std::stoi(v));
      } else if (a == "--out" || a == "--game" || a == "--content" || a == "--from") {
        const char* v = value(a.c_str());
        if (!v) return usage((a + " needs a path").c_str());
        // Made absolute here, so a relative path stays tied to the folder the command was started
        // in.
        const fs::path p = fs::absolute(v);
        if (a == "--out") opt.out = p;
        else if (a == "--game") opt.game = p;
        else if (a == "--from") opt.from = p;
        else engine::set_content_folder(p);
      } else {
        return usage(("unknown argument " + a).c_str());
      }
    } catch (const std::exception&) {
      return usage((a + " needs a number").c_str());
    }
  }
  if (opt.stages.empty()) {
    opt.stages = built_stages();
  }
  // Without this check an empty list would skip the loop below, leave ok true and exit with 0.
  if (opt.stages.empty()) return usage("no stage is built");
  bool ok = true;
  for (int s : opt.stages) {
    // Runs before ok is tested, so one failing stage does not keep the later ones from being
    // explored.
    Report r = explore::explore(s, opt);
    // A search the caps stopped proves nothing either way; with --capped-ok it fails only on what
    // it did find (a dead end, a path that could not be played, a solution that does not replay).
    ok = ok && (r.proven || (opt_capped_ok && r.capped && r.dead_ends == 0 && r.errors == 0 && !r.failed));
  }
  return ok ? 0 : 1;
}
