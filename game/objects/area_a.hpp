#pragma once
// The object scripts of area A, the living room (居間): its screen objects (a_*), its windows
// (w_a_*), its locks and their triggers. Scripts that differ only in data are rows (TalkRow,
// TriggerRow, LockRow); the others are classes below.
//
// The fans: the big electric fan (its close-up w_a_senpuki) only runs once its cable is plugged
// in (a_cable, in the fan's close-up); switching it on is the goal of stage 1. The small desk fan
// (a_fan on the screen, w_a_fan its close-up) runs from the start and keeps a memo fluttering
// against its guard; stopped, the memo can be read (the window w_a_fan_hint). After stage 1 the
// small fan stands switched off and the memo is gone.
//
// Stage 1's lunch at the low table: w_a_table is the placement puzzle (tea poured at the four
// places back, right, front, left, and each pair of chopsticks laid at its owner's place; pairs
// laid in the wrong order can be taken back by tapping their place with nothing selected, until
// the order is right); w_a_lunch is the meal itself (rice balls, tea and somen eaten by taps),
// after which the stage script clears the table.
#include "engine/core/routine.hpp"
#include "game/objects/digit_lock_window.hpp"
#include "game/objects/item_use_common.hpp"
#include "game/objects/lock_trigger.hpp"
#include "game/objects/lock_window_common.hpp"
#include "game/objects/talking_object.hpp"

namespace engine {
class Animator;
}

namespace game {

namespace rows {
inline constexpr TalkRow a_box{.name = "a_box"};
inline constexpr TalkRow a_diary{.name = "a_diary"};
inline constexpr TalkRow a_package{.name = "a_package"};
inline constexpr TalkRow a_calendar{.name = "a_calendar",
                                    .conversation = "cmn_a_calendar",
                                    .mark_stage = 2,
                                    .mark = "st02_check_calendar"};
inline constexpr TalkRow a_limit{.name = "a_limit", .conversation = "st01_limit"};
// The scissors case's code is told once the diary page is done (stage 2).
inline constexpr TriggerRow a_hasamicase_inputbox{.name = "a_hasamicase_inputbox",
                                                  .clue_object = "item_diary",
                                                  .clue_state = "USED",
                                                  .early_line = "st02_hasami_early"};
inline constexpr TriggerRow a_hurinbox_inputbox{.name = "a_hurinbox_inputbox"};
inline constexpr TriggerRow a_tunacan_inputbox{.name = "a_tunacan_inputbox"};
// The box's code is grandmother's birthday, which the lunch conversation points to.
inline constexpr TriggerRow a_kibako_inputbox{.name = "a_kibako_inputbox",
                                              .clue_object = "st01_eat_lunch",
                                              .clue_state = "CHECK",
                                              .early_line = "st01_box_early"};
inline constexpr LockRow w_a_hurinbox_inputbox{.name = "w_a_hurinbox_inputbox",
                                               .condition_object = "item_mushikago",
                                               .condition_state = "USED",
                                               .wheels = 2,
                                               .look = LockLook::open_type,
                                               .area = item_common::WinType::A,
                                               .parent = "w_a_hurinbox"};
inline constexpr LockRow w_a_tunacan_inputbox{.name = "w_a_tunacan_inputbox",
                                              .look = LockLook::open_type,
                                              .area = item_common::WinType::A,
                                              .parent = "w_a_tunacan"};
inline constexpr LockRow w_a_hasamicase_inputbox{.name = "w_a_hasamicase_inputbox",
                                                 .condition_object = "a_senpuki",
                                                 .condition_state = "ENABLE",
                                                 .look = LockLook::with_item,
                                                 .area = item_common::WinType::A,
                                                 .parent = "w_a_hasamicase",
                                                 .item = "item_hasami"};
// The wooden box on the living-room shelf that holds the fan's cable. It opens only after
// lunch, whose conversation tells whose birthday its code is.
inline constexpr LockRow w_a_kibako_inputbox{.name = "w_a_kibako_inputbox",
                                             .condition_object = "st01_eat_lunch",
                                             .condition_state = "CHECK",
                                             .look = LockLook::with_item,
                                             .area = item_common::WinType::A,
                                             .parent = "w_a_tana",
                                             .open_child = "kibako_opened",
                                             .item = "item_cable"};
inline constexpr LockRow w_a_tv_inputbox{.name = "w_a_tv_inputbox",
                                         .condition_object = "item_tirashi",
                                         .condition_state = "AVAILABLE"};
}  // namespace rows

using a_box = talking_object_of<rows::a_box>;
using a_diary = talking_object_of<rows::a_diary>;
using a_package = talking_object_of<rows::a_package>;
// The calendar: a progress mark in stage 2, the same words in every stage.
using a_calendar = talking_object_of<rows::a_calendar>;
// The alarm clock of stage 1.
using a_limit = talking_object_of<rows::a_limit>;
using a_hasamicase_inputbox = lock_trigger_of<rows::a_hasamicase_inputbox>;
using a_hurinbox_inputbox = lock_trigger_of<rows::a_hurinbox_inputbox>;
using a_tunacan_inputbox = lock_trigger_of<rows::a_tunacan_inputbox>;
using a_kibako_inputbox = lock_trigger_of<rows::a_kibako_inputbox>;
using w_a_hurinbox_inputbox = lock_window_of<rows::w_a_hurinbox_inputbox>;
using w_a_tunacan_inputbox = lock_window_of<rows::w_a_tunacan_inputbox>;
using w_a_hasamicase_inputbox = lock_window_of<rows::w_a_hasamicase_inputbox>;
using w_a_kibako_inputbox = lock_window_of<rows::w_a_kibako_inputbox>;

// The low table: its close-up, or, once it is set and until the meal is eaten, the meal.
class a_table : public item_common {
 public:
  MZ_SCRIPT(a_table, item_common);
  void InitTask(const std::string&) override {}
  bool CheckExec() override;
};

// The way out to the garden in stage 1: a tap goes there (area A's "next" way), no close-up.
class st01_next : public item_common {
 public:
  MZ_SCRIPT(st01_next, item_common);
  void InitTask(const std::string&) override {}
  bool CheckExec() override;
};

// The paper plane: out of reach on the chest until the fan is on ("enable" / "disable"). In
// stage 1 the fan's first breeze blows it out into the garden (b_kamihikoki).
class a_kamihikoki : public item_common {
 public:
  MZ_SCRIPT(a_kamihikoki, item_common);
  void InitTask(const std::string& stat) override;
  bool CheckExec() override;
  static void bind(engine::Binder<a_kamihikoki>& b);
};

class w_a_tv_inputbox : public lock_window {
 public:
  MZ_SCRIPT(w_a_tv_inputbox, w_input_box_common);
  void InitTask(const std::string& stat) override;
  void _Inputbox_success() override;

