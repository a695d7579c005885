#pragma once
#include "engine/core/Scene.h"

namespace scenes {
// "MainScene": the menu. For now the race card (track, vehicle, distance) with a start control and
// a way back; the full setup, shop, garage and lobby screens build on it.
void BuildMenuScene(eng::Scene& scene);
}  // namespace scenes
