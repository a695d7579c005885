#pragma once
// The engine runtime: the active scene, the objects kept across loads, the frame loop and the
// systems (input, physics, network, render) that plug into it.
//
// One frame, in this order:
//   1. systems: input events, then network receive
//   2. first-frame steps (OnStart) of components that have not started
//   3. fixed steps, as many as 0.02 s of scaled time allow: components' OnFixedUpdate, then the
//      physics step, then trigger contacts
//   4. first-frame steps of components created during the fixed steps
//   5. frame updates (OnUpdate), then timed routines, then OnLateUpdate
//   6. systems: network send, then render (world, then UI)
//   7. deferred destroys, then a pending scene load
//   8. systems: frame end (the preference store hands its changes to the disk)
// Within a step, objects run in creation order (kept-alive objects first) and each object's
// components in the order they were added.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Prefab.h"
#include "engine/core/Routine.h"
#include "engine/core/Scene.h"
#include "engine/core/Time.h"

namespace eng {

// A subsystem driven by the frame loop; the app owns it and adds it to the engine.
// What the platform says about the app's life: it is leaving the screen (a phone's home button
// or a call, a desktop window losing focus), it is back, or the system is short of memory.
enum class AppEvent { Background, Foreground, LowMemory };

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    // In the order the systems were added; a second Background before a Foreground is not passed on.
    virtual void OnAppEvent(AppEvent /*event*/) {}
    virtual void OnInput() {}
    virtual void OnNetworkReceive() {}
    virtual void OnPhysicsStep(float /*stepSec*/) {}
    virtual void OnAfterPhysicsStep() {}
    virtual void OnNetworkSend() {}
    virtual void OnRender() {}
    // Before a scene's builder runs (reset per-scene settings such as gravity).
    virtual void OnSceneLoading(Scene& /*scene*/) {}
    // After the new scene is live.
    virtual void OnSceneLoaded(Scene& /*scene*/) {}
    // Last in every frame, after a pending scene load.
    virtual void OnFrameEnd() {}
};

using SceneBuilder = std::function<void(Scene&)>;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // The one live engine; asserts that there is one.
    static Engine& Current();
    static bool Exists();

    void AddSystem(EngineSystem* system);
    void RemoveSystem(EngineSystem* system);

    // Scenes: buildIndex >= 0 places the scene in the build order; -1 keeps it outside.
    void RegisterScene(std::string name, int buildIndex, SceneBuilder builder);
    bool HasScene(std::string_view name) const;
    std::optional<std::string> SceneNameAt(int buildIndex) const;
    // Every registered scene: those in the build order by position, then the others as registered.
    std::vector<std::string> SceneNames() const;
    // Loads at the end of the frame. Returns false (and logs) for an unknown name or index.
    bool LoadScene(std::string_view name);
    bool LoadScene(int buildIndex);
    // Loads at once; for start-up and tests, never from inside a step.
    bool LoadSceneNow(std::string_view name);
    // Carries out a load asked for with LoadScene at once instead of at the end of the next
    // frame (start-up: no frame of the scene being left is drawn). False when none was asked for.
    bool LoadPendingNow();
    Scene& ActiveScene();
    Scene& KeptScene() { return *m_Kept; }

    // Runs one frame of dtSec unscaled seconds.
    void RunFrame(double dtSec = Time::kFrameDeltaTime);
    // A frame of the systems alone: unscaled time, input and drawing. The scene stands still (no
    // step of any component, no frame counted), as a paused replay must, while its controls and
    // a --play script still act.
    void RunSystemsOnly(double dtSec = Time::kFrameDeltaTime);

    // Objects.
    GameObject& CreateObject(std::string name, GameObject* parent = nullptr);
    void Destroy(GameObject* object, float delaySec = 0.0f);
    void DontDestroyOnLoad(GameObject* object);
    GameObject* FindById(ObjectId id) const;
    // Counts the times objects were freed (end-of-frame sweeps, engines made and ended): a
    // pointer found by id stays good while this stays the same.
    static std::uint64_t FreedObjects() { return s_FreedObjects; }
    GameObject* FindWithTag(std::string_view tag) const;
    std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) const;
    // By name, or by path "Root/Child/Grandchild" from a root object.
    GameObject* FindObject(std::string_view nameOrPath) const;
    template <class T>
    T* FindObjectOfType() const {
        T* found = nullptr;
        ForEachObject([&](GameObject& o) {
            if (!found && o.ActiveInHierarchy()) found = o.GetComponent<T>();
        });
        return found;
    }
    void ForEachObject(const std::function<void(GameObject&)>& fn) const;

    // Timed routines (Component::StartRoutine is the public way in).
    RoutineId StartRoutine(Component& owner, Routine routine);
    void StopRoutine(RoutineId id);
    void StopRoutines(const Component& owner);
    std::size_t RoutineCount() const;

    void RequestQuit() { m_QuitRequested = true; }
    // Hands a platform event to every system (the input system posts them as they arrive).
    void PostAppEvent(AppEvent event);
    bool InBackground() const { return m_InBackground; }
    bool QuitRequested() const { return m_QuitRequested; }

    // Internal: a component's creation step has run; it starts before its first update.
    void NoteCreated(Component& component) { m_PendingStart.push_back(&component); }
    // Internal: lifecycle of objects joining a live scene. All creation steps of the given
    // subtrees run before any of their enables.
    void GoLive(GameObject& root);
    void GoLive(const std::vector<GameObject*>& roots);
    void RegisterObject(GameObject& object);

