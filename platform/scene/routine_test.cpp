#include <gtest/gtest.h>

#include <stdexcept>

#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/test_probe.h"

namespace engine {
namespace {

using testing::AddProbe;
using testing::Probe;
using Lines = std::vector<std::string>;

class RoutineTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Probe::Journal().clear();
        go = GameObject::Create("host");
        host = AddProbe(go, "H");
        // A frame of zero length gets the probe's first-frame calls over with; the clear after it
        // drops them, so a test's journal starts with its own events.
        engine.Frame(0.0f);
        Probe::Journal().clear();
    }
    Lines Take() {
        Lines out = Probe::Journal();
        Probe::Journal().clear();
        return out;
    }
    static void Note(const std::string& s) { Probe::Journal().push_back(s); }

    Engine engine;
    GameObject* go = nullptr;
    Probe* host = nullptr;
};

// The name is taken by value because the coroutine outlives the call; a reference to the caller's
// temporary would dangle after the first wait.
Routine Waits(std::string name) {
    Probe::Journal().push_back(name + ".begin");
    co_await NextFrame();
    Probe::Journal().push_back(name + ".frame");
    co_await WaitForEndOfFrame();
    Probe::Journal().push_back(name + ".eof");
    co_await WaitForFixedUpdate();
    Probe::Journal().push_back(name + ".fixed");
}

TEST_F(RoutineTest, RunsToFirstWaitThenResumesAtEachWaitsPhase) {
    host->StartRoutine(Waits("r"));
    EXPECT_EQ(Take(), (Lines{"r.begin"}));
    engine.Frame(0.01f);  // no fixed step in this frame
    // The end-of-frame wait is made during this frame's earlier phase, so it is met in the same
    // frame, after LateUpdate.
    EXPECT_EQ(Take(), (Lines{"H.Update", "r.frame", "H.LateUpdate", "r.eof"}));
    // The two frames add up to 0.02, the default fixed step, so one fixed step runs here, ahead of
    // Update.
    engine.Frame(0.01f);
    EXPECT_EQ(Take(), (Lines{"H.FixedUpdate", "r.fixed", "H.Update", "H.LateUpdate"}));
}

Routine Timed(float scaled, float real) {
    co_await WaitForSeconds(scaled);
    Probe::Journal().push_back("scaled");
    co_await WaitForSecondsRealtime(real);
    Probe::Journal().push_back("real");
}

TEST_F(RoutineTest, ScaledWaitsStopAtTimeScaleZeroAndRealWaitsDoNot) {
    host->record_frames = false;
    host->StartRoutine(Timed(0.1f, 0.1f));
    engine.Frame(0.06f);
    Time::SetTimeScale(0);
    engine.RunFrames(5, 0.06f);
    EXPECT_TRUE(Take().empty());
    Time::SetTimeScale(1);
    engine.Frame(0.05f);
    EXPECT_EQ(Take(), (Lines{"scaled"}));
    Time::SetTimeScale(0);
    engine.Frame(0.06f);
    engine.Frame(0.05f);
    EXPECT_EQ(Take(), (Lines{"real"}));
}

Routine Inner(std::string name) {
    Probe::Journal().push_back(name + ".in");
    co_await NextFrame();
    co_await NextFrame();
    Probe::Journal().push_back(name + ".out");
}

Routine Outer() {
    co_await Inner("a");
    Probe::Journal().push_back("outer.after");
}

TEST_F(RoutineTest, InlineRoutineResumesItsCallerAndStopsWithIt) {
    host->record_frames = false;
    auto h = host->StartRoutine(Outer());
    // Each frame meets one of Inner's two waits. After the second, Inner ends and Outer goes on
    // within the same resume, with no frame in between.
    engine.RunFrames(2, 0.01f);
    EXPECT_EQ(Take(), (Lines{"a.in", "a.out", "outer.after"}));
    EXPECT_FALSE(h.running());

    h = host->StartRoutine(Outer());
    engine.Frame(0.01f);
    // The routine is stopped between Inner's two waits. Both frames are destroyed together, so
    // neither a.out nor outer.after is written.
    host->StopRoutine(h);
    engine.RunFrames(3, 0.01f);
    EXPECT_EQ(Take(), (Lines{"a.in"}));
    host->StopRoutine(h);  // stopping a stopped routine is harmless
}

Routine Child(int frames) {
    for (int i = 0; i < frames; ++i)
        co_await NextFrame();
    Probe::Journal().push_back("child.done");
}

Routine Waiter(RoutineHandle child) {
    co_await WaitFor(child);
    Probe::Journal().push_back("waiter.resumed");
}