 protected:
  const LockRow& row() const override { return rows::w_a_tv_inputbox; }
};

// The socket of the fan's cable in the fan's close-up: plugging the cable in.
class a_cable : public w_item_use_common {
 public:
  MZ_SCRIPT(a_cable, w_item_use_common);
  std::string TargetItemName() override { return "item_cable"; }
  void Select() override;
  // Without the cable: a line that it goes here; once plugged in, a sound and a wiggle.
  void NotSelect() override;
  void InitTask(const std::string& stat) override;
  void start() override;
};

// The living-room shelf: its glass door takes the key of stage 3; the lower shelf is open.
class w_a_tana : public w_item_use_common {
 public:
  MZ_SCRIPT(w_a_tana, w_item_use_common);
  std::string TargetItemName() override { return "item_tanakey"; }
  void Select() override;
  void NotSelect() override;
  void InitTask(const std::string& stat) override;
  void start() override;
};

class w_a_senpuki : public item_common {
 public:
  MZ_SCRIPT(w_a_senpuki, item_common);
  engine::Object* DenyScreen = nullptr;
  void InitTask(const std::string& stat) override;
  // The fan's switch.
  void Check();
  static void bind(engine::Binder<w_a_senpuki>& b);

 private:
  void show_running(bool on);
  void after_switching_on();
};

class a_fan : public item_common {
 public:
  MZ_SCRIPT(a_fan, item_common);
  engine::Object* swichEnable = nullptr;
  engine::Object* swichDisable = nullptr;
  void InitTask(const std::string& stat) override;
  // Shows the fan stopped and notes that it has been stopped.
  void StopFan();
  static void bind(engine::Binder<a_fan>& b);

