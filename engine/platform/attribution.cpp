/*
 * Keeps one key and a count of connects in a shared instance; init() has to supply a usable key
 * before connect() counts a session, and reset() clears both.
 */
#include "engine/platform/attribution.hpp"

#include "engine/core/log.hpp"

#include <algorithm>

namespace engine {

AttributionClient& AttributionClient::instance() {
  static AttributionClient c;
  return c;
}

bool AttributionClient::valid_key(const std::string& key) {
  return key.size() == 32 && std::all_of(key.begin(), key.end(), [](unsigned char c) {
           return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
         });
}

// A bad key also drops an earlier good one, so connect() then refuses instead of going on with the
// old key.
void AttributionClient::init(const std::string& key) { key_ = valid_key(key) ? key : std::string(); }

bool AttributionClient::connect() {
  if (key_.empty()) {
    log::info("attribution", "attribution: no usable key is set; nothing is connected");
    return false;
  }
  ++connects_;
  log::info("attribution", "attribution: session {} connected (simulated; nothing is sent)", connects_);
  return true;
}

void AttributionClient::reset() {
  key_.clear();
  connects_ = 0;
}

}  // namespace engine
