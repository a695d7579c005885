#pragma once
#include "engine/core/Scene.h"

namespace scenes {
// "FirstScene": the title, with the choice between single player and multiplayer.
void BuildTitleScene(eng::Scene& scene);
}  // namespace scenes
