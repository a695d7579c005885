/*
 * Works out world pose and activation lazily: a read computes the value from the parent's and
 * keeps it, and a change of a local value or of the parent clears the kept values down the
 * subtree. Activation changes on a live object also run the steps of its components, then those of
 * its children. ObjectRef turns an id back into a pointer through the engine and reuses the answer
 * until some object is freed.
 */
#include "engine/core/GameObject.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Scene.h"

namespace eng {

GameObject::GameObject(Scene& scene, ObjectId id, std::string name)
    : m_Scene(&scene), m_Id(id), m_Name(std::move(name)) {}

GameObject::~GameObject() = default;

bool GameObject::WorkOutActivation() const {
    // An object switched off itself does not ask its parent, so its value can be kept while the
    // parent's is not. It stays right whatever the parent does, and SetActive or SetParent here
    // clears it.
    m_ActiveInHierarchy = m_ActiveSelf && (!m_Parent || m_Parent->ActiveInHierarchy());
    m_IsActivationKept = true;
    return m_ActiveInHierarchy;
}

void GameObject::ForgetActivation() {
    if (!m_IsActivationKept) return;
    m_IsActivationKept = false;
    for (GameObject* child : m_Children) child->ForgetActivation();
}

void GameObject::SetActive(bool active) {
    if (m_ActiveSelf == active) return;
    // Under an inactive parent the flag changes but no steps run, because the state in the
    // hierarchy stays inactive.
    const bool parentActive = !m_Parent || m_Parent->ActiveInHierarchy();
    m_ActiveSelf = active;
    // Must precede the propagation, which reads ActiveInHierarchy() again.
    ForgetActivation();
    if (m_Live && parentActive) PropagateActivation(active, true);
}

// Runs enable or disable steps for this subtree; children switched off by themselves stay quiet.
void GameObject::PropagateActivation(bool nowActive, bool isRoot) {
    if ((!isRoot && !m_ActiveSelf) || m_PendingDestroy) return;
    Engine& engine = Engine::Current();
    if (nowActive) {
        // Every component is created before the first is enabled, so OnEnable can rely on its
        // siblings. The loops go by index because a step may add components and move the vector's
        // storage; the components themselves stay put.
        for (std::size_t i = 0; i < m_Components.size(); ++i) {
            Component& c = *m_Components[i];
            if (!c.m_Created) {
                c.m_Created = true;
                engine.NoteCreated(c);
                c.OnCreate();
            }
        }
        for (std::size_t i = 0; i < m_Components.size(); ++i) {
            Component& c = *m_Components[i];
            // Asked again for each component, since an earlier OnCreate or OnEnable may have
            // switched the object off. The flag is set before the call so that a nested activation
            // cannot enable twice.
            if (c.m_Enabled && !c.m_EnableNotified && ActiveInHierarchy()) {
                c.m_EnableNotified = true;
                c.OnEnable();
            }
        }
    } else {
        for (std::size_t i = 0; i < m_Components.size(); ++i) {
            Component& c = *m_Components[i];
            engine.StopRoutines(c);
            // Pairs each OnDisable with an earlier OnEnable; routines stop even for components
            // that were never enabled.
            if (c.m_EnableNotified) {
                c.m_EnableNotified = false;
                c.OnDisable();
            }
        }
    }
    const std::vector<GameObject*> children = m_Children;  // a step may re-parent
    for (GameObject* child : children) child->PropagateActivation(nowActive, false);
}

GameObject& GameObject::Root() {
    GameObject* o = this;
    while (o->m_Parent) o = o->m_Parent;
    return *o;
}

GameObject* GameObject::GetChild(int index) const {
    if (index < 0 || index >= ChildCount()) return nullptr;
    return m_Children[static_cast<std::size_t>(index)];
}

// Goes down one name per pass: "Canvas/Text Name" first matches "Canvas", then "Text Name". Among
// children of equal name the first not awaiting destruction wins, inactive ones included. An empty
// path gives nullptr.
GameObject* GameObject::Find(std::string_view path) const {
    const GameObject* node = this;
    while (!path.empty()) {
        const auto slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        const GameObject* next = nullptr;
        for (const GameObject* child : node->m_Children)
            if (child->m_Name == part && !child->m_PendingDestroy) {
                next = child;
                break;
            }
        if (!next) return nullptr;
        node = next;
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return node == this ? nullptr : const_cast<GameObject*>(node);
}

void GameObject::SetParent(GameObject* parent, bool keepWorldPose) {
    if (parent == m_Parent) return;
    assert(parent != this);
    // Read before the links change, while the old parent still defines the pose. Only position and
    // rotation are restored below; the local scale is kept, so the world scale may change.
    const Vec3 worldPos = Position();
    const float worldRot = Rotation();
    if (m_Parent) {
        auto& siblings = m_Parent->m_Children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    }
    m_Parent = parent;
    if (parent) parent->m_Children.push_back(this);
    ForgetWorldPose();
    ForgetActivation();
    if (keepWorldPose) {
        Position(worldPos);
        Rotation(worldRot);
    }
}

const GameObject::WorldPose& GameObject::WorkOutWorld() const {
    if (!m_Parent) {
        m_World.position = m_LocalPosition;
        m_World.rotationDeg = m_LocalRotation;
        m_World.scale = m_LocalScale;
    } else {
        const WorldPose& parent = m_Parent->WorldWithTurn();
        // Scale, then turn, then shift: local (1, 0) under a parent at (10, 0), scaled by 2 and
        // turned 90 degrees, becomes (2, 0), (0, 2) and finally (10, 2). Depth is only added.
        const Vec2 xy = parent.position.XY() +
                        Rotate({m_LocalPosition.x * parent.scale.x, m_LocalPosition.y * parent.scale.y}, parent.turn);
        m_World.position = {xy.x, xy.y, parent.position.z + m_LocalPosition.z};
        m_World.rotationDeg = parent.rotationDeg + m_LocalRotation;
        m_World.scale = {parent.scale.x * m_LocalScale.x, parent.scale.y * m_LocalScale.y};
    }
    // The old turn belongs to the previous rotation; it is worked out again only when a point or a
    // child needs it.
    m_World.hasTurn = false;
    m_IsWorldKept = true;
    return m_World;
}

const GameObject::WorldPose& GameObject::WorldWithTurn() const {
    World();
    if (!m_World.hasTurn) {
        m_World.turn = TurnOf(m_World.rotationDeg);
        m_World.hasTurn = true;
    }
    return m_World;
}

void GameObject::ForgetWorldPose() {
    // Working out a pose also keeps the poses of all ancestors, so nothing below a forgotten one
    // is kept and the walk can stop.
    if (!m_IsWorldKept) return;
    m_IsWorldKept = false;
    for (GameObject* child : m_Children) child->ForgetWorldPose();
}

void GameObject::Position(Vec3 p) {
    if (!m_Parent) {
        m_LocalPosition = p;
    } else {
        const Vec2 local = m_Parent->InverseTransformPoint(p.XY());
        m_LocalPosition = {local.x, local.y, p.z - m_Parent->Position().z};
    }
    ForgetWorldPose();
}

void GameObject::Rotation(float degrees) {
    m_LocalRotation = m_Parent ? degrees - m_Parent->Rotation() : degrees;
    ForgetWorldPose();
}

Vec2 GameObject::TransformPoint(Vec2 local) const {
    const WorldPose& world = WorldWithTurn();
    return world.position.XY() + Rotate({local.x * world.scale.x, local.y * world.scale.y}, world.turn);
}

// Undoes TransformPoint in reverse order. An axis with zero scale cannot be undone and gives 0
// instead of a division by zero.
Vec2 GameObject::InverseTransformPoint(Vec2 world) const {
    const WorldPose& pose = World();
    const Vec2 unrotated = Rotate(world - pose.position.XY(), -pose.rotationDeg);
    const Vec2 scale = pose.scale;
    return {scale.x != 0.0f ? unrotated.x / scale.x : 0.0f, scale.y != 0.0f ? unrotated.y / scale.y : 0.0f};
}

void GameObject::Attach(std::unique_ptr<Component> component) {
    Component& c = *component;
    c.m_Object = this;
    if (c.UsesSomeFrameStep()) {
        ++m_SteppedComponents;
        // Makes the scene rebuild its step lists before the next walk, so the new component is
        // included.
        m_Scene->m_IsSteppedStale = true;
    }
    m_Components.push_back(std::move(component));
    // Otherwise creation waits until PropagateActivation reaches the object.
    if (m_Live && ActiveInHierarchy() && !m_PendingDestroy) {
        c.m_Created = true;
        Engine::Current().NoteCreated(c);
        c.OnCreate();
        // OnCreate may have disabled the component, switched off the object or already caused the
        // enable step.
        if (c.m_Enabled && !c.m_EnableNotified && ActiveInHierarchy()) {
            c.m_EnableNotified = true;
            c.OnEnable();
        }
    }
}

ObjectRef::ObjectRef(GameObject* object) : m_Id(object ? object->Id() : 0) {}

GameObject* ObjectRef::Get() const {
    if (m_Id == 0) return nullptr;
    // An unchanged count means nothing was freed since the lookup, so the pointer cannot dangle.
    if (m_FoundAt == Engine::FreedObjects()) return m_Found;
    if (!Engine::Exists()) return nullptr;
    m_Found = Engine::Current().FindById(m_Id);
    m_FoundAt = Engine::FreedObjects();
    return m_Found;
}

}  // namespace eng
