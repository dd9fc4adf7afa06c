#pragma once
namespace game {
// Registers the utility scripts (Utilitie, SafeAreaRect, HintBtnFit, LoadingAnimPlayer).
void register_util_types();
}
