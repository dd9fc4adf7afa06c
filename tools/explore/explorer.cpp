#include "tools/explore/explorer.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/routine.hpp"
#include "engine/core/timers.hpp"
#include "engine/platform/ad_network.hpp"
#include "engine/platform/bundle.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/platform/runner.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/widgets.hpp"
#include "game/app/app.hpp"
#include "game/app/walkthrough.hpp"
#include "game/app/walkthrough_steps.hpp"
#include "game/data/query_manager.hpp"
#include "game/data/sql.hpp"
#include "game/objects/area_c.hpp"
#include "game/objects/digit_lock_window.hpp"
#include "game/objects/input_box.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stage/screen_controller.hpp"
#include "game/stage/upwin_controller.hpp"
#include "game/stages/stage_common.hpp"
#include "game/util/input_dialogs.hpp"
#include "engine/ui/typewriter.hpp"
#include "game/story/serif_controller.hpp"
#include "game/story/serif_sheet.hpp"
#include "game/stage/query_manager_script.hpp"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

namespace fs = std::filesystem;
using engine::Object;

namespace {

constexpr float kFrame = 1.f / 60.f;
// An action is over when nothing on display has changed for kQuietChunks chunks of kChunk game
// seconds (and no conversation is showing). A player who taps sooner is a player too: the state
// is whatever the screen then shows, and replays are frame-exact.
constexpr float kChunk = 0.2f;
constexpr int kQuietChunks = 3;
constexpr const char* kUpRoot = "/Canvas/UpRoot";
constexpr const char* kUpWindowShow = "/Canvas/UpRoot/UpWindow/Show";



// One action: walk-file lines done in one go.
using Action = std::vector<std::string>;

std::string join(const std::vector<std::string>& v, char sep) {
  std::string s;
  for (size_t i = 0; i < v.size(); ++i) s += (i ? std::string(1, sep) : "") + v[i];
  return s;
}
std::vector<std::string> split(const std::string& s, char sep) {
  std::vector<std::string> out;
  if (s.empty()) return out;
  std::string cur;
  for (char c : s) {
    if (c == sep) {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  out.push_back(cur);
  return out;
}

std::string enc_action(const Action& a) { return join(a, '|'); }

// fork() with the game's other threads in mind: the ad network is let finish what it is doing
// first, and the child starts a thread of its own for it.
pid_t fork_game() {
  engine::AdNetwork::instance().wait_idle();
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) engine::AdNetwork::instance().restart_after_fork();
  return pid;
}

// ---- driving the engine ----------------------------------------------------------------------

struct Driver {
  int stage = 1;
  fs::path from_file;              // the start walk ("": the chapter opening is the start)
  std::vector<std::string> from;  // its lines, for the walk files written
  fs::path pristine, data;
  std::vector<std::string> walk;  // what was done, as walk-file lines
  std::set<std::string> seen;     // content reached: "obj NAME", "win NAME", "item NAME"

  // Frames of game time. Like the game's headless runs, each frame first waits for work on
  // other threads (the simulated ad network's loads), so what it brings arrives at the same
  // frame however fast the machine is.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      engine::wait_for_background_work();
      engine::Engine::instance().frame(kFrame);
    }
  }
  void wait(float seconds) {
    frames(int(seconds * 60 + 0.5f));
    if (!walk.empty() && walk.back().rfind("wait ", 0) == 0) {
      walk.back() = "wait " + std::to_string(std::stof(walk.back().substr(5)) + seconds);
    } else {
      walk.push_back("wait " + std::to_string(seconds));
    }
  }

  static Object* find(const std::string& path) { return engine::SceneManager::instance().find(path); }

  game::SerifController* serif() const {
    return engine::SceneManager::instance().find_component<game::SerifController>(true);
  }
  // A conversation is on, though its tap area may be away for a staged moment.
  bool panel_up() const {
    auto* sc = serif();
    return sc && engine::alive(sc) && sc->SerifArea && sc->SerifArea->active_in_hierarchy();
  }
  bool talking() const {
    auto* sc = serif();
    return sc && engine::alive(sc) && sc->SerifArea && sc->SerifArea->active_in_hierarchy() && sc->tapArea &&
           sc->tapArea->active_in_hierarchy();
  }
  // Notes the conversation on show: the key of the sheet block its current row belongs to.
  void note_conversation() {
    auto* sc = serif();
    if (!sc || !engine::alive(sc) || sc->nowposLines.empty()) return;
    for (int r = sc->nowposLines.front(); r >= 0; --r) {
      const std::string& k = game::sheet_cell(sc->res, size_t(r), game::serif_col::Command);
      if (k.empty() || k.rfind("wait", 0) == 0 || k == game::kSerifEnd || k == game::kSerifStageClear) continue;
      seen.insert("talk " + k);
      return;
    }
  }

  // A new engine and a freshly seeded save, then the stage from its chapter opening until the
  // player can act. False when the stage does not start.
  bool fresh_start(std::string& why) {
    auto& eng = engine::Engine::instance();
    eng.reset();
    // What a new process would have: no ad loaded, no banner made.
    engine::AdNetwork::instance().reset();
    engine::PointerInput::instance().reset();
    engine::Prefs::instance().reset();
    std::error_code ec;
    fs::remove_all(data, ec);
    fs::create_directories(data, ec);
    fs::copy(pristine, data, fs::copy_options::recursive, ec);
    game::prepare_engine(data);
    engine::log::close_file();
    // A start walk may check log lines.
    engine::log::set_capture(false);
    game::StageManager::Instance()->stageno = stage;
    if (!engine::SceneManager::instance().load_scene_now("Game")) {
      why = "the scene Game could not be loaded";
      return false;
    }
    walk.clear();
    walk.push_back("#! --scene Game --stage " + std::to_string(stage));
    if (from_file.empty()) {
      walk.push_back("until hidden /Canvas/StartBlocker 15");
      for (int i = 0; i < 15 * 60; ++i) {
        Object* b = find("/Canvas/StartBlocker");
        if (!b || !b->active_in_hierarchy()) break;
        frames(1);
      }
    }
    // The start walk, step for step as the game's runner plays it, but on game time only.
    for (const std::string& line : from)
      if (!play_line(line, why)) {
        why = "the start walk: " + line + ": " + why;
        return false;
      }
    for (const std::string& line : from) walk.push_back(line);
    settle({});
    let_go();
    return true;
  }

  // One line of a walk file: the steps that act and wait; checks and screenshots are skipped.
  bool play_line(const std::string& line, std::string& why) {
    std::vector<std::string> w = split(line, ' ');
    if (w.empty()) return true;
    auto until = [&](auto holds, float seconds) {
      for (int i = 0; i < int(seconds * 60) && !holds(); ++i) frames(1);
      if (!holds()) why = "did not happen in time";
      return holds();
    };
    if (w[0] == "tap" && w.size() == 2) {
      if (!tap(find(w[1]))) {
        why = w[1] + " cannot be tapped";
        return false;
      }
      frames(1);
    } else if (w[0] == "select" || w[0] == "back") {
      const size_t keep = walk.size();
      const bool ok = run_lines({line}, why);
      walk.resize(keep);  // the start walk is written as it stands
      if (!ok) return false;
    } else if (w[0] == "wait" && w.size() == 2) {
      frames(int(std::stof(w[1]) * 60 + 0.5f));
    } else if (w[0] == "frames" && w.size() == 2) {
      frames(std::stoi(w[1]));
    } else if (w[0] == "advance") {
      const bool all = w.size() > 1 && w[1] == "all";
      int want = all ? 400 : (w.size() > 1 ? std::stoi(w[1]) : 1);
      if (!until([&] { return talking(); }, 10)) return false;
      for (int n = 0, waited = 0; n < want && panel_up();) {
        if (!talking()) {  // a staged moment: the text goes on once the tap area is back
          if (++waited > 40) break;
          frames(15);
          continue;
        }
        note_conversation();
        const bool typing = serif()->typewriter && serif()->typewriter->is_typing();
        tap(serif()->tapArea);
        frames(15);
        if (!typing) ++n;
      }
    } else if (w[0] == "until" && w.size() >= 3) {
      const float secs = w.size() > 3 && w[1] != "state" ? std::stof(w[3]) : w.size() > 4 ? std::stof(w[4]) : 10.f;
      if (w[1] == "visible" || w[1] == "hidden") {
        const bool want = w[1] == "visible";
        return until([&] { Object* o = find(w[2]); return (o && o->active_in_hierarchy()) == want; }, secs);
      }
      if (w[1] == "state" && w.size() >= 4) {
        const std::string want = w[3] == "-" ? "" : w[3];
        return until([&] {
          game::SqlDatabase db(engine::Prefs::instance().folder());
          return game::QueryManager(&db).GetObjectData(w[2]) == want;
        }, secs);
      }
    }
    return true;
  }

  bool tap(Object* o) { return o && o->active_in_hierarchy() && engine::PointerInput::instance().tap_object(o); }

