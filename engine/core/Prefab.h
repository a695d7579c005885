#pragma once
// Object templates: a builder that fills a fresh root object with components and children.
// Templates are registered by resource path ("Prefabs/Vehicles/MiniCar") and instantiated into the
// active scene.

#include <functional>
#include <string>
#include <string_view>

#include "engine/core/GameObject.h"

namespace eng {

struct Prefab {
    std::string path;
    std::function<void(GameObject& root)> build;
};

namespace Prefabs {
void Register(Prefab prefab);
// nullptr when no template has that path.
const Prefab* Find(std::string_view path);
void Clear();
}  // namespace Prefabs

// Builds the template into the active scene at a world pose and starts its lifecycle.
GameObject& Instantiate(const Prefab& prefab, Vec3 position, float rotationDeg = 0.0f, GameObject* parent = nullptr);

}  // namespace eng
