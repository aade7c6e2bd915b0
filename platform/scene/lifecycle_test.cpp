#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/test_probe.h"

namespace engine {
namespace {

using testing::AddProbe;
using testing::Probe;
using Lines = std::vector<std::string>;

// Gives each test an engine of its own, which is current while the test runs, so
// GameObject::Create and Time work without passing it around. The journal is static and outlives
// the engine, hence the clearing in SetUp.
class LifecycleTest : public ::testing::Test {
  protected:
    void SetUp() override { Probe::Journal().clear(); }
    // Reads and empties the journal, so an expectation covers just what happened since the last
    // call.
    Lines Take() {
        Lines out = Probe::Journal();
        Probe::Journal().clear();
        return out;
    }
    Engine engine;
};

TEST_F(LifecycleTest, AddComponentRunsAwakeAndEnableInsideTheCallThenStartBeforeFirstFrame) {
    GameObject* go = GameObject::Create("a");
    AddProbe(go, "A");
    EXPECT_EQ(Take(), (Lines{"A.Awake", "A.OnEnable"}));
    // 0.02 s fills one default fixed step, so FixedUpdate runs once; the 0.01 s frame below fills
    // half a step and runs none.
    engine.Frame(0.02f);
    EXPECT_EQ(Take(), (Lines{"A.Start", "A.FixedUpdate", "A.Update", "A.LateUpdate"}));
    engine.Frame(0.01f);
    EXPECT_EQ(Take(), (Lines{"A.Update", "A.LateUpdate"}));
}

struct Sole : Component {
    bool OnePerObject() const override { return true; }
};
// Inherits the one-per-object answer but is a type of its own, so it may sit beside a Sole.
struct SoleKind : Sole {};
struct Many : Component {};

TEST_F(LifecycleTest, ASecondComponentOfAOnePerObjectTypeIsRefused) {
    GameObject* go = GameObject::Create("panel");
    Sole* first = go->AddComponent<Sole>();
    ASSERT_NE(first, nullptr);
    LogCapture log;
    // The two errors are expected, so they are kept off the terminal while the capture still
    // counts them.
    Log::SetTerminalOutput(false);
    EXPECT_EQ(go->AddComponent<Sole>(), nullptr);
    EXPECT_EQ(go->AddComponent(std::make_unique<Sole>()), nullptr);
    Log::SetTerminalOutput(true);
    EXPECT_EQ(log.Count(LogLevel::Error), 2u);
    EXPECT_TRUE(log.HasContaining(
        LogLevel::Error, "'panel' already has a Sole (one per object): the second is refused"));
    EXPECT_EQ(go->GetComponents<Sole>(), std::vector<Sole*>{first});

    // Other types, other objects and a type of its own derived from it are not affected.
    EXPECT_NE(go->AddComponent<Many>(), nullptr);
    EXPECT_NE(go->AddComponent<Many>(), nullptr);
    EXPECT_NE(go->AddComponent<SoleKind>(), nullptr);
    EXPECT_NE(GameObject::Create("other")->AddComponent<Sole>(), nullptr);

    // Once the first is destroyed, a new one may come.
    Destroy(first);
    // No frame has run since Destroy, so the old component may still be in the list; RefusalFor
    // passes over it because it is being destroyed.
    EXPECT_NE(go->AddComponent<Sole>(), nullptr);
}

TEST_F(LifecycleTest, CreationRunsObjectByObjectAndWaitsForInactiveObjects) {
    World& w = engine.world();
    GameObject* a = w.CreateDormant("a", nullptr, true);
    // Inactive from the start: its probe must stay silent until SetActive below.
    GameObject* b = w.CreateDormant("b", a->transform(), false);
    GameObject* c = w.CreateDormant("c", nullptr, true);
    AddProbe(a, "A1");
    AddProbe(a, "A2");
    AddProbe(b, "B");
    AddProbe(c, "C");
    EXPECT_TRUE(Take().empty()) << "a loader's objects get no callback before RunCreation";
    w.RunCreation({a, b, c});
    // Awake and OnEnable finish for one object before the next begins, while the frame phases
    // below go through the objects of the world phase by phase.
    EXPECT_EQ(Take(), (Lines{"A1.Awake", "A2.Awake", "A1.OnEnable", "A2.OnEnable", "C.Awake",
                             "C.OnEnable"}));
    engine.Frame(0.01f);
    EXPECT_EQ(Take(), (Lines{"A1.Start", "A2.Start", "C.Start", "A1.Update", "A2.Update",
                             "C.Update", "A1.LateUpdate", "A2.LateUpdate", "C.LateUpdate"}));
    b->SetActive(true);
    // The first activation brings the Awake that creation held back, inside the SetActive call.
    EXPECT_EQ(Take(), (Lines{"B.Awake", "B.OnEnable"}));
}

TEST_F(LifecycleTest, ActivationTogglesRunSynchronouslyAndStartRunsOnce) {
    GameObject* parent = GameObject::Create("p");
    GameObject* child = engine.world().CreateObject("c", parent->transform());
    AddProbe(parent, "P", false);
    AddProbe(child, "C", false);
    engine.Frame(0.01f);
    Take();
    parent->SetActive(false);
    EXPECT_EQ(Take(), (Lines{"P.OnDisable", "C.OnDisable"}));
    EXPECT_FALSE(child->ActiveInHierarchy());
    EXPECT_TRUE(child->ActiveSelf());
    parent->SetActive(false);
    EXPECT_TRUE(Take().empty()) << "setting the value it has does nothing";
    parent->SetActive(true);
    engine.Frame(0.01f);
    EXPECT_EQ(Take(), (Lines{"P.OnEnable", "C.OnEnable"}));
}

TEST_F(LifecycleTest, DisabledComponentGetsAwakeButNoEnableStartOrFrames) {
    GameObject* go = GameObject::Create("a");
    auto p = std::make_unique<Probe>();
    p->label = "A";
    p->SetEnabled(false);
    Probe* probe = static_cast<Probe*>(go->AddComponent(std::move(p)));
    engine.Frame(0.02f);
    EXPECT_EQ(Take(), (Lines{"A.Awake"}));
    probe->SetEnabled(true);
    EXPECT_EQ(Take(), (Lines{"A.OnEnable"}));
    engine.Frame(0.01f);
    EXPECT_EQ(Take(), (Lines{"A.Start", "A.Update", "A.LateUpdate"}));
    probe->SetEnabled(false);
    engine.Frame(0.02f);
    EXPECT_EQ(Take(), (Lines{"A.OnDisable"}));
}

TEST_F(LifecycleTest, DestroyTakesEffectAtOnceForEveryObserver) {
    GameObject* root = GameObject::Create("root");
    GameObject* go = engine.world().CreateObject("doomed", root->transform());
    Probe* probe = AddProbe(go, "D");
    static Ref<Probe> kept_in_static;
    kept_in_static = probe;
    Ref<GameObject> object_ref = go;
    engine.Frame(0.01f);
    Take();
    Destroy(go);
    Destroy(go);  // a second destroy in the same frame is harmless
    EXPECT_EQ(Take(), (Lines{"D.OnDisable", "D.OnDestroy"}));
    EXPECT_FALSE(object_ref);
    EXPECT_FALSE(kept_in_static);
    EXPECT_TRUE(kept_in_static == Ref<Probe>()) << "two missing references are equal";
    EXPECT_EQ(root->transform()->ChildCount(), 0u);
    EXPECT_EQ(FindFirstObjectOfType<Probe>(true), nullptr);
    engine.Frame(0.02f);
    EXPECT_TRUE(Take().empty());
}

TEST_F(LifecycleTest, ComponentDestroyedDuringAFrameGetsNoFurtherCallback) {
    GameObject* go = GameObject::Create("a");
    AddProbe(go, "A");
    Probe* b = AddProbe(go, "B");
    engine.Frame(0.01f);
    Take();
    struct Killer : Component {
        Ref<Component> victim;
        void Update() override { Destroy(victim.get()); }
        // Runs ahead of the probes, so B is destroyed in the very Update pass in which its own
        // turn was still to come.
        int ExecutionOrder() const override { return -1; }
    };
    GameObject::Create("k")->AddComponent<Killer>()->victim = b;
    engine.Frame(0.0f);
    // B gets neither Update nor LateUpdate, while A, on the same object, carries on undisturbed.
    EXPECT_EQ(Take(), (Lines{"B.OnDisable", "B.OnDestroy", "A.Update", "A.LateUpdate"}));
    engine.Frame(0.0f);
    EXPECT_EQ(Take(), (Lines{"A.Update", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, TimeScaleZeroStopsFixedStepsAndScaledTimeWithoutCatchUp) {
    GameObject* go = GameObject::Create("a");
    AddProbe(go, "A");
    engine.Frame(0.0f);
    Take();
    Time::SetTimeScale(0);
    for (int i = 0; i < 10; ++i)
        engine.Frame(0.05f);
    Lines frames = Take();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "A.FixedUpdate"), 0);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "A.Update"), 10);
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 0);
    EXPECT_FLOAT_EQ(Time::UnscaledDeltaTime(), 0.05f);
    EXPECT_FLOAT_EQ(Time::time(), 0);
    Time::SetTimeScale(1);
    engine.Frame(0.05f);
    frames = Take();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "A.FixedUpdate"), 2) << "no burst";
}

