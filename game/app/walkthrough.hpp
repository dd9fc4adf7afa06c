#pragma once
// Walkthroughs: scripted play, one step a line, run headless by `minamozaka --play FILE.walk`.
// A failing step prints "FILE:LINE: STEP: reason" and the run exits 1.
//
// Grammar (words are separated by spaces; a NAME may contain none; "#" starts a comment line):
//   tap NAME|PATH             tap an object by name (first active match) or path "/Root/Child";
//                             fails when something else covers it
//   tap X Y                   tap a point of the 640 x 1136 canvas
//   drag X1 Y1 X2 Y2          press at a canvas point, move to another over a few frames, release
//                             (the pointer and the touch reading both)
//   advance [N|all]           tap the conversation on N lines (default 1; "all": until it closes);
//                             a tap on a line still typing completes it and does not count
//   select N|ITEM             select inventory box N (0-9) or the box holding item ITEM
//   back                      press the back button of the open window
//   key NAME                  press a key ("Escape", "Return", "Backspace", "m", "1")
//   type TEXT                 text committed from the keyboard or an input method ("なつ")
//   compose [TEXT]            what an input method is composing (none: the composition ends)
//   wait SECONDS              let game time pass
//   frames N                  run N frames
//   until visible|hidden PATH [SECONDS]   wait for an object to show or hide (default 10 s)
//   until state NAME WORD [SECONDS]       wait for an object's state word
//   until scene NAME [SECONDS]
//   expect state NAME WORD    the object row NAME has state WORD ("-" for the empty text)
//   expect clear STAGE FLAG   the stage's clear flag (1 done, 9 not yet)
//   expect hint N HINT ANSWER the unlock flags (1 unlocked, 9 locked) of hint number N
//   expect scene NAME         the active scene
//   expect visible PATH       an object is active in the hierarchy; "expect hidden PATH" the opposite
//   expect text PATH TEXT...  a Text on the object contains TEXT
//   expect sound CLIP         a clip has started since the walkthrough began
//   expect answer [SECONDS]   the last tap was answered within SECONDS (default 1.5): a line of
//                             conversation, a sound, a window or close-up opening, the tapped
//                             object shaking or moving, or another scene
//   expect log TEXT...        a log line contains TEXT
//   expect pref KEY VALUE     a preference has that value (as text)
//   play FILE.walk            the steps of another walk file (a name relative to this file's
//                             folder), in place; its "#!" lines are not read. Chapters of the
//                             whole game are played in one run this way.
//   screenshot FILE.png       writes the current frame (a relative name: into shots_folder,
//                             which `minamozaka --play` sets from --shots, default
//                             build/walkthrough-shots)
// Numbers (seconds, frames, lines, canvas points) are finite and 0 or more.
// Lines starting "#!" carry command-line options for the run (read by `minamozaka --play`; flags
// given on the command line win), e.g. "#! --scene Game --stage 1".
#include <filesystem>
#include "engine/core/math.hpp"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace game {

struct WalkStep {
  int line = 0;
  std::string text;                 // the line as written
  std::vector<std::string> words;   // split on spaces
  std::filesystem::path file;       // the walk file it was read from (a played one for its steps)
};

// What a step needs done over frames: called before each frame until it returns Done or Failed.
enum class StepState { Running, Done, Failed };

class Walkthrough {
 public:
  using Handler = std::function<StepState(const WalkStep&, Walkthrough&, std::string& reason)>;

  // Reads a file; false (with `error` naming the line) when a step does not parse.
  bool load(const std::filesystem::path& file, std::string& error);
  // Checks the grammar only (the content checker).
  static bool parse(const std::string& text, std::vector<WalkStep>& out, std::string& error);

  // Drives the run: call before every frame; false when the walkthrough has finished.
  bool before_frame();
  bool failed() const { return failed_; }
  // Every step has held (false while a step is still running when the run stops).
  bool finished() const { return !failed_ && index_ >= steps_.size(); }
  // "FILE:LINE: STEP" of the step in progress, for a run that ended before it held.
  std::string current_step() const;
  const std::string& failure() const { return failure_; }
  const std::filesystem::path& folder() const { return folder_; }

  // Steps of the game's own (advance, select, back, state and clear expectations) are added
  // by the game at start-up; the engine-level ones are built in.
  static void add_handler(const std::string& verb, Handler h);
  // Where relative screenshot names are written ("" = the working folder).
  std::filesystem::path shots_folder;
  // Per-step scratch for handlers that run over several frames.
  double step_started = 0;   // real time when the current step began
  int step_counter = 0;      // free for the handler

  // What the last "tap" step touched, for "expect answer": the object (null for a point), its
  // place then, and how many sound events had been recorded before it.
  struct LastTap {
    std::string path;  // empty for a point
    float rotation = 0;
    engine::Vec2 pos, scale;
    size_t audio_records = 0;
    std::string scene;
  };
  LastTap last_tap;
  std::string windows_at_tap;  // the open windows then (see open_windows)
  // The names of the open up windows and close-ups, to tell that a tap opened one.
  static std::string open_windows();

 private:
  StepState run_step(const WalkStep& s, std::string& reason);
  static std::map<std::string, Handler>& handlers();

  std::filesystem::path file_, folder_;
  std::vector<WalkStep> steps_;
  size_t index_ = 0;
  bool step_begun_ = false;
  bool failed_ = false;
  std::string failure_;

  // Reads FILE's steps into out, the steps of the files it plays in their place.
  static bool load_steps(const std::filesystem::path& file, std::vector<WalkStep>& out, std::string& error, int depth);
};

}  // namespace game
