/*
 * Drives the game from script words: it taps through conversations, drags, picks inventory boxes,
 * sends keys and text, and checks saved flags. register_walkthrough_steps puts each function into
 * Walkthrough's table under its verb; the handler is then called before each frame until it
 * returns Done or Failed, giving a reason when it fails. Steps that span frames keep their place
 * in Walkthrough::step_counter, which must be 0 when a step begins, and in function statics, so
 * two walkthroughs cannot run side by side. State, clear and hint checks read the database in the
 * preferences folder.
 */
#include "game/app/walkthrough_steps.hpp"

#include "engine/audio/audio.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/scene.hpp"
#include "engine/platform/prefs.hpp"
#include "engine/ui/input.hpp"
#include "engine/ui/keys.hpp"
#include "engine/ui/typewriter.hpp"
#include "game/app/walkthrough.hpp"
#include "game/data/query_manager.hpp"
#include "game/data/sql.hpp"
#include "game/story/serif_controller.hpp"
#include "game/util/layout.hpp"

#include <charconv>

namespace game {
namespace {

using engine::Object;

// Taps one line on no sooner than the dialogue player accepts taps again.
constexpr double kTapGap = 0.25;

// True only when the whole word is a decimal int: "12" and "-3" pass, while "12x", "+3", an empty
// word and a value too big for int fail. After a failure out may still have been written ("12x"
// leaves 12), so callers must not use it.
bool to_int(const std::string& s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

std::string state_of(const std::string& name) {
  SqlDatabase db(engine::Prefs::instance().folder());
  return QueryManager(&db).GetObjectData(name);
}

// Shared by advance, select and back, so that they fail as a player's finger would when the target
// is hidden or covered. A null object is accepted and reported as nothing to tap.
bool tap(Object* o, std::string& reason) {
  if (!o || !o->active_in_hierarchy()) {
    reason = "nothing to tap";
    return false;
  }
  if (!engine::PointerInput::instance().tap_object(o)) {
    Object* hit = engine::PointerInput::instance().raycast(o->world_center());
    reason = o->path() + " is covered by " + (hit ? hit->path() : std::string("nothing that takes taps"));
    return false;
  }
  return true;
}

// A finger pressed at one canvas point, moved to another over kDragFrames frames and lifted: the
// pointer events go to the UI, and the touch reading follows the same path (drag gimmicks read
// the touch rather than the UI events).
constexpr int kDragFrames = 8;
// Does one stage per frame, counted by step_counter: 0 presses, 1 to 8 move, 9 lifts, 10 puts the
// touch source back and ends, so a drag takes 11 calls. The numbers are parsed again on each call,
// and the step must hold at least five words.
StepState drag(const WalkStep& s, Walkthrough& w, std::string& reason) {
  double v[4];
  for (int i = 0; i < 4; ++i) {
    const std::string& word = s.words[size_t(i + 1)];
    auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), v[i]);
    if (ec != std::errc() || end != word.data() + word.size()) {
      reason = word + " is not a number";
      return StepState::Failed;
    }
  }
  // Static because it must outlast the call: the source found at step 0 is put back ten frames
  // later. Saving it at a later step would store the scripted reading instead.
  static std::function<CrossTouch::Reading()> device;
  const int step = w.step_counter++;
  if (step == 0) device = CrossTouch::source;
  // Step 4 of 8 gives t = 0.5, so a drag from x 100 to x 300 stands at 200. The clamp keeps the
  // finger on the end point while it lifts, where step / 8 exceeds 1.
  const float t = std::min(1.f, float(step) / float(kDragFrames));
  const engine::Vec2 p{float(v[0] + (v[2] - v[0]) * t), float(v[1] + (v[3] - v[1]) * t)};
  auto& input = engine::PointerInput::instance();
  const bool down = step <= kDragFrames;
  // Captures by value, since the source can be read after this call has returned.
  CrossTouch::source = [p, down] {
    CrossTouch::Reading r;
    r.button_down = down;
    r.mouse = p;
    return r;
  };
  if (step == 0) input.down(p);
  else if (step <= kDragFrames) input.move(p);
  else if (step == kDragFrames + 1) input.up(p);
  else {
    // One more frame with the finger up, then the device's own reading again.
    CrossTouch::source = device;
    return StepState::Done;
  }
  return StepState::Running;
}

// Makes at most one tap per call. For "advance 2" with both lines still typing, tap 1 completes
// the first line, tap 2 counts as 1, tap 3 completes the second and tap 4 counts as 2 and ends the
// step. If the conversation closes before N lines are counted, the step fails once 10 s have
// passed since it began.
StepState advance(const WalkStep& s, Walkthrough& w, std::string& reason) {
  static double last_tap = -1;
  static bool typing_tap = false;
  const bool all = s.words.size() > 1 && s.words[1] == "all";
  int want = 1;
  if (s.words.size() > 1 && !all && !to_int(s.words[1], want)) {
    reason = "advance takes a number of lines or \"all\"";
    return StepState::Failed;
  }
  // Before a line is counted, the time of an earlier step's tap is dropped so that the first tap
  // need not wait. After a tap that only completed a line the counter is still 0, but the time is
  // kept so that kTapGap applies.
  if (w.step_counter == 0 && !typing_tap) last_tap = -1;
  auto* sc = engine::SceneManager::instance().find_component<SerifController>(true);
  if (!sc) {
    reason = "this scene has no dialogue player";
    return StepState::Failed;
  }
  const double now = engine::Time::realtime();
  const bool panel = sc->SerifArea && sc->SerifArea->active_in_hierarchy();
  const bool showing = panel && sc->tapArea && sc->tapArea->active_in_hierarchy();
  // A staged moment of a conversation (someone walking in) takes its tap area away for a while:
  // the conversation goes on once it is back.
  if (panel && !showing && (w.step_counter > 0 || all)) {
    if (now - (last_tap >= 0 ? last_tap : w.step_started) > 10) {
      reason = "the conversation's tap area stayed hidden for 10 s";
      return StepState::Failed;
    }
    return StepState::Running;
  }
  if (!showing) {
    // The panel is gone after at least one counted line, which is how "all" ends. Before that, the
    // conversation may still be about to open, so the step waits.
    if (all && w.step_counter > 0) return StepState::Done;
    if (now - w.step_started > 10) {
      reason = "no conversation is showing";
      return StepState::Failed;
    }
    return StepState::Running;
  }
  if (last_tap >= 0 && now - last_tap < kTapGap) return StepState::Running;
  // A tap on a line still typing completes it; that tap does not count as a line.
  typing_tap = sc->typewriter && sc->typewriter->is_typing();
  // typing_tap is read before this tap, because the tap itself may finish the line and change the
  // answer.
  if (!tap(sc->tapArea, reason)) return StepState::Failed;
  last_tap = now;
  if (typing_tap) return StepState::Running;
  ++w.step_counter;
  if (!all && w.step_counter >= want) return StepState::Done;
  if (all && w.step_counter > 400) {
    reason = "the conversation did not end after 400 lines";
    return StepState::Failed;
  }
  return StepState::Running;
}

// A word that parses as a number is taken as a box number, so an item with an all-digit name
// cannot be selected by name. Otherwise boxes 0 to 9 are searched in order and the first match is
// tapped.
StepState select(const WalkStep& s, Walkthrough&, std::string& reason) {
  Object* itembox = engine::SceneManager::instance().find("Itembox");
  if (!itembox) {
    reason = "no inventory is showing";
    return StepState::Failed;
  }
  int n = -1;
  Object* box = nullptr;
  if (to_int(s.words[1], n)) {
    box = itembox->find_child("box" + std::to_string(n));
  } else {
    for (int i = 0; i < 10 && !box; ++i)
      if (Object* b = itembox->find_child("box" + std::to_string(i)); b && b->find_descendant(s.words[1])) box = b;
  }
  if (!box) {
    reason = "no inventory box " + s.words[1];
    return StepState::Failed;
  }
  return tap(box, reason) ? StepState::Done : StepState::Failed;
}

StepState key(const WalkStep& s, Walkthrough&, std::string& reason) {
  const engine::KeyCode k = engine::KeyInput::code_of(s.words[1]);
  if (!k) {
    reason = "no key named " + s.words[1];
    return StepState::Failed;
  }
  engine::KeyInput::instance().press(k);
  return StepState::Done;
}

StepState type_text(const WalkStep& s, Walkthrough&, std::string&) {
  engine::KeyInput::instance().text(s.words[1]);
  return StepState::Done;
}

StepState compose(const WalkStep& s, Walkthrough&, std::string&) {
  engine::KeyInput::instance().compose(s.words.size() > 1 ? s.words[1] : "");
  return StepState::Done;
}

StepState back(const WalkStep&, Walkthrough&, std::string& reason) {
  Object* b = engine::SceneManager::instance().find("Back");
  if (!b) {
    reason = "no back button is showing";
    return StepState::Failed;
  }
  return tap(b, reason) ? StepState::Done : StepState::Failed;
}

// "expect state NAME WORD" (words from index 2) and the "until state" query (from index 1).
StepState state_check(const std::string& name, std::string want, std::string& reason) {
  if (want == "-") want.clear();
  const std::string got = state_of(name);
  if (got == want) return StepState::Done;
  reason = name + " is \"" + got + "\"";
  return StepState::Failed;
}

// "expect answer [SECONDS]": the last tap was answered by a line, a sound, a window, a shake or
// another scene before the time is up.
StepState answered(const WalkStep& s, Walkthrough& w, std::string& reason) {
  double limit = 1.5;
  if (s.words.size() > 2) {
    int n = 0;
    if (!to_int(s.words[2], n)) {
      reason = "expect answer [SECONDS]";
      return StepState::Failed;
    }
    limit = n;
  }
  // Game time: headless frames run faster than real time.
  static double started = 0;
  // The limit runs from the first call of this step, not from the tap. The counter goes up on each
  // call so that the start is taken once.
  if (w.step_counter++ == 0) started = engine::Time::time();
  const Walkthrough::LastTap& t = w.last_tap;
  const auto& records = engine::AudioSystem::instance().records();
  for (size_t i = t.audio_records; i < records.size(); ++i)
    if (records[i].action == "play") return StepState::Done;
  if (auto* sc = engine::SceneManager::instance().find_component<SerifController>(true);
      sc && sc->SerifArea && sc->SerifArea->active_in_hierarchy())
    return StepState::Done;
  if (Walkthrough::open_windows() != w.windows_at_tap) return StepState::Done;
  if (engine::SceneManager::instance().active_scene() != t.scene) return StepState::Done;
  if (!t.path.empty()) {
    Object* o = engine::SceneManager::instance().find(t.path);
    if (!o || !o->active_in_hierarchy()) return StepState::Done;  // taken or put away
    // Exact comparison is enough: an object at rest keeps the values recorded at the tap, so any
    // difference means that it moved.
    const auto& r = o->rect();
    if (r.rotation != t.rotation || r.pos != t.pos || r.scale != t.scale) return StepState::Done;
  }
  if (engine::Time::time() - started > limit) {
    reason = (t.path.empty() ? std::string("the tap") : t.path) + " gave no line, sound, window or shake";
    return StepState::Failed;
  }
  return StepState::Running;
}

}  // namespace

