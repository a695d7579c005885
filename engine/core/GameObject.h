#pragma once
// GameObject: a named, tagged node of a scene with a 2D transform, ordered children and components.
//
// The scene owns every object; an object owns its components. Other code keeps raw pointers only
// within a frame (Destroy is deferred to the end of the frame) and keeps ObjectRef across frames.
// Positions are in world units (metres); rotation is degrees about z, anticlockwise.

#include <cassert>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"

namespace eng {

class Scene;
using ObjectId = std::uint32_t;

class GameObject {
public:
    GameObject(Scene& scene, ObjectId id, std::string name);
    GameObject(const GameObject&) = delete;
    GameObject& operator=(const GameObject&) = delete;
    ~GameObject();

    ObjectId Id() const { return m_Id; }
    const std::string& Name() const { return m_Name; }
    void Name(std::string name) { m_Name = std::move(name); }
    const std::string& Tag() const { return m_Tag; }
    void Tag(std::string tag) { m_Tag = std::move(tag); }
    bool CompareTag(std::string_view tag) const { return m_Tag == tag; }
    Scene& OwnerScene() const { return *m_Scene; }

    // Activation: SetActive(false) hides the object and its children from every step.
    bool ActiveSelf() const { return m_ActiveSelf; }
    bool ActiveInHierarchy() const { return m_IsActivationKept ? m_ActiveInHierarchy : WorkOutActivation(); }
    void SetActive(bool active);
    bool IsDestroyed() const { return m_PendingDestroy; }

    // Hierarchy.
    GameObject* Parent() const { return m_Parent; }
    GameObject& Root();
    int ChildCount() const { return static_cast<int>(m_Children.size()); }
    GameObject* GetChild(int index) const;
    const std::vector<GameObject*>& Children() const { return m_Children; }
    // Path of child names separated by "/", e.g. "Canvas/Text Name"; nullptr when absent.
    GameObject* Find(std::string_view path) const;
    // Re-parents keeping the world pose; nullptr makes it a root.
    void SetParent(GameObject* parent, bool keepWorldPose = true);

    // Transform, local to the parent.
    Vec3 LocalPosition() const { return m_LocalPosition; }
    void LocalPosition(Vec3 p) {
        m_LocalPosition = p;
        ForgetWorldPose();
    }
    float LocalRotation() const { return m_LocalRotation; }
    void LocalRotation(float degrees) {
        m_LocalRotation = degrees;
        ForgetWorldPose();
    }
    Vec2 LocalScale() const { return m_LocalScale; }
    void LocalScale(Vec2 s) {
        m_LocalScale = s;
        ForgetWorldPose();
    }

    // Transform in the world.
    Vec3 Position() const { return World().position; }
    void Position(Vec3 p);
    float Rotation() const { return World().rotationDeg; }
    void Rotation(float degrees);
    Vec2 LossyScale() const { return World().scale; }
    Vec2 TransformPoint(Vec2 local) const;
    Vec2 InverseTransformPoint(Vec2 world) const;

    // Components. AddComponent runs the lifecycle at once when the object is already live.
    template <class T, class... Args>
    T& AddComponent(Args&&... args) {
        static_assert(std::is_base_of_v<Component, T>);
        auto component = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *component;
        SetTypeKey(ref, ComponentTypeKey<T>());
        Attach(std::move(component));
        return ref;
    }
    template <class T>
    T* GetComponent() const {
        for (const auto& c : m_Components)
            if (TypeKeyOf(*c) == ComponentTypeKey<T>()) return static_cast<T*>(c.get());
        // A final type has no subclasses that the keys could have missed.
        if constexpr (!std::is_final_v<T>) {
            for (const auto& c : m_Components)
                if (auto* typed = dynamic_cast<T*>(c.get())) return typed;
        }
        return nullptr;
    }
    template <class T>
    T* GetComponentInChildren() const {
        if (auto* own = GetComponent<T>()) return own;
        for (GameObject* child : m_Children)
            if (auto* found = child->GetComponentInChildren<T>()) return found;
        return nullptr;
    }
    template <class T>
    void GetComponentsInChildren(std::vector<T*>& out) const {
        for (const auto& c : m_Components)
            if (auto* typed = dynamic_cast<T*>(c.get())) out.push_back(typed);
        for (GameObject* child : m_Children) child->GetComponentsInChildren(out);
    }
    const std::vector<std::unique_ptr<Component>>& Components() const { return m_Components; }

private:
    friend class Scene;
    friend class Engine;

    void Attach(std::unique_ptr<Component> component);
    static void SetTypeKey(Component& c, const void* key) { c.m_TypeKey = key; }
    static const void* TypeKeyOf(const Component& c) { return c.m_TypeKey; }
    void PropagateActivation(bool nowActive, bool isRoot);

    // The world pose and the activation are worked out up the parent chain and kept until
    // something up the chain changes. A kept value implies kept values all the way up, so a
    // forgotten one has nothing kept below it.
    struct WorldPose {
        Vec3 position;
        float rotationDeg = 0.0f;
        Vec2 scale;
        Turn turn;  // of rotationDeg, once asked for
        bool hasTurn = false;
    };
    const WorldPose& World() const { return m_IsWorldKept ? m_World : WorkOutWorld(); }
    const WorldPose& WorkOutWorld() const;
    // The world pose with its turn, for mapping points.
    const WorldPose& WorldWithTurn() const;
    bool WorkOutActivation() const;
    void ForgetWorldPose();
    void ForgetActivation();

    Scene* m_Scene;
    ObjectId m_Id;
    std::string m_Name;
    std::string m_Tag = "Untagged";
    bool m_ActiveSelf = true;
    bool m_PendingDestroy = false;
    bool m_Live = false;  // lifecycle has begun (scene built or instantiated)
    GameObject* m_Parent = nullptr;
    std::vector<GameObject*> m_Children;
    std::vector<std::unique_ptr<Component>> m_Components;
    int m_SteppedComponents = 0;  // components that use frame steps
    Vec3 m_LocalPosition;
    float m_LocalRotation = 0.0f;
    Vec2 m_LocalScale{1.0f, 1.0f};
    mutable WorldPose m_World;
    mutable bool m_IsWorldKept = false;
    mutable bool m_IsActivationKept = false;
    mutable bool m_ActiveInHierarchy = true;
};

// A reference that stays safe across frames: Get() is nullptr once the object is destroyed.
class ObjectRef {
public:
    ObjectRef() = default;
    ObjectRef(GameObject* object);  // NOLINT: implicit on purpose, refs are made from pointers
    GameObject* Get() const;
    GameObject* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }
    ObjectId Id() const { return m_Id; }

private:
    ObjectId m_Id = 0;
    // The last lookup; it holds while the engine has freed no object since (see Engine::FreedObjects).
    mutable GameObject* m_Found = nullptr;
    mutable std::uint64_t m_FoundAt = 0;
};

// The same for a component: valid while its object lives.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(T* component) : m_Object(component ? &component->gameObject() : nullptr), m_Component(component) {}  // NOLINT
    T* Get() const { return m_Object.Get() ? m_Component : nullptr; }
    T* operator->() const { return Get(); }
    explicit operator bool() const { return Get() != nullptr; }

private:
    ObjectRef m_Object;
    T* m_Component = nullptr;
};

}  // namespace eng
