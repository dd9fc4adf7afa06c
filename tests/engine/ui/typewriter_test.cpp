// The typewriter: it types only the characters that show (tags count for nothing), finishes
// once, skips to the full line on request unless the line is unskippable, and holds while the
// game's time is stopped.
#include "engine/core/clock.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/typewriter.hpp"
#include "engine/ui/widgets.hpp"
#include "support/engine_fixture.hpp"

namespace engine {
namespace {

TEST(TypewriterLength, CountsTheCharactersThatShow) {
  struct Case {
    const char* text;
    int shown;
  } cases[] = {
      {"", 0},
      {"あいう", 3},
      {"<color=#ff0000>あい</color>う", 3},
      {"<size=20><color=#FFFFFF>ab</color></size>", 2},
      {"一行目\n二行目", 7},
      {"CR\r\nLF", 5},                 // a CR is never laid out
      {"<colour=#ff0000>x", 17},       // an unknown tag shows as text
      {"a</color>b", 10},              // a closing tag with nothing open shows too
  };
  for (auto& c : cases) EXPECT_EQ(Typewriter::visible_length(c.text), c.shown) << c.text;
}

class TypewriterTest : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    Object* o = SceneManager::instance().create_root("Line");
    text = o->add_component<Text>();
    tw = o->add_component<Typewriter>();
    tw->chars_per_second = 30;  // one character every two frames
    tw->on_finished.add([this] { ++finished; });
  }
  Text* text = nullptr;
  Typewriter* tw = nullptr;
  int finished = 0;
};

TEST_F(TypewriterTest, TypesVisibleCharactersThenFinishesOnce) {
  tw->type("<color=#ff0000>あいう</color>");
  EXPECT_EQ(text->text, "<color=#ff0000>あいう</color>");
  EXPECT_EQ(text->visible_chars, 0);
  EXPECT_TRUE(tw->is_typing());
  frames(2);
  EXPECT_EQ(text->visible_chars, 1);
  frames(2);
  EXPECT_EQ(text->visible_chars, 2);
  EXPECT_EQ(finished, 0);
  frames(2);
  EXPECT_FALSE(tw->is_typing());
  EXPECT_EQ(text->visible_chars, -1);  // the whole text, whatever its layout
  frames(10);
  EXPECT_EQ(finished, 1);
}

TEST_F(TypewriterTest, SkipShowsTheWholeLineUnlessUnskippable) {
  tw->type("あいうえお");
  frames(2);
  EXPECT_TRUE(tw->skip());
  EXPECT_FALSE(tw->is_typing());
  EXPECT_EQ(text->visible_chars, -1);
  EXPECT_EQ(finished, 1);
  EXPECT_FALSE(tw->skip()) << "nothing left to skip";
  EXPECT_EQ(finished, 1);

  tw->skippable = false;
  tw->type("かきくけこ");
  EXPECT_FALSE(tw->skip());
  EXPECT_TRUE(tw->is_typing());
  EXPECT_EQ(text->visible_chars, 0);
}

TEST_F(TypewriterTest, AnEmptyLineFinishesAtOnceAndStoppedTimeHoldsTyping) {
  tw->type("<color=#ffffff></color>");
  EXPECT_FALSE(tw->is_typing());
  EXPECT_EQ(finished, 1);

  tw->type("あいう");
  Time::set_time_scale(0);
  frames(30);
  EXPECT_EQ(text->visible_chars, 0);
  Time::set_time_scale(1);
  frames(2);
  EXPECT_EQ(text->visible_chars, 1);
}

TEST_F(TypewriterTest, StopLeavesTheLineAsFarAsTyped) {
  tw->type("あいうえお");
  frames(4);
  tw->stop();
  frames(20);
  EXPECT_FALSE(tw->is_typing());
  EXPECT_EQ(text->visible_chars, 2);
  EXPECT_EQ(finished, 0);
}

}  // namespace
}  // namespace engine