  // Lets the game answer: advances every conversation to its end and waits, on game time, until
  // nothing on display and no routine has changed for kQuietChunks chunks and no timer is
  // pending (bounded: 30 s of game time).
  bool something_to_tap() const {
    std::vector<game::InputBox*> locks;
    if (!targets(locks).empty() || !locks.empty()) return true;
    Object* back = find("Back");
    return back && tappable(back);
  }
  void settle(const std::vector<std::string>& running_before) {
    // A routine the action started (a meal being eaten, a pause before a window closes) is a
    // change to come even while nothing on display moves: the action is not over until it has
    // ended, unless it goes on for kRoutineWait chunks (a loop, like a fan that keeps turning).
    constexpr int kRoutineWait = 50;
    auto started_ended = [&running_before] {
      std::vector<std::string> now = engine::Routines::instance().running_names();
      return std::includes(running_before.begin(), running_before.end(), now.begin(), now.end());
    };
    std::string last = quick_key();
    int quiet = 0;
    for (int round = 0; round < 150; ++round) {
      if (talking()) {
        walk.push_back("advance all");
        for (int n = 0; n < 400 && panel_up(); ++n) {
          if (talking()) {
            note_conversation();
            tap(serif()->tapArea);
          }
          frames(15);
        }
        quiet = 0;
        continue;
      }
      // A lock set right is about to open (its success timer, then the pause with its keys off).
      if (lock_opening()) {
        quiet = 0;
        wait(kChunk);
        continue;
      }
      // A window open without its Back button is a timed sequence still running (a lock
      // opening, a bridge being nailed): what it leads to is the state, not its middle.
      if (Object* up = find("/Canvas/UpRoot/UpWindow"); up && up->active_in_hierarchy())
        if (Object* back = up->find_child("Back"); back && !back->active_self()) {
          quiet = 0;
          wait(kChunk);
          continue;
        }
      // Nothing to tap at all (a blocker over the screen while a window changes) is a pause,
      // not a state a player is left in.
      if (quiet >= kQuietChunks && (round >= kRoutineWait || (started_ended() && something_to_tap()))) break;
      wait(kChunk);
      std::string k = quick_key();
      if (k == last && engine::Timers::instance().pending() == 0) {
        ++quiet;
      } else {
        quiet = 0;
        last = k;
      }
    }
  }

  bool lock_opening() const {
    std::vector<game::InputBox*> locks;
    targets(locks);
    for (game::InputBox* ib : locks) {
      if (ib->isadtime) return true;
      for (auto* b : ib->input_btns)
        if (b && !b->interactable) return true;
    }
    return false;
  }

  // Runs one action's lines; false (with why) when a line cannot be done.
  bool run(const Action& a, std::string& why) {
    const std::vector<std::string> before = engine::Routines::instance().running_names();
    if (!run_lines(a, why)) return false;
    settle(before);
    // The selection alone (offered when the fold's premise failed, or with an item in hand
    // already) leads to a state with the item in hand, searched as a state of its own.
    if (!(a.size() == 1 && a[0].rfind("select ", 0) == 0)) let_go();
    return true;
  }
  // A folded selection (see is_selection_fold): the selecting tap, its premise checked, then the
  // rest. When the premise does not hold, the action played is the selection alone (`a` becomes
  // it) and the state it leads to is searched as a state of its own.
  bool run_fold(Action& a, std::string& why) {
    const std::vector<std::string> before = engine::Routines::instance().running_names();
    const std::string premise = selection_premise();
    const std::string item = a[0].substr(7);
    // The item's close-up, opened to look at from a state with none on display.
    const bool looks = a.size() == 2 && a[1] == a[0] && !closeup_open();
    const std::string key_before = looks ? key() : std::string();
    const std::string world_before = looks ? world_key() : std::string();
    if (!run_lines({a[0]}, why)) return false;
    if (focus_name() != item || selection_premise() != premise) {
      a = {a[0]};
      settle(before);
      return true;
    }
    if (!run_lines(Action(a.begin() + 1, a.end()), why)) return false;
    settle(before);
    if (looks && world_key() == world_before && engine::Routines::instance().running_names() == before &&
        bare_closeup()) {
      let_go(true);
      if (const std::string now = key(); fold_fault.empty() && now != key_before) {
        const std::vector<std::string> was = split(key_before, '|'), is = split(now, '|');
        std::string differs;
        for (size_t i = 0; i < std::max(was.size(), is.size()); ++i)
          if (i >= was.size() || i >= is.size() || was[i] != is[i])
            differs += " [" + (i < was.size() ? was[i] : "") + " -> " + (i < is.size() ? is[i] : "") + "]";
        fold_fault = "the close-up of " + item + ", looked at and shut, does not leave the state as it was:" + differs;
      }
      return true;
    }
    let_go();
    return true;
  }

  // A close-up to look at only: on display with nothing to tap but its Close (no lock, no
  // keyboard, nothing under it within reach, no conversation, no timer, no window from it).
  //
  // Looking at such a close-up is folded away: the macro "select I, select I" that opens it is
  // played, and when it changed nothing in the world (the rows, the bound properties, the items
  // held, the window stack; no routine left running) and the close-up is bare, its Close is
  // tapped and the item let go at once, which must give back the very state the macro started
  // from (checked key for key; else the search records an error and the stage is not proven).
  // So the close-up over each screen and window is no state of its own, and the macro is a
  // loop on the state it starts from.
  //
  // Why that is exact. Call the close-up state c, over the state s (the windows W open, the
  // world w). Its moves: Close (then s, the item let go, as with every selection); taps on the
  // item boxes, which change only the marks, the focus and which close-up is shown
  // (ItemController::ItemUse; UpitemController::open shuts the one shown first, and nothing
  // hooks the change: HookEventOnOpenPrev has no handler, and the close-ups put away count in
  // name order), so another item's close-up reached from c is the one "select J, select J"
  // opens from s, and J in hand under c's close-up is J in hand over s after its Close;
  // waiting, which does under the close-up what it does without it and leaves a close-up over
  // the state waiting gives from s, folded there in turn. The one window that answers a player
  // who only looks for a while, the curve mirror, counts the time it is shown, which looking at
  // a close-up over it adds to (and which is not part of the state): no close-up over it is
  // folded (its butterflies could fly off while the close-up is shut).
  // Nothing else can be tapped. So every state c leads to is one the search reaches from s,
  // or leads back to s by Close and the let-go; c reaches the clear exactly when s does and is
  // no dead end of its own.
  bool bare_closeup() const {
    if (!closeup_open() || talking() || panel_up() || window_from_closeup() || lock_opening()) return false;
    if (engine::Timers::instance().pending() != 0) return false;
    if (Object* show = find(kUpWindowShow); show && looks_timed(show)) return false;
    if (auto* kb = engine::SceneManager::instance().find_component<game::SoftKeyboard>(true);
        kb && engine::alive(kb) && kb->obj().active_in_hierarchy())
      return false;
    std::vector<game::InputBox*> locks;
    const std::vector<Object*> ts = targets(locks);
    if (!locks.empty() || !digit_locks_.empty()) return false;
    for (Object* o : ts)
      if (o->path() != "/Canvas/UpRoot/UpItem/Close") return false;
    return true;
  }
  static bool looks_timed(Object* o) {
    if (!o->active_in_hierarchy()) return false;
    if (o->get_component<game::w_c_mirror>()) return true;
    for (auto& c : o->children())
      if (looks_timed(c.get())) return true;
    return false;
  }
  // The world without the screen on display: what looking at a close-up must leave as it was.
  std::string world_key() const {
    return db_key() + "|" + props_key() + "|" + window_stack() + "|" + join(held_items(), ',');
  }

  // An item still in hand when an action is over (a tap that did not use it, a close-up shut
  // again, an item poured from and kept) is let go at the end of the action, by the taps on its
  // box a player makes (the close-up it opens shut again), so the state the action leads to is
  // the same state with nothing in hand, s0, searched with the macros above.
  //
  // Why that is exact. Say s is the state with the item in hand (any marks on its box). The
  // let-go leads s to s0, and s0 leads back to a state with the item in hand by its macros. What
  // the objects do with an item depends on which item is in hand (the focus), never on its
  // box's marks, which only the item box itself reads. So every tap on a target from s does to
  // the world what "select I, tap T" from s0 does; the box taps from s are the selection and the
  // let-go; and the moves that do not read the selection (above) are those from s0, the item
  // taken again after them. Whatever is reachable from s is reachable from s0 up to the item in
  // hand, and s0 from s: they reach the clear or not together, and s is no dead end of its own.
  //
  // The let-go must change nothing but the selection: the rows, the bound properties, the
  // items held, the windows open, the routines and what can be tapped are compared before and
  // after, and a let-go that changes any of them is reported (fold_fault) and the stage is not
  // proven; run it with the selection unfolded then. A state in which the item cannot be let go
  // (a close-up, a window opened from one or a conversation on display) is kept as it is.
  std::string fold_fault;      // a let-go that changed more than the selection
  static bool closeup_open() {
    Object* show = find("/Canvas/UpRoot/UpItem/Show");
    if (!show || !show->active_in_hierarchy()) return false;
    for (auto& c : show->children())
      if (c->active_self()) return true;
    return false;
  }
  // A window opened from a close-up (the diary's pages): it shows over the close-ups, so the
  // item's close-up could not be shut while it is open.
  static bool window_from_closeup() {
    auto* up = engine::SceneManager::instance().find_component<game::UpwinController>(true);
    return up && engine::alive(up) && up->TEMPORARY_SCREEN.has_value();
  }
  std::string let_go_premise() const {
    std::string k = db_key() + "|" + props_key() + "|" + window_stack() + "|" + game::Walkthrough::open_windows() + "|" +
                    join(held_items(), ',') + "|";
    for (const std::string& r : engine::Routines::instance().running_names()) k += r + ",";
    return k + "t" + std::to_string(engine::Timers::instance().pending());
  }
  // With `shut` (a close-up only looked at, see bare_closeup), the close-up on display is shut
  // as part of the let-go.
  void let_go(bool shut = false) {
    if (!fold) return;
    const std::string item = focus_name();
    if (item.empty() || talking() || panel_up() || (closeup_open() && !shut) || window_from_closeup()) return;
    const std::string premise = shut ? std::string() : let_go_premise();
    std::string why;
    // Frames until `holds` (at most two seconds), written to the walk.
    auto until = [this](auto holds) {
      int n = 0;
      for (; n < 120 && !holds(); ++n) frames(1);
      if (n) walk.push_back("frames " + std::to_string(n));
      return holds();
    };
    for (int n = 0; n < 4 && !focus_name().empty(); ++n) {
      if (!run_lines({"select " + focus_name()}, why)) return;
      if (closeup_open()) {
        // The close-up comes up before its Close takes a tap, and goes before the box does.
        Object* close = find("/Canvas/UpRoot/UpItem/Close");
        if (!close || !until([&] { return tappable(close); }) || !run_lines({"tap " + close->path()}, why)) {
          fold_fault = "the close-up of " + item + " cannot be shut";
          return;
        }
        until([&] {
          std::vector<game::InputBox*> locks;
          return !closeup_open() && !talking() && (!targets(locks).empty() || !locks.empty());
        });
      }
    }
    settle({});
    if (!focus_name().empty()) fold_fault = item + " cannot be let go";
    else if (!shut && let_go_premise() != premise) fold_fault = "letting go of " + item + " changes more than the selection";
  }
  bool run_lines(const Action& a, std::string& why) {
    for (const std::string& line : a) {
      walk.push_back(line);
      if (line == "back") {
        if (!tap(find("Back"))) {
          why = "no back button to press";
          return false;
        }
      } else if (line.rfind("select ", 0) == 0) {
        const std::string item = line.substr(7);
        Object* box = nullptr;
        if (Object* ib = find("Itembox"))
          for (int i = 0; i < 10 && !box; ++i)
            if (Object* b = ib->find_child("box" + std::to_string(i)); b && b->find_descendant(item)) box = b;
        if (!tap(box)) {
          why = "no box holds " + item;
          return false;
        }
      } else if (line.rfind("wait ", 0) == 0) {
        walk.pop_back();
        wait(std::stof(line.substr(5)));
      } else if (line.rfind("tap ", 0) == 0) {
        if (!tap(find(line.substr(4)))) {
          why = line.substr(4) + " cannot be tapped";
          return false;
        }
      }
      frames(2);
      walk.push_back("frames 2");
    }
    return true;
  }

