/*
 * Runs the game frame by frame: advances the clocks, steps the components of the kept and the
 * active scene, resumes timed routines, and swaps scenes. Work that would pull objects out from
 * under running code is put off: Destroy only marks, LoadScene only notes the request, and stopped
 * routines are only flagged. RunFrame then settles this at its end, where Sweep runs the farewell
 * steps and frees the marked objects before DoLoad may replace the scene. Components, step lists
 * and routines refer to one another by plain pointers, so Sweep has to clear those references
 * before it frees anything.
 */
#include "engine/core/Engine.h"

#include <algorithm>
#include <cassert>

#include "engine/core/Log.h"

namespace eng {
namespace {
Engine* g_Current = nullptr;
constexpr int kMaxFixedStepsPerFrame = 8;  // a long stall must not snowball into a spiral of steps
constexpr double kTimeEpsilon = 1e-6;      // frames of 1/60 s summed in doubles land a hair short
constexpr double kFixedStepSec = 0.02;     // the float constant is a hair short of 0.02 and would drift
}  // namespace

Engine::Engine() {
    assert(!g_Current && "only one engine at a time");
    g_Current = this;
    ++s_FreedObjects;  // ids start again
    Time::s_Time = 0.0;
    Time::s_UnscaledTime = 0.0;
    Time::s_SceneLoadTime = 0.0;
    Time::s_DeltaTime = 0.0f;
    Time::s_TimeScale = 1.0f;
    Time::s_FrameCount = 0;
    // Both scenes exist from here on and DoLoad swaps one Scene for another, so m_Kept and
    // m_Active are dereferenced throughout without a null check.
    m_Kept = std::make_unique<Scene>("Kept", -1);
    m_Kept->m_Live = true;
    m_Active = std::make_unique<Scene>("Empty", -1);
    m_Active->m_Live = true;
}

Engine::~Engine() {
    // Marking the roots is enough, since Destroy marks the whole subtree. Sweep must run while
    // g_Current is still set, because OnDisable and OnDestroy may call Engine::Current().
    for (Scene* scene : {m_Active.get(), m_Kept.get()}) {
        for (auto& object : scene->m_Objects)
            if (!object->m_Parent) Destroy(object.get());
    }
    Sweep();
    // A coroutine handle does not free its frame by itself, so what Sweep left over is destroyed
    // by hand.
    for (auto& r : m_Routines)
        if (r.handle) r.handle.destroy();
    g_Current = nullptr;
    ++s_FreedObjects;
}

Engine& Engine::Current() {
    assert(g_Current && "no engine");
    return *g_Current;
}

bool Engine::Exists() { return g_Current != nullptr; }

// Systems are called in the order they were added. The engine keeps the plain pointer and does not
// delete it, so a system has to be removed before it goes away.
void Engine::AddSystem(EngineSystem* system) { m_Systems.push_back(system); }

void Engine::PostAppEvent(AppEvent event) {
    // A desktop window can lose focus and then be hidden: one pause, one return.
    if (event == AppEvent::Background) {
        if (m_InBackground) return;
        m_InBackground = true;
    } else if (event == AppEvent::Foreground) {
        if (!m_InBackground) return;
        m_InBackground = false;
    }
    // Walks a copy, so a handler may add or remove systems without breaking the loop; one added by
    // a handler first hears the next event.
    const std::vector<EngineSystem*> systems = m_Systems;
    for (EngineSystem* s : systems) s->OnAppEvent(event);
}

void Engine::RemoveSystem(EngineSystem* system) {
    m_Systems.erase(std::remove(m_Systems.begin(), m_Systems.end(), system), m_Systems.end());
}

// --- scenes ---------------------------------------------------------------------------------------

void Engine::RegisterScene(std::string name, int buildIndex, SceneBuilder builder) {
    // The name is the key: registering it again overwrites the entry in place, so a name has one
    // entry and keeps its place in registration order.
    for (auto& entry : m_SceneEntries)
        if (entry.name == name) {
            entry.buildIndex = buildIndex;
            entry.builder = std::move(builder);
            return;
        }
    m_SceneEntries.push_back({std::move(name), buildIndex, std::move(builder)});
}

const Engine::SceneEntry* Engine::FindScene(std::string_view name) const {
    for (const auto& entry : m_SceneEntries)
        if (entry.name == name) return &entry;
    return nullptr;
}

bool Engine::HasScene(std::string_view name) const { return FindScene(name) != nullptr; }

std::optional<std::string> Engine::SceneNameAt(int buildIndex) const {
    // A negative index marks a scene outside the build list, and several scenes may share it, so
    // it finds nothing.
    if (buildIndex < 0) return std::nullopt;
    for (const auto& entry : m_SceneEntries)
        if (entry.buildIndex == buildIndex) return entry.name;
    return std::nullopt;
}

std::vector<std::string> Engine::SceneNames() const {
    std::vector<const SceneEntry*> entries;
    for (const auto& entry : m_SceneEntries) entries.push_back(&entry);
    // Listed scenes come first by rising index, the unlisted after them. Unlisted ones compare
    // equal, so the stable sort leaves them in registration order: A(-1), B(2), C(0) gives C, B,
    // A.
    std::stable_sort(entries.begin(), entries.end(), [](const SceneEntry* a, const SceneEntry* b) {
        const bool aListed = a->buildIndex >= 0, bListed = b->buildIndex >= 0;
        if (aListed != bListed) return aListed;
        return aListed && a->buildIndex < b->buildIndex;
    });
    std::vector<std::string> names;
    for (const SceneEntry* entry : entries) names.push_back(entry->name);
    return names;
}

bool Engine::LoadScene(std::string_view name) {
    const SceneEntry* entry = FindScene(name);
    if (!entry) {
        Log::Error("no scene named '" + std::string(name) + "'");
        return false;
    }
    // Nothing is loaded yet: RunFrame does it at the end of the frame, or LoadPendingNow sooner.
    // The last valid request wins, and a failed lookup leaves an earlier request standing.
    m_PendingLoad = entry;
    return true;
}

bool Engine::LoadScene(int buildIndex) {
    const auto name = SceneNameAt(buildIndex);
    if (!name) {
        Log::Error("no scene at build index " + std::to_string(buildIndex));
        return false;
    }
    return LoadScene(*name);
}

bool Engine::LoadSceneNow(std::string_view name) {
    const SceneEntry* entry = FindScene(name);
    if (!entry) {
        Log::Error("no scene named '" + std::string(name) + "'");
        return false;
    }
    // Frees the old scene's objects before returning, so this must not be called from a step of a
    // component in that scene; LoadScene is the way there. A request already queued is dropped by
    // DoLoad.
    DoLoad(*entry);
    return true;
}

bool Engine::LoadPendingNow() {
    if (!m_PendingLoad) return false;
    DoLoad(*m_PendingLoad);
    return true;
}

Scene& Engine::ActiveScene() { return *m_Active; }

void Engine::DoLoad(const SceneEntry& entry) {
    // Cleared first, so that a LoadScene called by a farewell step, the builder or a creation step
    // stays queued for the next frame instead of being wiped at the end of this load.
    m_PendingLoad = nullptr;
    // Objects marked to survive move to the kept store; everything else ends with the scene.
    Scene& old = *m_Active;
    std::vector<GameObject*> doomed;
    for (auto& object : old.m_Objects)
        if (!object->m_Parent && !object->m_PendingDestroy) doomed.push_back(object.get());
    for (GameObject* root : doomed) Destroy(root);
    // The old objects get OnDisable and OnDestroy here, while their scene is still the active one.
    Sweep();

    const SceneEntry copy = entry;  // the builder may register scenes
    m_Active = std::make_unique<Scene>(copy.name, copy.buildIndex);
    Time::s_SceneLoadTime = Time::s_Time;
    // A scene's fixed steps fall in the same frames however long the run before it was, so that a
    // race is a function of its own frames (replays rest on it).
    m_FixedAccumulator = 0.0;
    for (EngineSystem* s : m_Systems) s->OnSceneLoading(*m_Active);
    if (copy.builder) copy.builder(*m_Active);
    m_Active->m_Live = true;
    // Creation steps of the whole scene first, then enables, so that any OnEnable may rely on
    // every other object's OnCreate.
    std::vector<GameObject*> roots;
    for (auto& object : m_Active->m_Objects)
        if (!object->m_Parent) roots.push_back(object.get());
    GoLive(roots);
    for (EngineSystem* s : m_Systems) s->OnSceneLoaded(*m_Active);
}

// --- objects --------------------------------------------------------------------------------------

void Engine::RegisterObject(GameObject& object) {
    // Ids only rise while the engine lives, so comparing them gives creation order; EnabledSet
    // sorts by this.
    object.m_Id = m_NextId++;
    m_ById[object.m_Id] = &object;
}

GameObject& Engine::CreateObject(std::string name, GameObject* parent) {
    // A child joins its parent's scene, so what is created under a kept object is kept across
    // loads as well.
    Scene& scene = parent ? parent->OwnerScene() : *m_Active;
    GameObject& object = scene.CreateObject(std::move(name), parent);
    return object;
}

void Engine::GoLive(GameObject& root) { GoLive(std::vector<GameObject*>{&root}); }

void Engine::GoLive(const std::vector<GameObject*>& roots) {
    // Mark the whole subtree live first: creation steps may add children or components.
    std::vector<GameObject*> stack(roots.rbegin(), roots.rend());
    std::vector<GameObject*> order;
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // An object that is already live is passed over with its subtree, so a second call on the
        // same root does nothing.
        if (o->m_Live) continue;
        o->m_Live = true;
        order.push_back(o);
        for (auto it = o->m_Children.rbegin(); it != o->m_Children.rend(); ++it) stack.push_back(*it);
    }
    for (GameObject* o : order) {
        if (!o->ActiveInHierarchy() || o->m_PendingDestroy) continue;
        // Walked by index because OnCreate may add components to this object and reallocate the
        // vector. The reference c stays good, as the components themselves do not move.
        for (std::size_t i = 0; i < o->m_Components.size(); ++i) {
            Component& c = *o->m_Components[i];
            if (!c.m_Created) {
                // Set before the call, so that a nested walk started from OnCreate cannot create
                // the component twice.
                c.m_Created = true;
                NoteCreated(c);
                c.OnCreate();
            }
        }
    }
    for (GameObject* o : order) {
        // Asked again, because an OnCreate in the first pass may have switched off or destroyed
        // objects in the list.
        if (!o->ActiveInHierarchy() || o->m_PendingDestroy) continue;
        for (std::size_t i = 0; i < o->m_Components.size(); ++i) {
            Component& c = *o->m_Components[i];
            // The object's activity is tested per component, since the OnEnable of one may
            // deactivate the object for the rest. m_EnableNotified pairs each OnEnable with a
            // later OnDisable.
            if (c.m_Created && c.m_Enabled && !c.m_EnableNotified && o->ActiveInHierarchy()) {
                c.m_EnableNotified = true;
                c.OnEnable();
            }
        }
    }
}

