#pragma once
// The rows of the three state tables, one plain record per table, and the description of each
// (table name, columns in field order, column types) from which the SQL layer creates the table
// and maps query results back into records by column name.
//
// SaveDataSource: one row per stage. ObjectDataSource: one row per tappable object, item,
// close-up window or story flag, holding its state word in `stat`. ProgressDataSource: one row
// per checkpoint, in the order the player is expected to pass them (that order drives hints).
// Integer flags use 9 for "not yet" and 1 for "done".
#include <array>
#include <string>
#include <string_view>

namespace game {

struct SaveDataSource {
  int id = 0;
  int stage = 0;
  int stageclear_flg = 0;
  int hint1_flg = 0;
  int hint2_flg = 0;
  int hint3_flg = 0;
  int answer1_flg = 0;
  int answer2_flg = 0;
  int shortstory_flg = 0;
  int minigame1_flg = 0;
  int minigame2_flg = 0;
  int minigame3_flg = 0;
  int minigame4_flg = 0;
};

struct ObjectDataSource {
  int id = 0;
  std::string name_jp;
  std::string name;
  std::string stat;
  std::string section_data;
  std::string action_data;
  std::string trigger_data;
};

struct ProgressDataSource {
  int id = 0;
  std::string object_name;
  std::string clear_stat;
  int is_hint = 0;
  int is_answer = 0;
  int isclear = 0;
  int hint_no = 0;
  int stage_no = 0;
};

// State words: the values of ObjectDataSource.stat and ProgressDataSource.clear_stat, compared
// as exact text. The empty text means untouched.
namespace stat_word {
inline constexpr std::string_view AVAILABLE = "AVAILABLE";
inline constexpr std::string_view USED = "USED";
inline constexpr std::string_view OPEN = "OPEN";
inline constexpr std::string_view CHECK = "CHECK";
inline constexpr std::string_view ENABLE = "ENABLE";
}  // namespace stat_word

// Flag values of the integer flags.
inline constexpr int kFlagNotYet = 9;
inline constexpr int kFlagDone = 1;

// One column of a record: its name, and the member it maps to (exactly one of the two is set).
template <typename T>
struct FieldDesc {
  std::string_view name;
  int T::*int_member = nullptr;
  std::string T::*text_member = nullptr;

  bool is_int() const { return int_member != nullptr; }
  constexpr std::string_view sql_type() const { return int_member ? "INTEGER" : "TEXT"; }
};

template <typename T>
constexpr FieldDesc<T> int_field(std::string_view name, int T::*m) { return {name, m, nullptr}; }
template <typename T>
constexpr FieldDesc<T> text_field(std::string_view name, std::string T::*m) { return {name, nullptr, m}; }

// TableDesc<T>::name is the table name; TableDesc<T>::fields lists the columns in field order.
// The first field is always `id`, the INTEGER PRIMARY KEY.
template <typename T>
struct TableDesc;

template <>
struct TableDesc<SaveDataSource> {
  using R = SaveDataSource;
  static constexpr std::string_view name = "SaveDataSource";
  static constexpr std::array fields = {
      int_field("id", &R::id),
      int_field("stage", &R::stage),
      int_field("stageclear_flg", &R::stageclear_flg),
      int_field("hint1_flg", &R::hint1_flg),
      int_field("hint2_flg", &R::hint2_flg),
      int_field("hint3_flg", &R::hint3_flg),
      int_field("answer1_flg", &R::answer1_flg),
      int_field("answer2_flg", &R::answer2_flg),
      int_field("shortstory_flg", &R::shortstory_flg),
      int_field("minigame1_flg", &R::minigame1_flg),
      int_field("minigame2_flg", &R::minigame2_flg),
      int_field("minigame3_flg", &R::minigame3_flg),
      int_field("minigame4_flg", &R::minigame4_flg),
  };
};

template <>
struct TableDesc<ObjectDataSource> {
  using R = ObjectDataSource;
  static constexpr std::string_view name = "ObjectDataSource";
  static constexpr std::array fields = {
      int_field("id", &R::id),
      text_field("name_jp", &R::name_jp),
      text_field("name", &R::name),
      text_field("stat", &R::stat),
      text_field("section_data", &R::section_data),
      text_field("action_data", &R::action_data),
      text_field("trigger_data", &R::trigger_data),
  };
};

template <>
struct TableDesc<ProgressDataSource> {
  using R = ProgressDataSource;
  static constexpr std::string_view name = "ProgressDataSource";
  static constexpr std::array fields = {
      int_field("id", &R::id),
      text_field("object_name", &R::object_name),
      text_field("clear_stat", &R::clear_stat),
      int_field("is_hint", &R::is_hint),
      int_field("is_answer", &R::is_answer),
      int_field("isclear", &R::isclear),
      int_field("hint_no", &R::hint_no),
      int_field("stage_no", &R::stage_no),
  };
};

template <typename T>
concept Record = requires {
  TableDesc<T>::name;
  TableDesc<T>::fields;
};

}  // namespace game
