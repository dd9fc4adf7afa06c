#pragma once
// Registration of the ads scripts.
namespace game {
void register_ads_types();
}