 private:
  void show(bool running);
};

class w_a_fan : public item_common {
 public:
  MZ_SCRIPT(w_a_fan, item_common);
  a_fan* fan = nullptr;
  bool isSwitchOn = true;
  void InitTask(const std::string& stat) override;
  void StopFan();
  void CheckHint();
  static void bind(engine::Binder<w_a_fan>& b);

 private:
  void show(bool running);
};

// The scissors case: its look is the lock's (w_a_hasamicase_inputbox).
class w_a_hasamicase : public item_common {
 public:
  MZ_SCRIPT(w_a_hasamicase, item_common);
  void InitTask(const std::string&) override {}
};

class w_a_table : public item_common {
 public:
  MZ_SCRIPT(w_a_table, item_common);
  static constexpr std::array<const char*, 4> kPositions{"back", "right", "front", "left"};

  std::vector<int> chopstickPos{0, 0, 0, 0};
  std::string chopstickAnswer;
  int teaCount = 0;
  engine::Object* aChopstickObject = nullptr;
  std::vector<engine::Object*> aTeaObjectList;

  void InitTask(const std::string& stat) override;
  // A tap on one of the four places (0 back, 1 right, 2 front, 3 left).
  void Check(int position);
  // The chopsticks numbers of the places, in place order ("4312"; 0 for an empty place).
  std::string CurrentOrder() const;
  static void bind(engine::Binder<w_a_table>& b);

 private:
  engine::Object* place(int position) const;
  void pour(int position);
  void lay(int position, int pair);
  void take_back(int position);
  void check_complete();
  bool complete_ = false;
};

class w_a_lunch : public item_common {
 public:
  MZ_SCRIPT(w_a_lunch, item_common);
  std::vector<engine::Object*> riceBallPictures;
  std::vector<engine::Object*> teaPictures;
  std::vector<engine::Object*> somenPictures;
  // The chopsticks lifting the noodles, played while a mouthful of somen is eaten.
  engine::Animator* eatSomenAnime = nullptr;
  std::string eatSomenClip = "EatSomen";
  engine::Object* aChopstickObject = nullptr;
  std::vector<engine::Object*> aTeaObjectList;
  int riceBallCount = 0;
  int teaCount = 0;
  int somenCount = 0;
  bool isSomenEating = false;

  void InitTask(const std::string&) override {}
  void EatRiceBall();
  void DrinkTea();
  void EatSomen();
  static void bind(engine::Binder<w_a_lunch>& b);

 private:
  static void bite(std::vector<engine::Object*>& pictures, int& count);
  engine::Routine SomenRoutine();
  void check_complete();
  bool complete_ = false;
};

// Stage 2: the treasure box, the diary and the scissors case
namespace rows {
inline constexpr TalkRow a_hasamicase{.name = "a_hasamicase"};
inline constexpr DigitLockRow w_a_diary_date{.name = "w_a_diary_date", .wheels = 2, .turn_sound = "", .freeze_when_solved = false};
inline constexpr DigitLockRow w_a_diary_picture{
    .name = "w_a_diary_picture", .wheels = 3, .top = {5, 5, 5, 9}, .turn_sound = "", .freeze_when_solved = false};
}  // namespace rows

using a_hasamicase = talking_object_of<rows::a_hasamicase>;

// Sota's treasure box: locked (its padlock takes the key from the washing line), then closed or
// open by taps; inside lies his pencil.
class w_a_box : public item_common {
 public:
  MZ_SCRIPT(w_a_box, item_common);
  engine::Object* boxLock = nullptr;
  engine::Object* boxClose = nullptr;
  engine::Object* boxOpen = nullptr;
  void InitTask(const std::string& stat) override;
  // The padlock: the key opens it.
  void Check();
  void OpenBox();
  void CloseBox(bool sound);
  // Leaving the window closes the box again (unless it is still locked in stage 2).
  void OnHidden();
  static void bind(engine::Binder<w_a_box>& b);

