#pragma once
// The default way the settings request reaches the maker's server (see SettingsTransport in
// game/ads/ad_manager.hpp): one GET on a worker thread, bounded by kSettingsRequestBound, its
// result handed to the main thread.
#include "game/ads/ad_manager.hpp"

namespace game {

SettingsTransport default_settings_transport();

}  // namespace game