void Engine::Destroy(GameObject* object, float delaySec) {
    if (!object) return;
    if (delaySec > 0.0f) {
        // The delay runs on game time: 2 s at time scale 0.5 take 4 real seconds, and at scale 0
        // it does not run down. An ObjectRef is held because the object may be gone by then.
        m_TimedDestroys.push_back({ObjectRef(object), Time::s_Time + delaySec});
        return;
    }
    std::vector<GameObject*> stack{object};
    while (!stack.empty()) {
        GameObject* o = stack.back();
        stack.pop_back();
        // Only a mark: the object stays allocated and findable by id until Sweep, so pointers held
        // by running steps stay valid for the rest of the frame.
        o->m_PendingDestroy = true;
        for (GameObject* child : o->m_Children) stack.push_back(child);
    }
    m_HasPendingDestroy = true;
}

void Engine::DontDestroyOnLoad(GameObject* object) {
    if (!object) return;
    // The whole tree moves, even when the call names a child, because a subtree may not be split
    // between two scenes.
    GameObject& root = object->Root();
    Scene& from = root.OwnerScene();
    if (&from == m_Kept.get()) return;
    // Move the subtree's ownership into the kept store, keeping creation order.
    std::vector<GameObject*> subtree{&root};
    // The vector grows while it is walked, which gathers all descendants level by level.
    for (std::size_t i = 0; i < subtree.size(); ++i)
        for (GameObject* child : subtree[i]->m_Children) subtree.push_back(child);
    auto& src = from.m_Objects;
    for (auto it = src.begin(); it != src.end();) {
        // Filtering the scene's own list, rather than moving the subtree in walk order, is what
        // keeps creation order.
        if (std::find(subtree.begin(), subtree.end(), it->get()) != subtree.end()) {
            (*it)->m_Scene = m_Kept.get();
            // The cached step lists of both scenes no longer match their objects and are rebuilt
            // at the next walk.
            from.m_IsSteppedStale = true;
            m_Kept->m_IsSteppedStale = true;
            // Only ownership moves; the object keeps its address, so m_ById and parent links
            // remain right.
            m_Kept->m_Objects.push_back(std::move(*it));
            it = src.erase(it);
        } else {
            ++it;
        }
    }
}

