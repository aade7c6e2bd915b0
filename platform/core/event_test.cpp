#include "platform/core/event.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace engine {
namespace {

// Destroy only marks the object; its storage lives on until the end of the scope. `out` must be
// set before OnValue can run.
struct Owner : Object {
    std::vector<std::string>* out = nullptr;
    void OnValue(int v) { out->push_back("owner " + std::to_string(v)); }
    void Destroy() { MarkDestroyed(); }
};

TEST(EventTest, SceneListenersRunFirstThenCodeListenersInOrderOverASnapshot) {
    std::vector<std::string> out;
    Event<int> e;
    e.AddListener([&](int v) { out.push_back("code1 " + std::to_string(v)); });
    e.AddPersistentListener([&](int v) { out.push_back("scene " + std::to_string(v)); }, nullptr);
    e.AddListener([&](int) {
        out.push_back("code2");
        // Added while Invoke is running, so "late" must be missing from this round's output.
        e.AddListener([&](int) { out.push_back("late"); });
    });
    e.Invoke(7);
    EXPECT_EQ(out, (std::vector<std::string>{"scene 7", "code1 7", "code2"}));
}

TEST(EventTest, DestroyedOwnersAreSkippedAndExceptionsDoNotStopTheRest) {
    std::vector<std::string> out;
    Owner alive, dead;
    alive.out = dead.out = &out;
    Event<int> e;
    e.AddListener(&dead, &Owner::OnValue);
    // Sits between the two owners, so "owner 1" shows that the invocation went on after the throw.
    e.AddListener([](int) { throw std::runtime_error("bad listener"); });
    e.AddListener(&alive, &Owner::OnValue);
    dead.Destroy();
    LogCapture log;
    e.Invoke(1);
    EXPECT_EQ(out, (std::vector<std::string>{"owner 1"}));
    EXPECT_TRUE(log.HasContaining(LogLevel::Error, "bad listener"));
}

TEST(EventTest, RemovalByOwnerAndMethodAndRemoveAllKeepsSceneListeners) {
    std::vector<std::string> out;
    Owner a, b;
    a.out = b.out = &out;
    Event<int> e;
    e.AddPersistentListener([&](int) { out.push_back("scene"); }, nullptr);
    e.AddListener(&a, &Owner::OnValue);
    e.AddListener(&b, &Owner::OnValue);
    e.RemoveListener(&a, &Owner::OnValue);
    e.Invoke(2);
    EXPECT_EQ(out, (std::vector<std::string>{"scene", "owner 2"}));
    out.clear();
    e.RemoveAllListeners();
    e.Invoke(3);
    EXPECT_EQ(out, (std::vector<std::string>{"scene"}));
    EXPECT_EQ(e.PersistentListenerCount(), 1u);
}

TEST(EventTest, ListenersOfDestroyedOwnersAreDroppedWhenTheNextIsAdded) {
    std::vector<std::string> out;
    Event<int> e;
    Owner kept;
    kept.out = &out;
    e.AddListener(&kept, &Owner::OnValue);
    // An event that outlives its listeners' owners, one round of owners after another.
    for (int round = 0; round < 3; ++round) {
        Owner gone;
        gone.out = &out;
        e.AddListener(&gone, &Owner::OnValue);
        e.AddPersistentListener([&](int) { out.push_back("gone's scene listener"); }, &gone);
        gone.Destroy();
    }
    e.AddListener([&](int v) { out.push_back("last " + std::to_string(v)); });
    EXPECT_EQ(e.CodeListenerCount(), 2u);
    EXPECT_EQ(e.PersistentListenerCount(), 0u);
    e.Invoke(4);
    EXPECT_EQ(out, (std::vector<std::string>{"owner 4", "last 4"}));
}

}  // namespace
}  // namespace engine