private:
    struct SceneEntry {
        std::string name;
        int buildIndex;
        SceneBuilder builder;
    };
    struct RoutineEntry {
        RoutineId id;
        Component* owner;
        Routine::Handle handle;
        bool dead;
    };
    struct TimedDestroy {
        ObjectRef object;
        double atTime;
    };

    const SceneEntry* FindScene(std::string_view name) const;
    void DoLoad(const SceneEntry& entry);
    void StartPending();
    void RunFixedSteps();
    void RunRoutines();
    void CollectRoutines();
    void Sweep();
    void DestroyNow(Scene& scene, GameObject& object);
    // step: one of Component's step bits.
    template <class Fn>
    void ForEachActiveComponent(std::uint8_t step, Fn&& fn);

    std::vector<EngineSystem*> m_Systems;
    bool m_InBackground = false;
    std::vector<SceneEntry> m_SceneEntries;
    std::unique_ptr<Scene> m_Kept;
    std::unique_ptr<Scene> m_Active;
    const SceneEntry* m_PendingLoad = nullptr;
    std::unordered_map<ObjectId, GameObject*> m_ById;
    ObjectId m_NextId = 1;
    std::vector<Component*> m_PendingStart;  // created, not yet started, in creation order
    std::vector<RoutineEntry> m_Routines;
    RoutineId m_NextRoutineId = 1;
    std::vector<TimedDestroy> m_TimedDestroys;
    bool m_HasPendingDestroy = false;
    double m_FixedAccumulator = 0.0;
    bool m_QuitRequested = false;
    static inline std::uint64_t s_FreedObjects = 1;  // never 0, which no lookup has seen
};

// Shorthands on the current engine, for game code.
inline GameObject& CreateObject(std::string name, GameObject* parent = nullptr) {
    return Engine::Current().CreateObject(std::move(name), parent);
}
inline void Destroy(GameObject* object, float delaySec = 0.0f) { Engine::Current().Destroy(object, delaySec); }
inline void DontDestroyOnLoad(GameObject* object) { Engine::Current().DontDestroyOnLoad(object); }
inline GameObject* FindWithTag(std::string_view tag) { return Engine::Current().FindWithTag(tag); }
inline std::vector<GameObject*> FindObjectsWithTag(std::string_view tag) {
    return Engine::Current().FindObjectsWithTag(tag);
}
inline GameObject* FindObject(std::string_view nameOrPath) { return Engine::Current().FindObject(nameOrPath); }

// Delivers trigger contacts from the physics layer to every active component of an object.
class TriggerDispatch {
public:
    enum class Kind { Enter, Stay, Exit };
    static void Deliver(GameObject& object, Collider& other, Kind kind);
};

}  // namespace eng
