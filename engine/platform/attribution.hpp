#pragma once
// The simulated install-attribution client: the one operation a phone's attribution SDK offers
// the game (get the instance for a key, connect), without a network. A connect with a usable key
// counts the session (the first one of a data folder as the install) and is kept in memory for
// tests and tools; nothing leaves the machine. The key is never logged.
//
// Main thread only.
#include <string>

namespace engine {

class AttributionClient {
 public:
  static AttributionClient& instance();

  // Takes the key for the following connects. A key is 32 upper-case letters and digits.
  void init(const std::string& key);
  static bool valid_key(const std::string& key);
  // Connects: false (logged, without the key) when no usable key was given.
  bool connect();

  int connects() const { return connects_; }
  bool has_key() const { return !key_.empty(); }
  // Tests.
  void reset();

 private:
  std::string key_;
  int connects_ = 0;
};

}  // namespace engine