 private:
  bool locked() const;
  void show_pencil(bool open);
};

// The diary opened from its close-up: the cover, then today's empty page; the pencil draws the
// page, after which its date and its picture are filled in by their own locks.
class w_a_item_diary : public item_common {
 public:
  MZ_SCRIPT(w_a_item_diary, item_common);
  engine::Object* page01 = nullptr;
  engine::Object* page02 = nullptr;
  engine::Object* diaryPicture = nullptr;
  engine::Object* diaryDate = nullptr;
  engine::Animator* drawAnimation = nullptr;
  std::string drawClip = "DrawDiary";
  void InitTask(const std::string&) override {}
  // The empty page: with the pencil selected, Sota draws it.
  void Check();
  void OpenPage();
  void OpenPicture();
  void OpenDate();
  bool Drawing() const { return drawing_; }
  // The drawn page shows what its locks' wheels say: the day, and the flowers of each colour.
  void update() override;
  static void bind(engine::Binder<w_a_item_diary>& b);

 private:
  engine::Routine DrawRoutine();
  void write_on_page(const std::string& lock, const std::vector<std::pair<std::string, std::string>>& lines);
  bool drawing_ = false;
};

// The date of today's page: two wheels 0-9, the day of the month.
class w_a_diary_date : public digit_lock_window {
 public:
  MZ_SCRIPT(w_a_diary_date, digit_lock_window);

 protected:
  const DigitLockRow& row() const override { return rows::w_a_diary_date; }
  void OnEquality() override;
  void OnInequality() override;
};

// The picture of today's page: three wheels 0-5, the flowers of each colour.
class w_a_diary_picture : public digit_lock_window {
 public:
  MZ_SCRIPT(w_a_diary_picture, digit_lock_window);

 protected:
  const DigitLockRow& row() const override { return rows::w_a_diary_picture; }
  void OnEquality() override;
  void OnInequality() override;
};

// Stage 3: the tomato of the day before on the low table; its close-up's button says a line.
class w_a_tabletomato : public engine::Component {
 public:
  MZ_SCRIPT(w_a_tabletomato, engine::Component);
  StageServices* services = nullptr;
  void Check();
  static void bind(engine::Binder<w_a_tabletomato>& b);
};

// Stage 4: grandmother's toolbox, its digit lock and the parcel.
// The toolbox stands in the living room in stage 4; the first tap of a stage entry notes that it
// has been seen (a progress mark the hints read).
class a_toolbox : public item_common {
 public:
  MZ_SCRIPT(a_toolbox, item_common);
  bool checkToolBox = false;
  void InitTask(const std::string&) override {}
  bool CheckExec() override;
};

// The toolbox's close-up: its closed lid (with the lock) covers what lies inside; the lock opens
// it (OpenBox) and the scissors and the hammer with nails can be taken.
class w_a_toolbox : public item_common {
 public:
  MZ_SCRIPT(w_a_toolbox, item_common);
  engine::Object* toolboxClose = nullptr;
  engine::Object* toolboxOpen = nullptr;
  void InitTask(const std::string&) override {}
  // The lock on the lid: its window, once father has told whose birthday the code is.
  void CheckLock();
  void OpenBox();
  static void bind(engine::Binder<w_a_toolbox>& b);
};

// The toolbox's lock: three wheels of 0 to 9; the right code opens the toolbox (stage 4).
namespace rows {
inline constexpr DigitLockRow w_a_lock{.name = "w_a_lock", .wheels = 3};
}
class w_a_lock : public digit_lock_window {
 public:
  MZ_SCRIPT(w_a_lock, digit_lock_window);
  w_a_toolbox* toolbox = nullptr;
  void InitTask(const std::string& stat) override;
  // The lock has no row of its own: its look is set when it starts.
  void start() override;
  static void bind(engine::Binder<w_a_lock>& b);

 protected:
  const DigitLockRow& row() const override { return rows::w_a_lock; }
  void OnEquality() override;
};

// The parcel from the countryside: taped shut until the scissors cut it open; inside are the
// vegetables.
class w_a_package : public item_common {
 public:
  MZ_SCRIPT(w_a_package, item_common);
  engine::Object* packageClose = nullptr;
  engine::Object* packageOpen = nullptr;
  engine::Object* aPackageClose = nullptr;
  engine::Object* aPackageOpen = nullptr;
  void InitTask(const std::string&) override {}
  void Check();
  static void bind(engine::Binder<w_a_package>& b);
};

// Registers the scripts of this file.
void register_area_a(engine::Registry& r);

}  // namespace game