GameObject* Engine::FindById(ObjectId id) const {
    const auto it = m_ById.find(id);
    // Objects marked for destruction are still returned until Sweep takes them out of the map.
    return it == m_ById.end() ? nullptr : it->second;
}

void Engine::ForEachObject(const std::function<void(GameObject&)>& fn) const {
    for (const Scene* scene : {m_Kept.get(), m_Active.get()})
        for (std::size_t i = 0; i < scene->m_Objects.size(); ++i) {
            GameObject& o = *scene->m_Objects[i];
            if (!o.m_PendingDestroy) fn(o);
        }
}

GameObject* Engine::FindWithTag(std::string_view tag) const {
    // The active scene is searched first, so its object wins over a kept one with the same tag.
    for (const Scene* scene : {m_Active.get(), m_Kept.get()})
        for (const auto& o : scene->m_Objects)
            if (!o->m_PendingDestroy && o->m_Tag == tag && o->ActiveInHierarchy()) return o.get();
    return nullptr;
}

std::vector<GameObject*> Engine::FindObjectsWithTag(std::string_view tag) const {
    std::vector<GameObject*> found;
    for (const Scene* scene : {m_Active.get(), m_Kept.get()})
        for (const auto& o : scene->m_Objects)
            if (!o->m_PendingDestroy && o->m_Tag == tag && o->ActiveInHierarchy()) found.push_back(o.get());
    return found;
}