  // ---- what the player can do now

  // Selecting an item when nothing is selected folds into what the player does next.
  //
  // With nothing selected (state s0), a tap on an item's box only marks the item selected: its
  // frame lights and it becomes the focus (ItemController::ItemUse); nothing in the world
  // changes, no window opens, nothing starts. Call that state s1. The two lie in one strongly
  // connected component of the state graph: s0 -> s1 by the tap, and s1 -> s0 by two more taps
  // on the box (the close-up, closed again if there is one, then the item let go). So they reach
  // the clear or not together, and s1 is a dead end exactly when s0 is. What s1 leads to is
  // reached without it:
  //   - a tap on a target T with the item in hand: the macro "select I, tap T" from s0;
  //   - a second tap on the box (the close-up): the macro "select I, select I" from s0;
  //   - a tap on another item's box, alone or before a target: the same as from s0, since that
  //     tap clears every other box's marks (ItemController::StatMake) and takes the focus;
  //   - Back, the close-up's Close and the move buttons, and the locks' wheels, keyboards and
  //     waiting: none of them reads the selection (the locks and the windows take taps from
  //     wheels and keys, the window stack and the screens do not look at the item box), so each
  //     is the same move from s0 followed by the selection, folded there in turn.
  // So searching from s0 with these macros in place of the plain selection reaches every state
  // the unfolded search reaches other than the selected-only ones, and gives the same verdict
  // (clear reachable; no dead end) for every state.
  //
  // The premise (the tap only selects) is checked on every macro as it is played: after the
  // first tap the item must be the focus, and the open windows, the routines, the timers and the
  // targets on display must be those before it. Where it does not hold (an item that shows
  // something while it is selected), the macro stops there and the selected state is kept as a
  // state of its own, reached by the plain selection and searched like any other.
  bool fold = false;
  // Taps that only move the player between screens and windows, which the selection does not
  // change: folded as above, so not offered with an item in hand.
  static bool moves_ui_only(Object* o) {
    const std::string p = o->path();
    return o->name() == "Back" || o->name() == "Close" || p.rfind("/Canvas/UI/MoveArea/", 0) == 0;
  }
  // Whether an action is a folded selection (its first line selects an item while nothing is).
  bool is_selection_fold(const Action& a) const {
    return fold && a.size() >= 2 && a[0].rfind("select ", 0) == 0 && focus_name().empty();
  }
  // What the premise compares, before and after the selecting tap.
  std::string selection_premise() const {
    std::string k = game::Walkthrough::open_windows() + "|" + std::string(talking() ? "T" : "-") + "|";
    for (const std::string& r : engine::Routines::instance().running_names()) k += r + ",";
    k += "t" + std::to_string(engine::Timers::instance().pending()) + "|";
    std::vector<game::InputBox*> locks;
    for (Object* o : targets(locks)) k += o->path() + ",";
    return k;
  }

  static bool tappable(Object* o) {
    if (!o->active_in_hierarchy()) return false;
    if (!o->get_component<engine::Button>() && !o->get_component<engine::PointerTrigger>()) return false;
    const auto c = o->world_center();
    if (c.x < 0 || c.y < 0 || c.x > 640 || c.y > 1136) return false;
    return engine::PointerInput::instance().reachable(o);
  }
  // The window digit locks on display, gathered with the targets.
  mutable std::vector<game::digit_lock_window*> digit_locks_;

  void collect(Object* o, std::vector<Object*>& out, std::vector<game::InputBox*>& locks) const {
    if (!o->active_in_hierarchy()) return;
    if (auto* dl = o->get_component<game::digit_lock_window>()) {
      digit_locks_.push_back(dl);
      // Its wheels are set by the answer actions, like an input box's.
      const std::vector<Object*> wheels = dl->wheel_objects();
      for (auto& c : o->children())
        if (std::find(wheels.begin(), wheels.end(), c.get()) == wheels.end()) collect(c.get(), out, locks);
      if (tappable(o)) out.push_back(o);
      return;
    }
    if (auto* ib = o->get_component<game::InputBox>(); ib && typeid(*ib) == typeid(game::InputBox)) {
      locks.push_back(ib);
      // Its wheels are set by the answer actions, not turned one by one.
      std::set<Object*> wheels;  // (the down arrows are never needed: the up ones reach every symbol)
      for (auto* b : ib->input_btns) if (b) wheels.insert(&b->obj());
      for (auto* b : ib->down_btns) if (b) wheels.insert(&b->obj());
      for (auto& c : o->children())
        if (!wheels.count(c.get())) collect(c.get(), out, locks);
      if (tappable(o)) out.push_back(o);
      return;
    }
    if (tappable(o)) out.push_back(o);
    for (auto& c : o->children()) collect(c.get(), out, locks);
  }

  std::vector<Object*> targets(std::vector<game::InputBox*>& locks) const {
    std::vector<Object*> out;
    digit_locks_.clear();
    for (const char* root : {"/Canvas/Screen", kUpRoot, "/Canvas/UI/MoveArea"})
      if (Object* r = find(root)) collect(r, out, locks);
    return out;
  }

  std::vector<std::string> held_items() const {
    std::vector<std::string> out;
    if (Object* ib = find("Itembox"))
      for (int i = 0; i < 10; ++i)
        if (Object* b = ib->find_child("box" + std::to_string(i)))
          for (auto& c : b->children())
            if (c->active_self() && c->name().rfind("item_", 0) == 0) out.push_back(c->name());
    return out;
  }