TEST_F(RoutineTest, IndependentRoutineSurvivesItsWaiterAndWakesItAtOnce) {
    host->record_frames = false;
    auto child = host->StartRoutine(Child(2));
    host->StartRoutine(Waiter(child));
    // The child ends in the second frame and its waiter resumes in that same frame, not in a
    // third.
    engine.RunFrames(2, 0.01f);
    EXPECT_EQ(Take(), (Lines{"child.done", "waiter.resumed"}));

    child = host->StartRoutine(Child(2));
    auto waiter = host->StartRoutine(Waiter(child));
    // The child is a task of its own, so stopping the routine that waits for it leaves it running.
    host->StopRoutine(waiter);
    engine.RunFrames(2, 0.01f);
    EXPECT_EQ(Take(), (Lines{"child.done"}));
}

// Lets a test choose the moment at which the operation completes.
class FakeOperation : public AsyncOperation {
  public:
    void Finish() { SetDone(); }
};

Routine AwaitOperation(std::shared_ptr<AsyncOperation> op) {
    co_await WaitFor(op);
    Probe::Journal().push_back("op.done");
}

TEST_F(RoutineTest, WaitsForAnAsynchronousOperation) {
    host->record_frames = false;
    auto op = std::make_shared<FakeOperation>();
    host->StartRoutine(AwaitOperation(op));
    engine.RunFrames(3, 0.01f);
    EXPECT_TRUE(Take().empty());
    op->Finish();
    // Completion wakes nobody by itself; the next frame's pass asks isDone and resumes the
    // routine.
    engine.Frame(0.01f);
    EXPECT_EQ(Take(), (Lines{"op.done"}));
}

Routine Forever() {
    for (;;) {
        Probe::Journal().push_back("tick");
        co_await NextFrame();
    }
}

TEST_F(RoutineTest, DeactivationAndDestroyStopRoutinesButDisablingDoesNot) {
    host->record_frames = false;
    host->StartRoutine(Forever());
    host->SetEnabled(false);
    engine.Frame(0.01f);
    EXPECT_EQ(Take(), (Lines{"tick", "H.OnDisable", "tick"}));
    host->SetEnabled(true);
    go->SetActive(false);
    go->SetActive(true);
    engine.Frame(0.01f);
    EXPECT_EQ(Take(), (Lines{"H.OnEnable", "H.OnDisable", "H.OnEnable"}));

    host->StartRoutine(Forever());
    Destroy(go);
    engine.Frame(0.01f);
    EXPECT_EQ(Take(), (Lines{"tick", "H.OnDisable", "H.OnDestroy"}));
}

Routine DeactivatesItsOwnObject(GameObject* go) {
    Probe::Journal().push_back("before");
    // The routine is running at this point, so it is only flagged as stopped. It carries on to its
    // next wait, which is why "after" is still written, and is discarded there.
    go->SetActive(false);
    Probe::Journal().push_back("after");
    co_await NextFrame();
    Probe::Journal().push_back("never");
}

TEST_F(RoutineTest, RoutineThatDeactivatesItsObjectNeverResumes) {
    host->record_frames = false;
    host->StartRoutine(DeactivatesItsOwnObject(go));
    go->SetActive(true);
    engine.RunFrames(2, 0.01f);
    EXPECT_EQ(Take(), (Lines{"before", "H.OnDisable", "after", "H.OnEnable"}));
}

TEST_F(RoutineTest, StartOnInactiveObjectIsRefusedWithAnError) {
    LogCapture log;
    go->SetActive(false);
    auto h = host->StartRoutine(Forever());
    EXPECT_FALSE(h.running());
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    Take();
    go->SetActive(true);
    engine.Frame(0.01f);
    // Only ticks are counted, since the probe's frame recording is left on and its own lines are
    // in the journal too.
    EXPECT_EQ(std::count(Probe::Journal().begin(), Probe::Journal().end(), "tick"), 0);
}

// The wait comes first so that the exception is raised during an engine frame and not inside
// StartRoutine.
Routine Throws() {
    co_await NextFrame();
    throw std::runtime_error("kaput");
}

Routine ThrowsInside() {
    // The exception is kept in the inner routine's promise and raised again here, so the line
    // below is skipped and the error ends up with the outer routine, where it is logged.
    co_await Throws();
    Probe::Journal().push_back("unreachable");
}

TEST_F(RoutineTest, ExceptionEndsOnlyThatRoutineAndIsLogged) {
    host->record_frames = false;
    LogCapture log;
    host->StartRoutine(ThrowsInside());
    host->StartRoutine(Forever());
    engine.RunFrames(2, 0.01f);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "Probe on 'host': kaput"));
    // One tick at the start and one in each of the two frames: the failing routine does not
    // disturb the other.
    EXPECT_EQ(Take(), (Lines{"tick", "tick", "tick"}));
}

TEST_F(RoutineTest, StopAllRoutinesStopsNestedOnes) {
    host->record_frames = false;
    host->StartRoutine(Outer());
    host->StartRoutine(Forever());
    host->StopAllRoutines();
    engine.RunFrames(3, 0.01f);
    EXPECT_EQ(Take(), (Lines{"a.in", "tick"}));
    // Outer and its inline Inner count as one task, Forever as another; both have left the
    // scheduler's list.
    EXPECT_EQ(engine.routines().count(), 0u);
}

}  // namespace
}  // namespace engine