TEST_F(LifecycleTest, FrameTimeIsCappedAndFixedStepsFollowScaledTime) {
    GameObject* go = GameObject::Create("a");
    AddProbe(go, "A");
    engine.Frame(0.0f);
    Take();
    engine.Frame(2.0f);
    Lines frames = Take();
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 1.0f / 3.0f);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "A.FixedUpdate"), 16);
    Time::SetTimeScale(0.5f);
    engine.Frame(0.08f);
    frames = Take();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "A.FixedUpdate"), 2);
}

TEST_F(LifecycleTest, ScaledFrameTimeIsCappedAfterTheTimeScale) {
    GameObject* go = GameObject::Create("a");
    AddProbe(go, "A");
    engine.Frame(0.0f);
    Take();
    Time::SetTimeScale(4);
    engine.Frame(0.25f);
    Lines frames = Take();
    EXPECT_FLOAT_EQ(Time::DeltaTime(), 1.0f / 3.0f);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "A.FixedUpdate"), 16);
}

TEST_F(LifecycleTest, AFrameRunsAtMostTheStepCapAndDropsTheRest) {
    GameObject* go = GameObject::Create("a");
    AddProbe(go, "A");
    engine.Frame(0.0f);
    Take();
    Time::SetFixedDeltaTime(kMinFixedStep);
    engine.Frame(1.0f / 3.0f);
    Lines frames = Take();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "A.FixedUpdate"), kMaxFixedStepsPerFrame);
    engine.Frame(kMinFixedStep / 2);
    frames = Take();
    EXPECT_EQ(std::count(frames.begin(), frames.end(), "A.FixedUpdate"), 0)
        << "the surplus of the long frame is not carried over";
}