GameObject* Engine::FindObject(std::string_view nameOrPath) const {
    // "Car/Wheel/Tyre" looks for a root named Car and asks it for "Wheel/Tyre". Without a slash
    // the name may match at any depth, but only on an active object.
    const auto slash = nameOrPath.find('/');
    const std::string_view first = nameOrPath.substr(0, slash);
    for (const Scene* scene : {m_Active.get(), m_Kept.get()})
        for (const auto& o : scene->m_Objects) {
            if (o->m_PendingDestroy || o->m_Name != first) continue;
            if (slash == std::string_view::npos) {
                if (o->ActiveInHierarchy()) return o.get();
                continue;
            }
            if (o->m_Parent) continue;
            // Several roots may share the first name, so a miss goes on to the next one.
            if (GameObject* found = o->Find(nameOrPath.substr(slash + 1))) return found;
        }
    return nullptr;
}

void Engine::DestroyNow(Scene& scene, GameObject& object) {
    // Every component is disabled before the first OnDestroy runs. The flags make a repeated call
    // harmless.
    for (auto& c : object.m_Components) {
        StopRoutines(*c);
        if (c->m_EnableNotified) {
            c->m_EnableNotified = false;
            c->OnDisable();
        }
    }
    for (auto& c : object.m_Components) {
        if (c->m_Created && !c->m_Destroyed) c->OnDestroy();
        // Set even for a component that was never created and so gets no OnDestroy, because Sweep
        // uses it to clear m_PendingStart.
        c->m_Destroyed = true;
    }
    (void)scene;
}

