#pragma once
// mz_explore: plays every state a player can reach in a stage and proves that the clear stays
// reachable from each of them.
//
// An action is what a player does in one go: tap a visible, tappable object of the current
// screen or the top window (move buttons and Back included), tap a held item in the item box,
// select a held item and tap a target with it, set a lock to its answer, or try a wrong code and
// turn the wheels back. With nothing in hand, an item's selection is folded into what follows it
// (select it and tap a target, or open its close-up), and an item still in hand when an action
// is over is let go, so a selection is no state of its own (`fold_selection`; the reasons it is
// exact are given with the Driver's actions). Conversations that an action starts are advanced to
// their end as part of the action, and the action is over when, on game time, nothing on display
// has changed for 0.6 s, no timer is pending, the routines it started have ended and something
// can be tapped.
// A state is the object states of the database, the stage's clear flag, the inventory and the
// focused item, the open windows and the stack under them, the tappable objects on display, the
// stage script's bound properties, the routines running and a signature of the scene (which
// objects are active, the pictures and the texts on display, every bound script property);
// equal states are merged.
//
// The search runs in a tree of processes: a process holding a state forks a child per action,
// and the child plays it on an exact copy-on-write copy of the engine, the scene and the save
// (each process has its own copy of the database file). A visited set in shared memory merges
// equal states across processes, so every state is expanded once, depth first; the processes
// that play at once are the workers (`jobs`). The state graph is recorded, and whether each state
// reaches the clear, the dead ends and the shortest paths are worked out from the graph. As a
// check on the copies, sampled paths are replayed from a fresh start (a new engine, a freshly
// seeded save) and must meet the same state after every action; a stage that plays differently
// is reported, not trusted.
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
  int replays = 6;
  // Forks below a process that started fresh before a state is left to a new process that
  // replays its path (a long chain of forks makes every fork dearer).
  int generations = 12;
  // Selecting an item is not a state of its own: with nothing selected, each held item is
  // offered as "select it, then tap this" for every target (see Driver::actions). Off: every
  // selection is a state, searched like any other (the unreduced search, to compare against).
  bool fold_selection = true;
};

// What one stage came to.
struct Report {
  bool proven = false, clear_reachable = false, failed = false;
  bool capped = false;  // the caps stopped the search
  size_t errors = 0;    // paths that could not be played (a replay that differed)
  size_t states = 0, dead_ends = 0;
  size_t replays = 0, replay_mismatches = 0;  // sampled paths that did / did not replay the same
  size_t resumed = 0;  // states taken up by a new process that replayed their path
  double seconds = 0;
};

// Explores one stage, writes its report, walk files and states under out/stageN and prints the
// report.
Report explore(int stage, const Options& opt);
// The stages that ship content, decided as the stage select decides "built".
std::vector<int> built_stages();

}  // namespace explore
