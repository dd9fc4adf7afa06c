// Reading and writing members of scripts by name, as the area scripts do with the stage
// scripts' flags.
#include "game/util/by_name.hpp"
#include "support/engine_fixture.hpp"

namespace game {
namespace {

// A script with one member of each kind under test: a number, a flag and a reference to an object.
class FlagsProbe : public engine::Component {
 public:
  MZ_SCRIPT(FlagsProbe, engine::Component);
  int papaEvent = 0;
  bool checkBoys = false;
  engine::Object* boys = nullptr;
  static void bind(engine::Binder<FlagsProbe>& b) {
    b.member<&FlagsProbe::papaEvent>("papaEvent")
        .member<&FlagsProbe::checkBoys>("checkBoys")
        .ref<&FlagsProbe::boys>("boys")
        .property<&FlagsProbe::boys>("boys");
  }
};

class ByName : public testing_support::EngineFixture {};

TEST_F(ByName, MembersAreReadAndWrittenThroughTheirBindings) {
  // The registry lasts for the whole process, so a repeated run of this test must not add the type
  // twice.
  static bool registered = false;
  if (!registered) engine::Registry::instance().add<FlagsProbe>();
  registered = true;
  write_content("scenes/M.json", R"({"objects": [{"name": "GAME", "components": [{"type": "FlagsProbe"}]}, {"name": "Boys"}]})");
  ASSERT_TRUE(load("M"));
  engine::Component* c = find("/GAME")->get_component_by_name("FlagsProbe");
  EXPECT_EQ(member_int(c, "papaEvent"), 0);
  EXPECT_TRUE(set_member(c, "papaEvent", 3));
  EXPECT_EQ(member_int(c, "papaEvent"), 3);
  EXPECT_FALSE(member_is_set(c, "checkBoys"));
  EXPECT_TRUE(set_member(c, "checkBoys", true));
  EXPECT_TRUE(member_is_set(c, "checkBoys"));
  // An object pointer goes through the same call as numbers and flags. The line below reads the
  // member directly, to show that the pointer itself arrived.
  EXPECT_TRUE(set_member(c, "boys", find("/Boys")));
  EXPECT_EQ(static_cast<FlagsProbe*>(c)->boys, find("/Boys"));
  // Wrong names and wrong kinds are refused, not fatal; a missing script reads as unset.
  EXPECT_FALSE(set_member(c, "noSuchFlag", 1));
  // A string does not fit an int member. The call returns false and the earlier 3 stays in place.
  EXPECT_FALSE(set_member(c, "papaEvent", std::string("three")));
  EXPECT_EQ(member_int(c, "papaEvent"), 3);
  EXPECT_FALSE(member_is_set(nullptr, "checkBoys"));
  // The third argument is what a missing script reads as, so the caller chooses the value that
  // means unset.
  EXPECT_EQ(member_int(nullptr, "papaEvent", -1), -1);
  EXPECT_EQ(find_script("FlagsProbe"), c);
  EXPECT_EQ(find_script("NoSuchScript"), nullptr);
  // Calling a script that does not exist is reported by the return value, so callers can go on
  // without it.
  EXPECT_FALSE(call_service("NoSuchScript", "Anything"));
}

}  // namespace
}  // namespace game
