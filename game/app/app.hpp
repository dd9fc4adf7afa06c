#pragma once
// Runs the game: data folder and preferences, registration, the first scene, then the frame loop
// in a window or headless. Returns the process exit code (0 done, 1 a walkthrough step failed,
// 2 bad arguments or content).
#include "game/app/cli.hpp"

#include <filesystem>
#include <string>

namespace game {

// The scene the game starts in.
inline constexpr const char* kBootScene = "BootScene";

// Prepares the engine for a run: log, data folder, preference store, every registered type.
void prepare_engine(const std::filesystem::path& data_dir);
int run_app(const CommandLine& cl);

}  // namespace game
