// The small tutorial scripts: the idle marker fades in three seconds after the last drag and out
// when a drag starts again (a drag during the fade-in does not cut it short), the circling marker
// keeps to its circle, and the consent page's button sets its flag once.
#include "engine/ui/widgets.hpp"
#include "game/scenes/fade_manager.hpp"
#include "game/scenes/tutorial.hpp"
#include "support/engine_fixture.hpp"

#include <cmath>

namespace game {
namespace {

class TutorialScripts : public testing_support::EngineFixture {
 protected:
  void SetUp() override {
    EngineFixture::SetUp();
    write_content("scenes/T.json", R"({"objects": [
      {"name": "Marker", "rect": {"xywh": [100, 100, 80, 80]},
       "components": [{"type": "Image", "color": "#FFFFFF00"}, {"type": "TutolialMakerController"}]},
      {"name": "Circler", "rect": {"anchor": [0, 0], "pivot": [0, 0], "pos": [300, 400], "size": [40, 40]},
       "components": [{"type": "makerRotate"}]},
      {"name": "Optin", "rect": {"fill": true}, "components": [{"type": "OptinTutolial"}],
       "children": [{"name": "Button", "rect": {"xywh": [100, 900, 300, 100]}, "components": [{"type": "Image"}, {"type": "Button"}]},
                    {"name": "hands", "rect": {"anchor": [0.5, 1], "pos": [154, -790], "size": [80, 80]}}]}
    ]})");
    ASSERT_TRUE(load("T"));
    frames(1);
  }
  TutolialMakerController* marker() { return find("/Marker")->get_component<TutolialMakerController>(); }
  float alpha() { return find("/Marker")->get_component<engine::Image>()->color.a; }
};

TEST_F(TutorialScripts, TheIdleMarkerFadesInAfterThreeSecondsAndOutOnADrag) {
  marker()->isDrag = true;
  advance(5.f);
  EXPECT_FALSE(marker()->istimeoutFlg) << "no time-out while the player drags";
  marker()->isDrag = false;
  advance(2.9f);
  EXPECT_FALSE(marker()->istimeoutFlg);
  advance(0.2f);
  EXPECT_TRUE(marker()->istimeoutFlg);
  EXPECT_TRUE(logged("タイムアウト"));
  // A drag half-way through the fade-in: the fade-in finishes first.
  advance(0.5f);
  marker()->isDrag = true;
  frames(1);
  EXPECT_FALSE(marker()->isFadeOutflg);
  advance(0.6f);  // 0.01 alpha a frame: 100 frames in all
  EXPECT_FALSE(marker()->isFadeOutflg);
  EXPECT_GT(alpha(), 0.5f) << "still fading in";
  advance(0.8f);
  EXPECT_TRUE(logged("awwww")) << "the drag fades it out once it is in";
  advance(2.f);
  EXPECT_LT(alpha(), 0.05f);
  EXPECT_FALSE(marker()->istimeoutFlg) << "the cycle starts again";
  EXPECT_EQ(find("/Marker")->get_component<myFade>(), nullptr) << "no fade script is left behind";
}

TEST_F(TutorialScripts, TheCirclingMarkerKeepsItsRadius) {
  for (int i = 0; i < 5; ++i) {
    advance(0.37f);
    const engine::Vec2 p = find("/Circler")->rect().pos;
    EXPECT_NEAR(std::hypot(p.x - 300.f, p.y - 400.f), 200.f, 0.5f);
  }
}

TEST_F(TutorialScripts, TheConsentPageButtonSetsItsFlagOnce) {
  auto* page = find("/Optin")->get_component<OptinTutolial>();
  EXPECT_FALSE(page->isOptinTutolialComplete);
  advance(2.05f);
  EXPECT_NEAR(find("/Optin/hands")->rect().pos.y, OptinTutolial::kHandsToY, 1.f) << "down to the button in 2 s";
  EXPECT_FALSE(page->isTapStart);
  advance(1.f);
  EXPECT_TRUE(page->isTapStart) << "a second later it starts again from the top";
  EXPECT_LT(find("/Optin/hands")->rect().pos.y, OptinTutolial::kHandsFromY + 100.f) << "back near the top";
  auto* b = find("/Optin/Button")->get_component<engine::Button>();
  b->click();
  EXPECT_TRUE(page->isOptinTutolialComplete);
  EXPECT_FALSE(b->interactable);
}

}  // namespace
}  // namespace game