void Engine::Sweep() {
    const double now = Time::s_Time;
    if (!m_TimedDestroys.empty()) {
        std::vector<TimedDestroy> due;
        // Entries still waiting for a living object go to the front; those due, or whose object is
        // already gone, go to the tail and leave the list. This comes before the pending check, so
        // objects falling due are freed in this same sweep.
        auto it = std::partition(m_TimedDestroys.begin(), m_TimedDestroys.end(),
                                 [&](const TimedDestroy& t) { return t.atTime > now + kTimeEpsilon && t.object; });
        due.assign(it, m_TimedDestroys.end());
        m_TimedDestroys.erase(it, m_TimedDestroys.end());
        for (auto& t : due)
            if (GameObject* o = t.object.Get()) Destroy(o);
    }
    if (!m_HasPendingDestroy) return;
    m_HasPendingDestroy = false;
    for (Scene* scene : {m_Kept.get(), m_Active.get()}) {
        // OnDestroy may destroy further objects; loop until the scene is clean.
        for (std::size_t i = 0; i < scene->m_Objects.size(); ++i) {
            GameObject& o = *scene->m_Objects[i];
            if (o.m_PendingDestroy) DestroyNow(*scene, o);
        }
    }
    // Dead routines go while their owners still exist: destroying a coroutine frame runs the
    // destructors of its locals, and an entry left behind would point at a freed component.
    CollectRoutines();
    std::erase_if(m_PendingStart, [](const Component* c) { return c->m_Destroyed; });
    for (Scene* scene : {m_Kept.get(), m_Active.get()}) {
        auto& objects = scene->m_Objects;
        bool freeing = false;
        for (auto& o : objects) {
            if (!o->m_PendingDestroy) continue;
            // Only a surviving parent needs its child list mended; one that is going too takes its
            // list along.
            if (o->m_Parent && !o->m_Parent->m_PendingDestroy) {
                auto& siblings = o->m_Parent->m_Children;
                siblings.erase(std::remove(siblings.begin(), siblings.end(), o.get()), siblings.end());
            }
            m_ById.erase(o->m_Id);
            freeing = true;
        }
        // Before the objects go: their components' destructors may still look others up.
        if (freeing) {
            ++s_FreedObjects;
            // The step lists hold plain component pointers, so they must be rebuilt before the
            // next walk reads them.
            scene->m_IsSteppedStale = true;
        }
        std::erase_if(objects, [](const std::unique_ptr<GameObject>& o) { return o->m_PendingDestroy; });
    }
    if (m_HasPendingDestroy) Sweep();
}

// --- routines -------------------------------------------------------------------------------------

RoutineId Engine::StartRoutine(Component& owner, Routine routine) {
    // Release hands the coroutine frame to this function, so a refusal below has to destroy it.
    Routine::Handle handle = routine.Release();
    if (!handle) return 0;
    if (!owner.m_Object || !owner.m_Object->ActiveInHierarchy() || owner.m_Object->m_PendingDestroy) {
        Log::Error("a timed routine cannot start on the inactive object '" +
                   (owner.m_Object ? owner.m_Object->Name() : std::string("?")) + "'");
        handle.destroy();
        return 0;
    }
    const RoutineId id = m_NextRoutineId++;
    // Entered before the first resume, so that a StopRoutines call made from the routine's own
    // body finds it.
    m_Routines.push_back({id, &owner, handle, false});
    // The body runs at once, inside this call, up to its first suspension.
    handle.resume();
    if (handle.done()) {
        // Looked up again by id, since the body may have started further routines and moved the
        // vector's contents.
        for (auto& r : m_Routines)
            if (r.id == id) r.dead = true;
    }
    return id;
}

void Engine::StopRoutine(RoutineId id) {
    // Only flagged, so a routine may stop itself: its frame is not destroyed while it is still
    // running. An unknown id does nothing.
    for (auto& r : m_Routines)
        if (r.id == id) r.dead = true;
}

void Engine::StopRoutines(const Component& owner) {
    for (auto& r : m_Routines)
        if (r.owner == &owner) r.dead = true;
}

std::size_t Engine::RoutineCount() const {
    return static_cast<std::size_t>(std::count_if(m_Routines.begin(), m_Routines.end(), [](const RoutineEntry& r) {
        return !r.dead;
    }));
}

void Engine::RunRoutines() {
    // Routines started during this walk are appended past count; their first part has already run,
    // and they go on in a later frame.
    const std::size_t count = m_Routines.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (m_Routines[i].dead) continue;
        Routine::Handle handle = m_Routines[i].handle;
        const auto& promise = handle.promise();
        // A routine that suspended in this frame, for example one started from OnUpdate, waits for
        // the next frame at the earliest.
        if (promise.suspendedFrame >= Time::s_FrameCount) continue;
        // Wake times are in game time, so waits stand still at time scale 0. The epsilon keeps a
        // wait until 1.5 s from slipping a frame when the summed time reads 1.4999999999.
        if (Time::s_Time + kTimeEpsilon < promise.wakeAtTime) continue;
        const Component* owner = m_Routines[i].owner;
        // A routine on an inactive object is passed over here, not ended.
        if (!owner->m_Object->ActiveInHierarchy() || owner->m_Object->m_PendingDestroy) continue;
        handle.resume();
        if (handle.done()) m_Routines[i].dead = true;  // index is stable: only appends happen meanwhile
    }
    CollectRoutines();
}

