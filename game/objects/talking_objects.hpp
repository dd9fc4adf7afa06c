#pragma once
// Screen objects that talk or note a visit when tapped, before (or instead of) their close-up
// opening: the calendar, the alarm clock, the paper plane out of reach until the fan blows it
// about, the way out to the garden while stage 1 keeps the children indoors, and the plain
// objects whose close-up simply opens.
#include "game/objects/item_common.hpp"

namespace game {

class talking_object : public item_common {
 public:
  void InitTask(const std::string&) override {}
};

// The calendar: a progress mark in stage 2, the same words in every stage; opens.
class a_calendar : public talking_object {
 public:
  bool CheckExec() override;
};

// The alarm clock of stage 1.
class a_limit : public talking_object {
 public:
  bool CheckExec() override;
};

// The way to the garden in stage 1.
class st01_next : public talking_object {
 public:
  bool CheckExec() override;
};

// The paper plane: out of reach on the chest until the fan is on ("enable" / "disable").
class a_kamihikoki : public item_common {
 public:
  void InitTask(const std::string& stat) override;
  bool CheckExec() override;
  static void bind(engine::Binder<a_kamihikoki>& b);
};

// Objects whose close-up just opens.
#define MZ_PLAIN(name) \
  class name : public talking_object {};
MZ_PLAIN(a_box)
MZ_PLAIN(a_diary)
MZ_PLAIN(a_package)
MZ_PLAIN(a_table)
MZ_PLAIN(b_laundry)
MZ_PLAIN(b_pig)
MZ_PLAIN(c_mirror)
MZ_PLAIN(d_bottle)
MZ_PLAIN(d_bridge)
MZ_PLAIN(d_fence)
MZ_PLAIN(d_hole)
MZ_PLAIN(d_riverside)
MZ_PLAIN(d_tree)
MZ_PLAIN(d_woodfence)
MZ_PLAIN(e_boys)
MZ_PLAIN(e_ice)
MZ_PLAIN(g_offering)
MZ_PLAIN(g_roof)
MZ_PLAIN(g_torii)
MZ_PLAIN(h_gate)
MZ_PLAIN(h_lock)
MZ_PLAIN(h_tree)
MZ_PLAIN(h_wall)
#undef MZ_PLAIN

}  // namespace game
