/*
 * Records named events in the log and, by setting, in a local file, and runs the small scripts for
 * consent and attribution. FireLog forwards to fire, which stamps the event, logs it and then
 * appends it to the sink if the setting and the data folder allow. The attribution script connects
 * from its one claimed instance, at start and again on each return from the background.
 */
#include "game/ads/analytics.hpp"

#include "engine/core/log.hpp"
#include "engine/core/singleton.hpp"
#include "engine/platform/attribution.hpp"
#include "engine/platform/prefs.hpp"
#include "game/data/app_settings.hpp"
#include "game/util/extensions.hpp"

#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <fstream>

namespace game {

namespace analytics {

namespace {
// The text and unix_seconds come from the same time_t, so both fields of a record name the same
// second. A time_t of 0 gives "1970-01-01T00:00:00Z", 20 characters, which fits the buffer with
// its end mark.
std::string utc_time(std::chrono::system_clock::time_point t, long long& unix_seconds) {
  const std::time_t tt = std::chrono::system_clock::to_time_t(t);
  unix_seconds = static_cast<long long>(tt);
  std::tm tm{};
  gmtime_r(&tt, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%SZ", &tm);
  return buf;
}
}  // namespace

std::filesystem::path sink_file() { return engine::Prefs::instance().folder() / "analytics.jsonl"; }

void fire(std::string_view name) {
  if (name.empty()) {
    engine::log::warn("analytics", "FireLog: an event without a name is not recorded");
    return;
  }
  long long unix_seconds = 0;
  const std::string time = utc_time(std::chrono::system_clock::now(), unix_seconds);
  engine::log::info("analytics", "FireLog === {} ({})", name, time);
  if (AppSettings::current().ANALYTICS_SINK != "jsonl") return;
  // With an empty folder the sink path would be the bare file name, and the events would land in
  // the working directory.
  if (engine::Prefs::instance().folder().empty()) return;
  const nlohmann::json line = {{"event", std::string(name)}, {"time", time}, {"unix", unix_seconds}};
  // Append mode keeps the earlier events. The stream is opened for one event and closed on return,
  // so no line waits in an open stream for the next one.
  std::ofstream out(sink_file(), std::ios::app | std::ios::binary);
  if (!out || !(out << line.dump() << '\n')) {
    engine::log::warn("analytics", "FireLog: {} cannot be written; the event stays in the log only", sink_file().string());
  }
}

}  // namespace analytics

void Utilitie::FireLog(const std::string& name) { analytics::fire(name); }

// ---------------------------------------------------------------- consent
void AppTracking::awake() {
  // No platform of this build asks for tracking consent: the step completes at once.
  engine::log::info("ads", "iOSではない");
  idfaComplete = true;
  engine::Prefs::instance().set_int("OPTIN", 9);
}

void AppTracking::bind(engine::Binder<AppTracking>& b) { b.property<&AppTracking::idfaComplete>("idfaComplete"); }

// ---------------------------------------------------------------- attribution
void AttributionConnect::awake() { claimed_ = engine::Singleton<AttributionConnect>::claim(this); }

void AttributionConnect::start() {
  if (claimed_) setup();
}

void AttributionConnect::on_application_pause(bool paused) {
  if (claimed_ && !paused) setup();  // back from the background
}

// An instance that did not get the claim must not clear the slot of the one that holds it.
void AttributionConnect::on_destroy() {
  if (claimed_ && engine::Singleton<AttributionConnect>::HasInstance() &&
      engine::Singleton<AttributionConnect>::Instance() == this)
    engine::Singleton<AttributionConnect>::reset();
}

// Reads the key from the settings on every pass, the return from the background included, and
// hands it to the client before connecting. A connect that returns false leaves no line here.
void AttributionConnect::setup() {
  sdk_key = AppSettings::current().attribution_key();
  auto& client = engine::AttributionClient::instance();
  client.init(sdk_key);
  if (client.connect()) engine::log::info("ads", "アトリビューション接続成功");
}

void AttributionConnect::bind(engine::Binder<AttributionConnect>& b) { b.method<&AttributionConnect::setup>("setup"); }

// ---------------------------------------------------------------- analytics start
void AnalyticsStart::start() { engine::log::info("analytics", "analytics start (events go to the log and the local sink)"); }

}  // namespace game