  std::vector<Action> actions() {
    std::vector<game::InputBox*> locks;
    std::vector<Object*> ts = targets(locks);
    std::vector<Action> out;
    for (Object* o : ts) {
      out.push_back({"tap " + o->path()});
      seen.insert("obj " + o->name());
    }
    if (find("Back") && tappable(find("Back"))) out.push_back({"back"});
    // Items on what the open window shows.
    Object* show = find(kUpWindowShow);
    const std::string focused = focus_name();
    for (const std::string& item : held_items()) {
      seen.insert("item " + item);
      if (fold && focused.empty()) {
        // Nothing is selected: the selection of an item is folded into what follows it (see
        // selection_folds below): its close-up, and a tap on each target with it.
        out.push_back({"select " + item, "select " + item});
        for (Object* o : ts)
          if (!moves_ui_only(o)) out.push_back({"select " + item, "tap " + o->path()});
        continue;
      }
      // A tap on the box: selects the item, or opens its close-up when it is selected.
      out.push_back({"select " + item});
      if (item == focused) continue;  // a plain tap already uses it
      for (Object* o : ts)
        if (show && o->path().rfind(show->path() + "/", 0) == 0) out.push_back({"select " + item, "tap " + o->path()});
    }
    // A lock: set to its answer; and a wrong code tried and the wheels turned back where they
    // were (the last wheel first, so that the way back never passes the answer). A wrong code
    // left on the wheels is the same closed lock to every later action, since setting the answer
    // turns each wheel to it from wherever it stands; turning them back keeps the wheels' stray
    // positions from multiplying every state that follows.
    for (game::InputBox* ib : locks) {
      const int n = int(std::count_if(ib->AddressSprites.begin(), ib->AddressSprites.end(),
                                      [](const std::string& s) { return !s.empty(); }));
      if (n <= 0 || ib->answers.empty()) continue;
      const size_t wheels = std::min({ib->answers.size(), ib->Locknums.size(), ib->input_btns.size()});
      std::vector<int> at(ib->Locknums.begin(), ib->Locknums.begin() + long(wheels));
      bool passes_answer = false;  // a tap of the wrong try that would open the lock on its way
      auto turn = [&](Action& a, size_t i, int to) {
        if (!ib->input_btns[i]) return;
        seen.insert("obj " + ib->input_btns[i]->obj().name());
        for (int steps = ((to - at[i]) % n + n) % n; steps > 0; --steps) {
          a.push_back("tap " + ib->input_btns[i]->obj().path());
          at[i] = (at[i] + 1) % n;
          if (std::equal(at.begin(), at.end(), ib->answers.begin())) passes_answer = true;
        }
      };
      const std::vector<int> from = at;
      Action open;
      for (size_t i = 0; i < wheels; ++i) turn(open, i, ib->answers[size_t(i)]);
      // Already showing the answer (set while the lock would not yet open): a whole turn of the
      // first wheel enters it again.
      if (open.empty() && ib->input_btns[0])
        for (int k = 0; k < n; ++k) open.push_back("tap " + ib->input_btns[0]->obj().path());
      if (!open.empty()) out.push_back(open);
      at = from;
      passes_answer = false;
      std::vector<int> wrong(ib->answers.begin(), ib->answers.begin() + long(wheels));
      wrong[0] = (wrong[0] + 1) % n;
      Action tried;
      for (size_t i = 0; i < wheels; ++i) turn(tried, i, wrong[i]);
      if (passes_answer || tried.empty()) continue;  // no wrong code on the way from here
      // Back where they were, unless the way back passes the answer (then they stay wrong).
      Action back = tried;
      const std::vector<int> at_wrong = at;
      for (size_t i = wheels; i-- > 0;) turn(back, i, from[i]);
      if (passes_answer) {
        at = at_wrong;
        out.push_back(tried);
      } else {
        out.push_back(back);
      }
    }
    // The typed-word prompt: like a lock, its answer and one wrong word, each entered; or closed.
    if (auto* kb = engine::SceneManager::instance().find_component<game::SoftKeyboard>(true);
        kb && engine::alive(kb) && kb->obj().active_in_hierarchy() && !kb->answerText.empty()) {
      auto key_for = [kb](const std::string& ch) -> Object* {
        for (auto* b : kb->inputKeyList)
          if (b && b->obj().active_self())
            if (Object* t = b->obj().find_child("Text"))
              if (auto* label = t->get_component<engine::Text>(); label && label->text == ch) return &b->obj();
        return nullptr;
      };
      const std::vector<std::string> chars = game::utf8_chars(kb->answerText);
      Action right, wrong;
      bool typed = !chars.empty();
      for (const auto& ch : chars)
        if (Object* k = key_for(ch)) right.push_back("tap " + k->path());
        else typed = false;
      if (kb->enterButton && typed) {
        right.push_back("tap " + kb->enterButton->obj().path());
        out.push_back(right);
        for (auto* b : kb->inputKeyList)
          if (b && b->obj().active_self() && &b->obj() != key_for(chars[0])) {
            wrong = {"tap " + b->obj().path(), "tap " + kb->enterButton->obj().path()};
            break;
          }
        if (!wrong.empty()) out.push_back(wrong);
      }
      if (kb->closeButton) out.push_back({"tap " + kb->closeButton->obj().path()});
    }
    // Windows that answer a player who only looks for a while (the curve mirror).
    if (Object* show = find(kUpWindowShow); show && !show->children().empty()) out.push_back({"wait 3.5"});
    // A window digit lock: each wheel turned to the answer's digit; and one wrong setting tried
    // and the wheels turned back where they were, as with the wheel locks above (the last wheel
    // first, and not when the way there or back passes the answer, which the lock checks after
    // every turn). The wheel values live in the lock alone, so a wrong setting left on them is
    // the same closed lock to every later action; it lies in one component of the graph with
    // the setting it was turned from, and is not kept as a state of its own.
    for (game::digit_lock_window* dl : digit_locks_) {
      const std::vector<Object*> wheels = dl->wheel_objects();
      if (dl->input_lock || dl->inputAnswer.size() != wheels.size()) continue;
      std::string wrong = dl->inputAnswer;
      const size_t n0 = dl->inputSources[0].size();
      if (n0 == 0) continue;
      wrong[0] = char('0' + ((wrong[0] - '0') + 1) % int(n0));
      std::vector<int> at, answer;
      for (size_t w = 0; w < wheels.size(); ++w) {
        at.push_back(w < dl->inputState.size() ? dl->inputState[w] : 0);
        answer.push_back(dl->inputAnswer[w] - '0');
      }
      const std::vector<int> from = at;
      bool passes = false;  // a turn on the way that shows the answer
      auto turn = [&](Action& a, size_t w, int to) {
        const int n = int(dl->inputSources[w].size());
        if (n <= 0) return;
        seen.insert("obj " + wheels[w]->name());
        for (int steps = ((to - at[w]) % n + n) % n; steps > 0; --steps) {
          a.push_back("tap " + wheels[w]->path());
          at[w] = (at[w] + 1) % n;
          if (at == answer) passes = true;
        }
      };
      Action open;
      for (size_t w = 0; w < wheels.size(); ++w) turn(open, w, answer[w]);
      if (!open.empty()) out.push_back(open);
      at = from;
      passes = false;
      Action tried;
      for (size_t w = 0; w < wheels.size(); ++w) turn(tried, w, wrong[w] - '0');
      if (passes || tried.empty()) continue;
      Action back = tried;
      const std::vector<int> at_wrong = at;
      for (size_t w = wheels.size(); w-- > 0;) turn(back, w, from[w]);
      if (passes) {
        at = at_wrong;
        out.push_back(tried);
      } else {
        out.push_back(back);
      }
    }
    for (auto& w : split(game::Walkthrough::open_windows(), ' '))
      if (!w.empty()) seen.insert("win " + w);
    return out;
  }

  // What the stage has to offer, taken at the start: its windows, the items its script registers
  // and every object that takes taps (on the screens and in the windows).
  void take_inventory() {
    if (Object* up = find(kUpRoot)) {
      std::vector<Object*> stack = {up};
      while (!stack.empty()) {
        Object* o = stack.back();
        stack.pop_back();
        if (o->name().rfind("w_", 0) == 0 && o->parent() && o->parent()->parent() &&
            o->parent()->parent()->name() == "Hiddens")
          seen.insert("allwin " + o->name());
        if (o->get_component<engine::Button>() || o->get_component<engine::PointerTrigger>())
          seen.insert("allobj " + o->name());
        for (auto& c : o->children()) stack.push_back(c.get());
      }
    }
    if (Object* content = find("/Canvas/Screen/Viewport/Content"))
      for (auto& screen : content->children())
        for (auto& c : screen->children())
          if (c->get_component<engine::Button>() || c->get_component<engine::PointerTrigger>())
            seen.insert("allobj " + c->name());
    if (Object* closeups = find("/Canvas/UpRoot/UpItem/Hiddens"))
      for (auto& c : closeups->children())
        if (c->name().rfind("item_", 0) == 0) seen.insert("allitem " + c->name());
    // The stage's own conversations: the sheet's keys that start "stNN_".
    char prefix[8];
    std::snprintf(prefix, sizeof prefix, "st%02d_", stage);
    if (auto* sc = serif())
      for (size_t r = 0; r < sc->res.size(); ++r)
        if (const std::string& k = game::sheet_cell(sc->res, r, game::serif_col::Command); k.rfind(prefix, 0) == 0)
          seen.insert("alltalk " + k);
  }

