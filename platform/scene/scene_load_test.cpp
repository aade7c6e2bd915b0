#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/core/log.h"
#include "platform/scene/engine.h"
#include "platform/scene/test_probe.h"

namespace engine {
namespace {

using testing::Probe;
using Lines = std::vector<std::string>;

// Builds scenes from code: each scene is a function that makes dormant objects.
class CodeSceneLoader : public SceneLoader {
  public:
    using Builder = std::function<void(World&, std::vector<GameObject*>&)>;
    std::map<std::string, Builder> scenes;
    // Counts successful Prepare calls, so tests can tell that a scene was prepared just once.
    int prepared = 0;

    // Carries the builder from Prepare to Build, which may run in a later frame.
    struct Prepared : PreparedScene {
        Builder build;
    };
    std::shared_ptr<PreparedScene> Prepare(const std::string& name, std::string* error) override {
        auto it = scenes.find(name);
        if (it == scenes.end()) {
            *error = "no such scene";
            return nullptr;
        }
        ++prepared;
        auto p = std::make_shared<Prepared>();
        p->build = it->second;
        return p;
    }
    bool Build(PreparedScene& prepared_scene, World& world, std::vector<GameObject*>* created,
               std::string*) override {
        // The cast holds because Prepare returns no other type of prepared scene.
        static_cast<Prepared&>(prepared_scene).build(world, *created);
        return true;
    }
};

Probe* DormantProbe(World& w, std::vector<GameObject*>& out, const std::string& label,
                    bool active = true) {
    GameObject* go = w.CreateDormant(label, nullptr, active);
    auto p = std::make_unique<Probe>();
    // The label is set before the probe is added, so whatever it journals from then on carries the
    // right name.
    p->label = label;
    p->record_frames = false;
    // Ownership moves to the object; the raw pointer is kept for the caller.
    auto* raw = static_cast<Probe*>(go->AddComponent(std::move(p)));
    out.push_back(go);
    return raw;
}

class SceneLoadTest : public ::testing::Test {
  protected:
    SceneLoadTest() : engine(Options()) {
        engine.scenes().SetLoader(&loader);
        loader.scenes["First"] = [](World& w, std::vector<GameObject*>& out) {
            DormantProbe(w, out, "A");
            DormantProbe(w, out, "B");
        };
        loader.scenes["Second"] = [](World& w, std::vector<GameObject*>& out) {
            DormantProbe(w, out, "C");
        };
        Probe::Journal().clear();
    }
    static EngineOptions Options() {
        EngineOptions o;
        o.project.scenes = {"First", "Second"};
        o.project.file = "assets/project.json";
        return o;
    }
    Lines Take() {
        Lines out = Probe::Journal();
        Probe::Journal().clear();
        return out;
    }
    // Declared before the engine, and so destroyed after it: the engine holds a pointer to the
    // loader for its whole life.
    CodeSceneLoader loader;
    Engine engine;
};

TEST_F(SceneLoadTest, LoadReplacesTheOldSceneButKeepsObjectsMarkedToStay) {
    ASSERT_TRUE(SceneManager::LoadScene("First"));
    EXPECT_EQ(Take(), (Lines{"A.Awake", "A.OnEnable", "B.Awake", "B.OnEnable"}));
    GameObject* kept = GameObject::Create("kept");
    auto p = std::make_unique<Probe>();
    p->label = "K";
    p->record_frames = false;
    kept->AddComponent(std::move(p));
    // Takes the object out of the scene's fate; without this the load below would destroy it along
    // with A and B.
    DontDestroyOnLoad(kept);
    // Runs the pending Start calls, so that their lines can be dropped before the load under test.
    engine.Frame(0.01f);
    Take();

    ASSERT_TRUE(SceneManager::LoadScene(1));
    // The old scene is torn down completely, object by object, before the first new object wakes.
    EXPECT_EQ(Take(), (Lines{"A.OnDisable", "A.OnDestroy", "B.OnDisable", "B.OnDestroy", "C.Awake",
                             "C.OnEnable"}));
    EXPECT_EQ(SceneManager::GetActiveScene()->name, "Second");
    EXPECT_EQ(SceneManager::GetActiveScene()->build_index, 1);
    engine.Frame(0.01f);
    EXPECT_EQ(Take(), (Lines{"C.Start"})) << "the kept object is untouched";
    auto probes = FindObjectsOfType<Probe>(true);
    // The two are K, which was kept, and C from the new scene; A and B are gone.
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(probes[0]->label, "K") << "kept objects list first";
}

TEST_F(SceneLoadTest, UnknownScenesAreRefusedWithAnError) {
    LogCapture log;
    EXPECT_FALSE(SceneManager::LoadScene("Nowhere"));
    // The list has two scenes, so 7 lies past its end, as -1 below lies before its start.
    EXPECT_FALSE(SceneManager::LoadScene(7));
    EXPECT_EQ(SceneManager::LoadSceneAsync("Nowhere"), nullptr);
    EXPECT_EQ(SceneManager::LoadSceneAsync(-1), nullptr);
    // Four refused calls, one error each, for both ways of loading and both ways of naming a
    // scene.
    EXPECT_EQ(log.Count(LogLevel::Error), 4u);
    EXPECT_TRUE(log.HasContaining(LogLevel::Error,
                                  "Scene 'Nowhere' couldn't be loaded: it is not listed in "
                                  "assets/project.json (its scenes: First, Second)"));
}

TEST_F(SceneLoadTest, AsyncLoadHoldsAtNinetyPercentUntilActivationIsAllowed) {
    SceneManager::LoadScene("First");
    Take();
    auto op = SceneManager::LoadSceneAsync("Second");
    ASSERT_NE(op, nullptr);
    op->allowSceneActivation = false;
    EXPECT_FLOAT_EQ(op->progress(), 0.0f);
    engine.RunFrames(5, 0.01f);
    EXPECT_FLOAT_EQ(op->progress(), 0.9f);
    EXPECT_FALSE(op->IsDone());
    EXPECT_EQ(Take(), (Lines{"A.Start", "B.Start"})) << "the old scene runs on meanwhile";
    op->allowSceneActivation = true;
    engine.Frame(0.01f);
    EXPECT_TRUE(op->IsDone());
    EXPECT_FLOAT_EQ(op->progress(), 1.0f);
    EXPECT_EQ(Take(), (Lines{"A.OnDisable", "A.OnDestroy", "B.OnDisable", "B.OnDestroy", "C.Awake",
                             "C.OnEnable", "C.Start"}));
    EXPECT_EQ(loader.prepared, 2);
}

TEST_F(SceneLoadTest, PreparationFramesRaiseTheProgressInEqualSteps) {
    SceneManager::LoadScene("First");
    engine.scenes().SetPreparationFrames(3);
    auto op = SceneManager::LoadSceneAsync("Second");
    ASSERT_NE(op, nullptr);
    op->allowSceneActivation = false;
    std::vector<float> seen;
    for (int i = 0; i < 4; ++i) {
        engine.Frame(0.01f);
        seen.push_back(op->progress());
    }
    EXPECT_FLOAT_EQ(seen[0], 0.3f);
    EXPECT_FLOAT_EQ(seen[1], 0.6f);
    EXPECT_FLOAT_EQ(seen[2], 0.9f);
    EXPECT_FLOAT_EQ(seen[3], 0.9f) << "held";
    EXPECT_EQ(loader.prepared, 2) << "read once, in the last frame of the preparation";
    op->allowSceneActivation = true;
    engine.Frame(0.01f);
    EXPECT_TRUE(op->IsDone());
    EXPECT_EQ(SceneManager::GetActiveScene()->name, "Second");
}

// The flag belongs to the caller and must stay alive until the routine ends; the operation is kept
// alive by the shared pointer in the coroutine's frame.
Routine WaitForLoad(std::shared_ptr<SceneLoadOperation> op, bool* done) {
    co_await WaitFor(op);
    *done = true;
}

TEST_F(SceneLoadTest, KeptRoutineWaitsForAnAsyncLoad) {
    SceneManager::LoadScene("First");
    GameObject* kept = GameObject::Create("kept");
    auto* host = kept->AddComponent<Probe>();
    // The routine's host has to survive the load, since destroying its object would stop the
    // routine before it could set the flag.
    DontDestroyOnLoad(kept);
    bool done = false;
    host->StartRoutine(WaitForLoad(SceneManager::LoadSceneAsync("Second"), &done));
    engine.Frame(0.01f);
    EXPECT_FALSE(done);
    // By the end of the second frame the new scene is active and the routine has been resumed.
    engine.Frame(0.01f);
    EXPECT_TRUE(done);
    EXPECT_EQ(SceneManager::GetActiveScene()->name, "Second");
}

}  // namespace
}  // namespace engine
