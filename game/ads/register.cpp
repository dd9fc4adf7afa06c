/*
 * Adds the script types of the ads folder to the engine's one registry in a single call, from the
 * video ads and banners to the link buttons and the copy notice; a new script type here needs its
 * own line.
 */
#include "game/ads/register.hpp"

#include "engine/core/registry.hpp"
#include "game/ads/ad_banner.hpp"
#include "game/ads/ad_manager.hpp"
#include "game/ads/ad_overlay.hpp"
#include "game/ads/analytics.hpp"
#include "game/ads/jisha_ads.hpp"
#include "game/ads/outward_links.hpp"
#include "game/ads/video_ads.hpp"

namespace game {

void register_ads_types() {
  auto& r = engine::Registry::instance();
  r.add<VideoAds>();
  r.add<AdOverlay>();
  r.add<AdManager>();
  r.add<AppInit>();
  r.add<WaitAdview>();
  r.add<AdBanner>();
  r.add<AdArea>();
  r.add<AppTracking>();
  r.add<AttributionConnect>();
  r.add<AnalyticsStart>();
  r.add<JishaAds>();
  r.add<JishaAdsView>();
  r.add<MyWebview>();
  r.add<Sns>();
  r.add<LineShere>();
  r.add<ReviewManager>();
  r.add<CopyNotice>();
}

}  // namespace game