TEST_F(LifecycleTest, AFixedStepOutsideTheSaneRangeIsRefused) {
    for (float bad : {1e-30f, 1e-4f, 0.5f, 0.0f, -0.02f, std::nanf("")}) {
        LogCapture log;
        Time::SetFixedDeltaTime(bad);
        EXPECT_FLOAT_EQ(Time::FixedDeltaTime(), 0.02f) << bad;
        EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "the fixed step must lie between")) << bad;
    }
    ProjectSettings project;
    project.fixed_step = 1e-30f;
    LogCapture log;
    Engine tiny(EngineOptions{{}, project});
    EXPECT_FLOAT_EQ(tiny.time().fixed_delta_time, 0.02f);
    EXPECT_TRUE(log.HasContaining(LogLevel::Warning, "got 1e-30"));
}

TEST_F(LifecycleTest, ExceptionInOneComponentIsLoggedAndOthersRun) {
    struct Thrower : Component {
        void Update() override { throw std::runtime_error("boom"); }
    };
    LogCapture log;
    GameObject* go = GameObject::Create("bad");
    go->AddComponent<Thrower>();
    // Created after the throwing object, so its Update shows that the pass went on past the
    // exception.
    AddProbe(GameObject::Create("good"), "G");
    engine.Frame(0.01f);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "Thrower on 'bad': boom"));
    Lines frames = Take();
    EXPECT_NE(std::find(frames.begin(), frames.end(), "G.Update"), frames.end());
}

TEST_F(LifecycleTest, ExecutionOrderRunsLowerNumbersFirst) {
    struct Early : Probe {
        // Created second but runs first, in Update and LateUpdate alike, so the order number
        // outranks the order of creation.
        int ExecutionOrder() const override { return -100; }
    };
    AddProbe(GameObject::Create("a"), "A", true);
    auto e = std::make_unique<Early>();
    e->label = "E";
    GameObject::Create("e")->AddComponent(std::move(e));
    engine.Frame(0.0f);
    Take();
    engine.Frame(0.0f);
    EXPECT_EQ(Take(), (Lines{"E.Update", "A.Update", "E.LateUpdate", "A.LateUpdate"}));
}

