#pragma once
// The analytics hook and the outside-services scripts around the ads: the tracking-consent step,
// the install-attribution connection and the analytics start.
//
// Analytics: every event named through FireLog goes to the debug log with its name and time and,
// when the setting ANALYTICS_SINK is "jsonl", also to "analytics.jsonl" in the data folder (one
// JSON object a line: {"event", "time", "unix"}), so that a maintainer sees what an analytics
// service would receive. Nothing leaves the machine. Main thread only.
#include "engine/core/registry.hpp"

#include <filesystem>
#include <string>
#include <string_view>

namespace game {

namespace analytics {
// Records one event (see above). An empty name is refused with a log line.
void fire(std::string_view name);
// The sink file of the data folder ("analytics.jsonl").
std::filesystem::path sink_file();
}  // namespace analytics

// The tracking-consent step that the start-up waits for. This build asks nothing (nothing is
// tracked on the desktop, and the Android path has no prompt): it completes when it wakes and
// records "OPTIN" = 9.
class AppTracking : public engine::Component {
 public:
  MZ_SCRIPT(AppTracking, engine::Component);
  bool idfaComplete = false;
  void awake() override;
  static void bind(engine::Binder<AppTracking>& b);
};

// The install-attribution connection (one scene-surviving instance): `setup()` when it starts and
// whenever the app returns from the background connects the simulated attribution client with
// this platform's attribution key from the settings.
class AttributionConnect : public engine::Component {
 public:
  MZ_SCRIPT(AttributionConnect, engine::Component);
  std::string sdk_key;  // the key in use; never logged
  void awake() override;
  void start() override;
  void on_application_pause(bool paused) override;
  void on_destroy() override;
  void setup();
  static void bind(engine::Binder<AttributionConnect>& b);

 private:
  bool claimed_ = false;
};

// The analytics start script: only says that analytics are up.
class AnalyticsStart : public engine::Component {
 public:
  MZ_SCRIPT(AnalyticsStart, engine::Component);
  void start() override;
  static void bind(engine::Binder<AnalyticsStart>&) {}
};

}  // namespace game
