#include <gtest/gtest.h>

#include <random>

#include "platform/data/testing.h"
#include "platform/physics/physics.h"
#include "platform/physics/physics_test_scene.h"

namespace engine {
namespace {

// Downward rays onto wide static slabs: each must hit, close to the top face. Both ray casts
// Bullet offers fail one of these on their own (thin slabs slipped through, huge ones gave hits
// a quarter metre off).
TEST(RayPrecisionTest, DownwardRaysHitThinAndHugeSlabs) {
    struct Case {
        float width, thickness, tolerance;
    };
    const Case cases[] = {{292, 0.12f, 0.05f}, {292, 0.3f, 0.01f}, {2000, 1, 0.01f}};
    for (const auto& c : cases) {
        TestEngine test;
        physics_test::MakeStaticBox({0, -c.thickness / 2, 0}, {c.width, c.thickness, c.width});
        test.Step(1, 0.02f);
        std::mt19937 rng(1);
        std::uniform_real_distribution<float> spread(-0.45f * c.width, 0.45f * c.width);
        int misses = 0;
        float worst = 0;
        for (int i = 0; i < 300; ++i) {
            RaycastHit hit;
            if (!Physics::Raycast({spread(rng), 0.4f, spread(rng)}, {0, -1, 0}, hit, 1.0f))
                ++misses;
            else
                worst = std::max(worst, std::abs(hit.point.y));
        }
        EXPECT_EQ(misses, 0) << c.width << " x " << c.thickness;
        EXPECT_LT(worst, c.tolerance) << c.width << " x " << c.thickness;
    }
}

}  // namespace
}  // namespace engine