  // ---- the state
  std::string db_key() const {
    game::SqlDatabase db(engine::Prefs::instance().folder());
    std::string k;
    if (auto rows = db.query_rows("SELECT name, stat FROM ObjectDataSource ORDER BY id"))
      for (auto& r : *rows)
        if (r.size() == 2 && !r[1].as_text().empty()) k += r[0].as_text() + "=" + r[1].as_text() + ";";
    k += "|clear=" + std::to_string(game::QueryManager(&db).GetStageClearFlg(stage));
    return k;
  }
  // What changes on screen while the game answers, for settling: cheap, without the database.
  std::string quick_key() const {
    std::string k = game::Walkthrough::open_windows() + "|" + std::string(talking() ? "T" : "-") + "|";
    // Routines and timers still running (game time): a wait that shows nothing is still a change
    // to come, so the state is not the same as one without it.
    for (const std::string& r : engine::Routines::instance().running_names()) k += r + ",";
    k += "t" + std::to_string(engine::Timers::instance().pending()) + "|";
    std::vector<game::InputBox*> locks;
    for (Object* o : targets(locks)) k += o->path() + ",";
    for (auto& i : held_items()) k += i + ",";
    return k;
  }
  std::string props_key() const {
    std::string k;
    auto* sc = engine::SceneManager::instance().find_component<game::StageCommon>(true);
    if (!sc) return k;
    for (const engine::TypeInfo* t = engine::Registry::instance().find(std::type_index(typeid(*sc))); t; t = t->base)
      for (auto& [name, p] : t->properties) {
        engine::Value v = p.get(sc);
        k += name + "=";
        if (auto* b = std::get_if<bool>(&v)) k += *b ? "1" : "0";
        else if (auto* i = std::get_if<int>(&v)) k += std::to_string(*i);
        else if (auto* s = std::get_if<std::string>(&v)) k += *s;
        else if (auto* f = std::get_if<float>(&v)) k += std::to_string(*f);
        k += ";";
      }
    return k;
  }
  // The windows Back goes back through (the stack under the window on top, too).
  static std::string window_stack() {
    auto* up = engine::SceneManager::instance().find_component<game::UpwinController>(true);
    if (!up || !engine::alive(up)) return {};
    return join(up->LIFO, ',') + "/" + join(up->TEMPORARY_LIFO, ',') + "/" + up->currentScreen +
           (up->TEMPORARY_SCREEN ? "/" + *up->TEMPORARY_SCREEN : std::string());
  }
  // The focused item and each box's selected / opened flags: a box tapped once more opens the
  // close-up of the item it holds or lets it go by those flags, which the focus alone does not
  // tell (a close-up opened and shut again leaves the item focused with other flags).
  static std::string focus_name() {
    auto* ic = engine::SceneManager::instance().find_component<game::ItemController>(true);
    return ic && engine::alive(ic) && engine::alive(ic->ItemFocusObj) ? ic->ItemFocusObj->name() : std::string();
  }
  static std::string focus() {
    auto* ic = engine::SceneManager::instance().find_component<game::ItemController>(true);
    if (!ic || !engine::alive(ic)) return {};
    std::string out = focus_name() + "/";
    for (int i = 0; i < 10; ++i)
      for (int f : ic->box_stat(i)) out += char('0' + (f != 0));
    return out;
  }
  // What the scene holds that the database and the bindings above do not: which objects are
  // active (the tea in each cup, the chopsticks at each place, a box's lid), the pictures the
  // images show (a lock's wheels), the texts on display and every script property the registry
  // binds. Hidden texts are left out: the game writes a panel's text before it shows it, so the
  // last line of a closed conversation is nothing a player can meet again.
  static inline std::string* sig_dump = nullptr;  // when set, every part of the signature, for finding what splits states
  static void scene_sig(const Object* o, uint64_t& h, bool visible) {
    auto mix = [&h, o](std::string_view s) {
      for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
      h = (h ^ 0xff) * 1099511628211ull;
      if (sig_dump) *sig_dump += o->path() + " " + std::string(s) + "\n";
    };
    const bool parent_visible = visible;
    visible = visible && o->active_self();
    mix(o->name());
    // The speaker's name plate of a conversation panel put away: every line the panel shows
    // sets it anew (SerifController::set_name_tag), so where the last one left it is nothing a
    // player can meet again.
    if (!(o->name() == "NameTag" && !parent_visible)) mix(o->active_self() ? "1" : "0");
    for (auto& c : o->components()) {
      // Where the last conversation ended: set anew when the next one starts, and read only
      // while one is on show (a settled state never is).
      if (auto* sc = dynamic_cast<const game::SerifController*>(c.get());
          sc && !(sc->SerifArea && sc->SerifArea->active_in_hierarchy()))
        continue;
      if (auto* im = dynamic_cast<const engine::Image*>(c.get())) mix(im->src);
      if (auto* tx = dynamic_cast<const engine::Text*>(c.get()); tx && visible) mix(tx->text);
      if (auto* ib = dynamic_cast<const game::InputBox*>(c.get()))
        for (int n : ib->Locknums) mix(std::to_string(n));
      // The screen a move came from: each move sets it as it starts and only that move reads it,
      // so between moves it says only where the player was before.
      const bool moving = dynamic_cast<const game::ScreenController*>(c.get()) && screen_moving();
      for (const engine::TypeInfo* t = engine::Registry::instance().find(std::type_index(typeid(*c))); t; t = t->base)
        for (auto& [name, p] : t->properties) {
          if (!p.get) continue;
          if (name == "prev_screen" && dynamic_cast<const game::ScreenController*>(c.get()) && !moving) continue;
          engine::Value v = p.get(c.get());
          if (auto* b = std::get_if<bool>(&v)) mix(*b ? "t" : "f");
          else if (auto* i = std::get_if<int>(&v)) mix(std::to_string(*i));
          else if (auto* s = std::get_if<std::string>(&v)) mix(*s);
          else if (auto* f = std::get_if<float>(&v)) mix(std::to_string(*f));
        }
    }
    // The windows and close-ups put away: the hidden folders ("Hiddens" and the area holders in
    // it) keep them in the order they were last put back, which says only which window was
    // closed last. Nothing reads that order: the folders are never drawn and the controllers
    // take their windows out by name. So their children count in name order, and a window
    // opened and closed does not split one state into several.
    if (put_away_folder(o)) {
      std::vector<const Object*> kids;
      for (auto& ch : o->children()) kids.push_back(ch.get());
      std::stable_sort(kids.begin(), kids.end(), [](const Object* a, const Object* b) { return a->name() < b->name(); });
      for (const Object* ch : kids) scene_sig(ch, h, visible);
      return;
    }
    for (auto& ch : o->children()) scene_sig(ch.get(), h, visible);
  }
  static bool screen_moving() {
    for (const std::string& r : engine::Routines::instance().running_names())
      if (r == "TransScreen" || r == "TransMove") return true;
    return false;
  }
  static bool put_away_folder(const Object* o) {
    auto hidden_folder = [](const Object* x) { return x && x->name() == "Hiddens" && !x->active_self(); };
    return hidden_folder(o) || (hidden_folder(o->parent()) && o->name().rfind("Win", 0) == 0);
  }
  static std::string scene_key() {
    uint64_t h = 1469598103934665603ull;
    for (Object* r : engine::SceneManager::instance().draw_roots()) scene_sig(r, h, true);
    char buf[24];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
    return buf;
  }
  std::string key() const {
    return db_key() + "|focus=" + focus() + "|props=" + props_key() + "|stack=" + window_stack() + "|" + quick_key() + "|scene=" +
           engine::SceneManager::instance().active_scene() + "|sig=" + scene_key();
  }
  bool cleared() const {
    game::SqlDatabase db(engine::Prefs::instance().folder());
    return game::QueryManager(&db).GetStageClearFlg(stage) == 1;
  }
};

// ---- the search ------------------------------------------------------------------------------
//
// The search runs in a tree of processes. A process that holds a state forks one child per
// action; the child plays the action on its copy-on-write copy of the parent (the engine, the
// scene and a private copy of the save are exactly the parent's), records the edge, and, when
// the state it reached is new, goes on from there the same way. A visited set in shared memory
// merges equal states across all processes, so each state is expanded once. Workers are tokens
// of a shared semaphore: only a process holding one plays; a process that waits for its children
// gives its token back. The state graph (states and edges) goes to a record file; what reaches
// the clear, the dead ends and the shortest paths are worked out from it afterwards.

constexpr size_t kSlots = size_t(1) << 21;  // the visited set (a state cap above half of it is refused)

struct Shared {
  sem_t tokens;
  std::atomic<int> live;    // processes of the search alive now
  std::atomic<long> states;
  std::atomic<int> stop;    // a cap was reached: no state is expanded any more
  std::atomic<uint64_t> slots[kSlots];
};

uint64_t hash_key(const std::string& k) {
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : k) h = (h ^ c) * 1099511628211ull;
  return h ? h : 1;
}
std::string hex(uint64_t h) {
  char buf[24];
  std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(h));
  return buf;
}
// One field of a record line: no tabs, no line ends.
std::string field(std::string s) {
  for (char& c : s)
    if (c == '\t') c = ' ';
    else if (c == '\n') c = '\x1f';
  return s;
}
std::string unfield(std::string s) {
  std::replace(s.begin(), s.end(), '\x1f', '\n');
  return s;
}

std::string key_difference(const std::string& a, const std::string& b);
void dump_signature(const std::string& name);

struct Search {
  Shared* sh = nullptr;
  int records = -1;  // the record file, opened for appending by every process
  fs::path scratch;
  std::chrono::steady_clock::time_point deadline;
  long max_states = 0;
  int max_live = 0;
  // Generations of forks below the process that started from a fresh start: a long chain of
  // forks makes each fork dearer (the kernel's map of shared pages grows with it), so a state
  // this many generations down is left for a new process to reach by replaying its path.
  int max_gen = 24;
  int gen = 0;

  // True when `h` was not in the visited set (and is now).
  bool insert(uint64_t h) {
    for (size_t i = h & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
      uint64_t cur = sh->slots[i].load();
      if (cur == h) return false;
      if (cur == 0) {
        if (sh->slots[i].compare_exchange_strong(cur, h)) return true;
        if (cur == h) return false;
      }
    }
  }
  // One record, in one write: appends of whole lines do not interleave.
  void record(const std::string& line) {
    const char* p = line.data();
    size_t left = line.size();
    while (left > 0) {
      const ssize_t n = ::write(records, p, left);
      if (n <= 0) {
        if (n < 0 && errno == EINTR) continue;
        return;
      }
      p += n;
      left -= size_t(n);
    }
  }
  static void acquire(sem_t* s) {
    while (sem_wait(s) != 0 && errno == EINTR) {
    }
  }
  bool out_of_caps() {
    if (sh->stop.load()) return true;
    if (std::chrono::steady_clock::now() > deadline) sh->stop.store(1);
    return sh->stop.load() != 0;
  }

  // A child's own copy of the save (the parent closed its connection first, so the file is
  // whole), in a folder of its own that the relative data folder "data" then names.
  fs::path take_own_data() {
    const fs::path mine = scratch / ("p" + std::to_string(getpid()));
    std::error_code ec;
    fs::create_directories(mine / "data", ec);
    for (auto& e : fs::directory_iterator("data", ec))
      if (e.is_regular_file() && e.path().extension() != ".log")
        fs::copy_file(e.path(), mine / "data" / e.path().filename(), fs::copy_options::overwrite_existing, ec);
    if (::chdir(mine.c_str()) != 0) std::perror("mz_explore: chdir");
    return mine;
  }

  std::vector<pid_t> side;  // children playing beside this process (each with a token of its own)

  void seen_record(Driver& d, uint64_t h) {
    record("V\t" + hex(h) + "\t" + field(join(std::vector<std::string>(d.seen.begin(), d.seen.end()), '\n')) + "\n");
  }

  // Plays one action here and records its edge. True with the new state's hash and key when
  // the state it reached was not visited before.
  bool play(Driver& d, uint64_t from, Action a, uint64_t& h, std::string& key) {
    d.walk.clear();
    d.seen.clear();
    std::string why;
    // An action the enumeration offered that the game does not allow at once (the selection
    // opened something over the target) is no move, and no fault.
    d.fold_fault.clear();
    if (!(d.is_selection_fold(a) ? d.run_fold(a, why) : d.run(a, why))) return false;
    if (!d.fold_fault.empty())
      record("X\t" + hex(from) + "\t" + field(enc_action(a)) + "\t" + field(d.fold_fault) +
             " (the selection cannot be folded here: search with --no-fold)\n");
    key = d.key();
    h = hash_key(key);
    const bool fresh = insert(h);
    if (fresh && sh->states.fetch_add(1) + 1 >= max_states) sh->stop.store(1);
    record("E\t" + hex(from) + "\t" + hex(h) + "\t" + field(enc_action(a)) + "\t" + field(join(d.walk, '\n')) + "\n");
    if (!fresh) seen_record(d, h);
    return fresh;
  }