TEST_F(LifecycleTest, DelayedCallsRunInGameTimeEvenWhenDisabledAndDieWithTheComponent) {
    GameObject* go = GameObject::Create("a");
    Probe* p = AddProbe(go, "A", false);
    Take();
    int fired = 0;
    p->Invoke([&] { ++fired; }, 0.1f);
    p->Invoke([&] { fired += 10; }, 0.05f);
    p->SetEnabled(false);
    engine.Frame(0.04f);
    EXPECT_EQ(fired, 0);
    engine.Frame(0.02f);
    EXPECT_EQ(fired, 10);
    Time::SetTimeScale(0);
    engine.RunFrames(5, 0.1f);
    EXPECT_EQ(fired, 10) << "never fires while time is frozen";
    Time::SetTimeScale(1);
    engine.Frame(0.05f);
    EXPECT_EQ(fired, 11);
    p->Invoke([&] { fired += 100; }, 0.01f);
    Destroy(p);
    engine.Frame(0.05f);
    EXPECT_EQ(fired, 11);
}

// Uses no fixture, since the engine has to end inside the test for its shutdown to be observed.
TEST(EngineShutdownTest, QuitReachesEnabledComponentsBeforeTheyAreDestroyed) {
    struct QuitProbe : Component {
        std::vector<std::string>* out = nullptr;
        void OnApplicationQuit() override { out->push_back("quit"); }
        void OnDestroy() override { out->push_back("destroy"); }
    };
    // Declared outside the inner block, because the callbacks write to it while the engine is
    // being destroyed.
    std::vector<std::string> seen;
    {
        Engine engine;
        GameObject::Create("a")->AddComponent<QuitProbe>()->out = &seen;
        engine.Frame(0.01f);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"quit", "destroy"}));
}

TEST_F(LifecycleTest, FocusReachesEnabledComponentsOnly) {
    struct FocusProbe : Component {
        std::vector<bool> seen;
        void OnApplicationFocus(bool f) override { seen.push_back(f); }
    };
    auto* on = GameObject::Create("on")->AddComponent<FocusProbe>();
    auto* off = GameObject::Create("off")->AddComponent<FocusProbe>();
    off->gameObject()->SetActive(false);
    engine.SetFocus(false);
    engine.Frame(0.01f);
    // A frame separates the two changes, so each is delivered by itself.
    engine.SetFocus(true);
    engine.Frame(0.01f);
    EXPECT_EQ(on->seen, (std::vector<bool>{false, true}));
    EXPECT_TRUE(off->seen.empty());
}

TEST_F(LifecycleTest, FocusChangesOfOneFrameAllArriveInOrderWithoutRepeats) {
    struct FocusProbe : Component {
        std::vector<bool> seen;
        void OnApplicationFocus(bool f) override { seen.push_back(f); }
    };
    auto* probe = GameObject::Create("probe")->AddComponent<FocusProbe>();
    engine.SetFocus(true);  // already focused: nothing to tell
    engine.SetFocus(false);
    engine.SetFocus(false);
    engine.SetFocus(true);
    engine.Frame(0.01f);
    // The first call matches the current value and the second false matches the one just queued,
    // which leaves one loss and one regain for a single frame.
    EXPECT_EQ(probe->seen, (std::vector<bool>{false, true}));
}

TEST_F(LifecycleTest, AHeldFocusComesBackOnlyWithTheWindowsAndAfterTheLastRelease) {
    struct FocusProbe : Component {
        std::vector<bool> seen;
        void OnApplicationFocus(bool f) override { seen.push_back(f); }
    };
    auto* probe = GameObject::Create("probe")->AddComponent<FocusProbe>();
    engine.HoldFocus();
    engine.Frame(0.01f);
    engine.SetFocus(false);  // the window too, then back: still held
    engine.SetFocus(true);
    engine.HoldFocus();
    // Two holds less one release leaves one, so the window's return above can't bring the focus
    // back.
    engine.ReleaseFocus();
    engine.Frame(0.01f);
    EXPECT_EQ(probe->seen, (std::vector<bool>{false}));
    engine.SetFocus(false);
    engine.ReleaseFocus();  // released while the window is away: no focus yet
    engine.Frame(0.01f);
    EXPECT_EQ(probe->seen, (std::vector<bool>{false}));
    // The hold count stays at 0. At -1 the check for exactly zero holds would fail, and the regain
    // expected below would not arrive.
    engine.ReleaseFocus();  // one release too many changes nothing
    engine.SetFocus(true);
    engine.Frame(0.01f);
    EXPECT_EQ(probe->seen, (std::vector<bool>{false, true}));
}

}  // namespace
}  // namespace engine
