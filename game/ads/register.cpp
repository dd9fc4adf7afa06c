#include "game/ads/register.hpp"

#include "engine/core/registry.hpp"
#include "game/ads/ad_banner.hpp"
#include "game/ads/ad_manager.hpp"
#include "game/ads/ad_overlay.hpp"
#include "game/ads/analytics.hpp"
#include "game/ads/video_ads.hpp"

namespace game {

void register_ads_types() {
  auto& r = engine::Registry::instance();
  r.add<VideoAds>("VideoAds");
  r.add<AdOverlay>("AdOverlay");
  r.add<AdManager>("AdManager");
  r.add<AppInit>("AppInit");
  r.add<WaitAdview>("WaitAdview");
  r.add<AdBanner>("AdBanner");
  r.add<AdArea>("AdArea");
  r.add<AppTracking>("AppTracking");
  r.add<AttributionConnect>("AttributionConnect");
  r.add<AnalyticsStart>("AnalyticsStart");
}

}  // namespace game