  // A state reached for the first time: recorded, then expanded from here. The last action of
  // each state is played by this process itself (no fork), so it goes on with that state.
  void state_found(Driver& d, uint64_t h, std::string key) {
    for (;;) {
      const bool clear = d.cleared();
      std::vector<Action> acts;
      if (!clear && engine::SceneManager::instance().active_scene() == "Game") acts = d.actions();
      record("S\t" + hex(h) + "\t" + (clear ? "1" : "0") + "\t" + field(key) + "\t" + field(join(d.walk, '\n')) + "\n");
      dump_signature(hex(h));
      seen_record(d, h);
      if (acts.empty()) {
        record("C\t" + hex(h) + "\n");
        return;
      }
      if (out_of_caps()) return;
      if (gen >= max_gen) {
        record("D\t" + hex(h) + "\n");
        return;
      }
      if (!expand(d, h, acts, h, key)) return;
    }
  }

  // In a process of its own, from a fresh start: plays the path of a state the search left
  // for later, checking every state on the way against the one the search recorded (the copies
  // made by forking against a replay), and goes on from there.
  void resume(Driver& d, uint64_t h, const std::vector<Action>& path, const std::vector<std::string>& keys) {
    std::string why;
    if (!d.fresh_start(why)) {
      record("X\t" + hex(h) + "\tthe start\t" + field(why) + "\n");
      return;
    }
    for (size_t i = 0; i <= path.size(); ++i) {
      if (const std::string k = d.key(); k != keys[i]) {
        record("X\t" + hex(h) + "\t" + field(i ? enc_action(path[i - 1]) : std::string("the start")) +
               "\ta path found by forking plays differently from a fresh start (after action " + std::to_string(i) +
               " of " + std::to_string(path.size()) + "): " + field(key_difference(keys[i], k)) + "\n");
        return;
      }
      if (i < path.size() && !d.run(path[i], why)) {
        record("X\t" + hex(h) + "\t" + field(enc_action(path[i])) +
               "\ta path found by forking cannot be played from a fresh start: " + field(why) + "\n");
        return;
      }
    }
    d.seen.clear();
    const std::vector<Action> acts = d.actions();
    seen_record(d, h);
    gen = 0;
    uint64_t next = 0;
    std::string key;
    if (expand(d, h, acts, next, key)) state_found(d, next, key);
  }

  // Plays every action from the state this process holds (with a token): one forked child
  // each, the last one here. True when that last one reached a new state (`next`, `key`), which
  // this process then holds.
  bool expand(Driver& d, uint64_t h, const std::vector<Action>& acts, uint64_t& next, std::string& key) {
    for (size_t i = 0; i < acts.size(); ++i) {
      if (out_of_caps()) return false;
      const Action& a = acts[i];
      if (i + 1 == acts.size()) {
        const bool fresh = play(d, h, a, next, key);
        record("C\t" + hex(h) + "\n");
        return fresh;
      }
      if (auto* qm = engine::SceneManager::instance().find_component<game::QueryManagerScript>(true);
          qm && qm->dbManager)
        qm->dbManager->close();
      const bool beside = sh->live.load() < max_live && sem_trywait(&sh->tokens) == 0;
      sh->live.fetch_add(1);
      std::fflush(nullptr);
      const pid_t pid = fork_game();
      if (pid < 0) {
        sh->live.fetch_sub(1);
        if (beside) sem_post(&sh->tokens);
        record("X\t" + hex(h) + "\t" + field(enc_action(a)) + "\tno process could be started for it\n");
        return false;
      }
      if (pid == 0) {
        if (!beside) acquire(&sh->tokens);
        side.clear();
        ++gen;
        const fs::path mine = take_own_data();
        uint64_t h2 = 0;
        std::string k2;
        if (play(d, h, a, h2, k2)) state_found(d, h2, k2);
        leave();
        std::error_code ec;
        if (::chdir(scratch.c_str()) != 0) std::perror("mz_explore: chdir");
        fs::remove_all(mine, ec);
        sh->live.fetch_sub(1);
        std::fflush(nullptr);
        _exit(0);
      }
      if (beside) {
        side.push_back(pid);
      } else {
        sem_post(&sh->tokens);
        waitpid(pid, nullptr, 0);
        acquire(&sh->tokens);
      }
    }
    return false;
  }

  // The end of a process's part: gives its token back, then waits for the children it left
  // playing beside it.
  void leave() {
    sem_post(&sh->tokens);
    for (pid_t p : side) waitpid(p, nullptr, 0);
    side.clear();
  }
};

// The state graph as the search records it, read while it grows.
struct Graph {
  static constexpr size_t none = size_t(-1);
  struct State {
    std::string key, walk;
    bool clear = false, expanded = false;
    std::vector<size_t> out;  // edges
  };
  struct Edge {
    size_t from, to;
    Action action;
    std::string walk;
  };
  std::vector<State> states;
  std::vector<std::string> hash;
  std::vector<Edge> edges;
  std::unordered_map<std::string, size_t> index;
  std::set<std::string> seen;
  std::vector<std::string> errors;
  std::set<size_t> deferred;  // left for a new process, not taken up yet
  std::set<std::string> expanded;
  std::vector<std::array<std::string, 4>> loose;  // edges whose states are not recorded yet
  size_t start = none;
  std::string root_hash, partial;
  std::vector<size_t> dist, via, order;  // shortest paths from the start; states by distance

  size_t id(const std::string& h) const {
    auto it = index.find(h);
    return it == index.end() ? none : it->second;
  }
  bool add_edge(const std::array<std::string, 4>& e) {
    const size_t a = id(e[0]), b = id(e[1]);
    if (a == none || b == none) return false;
    states[a].out.push_back(edges.size());
    edges.push_back(Edge{a, b, split(e[2], '|'), unfield(e[3])});
    return true;
  }
  // Takes the whole lines written since the last call.
  void read(std::ifstream& in) {
    in.clear();
    std::string line;
    while (std::getline(in, line)) {
      if (in.eof()) {  // a line still being written
        partial += line;
        break;
      }
      line = partial + line;
      partial.clear();
      std::vector<std::string> f = split(line, '\t');
      if (f.empty()) continue;
      if (f[0] == "S" && f.size() >= 5 && !index.count(f[1])) {
        index.emplace(f[1], states.size());
        hash.push_back(f[1]);
        states.push_back(State{unfield(f[3]), unfield(f[4]), f[2] == "1", false, {}});
        if (f[1] == root_hash) start = states.size() - 1;
      } else if (f[0] == "E" && f.size() >= 5) {
        if (!add_edge({f[1], f[2], f[3], f[4]})) loose.push_back({f[1], f[2], f[3], f[4]});
      } else if (f[0] == "V" && f.size() >= 3) {
        for (auto& x : split(unfield(f[2]), '\n')) seen.insert(x);
      } else if (f[0] == "C" && f.size() >= 2) {
        expanded.insert(f[1]);
      } else if (f[0] == "D" && f.size() >= 2) {
        if (size_t i = id(f[1]); i != none) deferred.insert(i);
      } else if (f[0] == "R" && f.size() >= 2) {
        root_hash = f[1];
        start = id(f[1]);
      } else if (f[0] == "X" && f.size() >= 4) {
        errors.push_back(unfield(f[3]) + " (" + unfield(f[2]) + ")");
      }
    }
    if (!loose.empty()) {
      std::vector<std::array<std::string, 4>> still;
      for (auto& e : loose)
        if (!add_edge(e)) still.push_back(e);
      loose.swap(still);
    }
  }
  void finish() {
    for (auto& [h, i] : index) states[i].expanded = expanded.count(h) != 0;
    if (!loose.empty()) errors.push_back("an action's state was found but never recorded (a process of the search ended early)");
  }
  // Breadth first over the edges.
  void shortest_paths() {
    dist.assign(states.size(), none);
    via.assign(states.size(), none);
    order.clear();
    if (start == none) return;
    std::deque<size_t> q = {start};
    dist[start] = 0;
    while (!q.empty()) {
      const size_t u = q.front();
      q.pop_front();
      order.push_back(u);
      for (size_t e : states[u].out)
        if (dist[edges[e].to] == none) {
          dist[edges[e].to] = dist[u] + 1;
          via[edges[e].to] = e;
          q.push_back(edges[e].to);
        }
    }
  }
  std::vector<size_t> path_edges(size_t i) const {
    std::vector<size_t> p;
    for (size_t u = i; u != start && via[u] != none; u = edges[via[u]].from) p.push_back(via[u]);
    std::reverse(p.begin(), p.end());
    return p;
  }
};

// ---- replays from a fresh start ------------------------------------------------------------

// A path to play again from the start, with the state key expected after each of its actions
// (keys[0]: the start).
struct Replay {
  std::vector<Action> path;
  std::vector<std::string> keys;
};

// Where two state keys part: the first field of each that differs.
std::string key_difference(const std::string& a, const std::string& b) {
  const std::vector<std::string> x = split(a, '|'), y = split(b, '|');
  for (size_t i = 0; i < std::max(x.size(), y.size()); ++i) {
    const std::string p = i < x.size() ? x[i] : "", q = i < y.size() ? y[i] : "";
    if (p != q) return "the search had \"" + p.substr(0, 300) + "\", the replay \"" + q.substr(0, 300) + "\"";
  }
  return "equal";
}

// With MZ_EXPLORE_SIG_DUMP set (a folder): every part of the scene's signature, for finding what
// splits two states that should be one.
void dump_signature(const std::string& name) {
  const char* dump = std::getenv("MZ_EXPLORE_SIG_DUMP");
  if (!dump) return;
  std::string text;
  Driver::sig_dump = &text;
  Driver::scene_key();
  Driver::sig_dump = nullptr;
  std::ofstream(fs::path(dump) / (name + ".txt")) << text;
}

