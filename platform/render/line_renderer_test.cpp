#include "platform/render/line_renderer.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/data/testing.h"
#include "platform/scene/game_object.h"

namespace engine {
namespace {

// Distance from a point to the segment a-b.
float ToSegment(Vector3 p, Vector3 a, Vector3 b) {
    const Vector3 ab = b - a;
    // Projects p onto the line through a and b, then clamps, so a point past an end is measured
    // from that end. The two ends must differ, or this divides zero by zero.
    const float t = math::Clamp01(glm::dot(p - a, ab) / glm::dot(ab, ab));
    return glm::distance(p, a + ab * t);
}

class LineRendererTest : public ::testing::Test {
  protected:
    void SetUp() override {
        line_ = GameObject::Create("Route")->AddComponent<LineRenderer>();
        line_->SetWidth(2);
    }
    // Geometry seen from straight above.
    DrawCollector Build() {
        DrawCollector out;
        line_->BuildGeometry({0, 100, 0}, {0, -1, 0}, true, out);
        return out;
    }
    // Members are constructed before SetUp runs, so the engine already exists when the object is
    // created there.
    TestEngine te_;
    LineRenderer* line_ = nullptr;
};

TEST_F(LineRendererTest, PointsCanBeCountedSetAndReplaced) {
    line_->SetPositionCount(3);
    line_->SetPosition(2, {1, 2, 3});
    EXPECT_EQ(line_->GetPosition(2), Vector3(1, 2, 3));
    EXPECT_EQ(line_->GetPosition(0), Vector3(0));
    Log::SetTerminalOutput(false);
    LogCapture log;
    line_->SetPosition(3, {9, 9, 9});
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    Log::SetTerminalOutput(true);
    line_->SetPositionCount(-4);
    EXPECT_EQ(line_->PositionCount(), 0);
    line_->SetPositions({{0, 0, 0}, {1, 0, 0}});
    EXPECT_EQ(line_->PositionCount(), 2);
    line_->SetEnabled(false);
    EXPECT_EQ(line_->PositionCount(), 2);
}

TEST_F(LineRendererTest, FewerThanTwoDistinctPointsDrawNothing) {
    // No point, one point and two equal points: none of these gives a direction to lay a ribbon
    // along.
    for (const std::vector<Vector3>& points :
         {std::vector<Vector3>{}, {{1, 0, 0}}, {{1, 0, 0}, {1, 0, 0}}}) {
        line_->SetPositions(points);
        EXPECT_TRUE(Build().indices.empty());
        BoundingBox b;
        EXPECT_FALSE(line_->GetWorldBounds(&b));
    }
}

TEST_F(LineRendererTest, ASegmentIsARibbonFacingTheCamera) {
    line_->SetPositions({{0, 0, 0}, {10, 0, 0}});
    const DrawCollector out = Build();
    // Both checks are fatal because the index loop below reads three entries at a time.
    ASSERT_EQ(out.indices.size() % 3, 0u);
    ASSERT_FALSE(out.indices.empty());
    for (const DrawVertex& v : out.vertices) {
        EXPECT_NEAR(v.position.y, 0, 1e-5f);
        EXPECT_LE(ToSegment(v.position, {0, 0, 0}, {10, 0, 0}), 1 + 1e-4f);
    }
    for (size_t i = 0; i < out.indices.size(); i += 3) {
        const Vector3 a = out.vertices[out.indices[i]].position;
        const Vector3 n = glm::cross(out.vertices[out.indices[i + 1]].position - a,
                                     out.vertices[out.indices[i + 2]].position - a);
        // The cross product is parallel to y just when its y part is as long as the whole vector.
        // Taking the absolute value accepts either winding.
        EXPECT_NEAR(std::fabs(n.y), glm::length(n), 1e-4f);
    }
    // It spans the full width across the line.
    float lo = 0, hi = 0;
    for (const DrawVertex& v : out.vertices) {
        lo = std::min(lo, v.position.z);
        hi = std::max(hi, v.position.z);
    }
    EXPECT_NEAR(lo, -1, 1e-4f);
    EXPECT_NEAR(hi, 1, 1e-4f);
}

TEST_F(LineRendererTest, CapsReachHalfAWidthBeyondTheEnds) {
    line_->SetPositions({{0, 0, 0}, {10, 0, 0}});
    float before = 0, after = 0;
    for (const DrawVertex& v : Build().vertices)
        before = std::max(before, v.position.x);
    // One extra vertex sits straight out from each end.
    line_->numCapVertices = 1;
    const DrawCollector capped = Build();
    for (const DrawVertex& v : capped.vertices)
        after = std::max(after, v.position.x);
    EXPECT_NEAR(before, 10, 1e-4f);
    // The end at x = 10 plus half of the width 2 gives 11.
    EXPECT_NEAR(after, 11, 1e-4f);
}

TEST_F(LineRendererTest, CornersFillTheOuterSideOfABend) {
    line_->SetPositions({{0, 0, 0}, {10, 0, 0}, {10, 0, 10}});
    line_->numCornerVertices = 1;
    // The bend turns toward +z, so the gap opens at (10, 0, -1)..(11, 0, 0); the fan's extra
    // vertex sits half a width out, between the two.
    bool outer = false, inner = false;
    for (const DrawVertex& v : Build().vertices) {
        // The corner (10, 0, 0) moved one unit along the outward diagonal shifts by 1/√2 ≈ 0.7071
        // on each axis. The second point is its mirror image on the inner side, where no vertex
        // may appear.
        outer = outer || glm::distance(v.position, Vector3(10.7071f, 0, -0.7071f)) < 1e-3f;
        inner = inner || glm::distance(v.position, Vector3(9.2929f, 0, 0.7071f)) < 1e-3f;
    }
    EXPECT_TRUE(outer);
    EXPECT_FALSE(inner);
}

TEST_F(LineRendererTest, WidthAndColourRunFromStartToEnd) {
    line_->startWidth = 2;
    line_->endWidth = 0;
    line_->startColor = Color::red();
    line_->endColor = Color::blue();
    line_->SetPositions({{0, 0, 0}, {10, 0, 0}});
    for (const DrawVertex& v : Build().vertices) {
        // Only the two ends are checked, since the colours there are unmixed; with an end width of
        // 0, the far vertices must also meet on z = 0.
        if (v.position.x > 9.99f) {
            EXPECT_NEAR(v.position.z, 0, 1e-4f);
            EXPECT_EQ(v.color, (Color32{0, 0, 255, 255}));
        }
        if (v.position.x < 0.01f) {
            EXPECT_EQ(v.color, (Color32{255, 0, 0, 255}));
        }
    }
}

TEST_F(LineRendererTest, LocalPointsFollowTheObject) {
    line_->useWorldSpace = false;
    line_->transform()->SetPosition({0, 0, 50});
    line_->SetPositions({{0, 0, 0}, {10, 0, 0}});
    BoundingBox b;
    ASSERT_TRUE(line_->GetWorldBounds(&b));
    EXPECT_NEAR(b.center.z, 50, 1e-4f);
    EXPECT_NEAR(b.center.x, 5, 1e-4f);
}

}  // namespace
}  // namespace engine
