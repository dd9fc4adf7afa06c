#pragma once
// mz_explore: plays every state a player can reach in a stage, breadth first, and proves that the
// clear stays reachable from each of them.
//
// An action is what a player does in one go: tap a visible, tappable object of the current
// screen or the top window (move buttons and Back included), select a held item and tap a target
// of the open window with it, or set a lock to one of its answers (or to one wrong setting).
// Conversations that an action starts are advanced to their end as part of the action.
// A state is the object states of the database, the stage's clear flag, the inventory and the
// focused item, the open windows, the tappable objects on display (the screen and what the
// windows show) and the stage script's bound properties; equal states are merged.
//
// Every state is reached by replaying its action path from a fresh start (a new engine, a
// freshly seeded save), so nothing of an earlier path leaks into it; the replay of the parent is
// checked against the parent's recorded state, so a stage that plays differently twice is
// reported, not trusted. Jobs run in worker processes (each its own engine: the engine's single
// instances are process-wide), one batch per breadth-first level.
//
// Per stage it reports the states visited, whether the clear is reachable, every dead end (a
// state from which the clear cannot be reached) with its shortest path written as a walk file,
// the stage's object rows and tappable objects no state reaches, and the shortest solution as a
// walk file, which is replayed by the game (`--game`) to check it. A stage that does not fit the
// caps is "not proven", with the figures. Exit code: 0 every stage proven, 1 a dead end, an
// unreachable clear, a failed replay or a stage not proven, 2 bad arguments.
#include <filesystem>
#include <string>
#include <vector>

namespace explore {

struct Options {
  std::vector<int> stages;  // empty: every built stage
  int max_states = 2000;
  double max_seconds = 600;
  int jobs = 4;
  std::filesystem::path out = "build/explore";
  std::filesystem::path game;     // the game binary that replays the solution ("": not replayed)
  // A walk file whose taps, selections, Back presses and waits are played after the chapter
  // opening: its end is where the search starts (a long stage explored from a checkpoint).
  std::filesystem::path from;
};

// What one stage came to.
struct Report {
  bool proven = false, clear_reachable = false, failed = false;
  bool capped = false;  // the caps stopped the search
  size_t errors = 0;    // paths that could not be played (a replay that differed)
  size_t states = 0, dead_ends = 0;
  double seconds = 0;
};

// Explores one stage, writes its report, walk files and states under out/stageN and prints the
// report. Each batch of jobs runs in forked worker processes.
Report explore(int stage, const Options& opt);
// The stages that ship content, decided as the stage select decides "built".
std::vector<int> built_stages();

}  // namespace explore