std::string replay_one(Driver& d, const Replay& r) {
  std::string why;
  if (!d.fresh_start(why)) return why;
  if (const std::string k = d.key(); k != r.keys[0]) {
    dump_signature(hex(hash_key(r.keys[0])) + "-replay");
    return "the start differs: " + key_difference(r.keys[0], k);
  }
  for (size_t i = 0; i < r.path.size(); ++i) {
    if (!d.run(r.path[i], why)) return "action " + std::to_string(i + 1) + " (" + enc_action(r.path[i]) + "): " + why;
    if (const std::string k = d.key(); k != r.keys[i + 1] && (dump_signature(hex(hash_key(r.keys[i + 1])) + "-replay"), true))
      return "after action " + std::to_string(i + 1) + " (" + enc_action(r.path[i]) + ") the state differs: " +
             key_difference(r.keys[i + 1], k);
  }
  return {};
}

// Plays each replay in a new process (a fresh start is a fresh process: some of the game's
// set-up happens once per process), up to `workers` at once; "" for each that reached every
// state again.
std::vector<std::string> run_replays(const std::vector<Replay>& rs, int workers, int stage, const fs::path& pristine,
                                     const fs::path& scratch, const std::vector<std::string>& from,
                                     const fs::path& from_file, bool opt_fold) {
  workers = std::max(1, workers);
  std::set<pid_t> running;
  for (size_t i = 0; i <= rs.size(); ++i) {
    while (!running.empty() && (running.size() >= size_t(workers) || i == rs.size())) {
      const pid_t done = waitpid(-1, nullptr, 0);
      if (done <= 0) break;
      running.erase(done);
    }
    if (i == rs.size()) break;
    const pid_t pid = fork_game();
    if (pid == 0) {
      Driver d;
      d.stage = stage;
      d.fold = opt_fold;
      d.pristine = pristine;
      d.data = scratch / ("w" + std::to_string(i));
      d.from = from;
      d.from_file = from_file;
      std::ofstream out(scratch / ("r" + std::to_string(i)));
      out << "R " << field(replay_one(d, rs[i])) << "\n";
      out.close();
      std::fflush(nullptr);
      _exit(0);
    }
    if (pid > 0) running.insert(pid);
  }
  std::vector<std::string> out(rs.size(), "the replay's process ended early");
  for (size_t i = 0; i < rs.size(); ++i) {
    std::ifstream in(scratch / ("r" + std::to_string(i)));
    std::string line;
    if (std::getline(in, line)) out[i] = line.size() > 2 ? unfield(line.substr(2)) : std::string();
  }
  return out;
}

