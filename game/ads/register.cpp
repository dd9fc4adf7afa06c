#include "game/ads/register.hpp"

#include "engine/core/registry.hpp"
#include "game/ads/ad_overlay.hpp"
#include "game/ads/video_ads.hpp"

namespace game {

void register_ads_types() {
  auto& r = engine::Registry::instance();
  r.add<VideoAds>();
  r.add<AdOverlay>();
}

}  // namespace game
