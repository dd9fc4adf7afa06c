#pragma once
// The initialisation wait of object scripts: a waiting routine, on a runner object of its own so
// that it neither stops with the script's object being hidden nor keeps that object busy, that
// checks every 0.1 seconds, without limit, whether the windows and the inventory are ready and
// then runs the task once. A script destroyed in the meantime is not called.
#include "engine/core/object.hpp"

#include <functional>

namespace game {

void start_init_wait(engine::Component* owner, std::function<bool()> ready, std::function<void()> task);

}  // namespace game
