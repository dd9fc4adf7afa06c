/*
 * Holds one opened resource bundle and hands out its text assets by name. A bundle must be in
 * place, through loadResource or set_bundle, before text can return anything; after reset,
 * loadResource opens it afresh.
 */
#include "game/data/main_resources.hpp"

#include "engine/core/log.hpp"

namespace game {

bool MainResources::loadResource() {
  if (myresources) return true;
  auto b = engine::Bundle::open_named(kBundleName);
  if (!b) return false;
  set_bundle(std::move(*b));
  return true;
}

void MainResources::set_bundle(engine::Bundle bundle) {
  myresources = std::move(bundle);
  engine::log::info("game", "アセットバンドル読み込んだ");
  assetBundleComplete = true;
}

std::optional<std::string> MainResources::text(std::string_view asset) const {
  if (!myresources) {
    engine::log::error("game", "resource bundle {} is not loaded; cannot read \"{}\"", kBundleName, asset);
    return std::nullopt;
  }
  auto t = myresources->text(asset);
  if (!t) engine::log::error("game", "resource bundle {} has no asset \"{}\"", myresources->name(), asset);
  return t;
}

void MainResources::reset() {
  myresources.reset();
  assetBundleComplete = false;
}

// Built on the first call and kept until the program ends; separate objects can still be made.
MainResources& MainResources::instance() {
  static MainResources r;
  return r;
}

}  // namespace game
