/*
 * Keeps templates in a map by path, where a later registration replaces an earlier one, and builds
 * objects from them.
 */
#include "engine/core/Prefab.h"

#include <map>

#include "engine/core/Engine.h"

namespace eng {
namespace {
std::map<std::string, Prefab, std::less<>>& Registry() {
    static std::map<std::string, Prefab, std::less<>> registry;
    return registry;
}
}  // namespace

namespace Prefabs {
void Register(Prefab prefab) {
    std::string key = prefab.path;
    Registry().insert_or_assign(std::move(key), std::move(prefab));
}

const Prefab* Find(std::string_view path) {
    const auto it = Registry().find(path);
    return it == Registry().end() ? nullptr : &it->second;
}

void Clear() { Registry().clear(); }
}  // namespace Prefabs

GameObject& Instantiate(const Prefab& prefab, Vec3 position, float rotationDeg, GameObject* parent) {
    Engine& engine = Engine::Current();
    // "Prefabs/Vehicles/MiniCar" names the object "MiniCar"; a path without a slash is used whole.
    const auto slash = prefab.path.rfind('/');
    GameObject& root = engine.CreateObject(slash == std::string::npos ? prefab.path : prefab.path.substr(slash + 1));
    if (prefab.build) prefab.build(root);
    if (parent) root.SetParent(parent, false);
    // Set after parenting, because the world pose is converted to local values through the current
    // parent.
    root.Position(position);
    root.Rotation(rotationDeg);
    // Comes last, so the lifecycle starts with children, parent and pose in place.
    if (engine.ActiveScene().IsLive()) engine.GoLive(root);
    return root;
}

}  // namespace eng
