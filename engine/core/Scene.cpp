/*
 * Creates objects owned by the scene, registering each with the engine before linking it to its
 * parent.
 */
#include "engine/core/Scene.h"

#include "engine/core/Engine.h"

namespace eng {

GameObject& Scene::CreateObject(std::string name, GameObject* parent) {
    Engine& engine = Engine::Current();
    auto object = std::make_unique<GameObject>(*this, 0, std::move(name));
    GameObject& ref = *object;
    m_Objects.push_back(std::move(object));
    engine.RegisterObject(ref);
    // Keeps the local pose, so the object starts at the parent's origin.
    if (parent) ref.SetParent(parent, false);
    return ref;
}

}  // namespace eng
