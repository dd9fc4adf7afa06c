#pragma once
// The resource bundle "myresources" (the CSV sheets as text assets), owned app-wide by
// MainController and loaded at most once per run. Kept as a plain class so the boot sequence,
// the dialogue, the hint window and the stage loader can be tested without the scene core.
// Main thread only.
#include "engine/platform/bundle.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace game {

class MainResources {
 public:
  static constexpr std::string_view kBundleName = "myresources";

  // The bundle once loaded; empty until then.
  std::optional<engine::Bundle> myresources;
  // True once the bundle is loaded.
  bool assetBundleComplete = false;

  // Loads the bundle from the streaming-assets folder unless it is loaded already; logs
  // "アセットバンドル読み込んだ". False when the file is missing or corrupt (the bundle reader
  // names the file and the fault); a later call tries again.
  bool loadResource();
  // Takes an already opened bundle (tests and tools), as loadResource does.
  void set_bundle(engine::Bundle bundle);
  // A text asset of the bundle; nullopt (logged) when the bundle is not loaded or lacks it.
  std::optional<std::string> text(std::string_view asset) const;
  // Forgets the bundle.
  void reset();

  // The app's one holder (MainController's).
  static MainResources& instance();
};

}  // namespace game
