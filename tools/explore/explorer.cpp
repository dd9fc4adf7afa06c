#include "tools/explore/explorer.hpp"

#include "engine/core/engine.hpp"
#include "engine/core/log.hpp"
#include "engine/core/registry.hpp"
#include "engine/core/scene.hpp"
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
#include "game/objects/digit_lock_window.hpp"
#include "game/objects/input_box.hpp"
#include "game/scenes/stage_manager.hpp"
#include "game/stage/item_controller.hpp"
#include "game/stages/stage_common.hpp"
#include "engine/ui/typewriter.hpp"
#include "game/story/serif_controller.hpp"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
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

// ---- driving the engine ----------------------------------------------------------------------

struct Driver {
  int stage = 1;
  fs::path from_file;              // the start walk ("": the chapter opening is the start)
  std::vector<std::string> from;  // its lines, for the walk files written
  fs::path pristine, data;
  std::vector<std::string> walk;  // what was done, as walk-file lines
  std::set<std::string> seen;     // content reached: "obj NAME", "win NAME", "item NAME"

  void frames(int n) {
    for (int i = 0; i < n; ++i) engine::Engine::instance().frame(kFrame);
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

  // A new engine and a freshly seeded save, then the stage from its chapter opening until the
  // player can act. False when the stage does not start.
  bool fresh_start(std::string& why) {
    auto& eng = engine::Engine::instance();
    eng.reset();
    engine::PointerInput::instance().reset();
    engine::Prefs::instance().reset();
    std::error_code ec;
    fs::remove_all(data, ec);
    fs::create_directories(data, ec);
    fs::copy(pristine, data, fs::copy_options::recursive, ec);
    game::prepare_engine(data);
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
    settle();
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

  // Lets the game answer: advances every conversation to its end and waits until nothing has
  // changed for a second and a half (bounded).
  void settle() {
    std::string last = quick_key();
    int quiet = 0;
    for (int round = 0; round < 150 && quiet < kQuietChunks; ++round) {
      if (talking()) {
        walk.push_back("advance all");
        for (int n = 0; n < 400 && panel_up(); ++n) {
          if (talking()) tap(serif()->tapArea);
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
      wait(kChunk);
      std::string k = quick_key();
      if (k == last) {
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
    if (!run_lines(a, why)) return false;
    settle();
    return true;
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
    const std::string focused = focus();
    for (const std::string& item : held_items()) {
      seen.insert("item " + item);
      if (item == focused) continue;  // a plain tap already uses it
      for (Object* o : ts)
        if (show && o->path().rfind(show->path() + "/", 0) == 0) out.push_back({"select " + item, "tap " + o->path()});
    }
    for (game::InputBox* ib : locks) {
      const int n = int(std::count_if(ib->AddressSprites.begin(), ib->AddressSprites.end(),
                                      [](const std::string& s) { return !s.empty(); }));
      if (n <= 0 || ib->answers.empty()) continue;
      std::vector<std::vector<int>> settings = {ib->answers};
      std::vector<int> wrong = ib->answers;
      wrong[0] = (wrong[0] + 1) % n;
      settings.push_back(wrong);
      for (const auto& want : settings) {
        Action a;
        for (size_t i = 0; i < want.size() && i < ib->Locknums.size() && i < ib->input_btns.size(); ++i) {
          if (!ib->input_btns[i]) continue;
          const int steps = ((want[i] - ib->Locknums[i]) % n + n) % n;
          for (int s = 0; s < steps; ++s) a.push_back("tap " + ib->input_btns[i]->obj().path());
          seen.insert("obj " + ib->input_btns[i]->obj().name());
        }
        if (!a.empty()) out.push_back(a);
      }
    }
    // A window digit lock: each wheel turned to the answer's digit (and one wrong setting).
    for (game::digit_lock_window* dl : digit_locks_) {
      const std::vector<Object*> wheels = dl->wheel_objects();
      if (dl->input_lock || dl->inputAnswer.size() != wheels.size()) continue;
      std::string wrong = dl->inputAnswer;
      const size_t n0 = dl->inputSources[0].size();
      if (n0 == 0) continue;
      wrong[0] = char('0' + ((wrong[0] - '0') + 1) % int(n0));
      for (const std::string& want : {dl->inputAnswer, wrong}) {
        Action a;
        for (size_t w = 0; w < wheels.size(); ++w) {
          const int n = int(dl->inputSources[w].size());
          const int have = w < dl->inputState.size() ? dl->inputState[w] : 0;
          if (n <= 0) continue;
          const int steps = (((want[w] - '0') - have) % n + n) % n;
          for (int k = 0; k < steps; ++k) a.push_back("tap " + wheels[w]->path());
          seen.insert("obj " + wheels[w]->name());
        }
        if (!a.empty()) out.push_back(a);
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
  static std::string focus() {
    auto* ic = engine::SceneManager::instance().find_component<game::ItemController>(true);
    return ic && engine::alive(ic) && engine::alive(ic->ItemFocusObj) ? ic->ItemFocusObj->name() : std::string();
  }
  std::string key() const {
    return db_key() + "|focus=" + focus() + "|props=" + props_key() + "|" + quick_key() + "|scene=" +
           engine::SceneManager::instance().active_scene();
  }
  bool cleared() const {
    game::SqlDatabase db(engine::Prefs::instance().folder());
    return game::QueryManager(&db).GetStageClearFlg(stage) == 1;
  }
};

// ---- jobs and their results ------------------------------------------------------------------

struct Job {
  int parent = -1;        // state index (-1: the start)
  std::vector<Action> path;  // the parent's path plus the new action (empty: the start)
  std::string parent_key;
};
struct Result {
  std::string key, error, walk;
  bool clear = false, no_move = false;
  std::vector<Action> actions;
  std::set<std::string> seen;
};

std::string enc_action(const Action& a) { return join(a, '|'); }

void write_result(std::ostream& out, const Result& r) {
  auto flat = [](std::string s) {
    std::replace(s.begin(), s.end(), '\n', '\x1f');
    return s;
  };
  out << "N " << (r.no_move ? 1 : 0) << "\nK " << flat(r.key) << "\nE " << flat(r.error) << "\nC " << (r.clear ? 1 : 0) << "\nW " << flat(r.walk) << "\n";
  for (auto& a : r.actions) out << "A " << enc_action(a) << "\n";
  for (auto& s : r.seen) out << "S " << s << "\n";
  out << ".\n";
}
std::vector<Result> read_results(const fs::path& file) {
  std::vector<Result> out;
  std::ifstream in(file);
  std::string line;
  Result r;
  auto unflat = [](std::string s) {
    std::replace(s.begin(), s.end(), '\x1f', '\n');
    return s;
  };
  while (std::getline(in, line)) {
    if (line == ".") {
      out.push_back(std::move(r));
      r = Result{};
      continue;
    }
    if (line.size() < 2) continue;
    const std::string v = line.substr(2);
    switch (line[0]) {
      case 'K': r.key = unflat(v); break;
      case 'E': r.error = unflat(v); break;
      case 'C': r.clear = v == "1"; break;
      case 'N': r.no_move = v == "1"; break;
      case 'W': r.walk = unflat(v); break;
      case 'A': r.actions.push_back(split(v, '|')); break;
      case 'S': r.seen.insert(v); break;
    }
  }
  return out;
}

Result run_job(Driver& d, const Job& job) {
  Result r;
  if (!d.fresh_start(r.error)) return r;
  for (size_t i = 0; i < job.path.size(); ++i) {
    if (i + 1 == job.path.size() && job.parent >= 0) {
      // The replay must reach the parent exactly as it was found.
      if (d.key() != job.parent_key) {
        r.error = "the replay of the path did not reach the same state again";
        return r;
      }
    }
    if (!d.run(job.path[i], r.error)) {
      // What the enumeration offered but the game no longer allows at once (the selection
      // opened something over the target): not a move, not a fault.
      if (i + 1 == job.path.size()) {
        r.error.clear();
        r.no_move = true;
      }
      return r;
    }
  }
  if (job.path.empty()) d.take_inventory();
  r.key = d.key();
  r.clear = d.cleared();
  if (!r.clear && engine::SceneManager::instance().active_scene() == "Game") r.actions = d.actions();
  r.walk = join(d.walk, '\n');
  r.seen = d.seen;
  return r;
}

// Seeds a save in `dir` through the boot scene, in a process of its own.
bool seed(const fs::path& dir) {
  pid_t pid = fork();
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
std::vector<Result> run_batch(const std::vector<Job>& jobs, int workers, int stage, const fs::path& pristine,
                              const fs::path& scratch, const std::vector<std::string>& from,
                              const fs::path& from_file) {
  workers = std::max(1, std::min<int>(workers, int(jobs.size())));
  std::vector<pid_t> pids;
  for (int w = 0; w < workers; ++w) {
    pid_t pid = fork();
    if (pid == 0) {
      Driver d;
      d.stage = stage;
      d.pristine = pristine;
      d.data = scratch / ("w" + std::to_string(w));
      d.from = from;
      d.from_file = from_file;
      std::ofstream out(scratch / ("r" + std::to_string(w)));
      for (size_t i = size_t(w); i < jobs.size(); i += size_t(workers)) write_result(out, run_job(d, jobs[i]));
      out.close();
      std::fflush(nullptr);
      _exit(0);
    }
    pids.push_back(pid);
  }
  for (pid_t p : pids) waitpid(p, nullptr, 0);
  std::vector<Result> out(jobs.size());
  for (int w = 0; w < workers; ++w) {
    auto rs = read_results(scratch / ("r" + std::to_string(w)));
    for (size_t i = size_t(w), k = 0; i < jobs.size(); i += size_t(workers), ++k) {
      if (k < rs.size()) out[i] = std::move(rs[k]);
      else out[i].error = "the worker process ended early";
    }
  }
  return out;
}

// ---- the search --------------------------------------------------------------------------------

struct State {
  std::string key, walk;
  std::vector<Action> path, actions;
  bool clear = false;
  bool expanded = false;  // every action from it has been played
  std::vector<int> next;
};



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
  const fs::path scratch = fs::temp_directory_path() / ("mz-explore-" + std::to_string(getpid()) + "-" + std::to_string(stage));
  fs::create_directories(scratch, ec);
  const fs::path pristine = scratch / "pristine";
  if (!seed(pristine)) {
    std::printf("stage %d: the save could not be seeded\n", stage);
    rep.failed = true;
    return rep;
  }

  std::vector<State> states;
  std::unordered_map<std::string, int> index;
  std::set<std::string> seen;
  std::vector<std::string> errors;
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
  std::vector<Job> level = {Job{}};
  bool capped = false;
  size_t depth = 0;
  while (!level.empty()) {
    const double elapsed = std::chrono::duration<double>(clock::now() - t0).count();
    if (elapsed > opt.max_seconds || int(states.size()) >= opt.max_states) {
      capped = true;
      break;
    }
    std::vector<Result> rs = run_batch(level, opt.jobs, stage, pristine, scratch, from, opt.from);
    std::vector<Job> next;
    for (size_t i = 0; i < rs.size(); ++i) {
      Result& r = rs[i];
      const Job& job = level[i];
      if (!r.error.empty()) {
        errors.push_back(r.error + " (after " + std::to_string(job.path.size()) + " actions: " +
                         (job.path.empty() ? std::string("the start") : enc_action(job.path.back())) + ")");
        continue;
      }
      if (r.no_move) continue;
      seen.insert(r.seen.begin(), r.seen.end());
      auto it = index.find(r.key);
      int id;
      if (it != index.end()) {
        id = it->second;
      } else {
        id = int(states.size());
        index.emplace(r.key, id);
        states.push_back(State{r.key, r.walk, job.path, r.actions, r.clear, false, {}});
        for (const Action& a : r.actions) {
          Job j{id, job.path, r.key};
          j.path.push_back(a);
          next.push_back(std::move(j));
        }
      }
      if (job.parent >= 0) states[size_t(job.parent)].next.push_back(id);
    }
    for (const Job& j : level)
      if (j.parent >= 0) states[size_t(j.parent)].expanded = true;
    for (size_t i = 0; i < states.size(); ++i)
      if (states[i].actions.empty()) states[i].expanded = true;
    level = std::move(next);
    std::fprintf(stderr, "stage %d: depth %zu, %zu states, %zu paths to play next (%.1f s)\n", stage, ++depth,
                 states.size(), level.size(), std::chrono::duration<double>(clock::now() - t0).count());
  }
  fs::remove_all(scratch, ec);
  rep.states = states.size();
  {
    std::ofstream keys(dir / "states.txt");
    for (size_t i = 0; i < states.size(); ++i) keys << i << " " << states[i].key << "\n";
  }
  rep.seconds = std::chrono::duration<double>(clock::now() - t0).count();

  // Which states reach a clear: backwards from the clears.
  std::vector<std::vector<int>> prev(states.size());
  for (size_t i = 0; i < states.size(); ++i)
    for (int n : states[i].next) prev[size_t(n)].push_back(int(i));
  std::vector<bool> good(states.size(), false);
  std::deque<int> q;
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].clear) {
      good[i] = true;
      q.push_back(int(i));
    }
  while (!q.empty()) {
    int s = q.front();
    q.pop_front();
    for (int p : prev[size_t(s)])
      if (!good[size_t(p)]) {
        good[size_t(p)] = true;
        q.push_back(p);
      }
  }
  rep.clear_reachable = !states.empty() && good[0];
  const bool complete = !capped && errors.empty();
  // A state is settled when everything reachable from it has been played: then whether it can
  // still reach the clear is known even when the caps stopped the search elsewhere.
  std::vector<bool> closed(states.size(), true);
  for (size_t i = 0; i < states.size(); ++i) closed[i] = states[i].expanded;
  for (bool changed = true; changed;) {
    changed = false;
    for (size_t i = 0; i < states.size(); ++i)
      if (closed[i])
        for (int n : states[i].next)
          if (!closed[size_t(n)]) {
            closed[i] = false;
            changed = true;
            break;
          }
  }

  std::ostringstream out;
  out << "stage " << stage << ": " << states.size() << " states visited in " << rep.seconds << " s with "
      << opt.jobs << " workers\n";
  for (auto& e : errors) out << "  error: " << e << "\n";
  // States are numbered in breadth-first order: the first clear found is a shortest solution.
  for (size_t i = 0; i < states.size(); ++i)
    if (states[i].clear) {
      const fs::path f = dir / "solution.walk";
      write_walk(f, states[i].walk,
                 "the shortest solution the explorer found: " + std::to_string(states[i].path.size()) + " actions",
                 "expect clear " + std::to_string(stage) + " 1\n");
      out << "  shortest solution: " << states[i].path.size() << " actions, " << f.string() << "\n";
      if (!opt.game.empty()) {
        const std::string cmd = opt.game.string() + " --headless --data-dir " + (dir / "replay-data").string() +
                                " --shots " + (dir / "shots").string() + " --play " + f.string() + " >" +
                                (dir / "replay.log").string() + " 2>&1";
        fs::remove_all(dir / "replay-data", ec);
        const int rc = std::system(cmd.c_str());
        out << "  replay of the solution by the game: " << (rc == 0 ? "holds" : "FAILS (see replay.log)") << "\n";
        if (rc != 0) rep.failed = true;
      }
      break;
    }
  {
    for (size_t i = 0; i < states.size(); ++i)
      if (!good[i] && (complete || closed[i]) && errors.empty()) {
        ++rep.dead_ends;
        const fs::path f = dir / "dead_ends" / ("dead_end_" + std::to_string(rep.dead_ends) + ".walk");
        write_walk(f, states[i].walk,
                   "a dead end: the clear cannot be reached from here (" + std::to_string(states[i].path.size()) + " actions)",
                   "");
        out << "  DEAD END after " << states[i].path.size() << " actions: " << f.string() << "\n";
      }
  }
  // Content no state reaches: windows never opened, registered items never held, objects that
  // take taps never offered to the player.
  {
    std::set<std::string> changed;
    for (auto& st : states)
      for (auto& kv : split(st.key.substr(0, st.key.find('|')), ';'))
        if (auto eq = kv.find('='); eq != std::string::npos) changed.insert(kv.substr(0, eq));
    size_t reached[3] = {0, 0, 0};
    std::string unused;
    const char* kinds[3] = {"win", "item", "obj"};
    for (int k = 0; k < 3; ++k) {
      const std::string all = std::string("all") + kinds[k] + " ";
      for (auto& s : seen)
        if (s.rfind(all, 0) == 0) {
          const std::string name = s.substr(all.size());
          const bool hit = seen.count(std::string(kinds[k]) + " " + name) || (k == 2 && changed.count(name));
          if (hit) ++reached[k];
          else unused += std::string(" ") + kinds[k] + ":" + name;
        }
    }
    size_t held = 0;
    for (auto& s : seen) held += s.rfind("item ", 0) == 0;
    out << "  content reached: " << reached[0] << " windows, " << held << " items held, " << reached[2]
        << " tappable objects; " << changed.size() << " object rows changed state\n";
    if (!unused.empty()) out << "  content no state reaches" << (complete ? "" : " (so far)") << ":" << unused << "\n";
    std::ofstream(dir / "unused.txt") << unused << "\n";
  }
  rep.proven = complete && rep.clear_reachable && rep.dead_ends == 0 && !rep.failed;
  rep.capped = capped;
  rep.errors = errors.size();
  if (!complete) {
    out << "  NOT PROVEN: " << (capped ? "the caps stopped the search" : "some paths could not be played")
        << " (" << states.size() << " states of at most " << opt.max_states << ", " << rep.seconds << " s of at most "
        << opt.max_seconds << " s, " << level.size() << " paths still to play)\n";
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
