#include <gtest/gtest.h>

#include "driving/test_wheel.h"
#include "driving/truck_collision_sound.h"
#include "driving/wheel_collider_root_follower.h"
#include "platform/data/testing.h"
#include "platform/physics/wheel_collider.h"
#include "platform/render/render_system.h"
#include "platform/scene/game_object.h"

namespace game {
namespace {

TEST(TruckCollisionSoundTest, VolumeFollowsTheHitSpeed) {
    engine::TestEngine test;
    auto* sound = engine::GameObject::Create("truck")->AddComponent<TruckCollisionSound>();
    ASSERT_NE(sound->source(), nullptr) << "taken at creation, before any hit";
    EXPECT_FALSE(sound->source()->playOnAwake);
    struct Case {
        float min, max, speed, volume;
    };
    const Case cases[] = {{2, 20, 1.9f, -1}, {2, 20, 2, 0.1f}, {2, 20, 11, 0.5f},
                          {2, 20, 30, 1},    {5, 5, 5, 0.1f},  {5, 5, 40, 0.1f}};
    for (const auto& c : cases) {
        sound->minCollisionForce = c.min;
        sound->maxCollisionForce = c.max;
        EXPECT_FLOAT_EQ(sound->VolumeFor(c.speed), c.volume) << c.speed;
    }
    engine::Collision hit;
    hit.relativeVelocity = {0, 0, 30};
    sound->OnCollisionEnter(hit);  // no clip: nothing plays, nothing breaks
    EXPECT_FALSE(sound->source()->IsPlaying());
}

TEST(WheelColliderRootFollowerTest, KeepsOnlyTheBodysRoll) {
    engine::TestEngine test;
    auto* body = engine::GameObject::Create("body")->transform();
    body->SetPositionAndRotation({3, 1, -2}, engine::math::Euler(0, 90, 5));
    auto* follower =
        engine::GameObject::Create("follower")->AddComponent<WheelColliderRootFollower>();
    test.Step();  // without a body: nothing happens
    EXPECT_EQ(follower->transform()->position(), engine::Vector3(0, 0, 0));
    follower->truckBody = body;
    test.Step();
    const engine::Vector3 p = follower->transform()->position();
    EXPECT_NEAR(glm::length(p - engine::Vector3(3, 1, -2)), 0, 1e-4);
    const engine::Vector3 e = follower->transform()->EulerAngles();
    EXPECT_NEAR(e.x, 0, 1e-3);
    EXPECT_NEAR(e.y, 0, 1e-3);
    EXPECT_NEAR(e.z, 5, 1e-3);
}

TEST(TestWheelTest, DrawsAGreenSphereOfTheWheelRadius) {
    engine::TestEngine test;
    auto& render = test.engine().GetService<engine::RenderSystem>();
    // One-frame lines last until the frame is drawn: read them just before.
    std::vector<engine::DebugLine> drawn;
    auto& phase = test.engine().render_phase;
    phase.insert(phase.begin(), [&] { drawn = render.DebugLines(); });
    engine::GameObject* go = engine::GameObject::Create("wheel");
    go->AddComponent<TestWheel>();
    test.Step();
    EXPECT_TRUE(drawn.empty()) << "no wheel collider: no marker";
    go->AddComponent<engine::WheelCollider>()->radius = 0.45f;
    test.Step();
    ASSERT_FALSE(drawn.empty());
    for (const auto& line : drawn) {
        EXPECT_EQ(line.color, engine::Color::green());
        EXPECT_LE(glm::length(line.from), 0.4501f);
    }
}

}  // namespace
}  // namespace game
