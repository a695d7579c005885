// The engine's contract: frame order, lifecycle steps, deferred destroy, scene loads, routines on game time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/Random.h"

namespace {

using eng::Engine;
using eng::GameObject;

// Points at the running fixture's vector from SetUp to TearDown and is null otherwise. The
// callbacks below write through it because the engine calls them with no way to pass a log in. The
// engine in a test body is a local, so it is gone before TearDown clears the pointer.
std::vector<std::string>* g_Trace = nullptr;

void Trace(const std::string& s) {
    if (g_Trace) g_Trace->push_back(s);
}

// Turns lifecycle calls into "name.step" entries, so one vector comparison checks which steps ran,
// on whom and in what order. Tests compare whole traces, so a new entry or a renamed suffix here
// changes the expected vectors. The two counters serve tests that run too many frames to spell
// out.
class Recorder : public eng::Component {
public:
    explicit Recorder(std::string name) : m_Name(std::move(name)) {}
    int updates = 0;
    int fixedSteps = 0;

protected:
    void OnCreate() override { Trace(m_Name + ".create"); }
    void OnEnable() override { Trace(m_Name + ".enable"); }
    void OnStart() override { Trace(m_Name + ".start"); }
    void OnFixedUpdate() override {
        ++fixedSteps;
        Trace(m_Name + ".fixed");
    }
    void OnUpdate() override {
        ++updates;
        Trace(m_Name + ".update");
    }
    void OnLateUpdate() override { Trace(m_Name + ".late"); }
    void OnDisable() override { Trace(m_Name + ".disable"); }
    void OnDestroy() override { Trace(m_Name + ".destroy"); }

private:
    std::string m_Name;
};

// Marks where the engine's own phases fall between the component steps, which a Recorder can't
// see. The engine is given a bare pointer to it, so whoever adds it keeps it alive until
// RemoveSystem.
class PhysicsProbe : public eng::EngineSystem {
public:
    void OnPhysicsStep(float) override { Trace("physics"); }
    void OnAfterPhysicsStep() override { Trace("contacts"); }
    void OnRender() override { Trace("render"); }
};

// GoogleTest builds a new fixture for each test, so the trace starts empty without being cleared.
// Tests clear it themselves to drop the entries of their setup frames.
struct CoreTest : ::testing::Test {
    std::vector<std::string> trace;
    void SetUp() override { g_Trace = &trace; }
    void TearDown() override { g_Trace = nullptr; }
};

TEST_F(CoreTest, FirstFrameRunsStepsInTheDocumentedOrder) {
    Engine engine;
    PhysicsProbe probe;
    engine.AddSystem(&probe);
    engine.RegisterScene("S", 0, [](eng::Scene& scene) {
        scene.CreateObject("a").AddComponent<Recorder>("a");
        scene.CreateObject("b").AddComponent<Recorder>("b");
    });
    ASSERT_TRUE(engine.LoadSceneNow("S"));
    // Loading at once runs create and enable inside the call, and both objects are created before
    // either is enabled. Start is missing because it waits for the first frame.
    EXPECT_EQ(trace, (std::vector<std::string>{"a.create", "b.create", "a.enable", "b.enable"}));
    trace.clear();
    // Frame 1 (1/60 s) holds no fixed step; frame 2 reaches 0.0333 s and runs the first one.
    engine.RunFrame();
    EXPECT_EQ(trace, (std::vector<std::string>{"a.start", "b.start", "a.update", "b.update", "a.late", "b.late",
                                               "render"}));
    trace.clear();
    engine.RunFrame();
    // At 2/60 = 0.0333 s one step of 0.02 s is due, and the next, at 0.04 s, is not. The whole
    // fixed block, with physics after both components and contacts after physics, comes before the
    // first update. Start does not run again.
    EXPECT_EQ(trace, (std::vector<std::string>{"a.fixed", "b.fixed", "physics", "contacts", "a.update", "b.update",
                                               "a.late", "b.late", "render"}));
    // The probe is declared after the engine and so dies first; without this the engine would be
    // left holding a pointer to a dead object.
    engine.RemoveSystem(&probe);
}

TEST_F(CoreTest, SixtyFramesAreOneSecondWithFiftyFixedSteps) {
    Engine engine;
    auto& r = eng::CreateObject("r").AddComponent<Recorder>("r");
    engine.GoLive(r.gameObject());
    for (int i = 0; i < 60; ++i) engine.RunFrame();
    EXPECT_NEAR(eng::Time::Now(), 1.0, 1e-9);
    EXPECT_EQ(r.updates, 60);
    // 1 s / 0.02 s = 50. The sixtieth frame lands right on the fiftieth step, so a clock that came
    // out a hair short from adding 1/60 would give 49. The longer run below checks that no step is
    // lost over time: 660 frames are 11 s, and 11 / 0.02 = 550.
    EXPECT_EQ(r.fixedSteps, 50);
    for (int i = 0; i < 600; ++i) engine.RunFrame();
    EXPECT_EQ(r.fixedSteps, 550);
}

TEST_F(CoreTest, TimeScaleZeroStopsFixedStepsButNotFrames) {
    Engine engine;
    auto& r = eng::CreateObject("r").AddComponent<Recorder>("r");
    engine.GoLive(r.gameObject());
    engine.RunFrame();
    eng::Time::SetTimeScale(0.0f);
    // Taken after the first frame, so the comparison covers just the frames at time scale zero.
    // Updates go on: 1 + 30 = 31, and the unscaled clock reads 31/60 s.
    const int fixedBefore = r.fixedSteps;
    for (int i = 0; i < 30; ++i) engine.RunFrame();
    EXPECT_EQ(r.fixedSteps, fixedBefore);
    EXPECT_EQ(r.updates, 31);
    EXPECT_NEAR(eng::Time::UnscaledNow(), 31.0 / 60.0, 1e-9);
}

TEST_F(CoreTest, DestroyIsDeferredToTheEndOfTheFrameAndRefsGoStale) {
    Engine engine;
    GameObject& parent = eng::CreateObject("parent");
    GameObject& child = eng::CreateObject("child", &parent);
    child.AddComponent<Recorder>("child");
    engine.GoLive(parent);
    eng::ObjectRef ref(&child);
    engine.RunFrame();
    trace.clear();
    // Only the parent is destroyed; the child has to go with it. Lookup by name stops finding the
    // parent at once, while refs hold until the sweep at the end of the next frame.
    eng::Destroy(&parent);
    EXPECT_TRUE(ref);  // still there until the sweep
    EXPECT_EQ(eng::FindObject("parent"), nullptr);
    engine.RunFrame();
    EXPECT_FALSE(ref);
    // No "child.update" stands before the disable, so an object marked for destruction gets no
    // further update even though its frame still runs.
    EXPECT_EQ(trace, (std::vector<std::string>{"child.disable", "child.destroy"}));
}

TEST_F(CoreTest, InactiveObjectsWaitForTheirCreationStepAndGetNoUpdates) {
    Engine engine;
    GameObject& panel = eng::CreateObject("panel");
    auto& r = panel.AddComponent<Recorder>("panel");
    // Switched off before it goes live, so even OnCreate is held back. The later SetActive(true)
    // runs create and enable inside the call, without waiting for a frame.
    panel.SetActive(false);
    engine.GoLive(panel);
    engine.RunFrame();
    EXPECT_TRUE(trace.empty());
    panel.SetActive(true);
    EXPECT_EQ(trace, (std::vector<std::string>{"panel.create", "panel.enable"}));
    engine.RunFrame();
    EXPECT_EQ(r.updates, 1);
    panel.SetActive(false);
    engine.RunFrame();
    EXPECT_EQ(r.updates, 1);
}

TEST_F(CoreTest, HierarchyFindAndWorldTransform) {
    Engine engine;
    GameObject& root = eng::CreateObject("car");
    GameObject& canvas = eng::CreateObject("Canvas", &root);
    GameObject& label = eng::CreateObject("Text Name", &canvas);
    eng::CreateObject("Text Rank", &canvas);
    // Find takes a path below the object, without the object's own name, while eng::FindObject
    // starts its path with the root's name. A missing last part gives null rather than the nearest
    // match.
    EXPECT_EQ(root.Find("Canvas/Text Name"), &label);
    EXPECT_EQ(root.Find("Canvas/Missing"), nullptr);
    EXPECT_EQ(canvas.GetChild(1)->Name(), "Text Rank");
    EXPECT_EQ(eng::FindObject("car/Canvas/Text Name"), &label);

    root.Position({10, 2, 0});
    root.Rotation(90);
    // The root's quarter turn takes the local offset (1, 0) to (0, 1) in the world, so the canvas
    // lands at (10, 2) + (0, 1) = (10, 3).
    canvas.LocalPosition({1, 0, 0});
    EXPECT_NEAR(canvas.Position().x, 10, 1e-5);
    EXPECT_NEAR(canvas.Position().y, 3, 1e-5);
    // The offset from the root is (5, 5) - (10, 2) = (-5, 3); turned back by 90 degrees it becomes
    // the local position (3, 5).
    canvas.Position({5, 5, 0});  // world set goes back through the parent
    EXPECT_NEAR(canvas.Position().x, 5, 1e-5);
    EXPECT_NEAR(canvas.Position().y, 5, 1e-5);
}

// World poses and activation are kept between reads; every way of changing the chain above an
// object must show at once, and a kept pose must equal one worked out from scratch.
TEST_F(CoreTest, KeptWorldPosesFollowEveryChangeUpTheChain) {
    // The lambdas capture nothing, so they convert to plain function pointers. Each one is given
    // the three objects and changes what its case needs.
    struct Case {
        const char* name;
        void (*change)(GameObject& root, GameObject& middle, GameObject& other);
    };
    const Case cases[] = {
        {"root moved", [](GameObject& r, GameObject&, GameObject&) { r.Position({3.5f, -1.25f, 2.0f}); }},
        {"root turned", [](GameObject& r, GameObject&, GameObject&) { r.Rotation(33.0f); }},
        {"root scaled", [](GameObject& r, GameObject&, GameObject&) { r.LocalScale({2.0f, -0.5f}); }},
        {"middle local pose", [](GameObject&, GameObject& m, GameObject&) {
             m.LocalPosition({0.3f, 0.7f, 1.0f});
             m.LocalRotation(-71.0f);
         }},
        {"middle set in the world", [](GameObject&, GameObject& m, GameObject&) { m.Position({-4.0f, 9.0f, 0.0f}); }},
        {"middle moved to another parent", [](GameObject&, GameObject& m, GameObject& o) { m.SetParent(&o, false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new engine for each case keeps the objects and poses of one case out of the next.
        Engine engine;
        GameObject& root = eng::CreateObject("root");
        GameObject& other = eng::CreateObject("other");
        GameObject& middle = eng::CreateObject("middle", &root);
        GameObject& leaf = eng::CreateObject("leaf", &middle);
        root.Position({1.0f, 2.0f, 0.0f});
        root.Rotation(20.0f);
        other.Position({-7.0f, 0.5f, 0.0f});
        other.Rotation(-45.0f);
        middle.LocalPosition({2.0f, 0.0f, 0.0f});
        leaf.LocalPosition({0.0f, 1.5f, 0.0f});
        leaf.LocalRotation(10.0f);
        (void)leaf.Position();  // keeps the poses of the whole chain
        (void)leaf.TransformPoint({1.0f, 1.0f});
        // The reads just before this must stay ahead of the change. Without them no pose would
        // have been kept yet, and the checks would pass even if changes never reached the leaf.
        c.change(root, middle, other);

        // The same chain built fresh, with the final local poses.
        GameObject& root2 = eng::CreateObject("root2");
        root2.LocalPosition(root.LocalPosition());
        root2.LocalRotation(root.LocalRotation());
        root2.LocalScale(root.LocalScale());
        GameObject* parent2 = &root2;
        // In the case with a new parent the twin chain has to hang under a copy of that parent.
        // Its scale is not copied because no case changes it; the same goes for the middle and the
        // leaf.
        if (middle.Parent() == &other) {
            GameObject& other2 = eng::CreateObject("other2");
            other2.LocalPosition(other.LocalPosition());
            other2.LocalRotation(other.LocalRotation());
            parent2 = &other2;
        }
        GameObject& middle2 = eng::CreateObject("middle2", parent2);
        // Read after the change, so when the middle was set in the world this copies the local
        // pose the engine worked out for it.
        middle2.LocalPosition(middle.LocalPosition());
        middle2.LocalRotation(middle.LocalRotation());
        GameObject& leaf2 = eng::CreateObject("leaf2", &middle2);
        leaf2.LocalPosition(leaf.LocalPosition());
        leaf2.LocalRotation(leaf.LocalRotation());

        // Exact comparison on purpose: the kept pose and the fresh one must come out of the same
        // arithmetic, and a tolerance would let a small drift pass.
        EXPECT_EQ(leaf.Position().x, leaf2.Position().x);
        EXPECT_EQ(leaf.Position().y, leaf2.Position().y);
        EXPECT_EQ(leaf.Position().z, leaf2.Position().z);
        EXPECT_EQ(leaf.Rotation(), leaf2.Rotation());
        EXPECT_EQ(leaf.LossyScale().x, leaf2.LossyScale().x);
        EXPECT_EQ(leaf.TransformPoint({1.0f, 1.0f}).x, leaf2.TransformPoint({1.0f, 1.0f}).x);
        EXPECT_EQ(leaf.TransformPoint({1.0f, 1.0f}).y, leaf2.TransformPoint({1.0f, 1.0f}).y);
    }
}

TEST_F(CoreTest, KeptActivationFollowsAncestorsAndNewParents) {
    Engine engine;
    GameObject& hud = eng::CreateObject("hud");
    GameObject& panel = eng::CreateObject("panel", &hud);
    GameObject& label = eng::CreateObject("label", &panel);
    GameObject& hidden = eng::CreateObject("hidden");
    hidden.SetActive(false);
    auto& r = label.AddComponent<Recorder>("label");
    engine.GoLive(std::vector<GameObject*>{&hud, &hidden});
    engine.RunFrame();
    EXPECT_TRUE(label.ActiveInHierarchy());
    hud.SetActive(false);
    EXPECT_FALSE(label.ActiveInHierarchy());
    engine.RunFrame();
    hud.SetActive(true);
    EXPECT_TRUE(label.ActiveInHierarchy());
    panel.SetParent(&hidden);
    EXPECT_FALSE(label.ActiveInHierarchy());
    engine.RunFrame();
    panel.SetParent(&hud);
    EXPECT_TRUE(label.ActiveInHierarchy());
    engine.RunFrame();
    // Of the four frames, the first and the last count. In the second the hud was off, and in the
    // third the panel sat under the hidden object.
    EXPECT_EQ(r.updates, 2) << "no update while an ancestor was off";
}

// The frame loop walks lists of the components that use each step; leaving out the ones that
// only have the base class's empty step must not change who runs, or in which order.
TEST_F(CoreTest, StepsRunInCreationOrderAndComponentsWithoutAStepAreLeftOut) {
    struct UpdateOnly : eng::Component {
        std::string name;
        explicit UpdateOnly(std::string n) : name(std::move(n)) {}
        void OnUpdate() override { Trace(name + ".update"); }
    };
    // Adds one component in its first update, while the engine is walking its list of updates; the
    // flag keeps later frames from adding more.
    struct Spawner : eng::Component {
        void OnUpdate() override {
            if (spawned) return;
            spawned = true;
            // Made during a walk: it starts, and steps, from the next frame on.
            gameObject().AddComponent<UpdateOnly>("late");
        }
        bool spawned = false;
    };
    Engine engine;
    GameObject& a = eng::CreateObject("a");
    GameObject& b = eng::CreateObject("b");
    a.AddComponent<UpdateOnly>("a1");
    b.AddComponent<Recorder>("b");
    a.AddComponent<Spawner>();
    a.AddComponent<UpdateOnly>("a2");
    // The components were added in the order a1, b, Spawner, a2, yet the expected trace goes
    // object by object. That is why "late", the newest of them, still steps before b.
    engine.GoLive(std::vector<GameObject*>{&a, &b});
    engine.RunFrame();
    for (int frame = 0; frame < 3; ++frame) {
        SCOPED_TRACE(frame);
        trace.clear();
        // A frame of 1/50 s is as long as one fixed step, so each pass holds exactly one
        // "b.fixed". The 1/60 s left from the warm-up frame keeps the clock away from a step
        // boundary.
        engine.RunFrame(1.0 / 50.0);
        EXPECT_EQ(trace, (std::vector<std::string>{"b.fixed", "a1.update", "a2.update", "late.update", "b.update",
                                                   "b.late"}));
    }
}

TEST_F(CoreTest, RefsFollowTheSweepAndAnEngineChange) {
    // Declared outside the inner block so that it outlives the first engine.
    eng::ObjectRef kept;
    {
        Engine engine;
        GameObject& coin = eng::CreateObject("coin");
        GameObject& other = eng::CreateObject("other");
        engine.GoLive(std::vector<GameObject*>{&coin, &other});
        eng::ObjectRef ref(&coin);
        kept = &other;
        EXPECT_EQ(ref.Get(), &coin);
        eng::Destroy(&coin);
        EXPECT_EQ(ref.Get(), &coin) << "until the sweep";
        engine.RunFrame();
        EXPECT_EQ(ref.Get(), nullptr);
        EXPECT_EQ(kept.Get(), &other);
    }
    Engine next;
    // Gives the new engine a live object that a leftover id could be mistaken for.
    GameObject& first = eng::CreateObject("first");
    EXPECT_EQ(kept.Get(), nullptr) << "an id from the engine before means nothing now";
    (void)first;
}

TEST_F(CoreTest, KeptObjectsSurviveSceneLoadsAndTagsFindThem) {
    Engine engine;
    engine.RegisterScene("One", 0, [](eng::Scene& s) {
        GameObject& music = s.CreateObject("Music");
        music.Tag("GameMusic");
        s.CreateObject("Local").Tag("GameController");
    });
    engine.RegisterScene("Two", 1, [](eng::Scene&) {});
    ASSERT_TRUE(engine.LoadSceneNow("One"));
    // Must come before the load is carried out, since "Music" belongs to scene "One" and would go
    // with it, as "Local" does.
    eng::DontDestroyOnLoad(eng::FindWithTag("GameMusic"));
    ASSERT_TRUE(engine.LoadScene(1));
    EXPECT_EQ(engine.ActiveScene().Name(), "One");  // loads wait for the end of the frame
    engine.RunFrame();
    EXPECT_EQ(engine.ActiveScene().Name(), "Two");
    EXPECT_NE(eng::FindWithTag("GameMusic"), nullptr);
    EXPECT_EQ(eng::FindWithTag("GameController"), nullptr);
    EXPECT_FALSE(engine.LoadScene("Nowhere"));
    EXPECT_FALSE(engine.LoadScene(7));
}

// Logs the game time at each of three wake-ups, 0.1 s apart, so a test can tell both when the
// routine ran and how often.
class Blinker : public eng::Component {
public:
    std::vector<double> wakes;
    eng::Routine Blink() {
        for (int i = 0; i < 3; ++i) {
            co_await eng::WaitForSeconds{0.1f};
            wakes.push_back(eng::Time::Now());
        }
    }
};

TEST_F(CoreTest, RoutinesWaitOnGameTimeAndStandStillWhilePaused) {
    Engine engine;
    auto& b = eng::CreateObject("b").AddComponent<Blinker>();
    engine.GoLive(b.gameObject());
    b.StartRoutine(b.Blink());
    for (int i = 0; i < 6; ++i) engine.RunFrame();
    // As a float, 0.1 is slightly more than six frames of 1/60 s; the routine must still wake on
    // the sixth and not the seventh.
    ASSERT_EQ(b.wakes.size(), 1u);  // 0.1 s is exactly six frames
    EXPECT_NEAR(b.wakes[0], 0.1, 1e-9);
    eng::Time::SetTimeScale(0.0f);
    for (int i = 0; i < 120; ++i) engine.RunFrame();
    EXPECT_EQ(b.wakes.size(), 1u);
    eng::Time::SetTimeScale(1.0f);
    for (int i = 0; i < 12; ++i) engine.RunFrame();
    EXPECT_EQ(b.wakes.size(), 3u);
    // Two waits of six frames were left, so twelve frames finish the routine, and a finished
    // routine no longer counts.
    EXPECT_EQ(engine.RoutineCount(), 0u);
}

TEST_F(CoreTest, RoutinesEndWithTheirObject) {
    Engine engine;
    auto& b = eng::CreateObject("b").AddComponent<Blinker>();
    engine.GoLive(b.gameObject());
    b.StartRoutine(b.Blink());
    EXPECT_EQ(engine.RoutineCount(), 1u);
    // Switching the object off is enough to end its routine; it is not merely paused, as it is at
    // time scale zero.
    b.gameObject().SetActive(false);
    engine.RunFrame();
    EXPECT_EQ(engine.RoutineCount(), 0u);
}

TEST(RandomTest, RangeIsHalfOpen) {
    // A fixed seed makes the draws repeatable. With 39 possible values, 2000 draws have
    // practically no chance of missing the 1.
    eng::Random::Seed(7);
    bool sawLow = false;
    for (int i = 0; i < 2000; ++i) {
        const int r = eng::Random::Range(1, 40);
        ASSERT_GE(r, 1);
        ASSERT_LT(r, 40);
        sawLow |= r == 1;
    }
    EXPECT_TRUE(sawLow);
    EXPECT_EQ(eng::Random::Range(5, 5), 5);
}

}  // namespace
