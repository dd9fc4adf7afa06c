// Stage 2's diary: its two locks (the date, the flowers) keep turning once solved, and a turn
// away from the answer unsolves a lock again, so the page is done only when the second lock is
// solved while the first still is. After the page the way back shows again and the wheels stop
// taking taps; mother hands the diary over once however often she says so.
#include "support/stage1_scene.hpp"

#include "game/objects/area_a.hpp"
#include "game/stages/stage2.hpp"

namespace stage_testing {
namespace {

class Stage2Diary : public Stage1Scene {
 protected:
  void SetUp() override {
    Stage1Scene::SetUp();
    enter(2);
  }

  game::Stage2* stage() const { return find("/GAME")->get_component<game::Stage2>(); }
  game::digit_lock_window* lock(const std::string& name) const {
    engine::Object* o = find("/Canvas/UpRoot/UpWindow/Hiddens/WinA/" + name);
    return o ? o->get_component<game::digit_lock_window>() : nullptr;
  }
  // Turns the wheels, left to right, until the lock shows `code` (each wheel only forward).
  static void set_code(game::digit_lock_window* l, const std::string& code) {
    for (size_t w = 0; w < code.size(); ++w)
      for (int guard = 0; guard < 10 && l->CurrentCode()[w] != code[w]; ++guard) l->Turn(int(w));
  }
};

TEST_F(Stage2Diary, ThePageIsDoneOnlyWhileBothLocksAreSolvedAtOnce) {
  struct Step {
    const char* lock;  // "date" or "picture"
    const char* code;
  };
  struct Row {
    const char* what;
    std::vector<Step> steps;
    bool done;
  };
  const Row rows[] = {
      {"date, then the flowers", {{"date", "04"}, {"picture", "352"}}, true},
      {"the flowers, then the date", {{"picture", "352"}, {"date", "04"}}, true},
      {"the flowers; a wrong date, then the right one", {{"picture", "352"}, {"date", "03"}, {"date", "04"}}, true},
      {"the flowers turned away again before the date", {{"picture", "352"}, {"picture", "353"}, {"date", "04"}}, false},
      {"the flowers, a wrong date, the flowers turned away, the date",
       {{"picture", "352"}, {"date", "03"}, {"picture", "353"}, {"date", "04"}},
       false},
      {"the date turned away again before the flowers", {{"date", "04"}, {"date", "05"}, {"picture", "352"}}, false},
  };
  bool first = true;
  for (const Row& r : rows) {
    if (!first) enter(2);
    first = false;
    game::digit_lock_window* date = lock("w_a_diary_date");
    game::digit_lock_window* picture = lock("w_a_diary_picture");
    ASSERT_NE(date, nullptr);
    ASSERT_NE(picture, nullptr);
    for (const Step& s : r.steps) set_code(std::string(s.lock) == "date" ? date : picture, s.code);
    advance(1.5f);
    ASSERT_NE(stage(), nullptr);
    EXPECT_EQ(stage()->DiaryDone(), r.done) << r.what;
    EXPECT_EQ(qm()->GetObjectData("item_diary"), r.done ? "USED" : "") << r.what;
    if (!r.done) continue;
    EXPECT_EQ(qm()->GetObjectData("item_pencil"), "USED") << r.what;
    EXPECT_TRUE(uw()->Back->active_self()) << r.what << ": the way back is there for the next window";
    for (auto* l : {date, picture})
      for (engine::Object* wheel : l->wheel_objects())
        EXPECT_FALSE(wheel->get_component<engine::Button>()->interactable) << r.what << ": " << wheel->path();
  }
}

TEST_F(Stage2Diary, MotherHandsTheDiaryOverOnce) {
  stage()->GetDiary();
  settle();
  stage()->GetDiary();
  settle();
  int diaries = 0;
  for (const std::string& name : held()) diaries += name == "item_diary";
  EXPECT_EQ(diaries, 1);
  EXPECT_EQ(qm()->GetObjectData("item_diary"), "AVAILABLE");
}

}  // namespace
}  // namespace stage_testing
