/*
 * Reads a walk, a text file with one step on a line, and plays it against the running game. load
 * goes through load_steps, which puts the steps of a played walk in place of its play line, so
 * steps_ is one flat list. before_frame hands the current step to run_step, stays on it while it
 * reports Running, and returns false at a Failed one. Steps that run_step does not handle itself
 * go to handlers registered by name with add_handler. step_started and step_counter hold the
 * current step's progress and are reset when a step begins.
 */
#include "game/app/walkthrough.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/platform/runner.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/widgets.hpp"

#include <charconv>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>

namespace game {
namespace fs = std::filesystem;
using engine::Object;
using engine::SceneManager;

namespace {

std::vector<std::string> split(const std::string& line) {
  std::vector<std::string> out;
  std::istringstream in(line);
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

bool number(const std::string& s, double& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

std::string rest(const WalkStep& s, size_t from) {
  std::string out;
  for (size_t i = from; i < s.words.size(); ++i) out += (out.empty() ? "" : " ") + s.words[i];
  return out;
}

// Arity of each verb (min, max words after the verb), for the parse check.
struct Shape {
  size_t min, max;
};
const std::map<std::string, Shape>& shapes() {
  static const std::map<std::string, Shape> m = {
      {"tap", {1, 2}},    {"advance", {0, 1}}, {"select", {1, 1}}, {"back", {0, 0}},  {"wait", {1, 1}},
      {"frames", {1, 1}}, {"until", {2, 4}},   {"expect", {1, 99}}, {"screenshot", {1, 1}},
      {"key", {1, 1}},    {"type", {1, 1}},    {"compose", {0, 1}},  {"drag", {4, 4}},
      {"play", {1, 1}},
  };
  return m;
}

// The tap step and visible test active_in_hierarchy on the result themselves; "expect text" does
// not, and reads whatever object is found.
Object* find_object(const std::string& name_or_path) {
  auto& sm = SceneManager::instance();
  if (Object* o = sm.find(name_or_path)) return o;
  return sm.find_any(name_or_path);
}

// An object that does not exist counts as hidden, so "expect hidden" also passes for a name that
// is not there.
bool visible(const std::string& path) {
  Object* o = find_object(path);
  return o && o->active_in_hierarchy();
}

}  // namespace

// A holder that is not found is skipped, so the result is empty when no window is open. Each name
// is followed by a space.
std::string Walkthrough::open_windows() {
  std::string out;
  for (const char* holder : {"/Canvas/UpRoot/UpWindow/Show", "/Canvas/UpRoot/UpItem/Show"})
    if (Object* show = SceneManager::instance().find(holder))
      for (auto& c : show->children())
        if (c->active_self()) out += c->name() + " ";
  return out;
}

std::map<std::string, Walkthrough::Handler>& Walkthrough::handlers() {
  static std::map<std::string, Handler> h;
  return h;
}

void Walkthrough::add_handler(const std::string& verb, Handler h) { handlers()[verb] = std::move(h); }

bool Walkthrough::parse(const std::string& text, std::vector<WalkStep>& out, std::string& error) {
  std::istringstream in(text);
  std::string line;
  int n = 0;
  static const std::set<std::string> expect_kinds = {"state", "clear", "scene", "visible", "hidden",
                                                     "text", "sound", "log", "pref", "answer", "hint"};
  static const std::set<std::string> until_kinds = {"visible", "hidden", "state", "scene"};
  while (std::getline(in, line)) {
    // Blank and comment lines are counted too, so that n matches the line number an editor shows.
    ++n;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    auto words = split(line);
    // This also skips the "#!" option lines, which walk_file_options reads.
    if (words.empty() || words[0][0] == '#') continue;
    auto it = shapes().find(words[0]);
    if (it == shapes().end()) {
      error = "line " + std::to_string(n) + ": unknown step \"" + words[0] + "\"";
      return false;
    }
    const size_t args = words.size() - 1;
    if (args < it->second.min || args > it->second.max) {
      error = "line " + std::to_string(n) + ": \"" + words[0] + "\" takes " + std::to_string(it->second.min) +
              (it->second.max != it->second.min ? " to " + std::to_string(it->second.max) : "") + " words";
      return false;
    }
    // Every number of a step is a finite amount, 0 or more ("wait nan" would never end).
    auto bad_number = [&](size_t i) {
      double d;
      // A missing word passes, since some numbers are optional: "until visible X" has no word 3.
      // The order of the tests matters, because d is only set once number has succeeded.
      if (i >= words.size() || (number(words[i], d) && std::isfinite(d) && d >= 0)) return false;
      error = "line " + std::to_string(n) + ": \"" + words[i] + "\" is not a number of 0 or more";
      return true;
    };
    if ((words[0] == "wait" || words[0] == "frames") && bad_number(1)) return false;
    if (words[0] == "tap" && words.size() == 3 && (bad_number(1) || bad_number(2))) return false;
    if (words[0] == "drag" && (bad_number(1) || bad_number(2) || bad_number(3) || bad_number(4))) return false;
    if (words[0] == "advance" && words.size() == 2 && words[1] != "all" && bad_number(1)) return false;
    // The time limit follows the condition, which takes one word for visible, hidden and scene but
    // two for state, as in "until state A B 20".
    if (words[0] == "until" && bad_number(words[1] == "state" ? 4 : 3)) return false;
    if (words[0] == "expect" && !expect_kinds.count(words[1])) {
      error = "line " + std::to_string(n) + ": unknown expectation \"" + words[1] + "\"";
      return false;
    }
    // args counts the kind as well, so fewer than 2 means that nothing follows it.
    if (words[0] == "expect" && words[1] != "answer" && args < 2) {
      error = "line " + std::to_string(n) + ": \"expect " + words[1] + "\" takes a name or value";
      return false;
    }
    if (words[0] == "until" && !until_kinds.count(words[1])) {
      error = "line " + std::to_string(n) + ": unknown condition \"" + words[1] + "\"";
      return false;
    }
    out.push_back({n, line, std::move(words)});
  }
  return true;
}

bool Walkthrough::load_steps(const fs::path& file, std::vector<WalkStep>& out, std::string& error, int depth) {
  std::ifstream in(file);
  if (!in) {
    error = "cannot read " + file.string();
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  std::vector<WalkStep> steps;
  if (!parse(ss.str(), steps, error)) {
    error = file.string() + ": " + error;
    return false;
  }
  for (WalkStep& st : steps) {
    if (st.words[0] != "play") {
      st.file = file;
      out.push_back(std::move(st));
      continue;
    }
    // A walk that plays itself, directly or through others, would never end.
    if (depth >= 8) {
      // The first file has depth 0, so a play line is refused in a walk eight levels below it.
      error = file.string() + ":" + std::to_string(st.line) + ": " + st.text + ": walks play each other too deep (a loop?)";
      return false;
    }
    // A relative name starts from the folder of the walk that plays it, not from that of the first
    // walk.
    const fs::path played = file.parent_path() / st.words[1];
    if (!load_steps(played, out, error, depth + 1)) {
      // Each level puts its own play line in front, so the error reads as a trail from the
      // outermost walk to the failing line.
      error = file.string() + ":" + std::to_string(st.line) + ": " + st.text + ": " + error;
      return false;
    }
  }
  return true;
}

bool Walkthrough::load(const fs::path& file, std::string& error) {
  file_ = file;
  folder_ = file.parent_path();
  steps_.clear();
  return load_steps(file, steps_, error, 0);
}

// Called again on later frames for the same step while it returns Running, so a waiting step must
// keep its progress in step_started and step_counter. Failed comes with a reason, which
// before_frame adds to the step's place in the file.
StepState Walkthrough::run_step(const WalkStep& s, std::string& reason) {
  const std::string& verb = s.words[0];
  const double elapsed = engine::Time::realtime() - step_started;
  auto timeout = [&](size_t idx, double def) {
    double t = def;
    if (s.words.size() > idx) number(s.words[idx], t);
    return t;
  };

  if (verb == "tap") {
    double x, y;
    if (s.words.size() == 3 && number(s.words[1], x) && number(s.words[2], y)) {
      // Recorded before the tap, because the tap itself may play a sound, open a window or change
      // the scene.
      last_tap = {"", 0, {}, {}, engine::AudioSystem::instance().records().size(),
                  SceneManager::instance().active_scene()};
      windows_at_tap = open_windows();
      engine::PointerInput::instance().tap({float(x), float(y)});
      return StepState::Done;
    }
    Object* o = find_object(s.words[1]);
    if (!o) {
      reason = "no object " + s.words[1];
      return StepState::Failed;
    }
    if (!o->active_in_hierarchy()) {
      reason = o->path() + " is not visible";
      return StepState::Failed;
    }
    last_tap = {o->path(), o->rect().rotation, o->rect().pos, o->rect().scale,
                engine::AudioSystem::instance().records().size(), SceneManager::instance().active_scene()};
    windows_at_tap = open_windows();
    if (!engine::PointerInput::instance().tap_object(o)) {
      // The raycast serves only the message: it names what lies at the object's centre instead.
      Object* hit = engine::PointerInput::instance().raycast(o->world_center());
      reason = o->path() + " is covered by " + (hit ? hit->path() : std::string("nothing that takes taps"));
      return StepState::Failed;
    }
    return StepState::Done;
  }
  if (verb == "wait") {
    double sec = 0;
    number(s.words[1], sec);
    // before_frame stamped step_started with the realtime clock, which suits the limit of "until".
    // wait counts in Time::time(), so its first call stamps it again, and step_counter marks that
    // this is done.
    if (step_counter == 0) {
      step_counter = 1;
      step_started = engine::Time::time();
    }
    // The small margin lets a sum of frame times that rounds a hair short still count as the full
    // wait.
    return engine::Time::time() - step_started >= sec - 1e-6 ? StepState::Done : StepState::Running;
  }
  if (verb == "frames") {
    double n = 0;
    number(s.words[1], n);
    // "frames 2" is Running with the counter at 0 and at 1 and Done at 2, so two frames pass;
    // "frames 0" is done at once.
    return step_counter++ >= int(n) ? StepState::Done : StepState::Running;
  }
  if (verb == "screenshot") {
    fs::path out = s.words[1];
    // An absolute path is used as it stands; a relative one goes under shots_folder when that is
    // set.
    if (out.is_relative() && !shots_folder.empty()) {
      std::error_code ec;
      fs::create_directories(shots_folder, ec);
      out = shots_folder / out;
    }
    if (!engine::capture_screenshot(out)) {
      reason = "cannot write " + out.string();
      return StepState::Failed;
    }
    return StepState::Done;
  }
  if (verb == "until") {
    const std::string& kind = s.words[1];
    bool ok = false;
    double limit = 10;
    if (kind == "visible" || kind == "hidden") {
      ok = visible(s.words[2]) == (kind == "visible");
      limit = timeout(3, 10);
    } else if (kind == "scene") {
      ok = SceneManager::instance().active_scene() == s.words[2];
      limit = timeout(3, 10);
    } else if (kind == "state") {
      auto h = handlers().find("state?");
      if (h == handlers().end()) {
        reason = "state words are not available";
        return StepState::Failed;
      }
      // The handler gets the step without its first word: "until state A B 20" arrives as "state A
      // B 20".
      WalkStep q = s;
      q.words.erase(q.words.begin());
      ok = h->second(q, *this, reason) == StepState::Done;
      limit = timeout(4, 10);
    }
    if (ok) return StepState::Done;
    if (elapsed > limit) {
      reason = "still not so after " + std::to_string(int(limit)) + " s";
      return StepState::Failed;
    }
    return StepState::Running;
  }
  if (verb == "expect") {
    const std::string& kind = s.words[1];
    if (kind == "scene") {
      if (SceneManager::instance().active_scene() == s.words[2]) return StepState::Done;
      reason = "the scene is " + SceneManager::instance().active_scene();
      return StepState::Failed;
    }
    if (kind == "visible" || kind == "hidden") {
      if (visible(s.words[2]) == (kind == "visible")) return StepState::Done;
      reason = s.words[2] + (kind == "visible" ? " is not visible" : " is visible");
      return StepState::Failed;
    }
    if (kind == "text") {
      Object* o = find_object(s.words[2]);
      auto* t = o ? o->get_component<engine::Text>() : nullptr;
      const std::string want = rest(s, 3);
      // A part of the text is enough. With no words after the object, want is empty and any Text
      // component passes.
      if (t && t->text.find(want) != std::string::npos) return StepState::Done;
      reason = t ? "the text is \"" + t->text + "\"" : "no text at " + s.words[2];
      return StepState::Failed;
    }
    if (kind == "sound") {
      // Looks through all the records kept, so a clip played before the latest tap counts too.
      for (auto& r : engine::AudioSystem::instance().records())
        if (r.action == "play" && r.clip == s.words[2]) return StepState::Done;
      reason = "the clip " + s.words[2] + " has not played";
      return StepState::Failed;
    }
    if (kind == "log") {
      if (engine::log::captured_contains(rest(s, 2))) return StepState::Done;
      reason = "no log line contains \"" + rest(s, 2) + "\"";
      return StepState::Failed;
    }
    if (kind == "pref") {
      auto& p = engine::Prefs::instance();
      const std::string want = rest(s, 3);
      // "\x01" is the default that marks a missing string. The value is then read as an int and
      // compared as text, so a stored 3 matches the word 3; a missing int shows as -999999.
      const std::string as_text = p.get_string(s.words[2], "\x01");
      std::string got = as_text != "\x01" ? as_text : std::to_string(p.get_int(s.words[2], -999999));
      if (got == want) return StepState::Done;
      reason = s.words[2] + " is " + got;
      return StepState::Failed;
    }
  }
  // Game steps: advance, select, back, expect state / clear.
  std::string key = verb == "expect" ? "expect " + s.words[1] : verb;
  // The key for an expectation has two words, such as "expect state"; verbs such as drag or key
  // are looked up by themselves. A step can therefore parse and still fail here when no handler
  // was added for it.
  auto h = handlers().find(key);
  if (h == handlers().end()) {
    reason = "this build has no \"" + key + "\" step";
    return StepState::Failed;
  }
  return h->second(s, *this, reason);
}

std::string Walkthrough::current_step() const {
  if (index_ >= steps_.size()) return file_.string() + ": after its last step";
  const WalkStep& s = steps_[index_];
  return (s.file.empty() ? file_ : s.file).string() + ":" + std::to_string(s.line) + ": " + s.text;
}

// Returns true while the walk goes on, and false when it has ended or when failed_ has been set.
// After 64 steps in one call the rest wait for the next frame. A tap as the last step still
// returns true, so one more frame passes before the walk ends.
bool Walkthrough::before_frame() {
  // Several instant steps may run before one frame; a step that waits ends the batch.
  for (int guard = 0; guard < 64 && index_ < steps_.size(); ++guard) {
    const WalkStep& s = steps_[index_];
    // run_step may see the same step on many frames, so its clock and counter are reset only on
    // the first.
    if (!step_begun_) {
      step_begun_ = true;
      step_started = engine::Time::realtime();
      step_counter = 0;
    }
    std::string reason;
    StepState st = run_step(s, reason);
    // index_ stays where it is, so the next frame tries the same step again.
    if (st == StepState::Running) return true;
    if (st == StepState::Failed) {
      failed_ = true;
      failure_ = (s.file.empty() ? file_ : s.file).string() + ":" + std::to_string(s.line) + ": " + s.text + ": " + reason;
      return false;
    }
    ++index_;
    step_begun_ = false;
    // Taps and presses show their effect on the next frame before anything else is checked.
    if (s.words[0] == "tap" || s.words[0] == "select" || s.words[0] == "back") return true;
  }
  return index_ < steps_.size();
}

}  // namespace game
