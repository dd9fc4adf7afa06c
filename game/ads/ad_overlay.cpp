/*
 * Plays out one ad presentation on a full-screen prefab and tells the ad network, under the
 * presentation's id, of the countdown's end, a tap and the close. The presenter instantiates the
 * prefab and calls Setup; from then on update, the two buttons and on_destroy drive it, with
 * refresh redrawing from the same state. done_ marks the countdown as reported and closed_ marks
 * the close, so that neither report is repeated.
 */
#include "game/ads/ad_overlay.hpp"

#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"
#include "engine/core/scene.hpp"
#include "engine/ui/widgets.hpp"

#include <algorithm>
#include <cmath>

namespace game {

namespace {
constexpr int kOverlaySort = engine::ScreenCover::kDrawnAboveSortOrder;  // above every root and the fade cover
}

void AdOverlay::Setup(const engine::AdPresentation& p) {
  id_ = p.id;
  format_ = p.format;
  // A negative length counts as 0. refresh then draws a full bar, and the first update reports the
  // countdown as done.
  total_ = p.countdown > 0 ? p.countdown : 0.f;
  remaining_ = total_;
  done_ = false;
  refresh();
}

void AdOverlay::start() {
  if (engine::alive(CloseBtn))
    if (auto* b = CloseBtn->get_component<engine::Button>()) b->on_click.once({this, "Close"}, [this] { Close(); });
  if (engine::alive(Card))
    if (auto* b = Card->get_component<engine::Button>()) b->on_click.once({this, "Click"}, [this] { Click(); });
  refresh();
}

void AdOverlay::update() {
  if (done_ || closed_) return;
  remaining_ -= engine::Time::unscaled_delta_time();
  if (remaining_ <= 0) {
    remaining_ = 0;
    // Set before the report, so that the guard at the top of update stops a second one on the next
    // frame.
    done_ = true;
    engine::AdNetwork::instance().report_countdown_done(id_);
  }
  refresh();
}

void AdOverlay::refresh() {
  const bool rewarded = format_ == engine::AdFormat::Rewarded;
  if (engine::alive(CountdownText)) {
    // Rounded up: 4.2 seconds left reads 5, and 1 stays up until the time has run out.
    if (!done_) CountdownText->text = "あと " + std::to_string(int(std::ceil(remaining_))) + " 秒";
    else CountdownText->text = rewarded ? "<color=#F4B63A>ごほうびを もらったよ！</color>" : "とじることが できます";
  }
  if (engine::alive(Caption)) {
    if (rewarded) Caption->text = done_ ? "× で とじてね" : "さいごまで見ると ごほうびが もらえます\n（とちゅうで とじると もらえません）";
    else Caption->text = done_ ? "× で ゲームに もどります" : "広告のあとで ゲームに もどります";
  }
  // An interstitial is closed only once it has played; a rewarded ad may be left early.
  if (engine::alive(CloseBtn)) CloseBtn->set_active(rewarded || done_);
  if (engine::alive(BarFill)) {
    // The prefab's width is taken as the full width once, before the first write below. Read again
    // later, it would be the already shortened bar.
    if (bar_width_ < 0) bar_width_ = BarFill->rect().size.x;
    // With 5 seconds in total and 2 left this is 1 - 2/5 = 0.6 of the width. A total of 0 skips
    // the division.
    const float shown = total_ > 0 ? 1.f - remaining_ / total_ : 1.f;
    BarFill->rect().size.x = bar_width_ * std::clamp(shown, 0.f, 1.f);
  }
}

void AdOverlay::Close() {
  if (closed_) return;
  // Set before destroy(), because on_destroy reports a close too unless this flag is up.
  closed_ = true;
  engine::AdNetwork::instance().report_closed(id_);
  obj().destroy();
}

void AdOverlay::Click() {
  if (!closed_) engine::AdNetwork::instance().report_clicked(id_);
}

// An id of 0 means that Setup has not run, so there is no presentation to close.
void AdOverlay::on_destroy() {
  // Taken away without its close button (a test, the app ending): the network must still hear
  // of the close, or the game would wait muted.
  if (!closed_ && id_ != 0) {
    closed_ = true;
    engine::AdNetwork::instance().report_closed(id_);
  }
}

void AdOverlay::bind(engine::Binder<AdOverlay>& b) {
  b.ref<&AdOverlay::CountdownText>("CountdownText")
      .ref<&AdOverlay::Caption>("Caption")
      .ref<&AdOverlay::CloseBtn>("CloseBtn")
      .ref<&AdOverlay::Card>("Card")
      .ref<&AdOverlay::BarFill>("BarFill")
      .method<&AdOverlay::Close>("Close")
      .method<&AdOverlay::Click>("Click");
}

engine::Object* present_ad_overlay(const engine::AdPresentation& p) {
  auto& sm = engine::SceneManager::instance();
  engine::Object* o = sm.instantiate("ads/ad_overlay", nullptr);
  AdOverlay* overlay = o ? o->get_component<AdOverlay>() : nullptr;
  if (!overlay) {
    engine::log::error("ads", "the ad placeholder prefab ads/ad_overlay {}; the {} ad is closed at once",
                       o ? "has no AdOverlay script" : "cannot be made", engine::ad_format_name(p.format));
    // An object without the script has nothing that could close it, so it must not stay on the
    // screen.
    if (o) o->destroy();
    engine::AdNetwork::instance().report_closed(p.id);
    return nullptr;
  }
  o->sort_order = kOverlaySort;
  o->dont_destroy_on_load();
  overlay->Setup(p);
  engine::log::info("ads", "広告のかわりの画面を表示 ({}, {} 秒)", engine::ad_format_name(p.format), p.countdown);
  return o;
}

void install_ad_overlay_presenter() {
  engine::AdNetwork::instance().set_presenter([](const engine::AdPresentation& p) { present_ad_overlay(p); });
}

}  // namespace game