void register_walkthrough_steps() {
  Walkthrough::add_handler("expect answer", answered);
  Walkthrough::add_handler("advance", advance);
  Walkthrough::add_handler("drag", drag);
  Walkthrough::add_handler("select", select);
  Walkthrough::add_handler("back", back);
  Walkthrough::add_handler("key", key);
  Walkthrough::add_handler("type", type_text);
  Walkthrough::add_handler("compose", compose);
  Walkthrough::add_handler("expect state", [](const WalkStep& s, Walkthrough&, std::string& reason) {
    if (s.words.size() < 4) {
      reason = "expect state NAME WORD";
      return StepState::Failed;
    }
    return state_check(s.words[2], s.words[3], reason);
  });
  Walkthrough::add_handler("state?", [](const WalkStep& s, Walkthrough&, std::string& reason) {
    if (s.words.size() < 3) {
      reason = "until state NAME WORD";
      return StepState::Failed;
    }
    return state_check(s.words[1], s.words[2], reason);
  });
  Walkthrough::add_handler("expect clear", [](const WalkStep& s, Walkthrough&, std::string& reason) {
    int stage = 0, flag = 0;
    if (s.words.size() < 4 || !to_int(s.words[2], stage) || !to_int(s.words[3], flag)) {
      reason = "expect clear STAGE FLAG";
      return StepState::Failed;
    }
    SqlDatabase db(engine::Prefs::instance().folder());
    const int got = QueryManager(&db).GetStageClearFlg(stage);
    if (got == flag) return StepState::Done;
    reason = "stage " + s.words[2] + " has clear flag " + std::to_string(got);
    return StepState::Failed;
  });
  // "expect hint N HINT ANSWER": the unlock flags of hint number N in the progress table.
  Walkthrough::add_handler("expect hint", [](const WalkStep& s, Walkthrough&, std::string& reason) {
    int n = 0, hint = 0, answer = 0;
    if (s.words.size() < 5 || !to_int(s.words[2], n) || !to_int(s.words[3], hint) || !to_int(s.words[4], answer)) {
      reason = "expect hint HINT_NO HINT_FLAG ANSWER_FLAG";
      return StepState::Failed;
    }
    SqlDatabase db(engine::Prefs::instance().folder());
    QueryManager qm(&db);
    // Both flags are read before comparing, so that the reason can show the two together.
    const int got_hint = qm.GetProgressHint(n), got_answer = qm.GetProgressAnswer(n);
    if (got_hint == hint && got_answer == answer) return StepState::Done;
    reason = "hint " + s.words[2] + " has is_hint " + std::to_string(got_hint) + ", is_answer " + std::to_string(got_answer);
    return StepState::Failed;
  });
}

}  // namespace game