void Engine::CollectRoutines() {
    for (auto& r : m_Routines)
        if (r.dead && r.handle) {
            r.handle.destroy();
            r.handle = {};
        }
    std::erase_if(m_Routines, [](const RoutineEntry& r) { return r.dead; });
}

// --- the frame ------------------------------------------------------------------------------------

template <class Fn>
void Engine::ForEachActiveComponent(std::uint8_t step, Fn&& fn) {
    // Turns the step bits 1, 2 and 4 into the list indices 0, 1 and 2.
    const std::size_t which = step == Component::kFixedStep ? 0 : step == Component::kFrameStep ? 1 : 2;
    for (Scene* scene : {m_Kept.get(), m_Active.get()}) {
        if (scene->m_IsSteppedStale) {
            scene->m_IsSteppedStale = false;
            for (auto& list : scene->m_Stepped) list.clear();
            for (const auto& o : scene->m_Objects) {
                if (o->m_SteppedComponents == 0) continue;
                for (const auto& c : o->m_Components) {
                    // A clear bit means the step may be overridden. A component that overrides
                    // only OnUpdate enters all three lists at first, then leaves the other two
                    // once their base versions have run and set their bits.
                    if (!(c->m_UnusedSteps & Component::kFixedStep)) scene->m_Stepped[0].push_back(c.get());
                    if (!(c->m_UnusedSteps & Component::kFrameStep)) scene->m_Stepped[1].push_back(c.get());
                    if (!(c->m_UnusedSteps & Component::kLateStep)) scene->m_Stepped[2].push_back(c.get());
                }
            }
        }
        // What a step adds waits for the next walk: it has not started yet.
        std::vector<Component*>& list = scene->m_Stepped[which];
        const std::size_t count = list.size();
        bool isDropping = false;
        for (std::size_t i = 0; i < count && i < list.size(); ++i) {
            Component* c = list[i];
            if (!c) continue;
            const GameObject& o = *c->m_Object;
            // Checked right before each call, because the step of an earlier component may have
            // disabled this one or destroyed its object.
            if (!c->m_Enabled || !c->m_Created || o.m_PendingDestroy || !o.m_Live || !o.ActiveInHierarchy()) continue;
            fn(*c);
            if (c->m_UnusedSteps & step) {
                // Nulled rather than erased, so the positions of the components still to come do
                // not shift; the gaps are closed in one go after the walk.
                list[i] = nullptr;
                isDropping = true;
            }
        }
        if (isDropping) std::erase(list, nullptr);
    }
}

void Engine::StartPending() {
    if (m_PendingStart.empty()) return;
    // Components created by a first-frame step start in the next call; inactive or disabled ones
    // wait in the list until they are switched on.
    std::vector<Component*> pending;
    // Swapped out first, so components added by an OnStart go into the emptied member list and not
    // into the one being walked.
    pending.swap(m_PendingStart);
    std::vector<Component*> waiting;
    for (Component* c : pending) {
        if (c->m_Started || c->m_Destroyed) continue;
        GameObject& o = *c->m_Object;
        if (!c->m_Enabled || o.m_PendingDestroy || !o.m_Live || !o.ActiveInHierarchy()) {
            waiting.push_back(c);
            continue;
        }
        c->m_Started = true;
        c->OnStart();
    }
    // Those still waiting go ahead of the newly added, which keeps the order of arrival.
    waiting.insert(waiting.end(), m_PendingStart.begin(), m_PendingStart.end());
    m_PendingStart.swap(waiting);
}

