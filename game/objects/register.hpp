#pragma once
namespace game {
// Registers the item object scripts (item_common, item_base, get_item_common and the get_item_*).
void register_objects_types();
}