// Seeds a save in `dir` through the boot scene, in a process of its own.
bool seed(const fs::path& dir) {
  pid_t pid = fork_game();
  if (pid == 0) {
    game::prepare_engine(dir);
    engine::log::set_capture(false);
    auto& eng = engine::Engine::instance();
    if (!engine::SceneManager::instance().load_scene_now(game::kBootScene)) _exit(1);
    for (int i = 0; i < 600 && engine::SceneManager::instance().active_scene() == game::kBootScene; ++i) {
      engine::wait_for_background_work();
      eng.frame(0);
    }
    eng.reset();
    engine::Prefs::instance().save();
    _exit(engine::Prefs::instance().get_string("CREATETABLE", "NO") == "YES" ? 0 : 1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return WIFEXITED(st) && WEXITSTATUS(st) == 0;
}

// Runs the jobs in up to `jobs` worker processes; results in job order.

void write_walk(const fs::path& file, const std::string& walk, const std::string& comment, const std::string& tail) {
  std::ofstream out(file);
  std::istringstream in(walk);
  std::string line;
  bool first = true;
  while (std::getline(in, line)) {
    out << line << "\n";
    if (first) out << "# " << comment << "\n";
    first = false;
  }
  out << tail;
}


}  // namespace

namespace explore {

Report explore(int stage, const Options& opt) {
  using clock = std::chrono::steady_clock;
  const auto t0 = clock::now();
  Report rep;
  const fs::path dir = opt.out / ("stage" + std::to_string(stage));
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir / "dead_ends", ec);
  const fs::path scratch =
      fs::temp_directory_path() / ("mz-explore-" + std::to_string(getpid()) + "-" + std::to_string(stage));
  fs::remove_all(scratch, ec);
  fs::create_directories(scratch, ec);
  const fs::path pristine = scratch / "pristine";
  if (opt.max_states > long(kSlots / 2)) {
    std::printf("stage %d: --max-states %d is more than the visited set holds (%zu)\n", stage, opt.max_states, kSlots / 2);
    rep.failed = true;
    return rep;
  }
  if (!seed(pristine)) {
    std::printf("stage %d: the save could not be seeded\n", stage);
    rep.failed = true;
    return rep;
  }
  // The simulated ad network answers at once: each frame waits for it anyway, and a wait of
  // wall time would only slow the search.
  std::ofstream(pristine / "ad_network.json") << "{\"load_delay\": 0, \"banner_load_delay\": 0}\n";
  std::vector<std::string> from;
  if (!opt.from.empty()) {
    std::ifstream in(opt.from);
    if (!in) {
      std::printf("stage %d: the start walk %s cannot be read\n", stage, opt.from.c_str());
      rep.failed = true;
      return rep;
    }
    for (std::string line; std::getline(in, line);)
      if (!line.empty() && line[0] != '#') from.push_back(line);
    game::register_walkthrough_steps();
  }

  // ---- the search, in a tree of processes
  void* mem = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (mem == MAP_FAILED) {
    std::printf("stage %d: no shared memory for the visited set\n", stage);
    rep.failed = true;
    return rep;
  }
  Shared* sh = static_cast<Shared*>(mem);  // zero-filled: empty set, no process, no state
  sem_init(&sh->tokens, 1, unsigned(std::max(1, opt.jobs)));
  const fs::path graph = scratch / "graph.tsv";
  Search s;
  s.sh = sh;
  s.records = ::open(graph.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
  if (s.records < 0) {
    std::printf("stage %d: the state graph cannot be written to %s\n", stage, graph.c_str());
    munmap(mem, sizeof(Shared));
    rep.failed = true;
    return rep;
  }
  s.scratch = scratch;
  s.deadline = t0 + std::chrono::duration_cast<clock::duration>(std::chrono::duration<double>(opt.max_seconds));
  s.max_states = opt.max_states;
  s.max_live = std::max(1, opt.jobs) * 8;
  s.max_gen = std::max(1, opt.generations);
  Graph g;
  std::ifstream in(graph);
  const bool opt_fold = opt.fold_selection;
  auto started = [&](auto&& body) {
    std::fflush(nullptr);
    const pid_t pid = fork_game();
    if (pid == 0) {
      Search::acquire(&sh->tokens);
      const fs::path mine = scratch / ("root" + std::to_string(getpid()));
      fs::create_directories(mine, ec);
      if (::chdir(mine.c_str()) != 0) std::perror("mz_explore: chdir");
      Driver d;
      d.stage = stage;
      d.fold = opt_fold;
      d.pristine = pristine;
      d.data = "data";
      d.from = from;
      d.from_file = opt.from;
      body(d);
      s.leave();
      if (::chdir(scratch.c_str()) != 0) std::perror("mz_explore: chdir");
      fs::remove_all(mine, ec);
      std::fflush(nullptr);
      _exit(0);
    }
    return pid;
  };
  // The first process plays from a fresh start; every state it leaves for later is taken up by
  // a new process that replays the state's shortest known path.
  std::set<pid_t> running;
  running.insert(started([&](Driver& d) {
    std::string why;
    if (!d.fresh_start(why)) {
      s.record("X\t0\tthe start\t" + field(why) + "\n");
      return;
    }
    d.take_inventory();
    const std::string key = d.key();
    const uint64_t h = hash_key(key);
    s.insert(h);
    sh->states.fetch_add(1);
    s.record("R\t" + hex(h) + "\n");
    s.state_found(d, h, key);
  }));
  size_t resumed = 0;
  auto last_note = clock::now();
  while (!running.empty() || (!g.deferred.empty() && !sh->stop.load())) {
    g.read(in);
    if (!sh->stop.load() && !g.deferred.empty() && sh->live.load() + int(running.size()) < s.max_live) {
      g.shortest_paths();
      std::vector<size_t> batch;
      for (size_t i : g.deferred)
        if (g.dist[i] != Graph::none) batch.push_back(i);
      // Take up the nearest first: their replays are the shortest.
      std::sort(batch.begin(), batch.end(), [&](size_t x, size_t y) { return g.dist[x] < g.dist[y]; });
      // A state left for later with no known path (its edge lost with a process that ended
      // early) cannot be taken up: it stays unexpanded, and the stage is not proven.
      if (batch.empty() && running.empty()) break;
      for (size_t i : batch) {
        if (sh->live.load() + int(running.size()) >= s.max_live) break;
        std::vector<Action> path;
        std::vector<std::string> keys = {g.states[g.start].key};
        for (size_t e : g.path_edges(i)) {
          path.push_back(g.edges[e].action);
          keys.push_back(g.states[g.edges[e].to].key);
        }
        const uint64_t h = std::stoull(g.hash[i], nullptr, 16);
        g.deferred.erase(i);
        ++resumed;
        running.insert(started([&](Driver& d) { s.resume(d, h, path, keys); }));
      }
    }
    int st = 0;
    const pid_t done = waitpid(-1, &st, WNOHANG);
    if (done > 0) {
      running.erase(done);
      continue;
    }
    usleep(20000);
    if (clock::now() - last_note > std::chrono::seconds(5)) {
      last_note = clock::now();
      std::fprintf(stderr, "stage %d: %ld states, %zu replayed to go on, %d processes (%.0f s)\n", stage,
                   sh->states.load(), resumed, sh->live.load() + int(running.size()),
                   std::chrono::duration<double>(clock::now() - t0).count());
    }
  }
  g.read(in);
  const bool capped = sh->stop.load() != 0 || !g.deferred.empty();
  ::close(s.records);
  fs::remove_all(graph, ec);
  munmap(mem, sizeof(Shared));
  std::vector<std::string>& errors = g.errors;
  g.finish();
  auto& states = g.states;
  auto& edges = g.edges;
  std::set<std::string>& seen = g.seen;
  rep.states = states.size();
  rep.resumed = resumed;
  rep.seconds = std::chrono::duration<double>(clock::now() - t0).count();
  if (g.start == Graph::none) {
    std::printf("stage %d: the search could not start%s%s\n", stage, errors.empty() ? "" : ": ",
                errors.empty() ? "" : errors[0].c_str());
    rep.failed = true;
    fs::remove_all(scratch, ec);
    return rep;
  }
  const size_t start = g.start;
  const size_t none = Graph::none;
  g.shortest_paths();
  auto& dist = g.dist;
  auto& order = g.order;
  auto path_edges = [&](size_t i) { return g.path_edges(i); };
  auto walk_of = [&](size_t i) {
    std::string w = states[start].walk;
    for (size_t e : path_edges(i)) w += "\n" + edges[e].walk;
    return w;
  };
  // Which states reach a clear: backwards from the clears.
  std::vector<std::vector<size_t>> prev(states.size());
  for (auto& e : edges) prev[e.to].push_back(e.from);
  std::vector<bool> good(states.size(), false);
  {
    std::deque<size_t> q;
    for (size_t i = 0; i < states.size(); ++i)
      if (states[i].clear) {
        good[i] = true;
        q.push_back(i);
      }
    while (!q.empty()) {
      const size_t u = q.front();
      q.pop_front();
      for (size_t p : prev[u])
        if (!good[p]) {
          good[p] = true;
          q.push_back(p);
        }
    }
  }
  rep.clear_reachable = good[start];
  // A state is settled when everything reachable from it has been played: then whether it can
  // still reach the clear is known even when the caps stopped the search elsewhere.
  std::vector<bool> closed(states.size());
  for (size_t i = 0; i < states.size(); ++i) closed[i] = states[i].expanded;
  {
    std::deque<size_t> q;
    for (size_t i = 0; i < states.size(); ++i)
      if (!closed[i]) q.push_back(i);
    while (!q.empty()) {
      const size_t u = q.front();
      q.pop_front();
      for (size_t p : prev[u])
        if (closed[p]) {
          closed[p] = false;
          q.push_back(p);
        }
    }
  }

  // ---- forking against replaying: sampled states reached again from a fresh start
  std::vector<size_t> dead;
  for (size_t i : order)
    if (!good[i] && (closed[i] || (!capped && errors.empty()))) dead.push_back(i);
  size_t solution = none;
  for (size_t i : order)
    if (states[i].clear) {
      solution = i;
      break;
    }
  {
    std::vector<size_t> picks;
    if (solution != none) picks.push_back(solution);
    if (!dead.empty()) picks.push_back(dead.front());
    if (!order.empty()) picks.push_back(order.back());
    for (int k = 1; int(picks.size()) < opt.replays && k <= opt.replays; ++k)
      picks.push_back(order[order.size() * size_t(k) / size_t(opt.replays + 1)]);
    std::sort(picks.begin(), picks.end());
    picks.erase(std::unique(picks.begin(), picks.end()), picks.end());
    if (int(picks.size()) > opt.replays) picks.resize(size_t(std::max(0, opt.replays)));
    std::vector<Replay> rs;
    for (size_t i : picks) {
      Replay r;
      r.keys.push_back(states[start].key);
      for (size_t e : path_edges(i)) {
        r.path.push_back(edges[e].action);
        r.keys.push_back(states[edges[e].to].key);
      }
      rs.push_back(std::move(r));
    }
    const std::vector<std::string> res = run_replays(rs, opt.jobs, stage, pristine, scratch, from, opt.from, opt.fold_selection);
    for (size_t k = 0; k < res.size(); ++k) {
      if (res[k].empty()) {
        ++rep.replays;
      } else {
        ++rep.replay_mismatches;
        const fs::path f = dir / ("replay_mismatch_" + std::to_string(rep.replay_mismatches) + ".walk");
        write_walk(f, walk_of(picks[k]), "a path the search found that plays differently from a fresh start", "");
        errors.push_back("a path found by forking plays differently from a fresh start: " + res[k] + " (" +
                         f.string() + ")");
      }
    }
  }
  fs::remove_all(scratch, ec);
  rep.seconds = std::chrono::duration<double>(clock::now() - t0).count();
  const bool complete = !capped && errors.empty();

  // ---- the report
  {
    std::ofstream keys(dir / "states.txt");
    for (size_t i : order) keys << i << " " << dist[i] << " " << states[i].key << "\n";
    std::ofstream g(dir / "edges.txt");
    for (auto& e : edges) g << e.from << " " << e.to << " " << enc_action(e.action) << "\n";
  }
  std::ostringstream out;
  out << "stage " << stage << ": " << states.size() << " states, " << edges.size() << " actions played in "
      << rep.seconds << " s with " << opt.jobs << " workers\n";
  for (auto& e : errors) out << "  error: " << e << "\n";
  out << "  replays from a fresh start: " << rep.replays << " of " << (rep.replays + rep.replay_mismatches)
      << " sampled paths reach the same states as the search\n";
  if (solution != none) {
    const fs::path f = dir / "solution.walk";
    write_walk(f, walk_of(solution),
               "the shortest solution the explorer found: " + std::to_string(dist[solution]) + " actions",
               "screenshot solution_end.png\nexpect clear " + std::to_string(stage) + " 1\n");
    out << "  shortest solution: " << dist[solution] << " actions, " << f.string() << "\n";
    if (!opt.game.empty()) {
      const std::string cmd = opt.game.string() + " --headless --data-dir " + (dir / "replay-data").string() +
                              " --shots " + (dir / "shots").string() + " --play " + f.string() + " >" +
                              (dir / "replay.log").string() + " 2>&1";
      fs::remove_all(dir / "replay-data", ec);
      const int rc = std::system(cmd.c_str());
      out << "  replay of the solution by the game: " << (rc == 0 ? "holds" : "FAILS (see replay.log)") << "\n";
      if (rc != 0) rep.failed = true;
    }
  }
  if (errors.empty()) {
    size_t shown = 0;
    for (size_t i : dead) {
      ++rep.dead_ends;
      const fs::path f = dir / "dead_ends" / ("dead_end_" + std::to_string(rep.dead_ends) + ".walk");
      write_walk(f, walk_of(i),
                 "a dead end: the clear cannot be reached from here (" + std::to_string(dist[i]) + " actions)", "");
      if (++shown <= 20) out << "  DEAD END after " << dist[i] << " actions: " << f.string() << "\n";
    }
    if (shown > 20) out << "  ... " << shown - 20 << " more dead ends in " << (dir / "dead_ends").string() << "\n";
  }
  // Content no state reaches: windows never opened, registered items never held, objects that
  // take taps never offered to the player, the stage's conversations never shown.
  {
    std::set<std::string> changed;
    for (auto& st : states)
      for (auto& kv : split(st.key.substr(0, st.key.find('|')), ';'))
        if (auto eq = kv.find('='); eq != std::string::npos) changed.insert(kv.substr(0, eq));
    size_t reached[4] = {0, 0, 0, 0};
    std::string unused;
    const char* kinds[4] = {"win", "item", "obj", "talk"};
    for (int k = 0; k < 4; ++k) {
      const std::string all = std::string("all") + kinds[k] + " ";
      for (auto& x : seen)
        if (x.rfind(all, 0) == 0) {
          const std::string name = x.substr(all.size());
          const bool hit = seen.count(std::string(kinds[k]) + " " + name) || (k == 2 && changed.count(name));
          if (hit) ++reached[k];
          else unused += std::string(" ") + kinds[k] + ":" + name;
        }
    }
    size_t held = 0;
    for (auto& x : seen) held += x.rfind("item ", 0) == 0;
    out << "  content reached: " << reached[0] << " windows, " << held << " items held, " << reached[2]
        << " tappable objects, " << reached[3] << " conversations of the stage; " << changed.size()
        << " object rows changed state\n";
    if (!unused.empty()) out << "  content no state reaches" << (complete ? "" : " (so far)") << ":" << unused << "\n";
    std::ofstream(dir / "unused.txt") << unused << "\n";
  }
  rep.proven = complete && rep.clear_reachable && rep.dead_ends == 0 && !rep.failed;
  rep.capped = capped;
  rep.errors = errors.size();
  if (!complete) {
    out << "  NOT PROVEN: " << (capped ? "the caps stopped the search" : "some paths could not be played") << " ("
        << states.size() << " states of at most " << opt.max_states << ", " << rep.seconds << " s of at most "
        << opt.max_seconds << " s)\n";
  } else {
    out << "  clear reachable: " << (rep.clear_reachable ? "yes" : "NO") << "; dead ends: " << rep.dead_ends << "\n";
    if (rep.proven) out << "  PROVEN: every reachable state can still reach the clear\n";
  }
  std::ofstream(dir / "report.txt") << out.str();
  std::fputs(out.str().c_str(), stdout);
  std::fflush(stdout);
  return rep;
}

std::vector<int> built_stages() {
  const fs::path probe = fs::temp_directory_path() / ("mz-explore-probe-" + std::to_string(getpid()));
  game::prepare_engine(probe);
  std::vector<int> out;
  for (int s = 1; s <= 12; ++s)
    if (game::StageManager::IsBuilt(s)) out.push_back(s);
  engine::Engine::instance().reset();
  std::error_code ec;
  fs::remove_all(probe, ec);
  return out;
}

}  // namespace explore