void Engine::RunFixedSteps() {
    int steps = 0;
    // At 1/60 s per frame the first frame only saves up 0.0167 s, and each of the next five runs
    // one step, so six frames give five steps. On the sixth the remainder is 0.02 give or take
    // rounding, which the epsilon absorbs.
    while (m_FixedAccumulator + kTimeEpsilon >= kFixedStepSec) {
        m_FixedAccumulator -= kFixedStepSec;
        // After a 0.5 s stall 25 steps are due: eight run, and the ninth pass throws the rest of
        // the time away, so the game slows down instead of catching up.
        if (++steps > kMaxFixedStepsPerFrame) {
            m_FixedAccumulator = 0.0;
            break;
        }
        Time::s_InFixedStep = true;
        ForEachActiveComponent(Component::kFixedStep, [](Component& c) {
            if (c.m_Started && c.m_Object->ActiveInHierarchy()) c.OnFixedUpdate();
        });
        for (EngineSystem* s : m_Systems) s->OnPhysicsStep(Time::kFixedDeltaTime);
        // A loop of its own, so that all systems have finished their physics step before any of
        // them reacts to it.
        for (EngineSystem* s : m_Systems) s->OnAfterPhysicsStep();
        Time::s_InFixedStep = false;
    }
}

void Engine::RunFrame(double dtSec) {
    ++Time::s_FrameCount;
    Time::s_UnscaledTime += dtSec;
    // At time scale 0 game time and fixed steps stand still, while OnUpdate still runs, with a
    // delta of 0, and unscaled time goes on.
    const double scaled = dtSec * Time::s_TimeScale;
    Time::s_DeltaTime = static_cast<float>(scaled);
    Time::s_Time += scaled;
    m_FixedAccumulator += scaled;

    for (EngineSystem* s : m_Systems) s->OnInput();
    for (EngineSystem* s : m_Systems) s->OnNetworkReceive();
    StartPending();
    RunFixedSteps();
    // Components created during the fixed steps get their OnStart here, in time for their first
    // OnUpdate in the same frame.
    StartPending();
    ForEachActiveComponent(Component::kFrameStep, [](Component& c) {
        if (c.m_Started && c.m_Object->ActiveInHierarchy()) c.OnUpdate();
    });
    RunRoutines();
    ForEachActiveComponent(Component::kLateStep, [](Component& c) {
        if (c.m_Started && c.m_Object->ActiveInHierarchy()) c.OnLateUpdate();
    });
    for (EngineSystem* s : m_Systems) s->OnNetworkSend();
    for (EngineSystem* s : m_Systems) s->OnRender();
    // No component step is running any more at this point, so objects and then the whole scene can
    // be freed.
    Sweep();
    if (m_PendingLoad) DoLoad(*m_PendingLoad);
    for (EngineSystem* s : m_Systems) s->OnFrameEnd();
}

void Engine::RunSystemsOnly(double dtSec) {
    // Frame count and game time stay put, no component is stepped, and marked objects and a queued
    // load wait for the next RunFrame.
    Time::s_UnscaledTime += dtSec;
    for (EngineSystem* s : m_Systems) s->OnInput();
    for (EngineSystem* s : m_Systems) s->OnRender();
    for (EngineSystem* s : m_Systems) s->OnFrameEnd();
}

// --- triggers -------------------------------------------------------------------------------------

void TriggerDispatch::Deliver(GameObject& object, Collider& other, Kind kind) {
    if (object.IsDestroyed() || !object.ActiveInHierarchy()) return;
    // Components added by a handler do not get this event; the second test in the loop covers a
    // list that has shrunk.
    const std::size_t count = object.Components().size();
    for (std::size_t i = 0; i < count && i < object.Components().size(); ++i) {
        Component& c = *object.Components()[i];
        const std::uint8_t step = kind == Kind::Enter  ? Component::kTriggerEnter
                                  : kind == Kind::Stay ? Component::kTriggerStay
                                                       : Component::kTriggerExit;
        // Once the base version of a trigger step has run, its bit is set and the component is
        // passed over for that kind of event.
        if (!c.m_Enabled || !c.m_Created || (c.m_UnusedSteps & step)) continue;
        switch (kind) {
            case Kind::Enter: c.OnTriggerEnter(other); break;
            case Kind::Stay: c.OnTriggerStay(other); break;
            case Kind::Exit: c.OnTriggerExit(other); break;
        }
        // A handler may have destroyed or deactivated the object, in which case its remaining
        // components get nothing.
        if (object.IsDestroyed() || !object.ActiveInHierarchy()) return;
    }
}

}  // namespace eng
