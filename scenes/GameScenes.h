#pragma once
// The game's scenes, registered with the engine by name and build order before the first load.

#include "engine/core/Engine.h"

void RegisterGameScenes(eng::Engine& engine);
