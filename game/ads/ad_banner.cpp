/*
 * Connects the scene-surviving banner component to the ad network: it creates the two view ads,
 * keeps what the game last asked of them and supplies the placeholder objects that stand for them
 * on the canvas. A creation reads the unit id, registers a listener, creates the view and then
 * applies the remembered wish. A failed load goes from the network's thread to the main thread
 * through a shared block, whose owner pointer is cleared on destruction, and starts a delayed new
 * creation there. The area script at the end only does rectangle arithmetic.
 */
#include "game/ads/ad_banner.hpp"

#include "engine/core/log.hpp"
#include "engine/core/main_thread.hpp"
#include "engine/core/scene.hpp"
#include "engine/core/singleton.hpp"
#include "game/data/app_settings.hpp"
#include "game/util/extensions.hpp"

namespace game {

namespace {
constexpr const char* kCh = "ads";
constexpr int kBannerSort = 9000;       // above the scenes, below a full-screen video ad
constexpr float kRetrySeconds = 10.f;  // a view that found no ad asks again after this

// The placeholder objects, made on first need and kept for the run.
engine::Object* g_views[2] = {nullptr, nullptr};

// A format other than Banner uses the second slot. The alive test, rather than a null test, makes
// a destroyed placeholder again, and a failed instantiation caches nothing, so the next
// presentation tries once more.
engine::Object* view_object(engine::AdFormat f) {
  const int i = f == engine::AdFormat::Banner ? 0 : 1;
  if (engine::alive(g_views[i])) return g_views[i];
  const char* prefab = i == 0 ? "ads/banner" : "ads/rect_banner";
  engine::Object* o = engine::SceneManager::instance().instantiate(prefab, nullptr);
  if (!o) {
    engine::log::error("ads", "the banner placeholder prefab {} cannot be made; the {} stays off screen", prefab,
                       engine::ad_format_name(f));
    return nullptr;
  }
  o->sort_order = kBannerSort;
  o->dont_destroy_on_load();
  // Where a phone shows the view, whatever the prefab says.
  const engine::Rect r = i == 0 ? kBannerRect : kRectBannerRect;
  auto& rt = o->rect();
  // With anchors and pivot at zero, pos and size are plain canvas values: the banner spans x 115
  // to 525 and y 1072 to 1134.
  rt.anchor_min = rt.anchor_max = {0, 0};
  rt.pivot = {0, 0};
  rt.pos = {r.x, r.y};
  rt.size = {r.w, r.h};
  o->set_active(false);
  g_views[i] = o;
  return o;
}
}  // namespace

void install_banner_presenter() {
  // The presenter captures nothing and works on the file-level placeholders, so it does not depend
  // on the AdBanner that installed it.
  engine::AdNetwork::instance().set_banner_presenter([](const engine::BannerPresentation& p) {
    engine::Object* o = view_object(p.format);
    if (!o) return;
    o->set_active(p.visible);
    engine::log::info(kCh, "{}の見本を{}", p.format == engine::AdFormat::Banner ? "バナー" : "レクタングルバナー",
                      p.visible ? "表示" : "非表示");
  });
}

AdBanner* AdBanner::Instance() { return engine::Singleton<AdBanner>::Instance(); }

void AdBanner::awake() {
  // A duplicate leaves claimed_ false, which makes its start() and on_destroy() return at once;
  // otherwise its destruction would clear the real instance's listeners.
  if (!engine::Singleton<AdBanner>::claim(this)) return;
  claimed_ = true;
  shared_->owner = this;
  install_banner_presenter();
  engine::log::info(kCh, "バナー初期化");
}

void AdBanner::on_destroy() {
  if (!claimed_) return;
  // Cleared first, so a retry already posted to the main thread finds no owner and does nothing.
  shared_->owner = nullptr;
  auto& net = engine::AdNetwork::instance();
  net.set_listener(engine::AdFormat::Banner, {});
  net.set_listener(engine::AdFormat::MRec, {});
  if (engine::Singleton<AdBanner>::HasInstance() && engine::Singleton<AdBanner>::Instance() == this)
    engine::Singleton<AdBanner>::reset();
}

void AdBanner::start() {
  if (!claimed_) return;
  BannerAdsInit();
}

void AdBanner::BannerAdsInit() {
  // From here on SdkInitialized() creates missing views itself instead of leaving them to start().
  created_ = true;
  CreateBanner();
  CreateRectBanner();
}

void AdBanner::SdkInitialized() {
  // A view created before the SDK was up found nothing: create it again now.
  if (!created_) return;  // start() will create both
  auto& net = engine::AdNetwork::instance();
  // Each view is checked on its own, so one that has already loaded is not created again.
  if (!net.banner_loaded(engine::AdFormat::Banner)) CreateBanner();
  if (!net.banner_loaded(engine::AdFormat::MRec)) CreateRectBanner();
}

void AdBanner::Listen(engine::AdFormat f) {
  // The listener holds the shared block and not this component, because a callback may still run
  // on the other thread after the component is gone.
  std::shared_ptr<Shared> s = shared_;
  engine::AdListener l;
  // Called on the network's thread.
  l.loaded = [f](const std::string&) { engine::log::info(kCh, "{} loaded", engine::ad_format_name(f)); };
  l.load_failed = [s, f](const std::string&, int code) {
    engine::log::info(kCh, "{} の読み込みに失敗 === {}", engine::ad_format_name(f), code);
    // Not before the SDK is up: its initialisation creates the views again.
    if (code == engine::ad_error::kNotInitialized) return;
    // The owner pointer has no lock, so it is read only inside the posted task.
    engine::post_to_main([s, f] {
      if (AdBanner* b = s->owner; engine::alive(b)) {
        const char* name = f == engine::AdFormat::Banner ? "BannerRetry" : "RectBannerRetry";
        // The routine name doubles as a guard: several failures of one format during the wait lead
        // to a single retry.
        if (!b->routine_running(name)) b->start_routine(b->RetryLoad(f), name);
      }
    });
  };
  l.display_failed = [f](const std::string&, int code) {
    engine::log::info(kCh, "{} が表示されませんでした === {}", engine::ad_format_name(f), code);
  };
  engine::AdNetwork::instance().set_listener(f, std::move(l));
}

// The new creation registers its listener again, so a further failure leads to another round; the
// number of rounds has no limit.
engine::Routine AdBanner::RetryLoad(engine::AdFormat f) {
  co_await engine::wait_seconds(kRetrySeconds);
  if (f == engine::AdFormat::Banner) CreateBanner();
  else CreateRectBanner();
}

void AdBanner::CreateBanner() {
  bannerAdUnitId = AppSettings::current().banner_unit_id();
  auto& net = engine::AdNetwork::instance();
  // Registered before the creation, so that a result arriving at once finds its listener.
  Listen(engine::AdFormat::Banner);
  net.create_banner(engine::AdFormat::Banner, bannerAdUnitId);
  // A tablet gets the fixed-size banner; a phone the adaptive one.
  net.set_banner_extra_parameter(engine::AdFormat::Banner, "adaptive_banner",
                                 Utilitie::IsIPadModel(Utilitie::device_model()) ? "false" : "true");
  // This also runs on a retry, which therefore follows the present wish and not the one held when
  // the load failed.
  if (banner_wanted_) net.show_banner(engine::AdFormat::Banner);
  else net.hide_banner(engine::AdFormat::Banner);
}

void AdBanner::CreateRectBanner() {
  mrec_bannerAdUnitId = AppSettings::current().rectangle_unit_id();
  engine::log::info(kCh, "mrec init");
  Listen(engine::AdFormat::MRec);
  engine::AdNetwork::instance().create_banner(engine::AdFormat::MRec, mrec_bannerAdUnitId);
  if (rect_wanted_) engine::AdNetwork::instance().show_banner(engine::AdFormat::MRec);
}

void AdBanner::BannerShow() {
  engine::log::info(kCh, "バナー表示");
  // The refused request is not remembered: banner_wanted_ stays as it was, so a later creation
  // does not show the view because of it.
  if (AppSettings::current().APPLY_CHECK) return;
  banner_wanted_ = true;
  engine::AdNetwork::instance().show_banner(engine::AdFormat::Banner);
}

void AdBanner::BannerHide() {
  engine::log::info(kCh, "バナー非表示");
  banner_wanted_ = false;
  engine::AdNetwork::instance().hide_banner(engine::AdFormat::Banner);
}

void AdBanner::RectBannerShow() {
  engine::log::info(kCh, "レクタングルバナー表示");
  if (AppSettings::current().APPLY_CHECK) return;
  rect_wanted_ = true;
  engine::AdNetwork::instance().show_banner(engine::AdFormat::MRec);
}

void AdBanner::RectBannerHide() {
  engine::log::info(kCh, "レクタングルバナー非表示");
  rect_wanted_ = false;
  engine::AdNetwork::instance().hide_banner(engine::AdFormat::MRec);
}

void AdBanner::bind(engine::Binder<AdBanner>& b) {
  b.method<&AdBanner::BannerShow>("BannerShow")
      .method<&AdBanner::BannerHide>("BannerHide")
      .method<&AdBanner::RectBannerShow>("RectBannerShow")
      .method<&AdBanner::RectBannerHide>("RectBannerHide")
      .method<&AdBanner::BannerAdsInit>("BannerAdsInit");
}

// ---------------------------------------------------------------- AdArea
void AdArea::start() { apply_ratio(); }

void AdArea::SetRatio(float r) {
  ratio = r;
  apply_ratio();
}

void AdArea::apply_ratio() {
  // A ratio of zero or less leaves the height alone, which also keeps the division below from
  // meeting a zero.
  if (ratio <= 0) return;
  const engine::Rect r = obj().local_rect();
  if (r.w <= 0) return;
  auto& rt = obj().rect();
  // The height follows the width; with stretched vertical anchors the span is corrected.
  const float span = r.h - rt.size.y;
  // size.y is relative to the anchor span. With width 300, ratio 1.5, a laid-out height of 500 and
  // size.y -100, the span is 600 and size.y becomes 200 - 600 = -400, which gives a height of 200.
  // Without stretched anchors the span is 0.
  rt.size.y = r.w / ratio - span;
}

void AdArea::SetMargin(float margin) {
  auto& rt = obj().rect();
  rt.size.x = -2 * margin;
  // Shifts the pivot so that both sides keep the margin: for margin 20, size.x is -40 and pos.x is
  // 20 with pivot 0, 0 with pivot 0.5 and -20 with pivot 1.
  rt.pos.x = margin * (1 - 2 * rt.pivot.x);
}

void AdArea::bind(engine::Binder<AdArea>& b) {
  b.field<&AdArea::ratio>("ratio").method<&AdArea::SetRatio>("SetRatio").method<&AdArea::SetMargin>("SetMargin");
}

}  // namespace game
