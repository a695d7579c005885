#pragma once
// A Scene owns its GameObjects, in creation order (which is also the order of their steps).

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/GameObject.h"

namespace eng {

class Scene {
public:
    Scene(std::string name, int buildIndex) : m_Name(std::move(name)), m_BuildIndex(buildIndex) {}
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    const std::string& Name() const { return m_Name; }
    // Position in the build order; -1 for scenes outside it (test benches, the keep-alive store).
    int BuildIndex() const { return m_BuildIndex; }

    // A new object, child of parent when given. It joins the lifecycle when the scene is live;
    // objects created while a scene is being built wait until the build is complete.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);

    const std::vector<std::unique_ptr<GameObject>>& Objects() const { return m_Objects; }
    bool IsLive() const { return m_Live; }

private:
    friend class Engine;
    friend class GameObject;
    std::string m_Name;
    int m_BuildIndex;
    bool m_Live = false;
    std::vector<std::unique_ptr<GameObject>> m_Objects;
    // For each of the fixed step, the frame update and the late update: the components that use
    // it, in step order, which the frame loop walks instead of every object. Made again before a
    // walk once objects leave or gain such a component.
    std::array<std::vector<Component*>, 3> m_Stepped;
    bool m_IsSteppedStale = true;
};

}  // namespace eng
