#pragma once
// Screen objects that talk or note a visit when tapped, before their close-up opens (CheckExec
// true): the calendar, the alarm clock, the way out to the garden while stage 1 keeps the
// children indoors, and the plain objects whose close-up simply opens. Each is a row of data
// (TalkRow) in the file of its area; objects that do more are classes of their own there.
#include "game/objects/item_common.hpp"

#include <string_view>

namespace game {

struct TalkRow {
  std::string_view name;               // the script's name, which is the object's
  std::string_view conversation = "";  // started on every tap ("" says nothing)
  int mark_stage = 0;                  // in this stage a tap first writes `mark` → "CHECK"
  std::string_view mark = "";
};

class talking_object : public item_common {
 public:
  void InitTask(const std::string&) override {}
  bool CheckExec() override;

 protected:
  virtual const TalkRow& row() const = 0;
};

template <const TalkRow& R>
class talking_object_of final : public talking_object {
 public:
  using script_self = talking_object_of;
  using script_base = item_common;
  static constexpr std::string_view script_name() { return R.name; }

 protected:
  const TalkRow& row() const override { return R; }
};

}  // namespace game
