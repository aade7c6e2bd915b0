/*
 * Pins down the conventions of the math functions, such as rotation order, axis directions and
 * angle ranges, and their results for zero, NaN, infinite and extreme input. Many tests loop over
 * a table of cases and print the inputs when one fails. Where two rotations need only match
 * closely, the angle between them is measured, because a quaternion and its negative are the same
 * turn. Exact equality is kept for results that must not be off by rounding, such as landing on a
 * target or falling back to the identity. The tests share only constants and stateless helpers, so
 * they can run in any order.
 */
#include "platform/core/math.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace engine {
namespace {

using namespace engine::math;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Uses EXPECT so that all components are reported in one run. A NaN component fails, and a
// tolerance of 0 asks for exact equality.
void ExpectNear(Vector3 actual, Vector3 expected, float tolerance, const char* label = "") {
    EXPECT_NEAR(actual.x, expected.x, tolerance) << label;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << label;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << label;
}

bool IsFinite(Vector3 v) {
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

bool IsFiniteUnit(Quaternion q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w) &&
           std::abs(glm::length(q) - 1) < 1e-5f;
}

// In degrees, and blind to the sign of either quaternion, as Angle is.
float SameRotationError(Quaternion a, Quaternion b) {
    return Angle(a, b);
}

TEST(MathTest, EulerTurnsForwardAndBack) {
    const Vector3 cases[] = {{0, 0, 0},     {0, 90, 0},   {30, 0, 0}, {-30, 45, 0},
                             {10, -120, 0}, {80, 200, 0}, {45, 45, 0}};
    for (Vector3 e : cases) {
        const float p = e.x * kDeg2Rad;
        const float y = e.y * kDeg2Rad;
        const Quaternion q = Euler(e);
        // The expected direction comes from plain trigonometry rather than quaternions, so it
        // checks Euler independently: yaw 90 gives (1, 0, 0), and pitch 30 gives y = -0.5.
        const Vector3 forward(std::cos(p) * std::sin(y), -std::sin(p), std::cos(p) * std::cos(y));
        ExpectNear(q * Vector3(0, 0, 1), forward, 1e-5f);
        ExpectNear(q * Vector3(0, 0, -1), -forward, 1e-5f);
        EXPECT_TRUE(IsFiniteUnit(q));
    }
    // Positive yaw turns forward toward +x; positive pitch tips it down.
    EXPECT_GT((Euler(0, 10, 0) * Vector3(0, 0, 1)).x, 0);
    EXPECT_LT((Euler(10, 0, 0) * Vector3(0, 0, 1)).y, 0);
}

TEST(MathTest, EulerAppliesRollThenPitchThenYaw) {
    const Quaternion q = Euler(20, 70, 35);
    // Built from single-axis turns, with roll on the right because the rightmost factor acts
    // first.
    const Quaternion composed = Euler(0, 70, 0) * Euler(20, 0, 0) * Euler(0, 0, 35);
    EXPECT_LT(SameRotationError(q, composed), 0.01f);
    // Fixes the sense of roll: a positive quarter turn takes +x to +y.
    ExpectNear(Euler(0, 0, 90) * Vector3(1, 0, 0), Vector3(0, 1, 0), 1e-5f);
    // Roll first keeps the roll axis on forward: (0,0,1) is only pitched and yawed.
    ExpectNear(Euler(20, 70, 35) * Vector3(0, 0, 1), Euler(20, 70, 0) * Vector3(0, 0, 1), 1e-5f);
}

TEST(MathTest, EulerAnglesReadsBackInto0To360) {
    struct Case {
        Vector3 angles;
        Vector3 expected;
    };
    // Negative angles come back with 360 added, so -10 reads as 350. The cases at pitch 90 and -90
    // have no roll, so their yaw survives the branch that forces roll to 0.
    const Case cases[] = {
        {{0, 90, 5}, {0, 90, 5}},           {{0, 0, 0}, {0, 0, 0}},
        {{10, 20, 30}, {10, 20, 30}},       {{-10, -20, -30}, {350, 340, 330}},
        {{0, 370, 0}, {0, 10, 0}},          {{45, 180, 0}, {45, 180, 0}},
        {{-60, 270, 179}, {300, 270, 179}}, {{90, 30, 0}, {90, 30, 0}},
        {{-90, 200, 0}, {270, 200, 0}},
    };
    for (const Case& c : cases) {
        const Vector3 read = EulerAngles(Euler(c.angles));
        for (int i = 0; i < 3; ++i) {
            // The range needs its own check, since the wrapped comparison below would accept 360
            // in place of 0.
            EXPECT_GE(read[i], 0.0f);
            EXPECT_LT(read[i], 360.0f);
            // Compare as angles so 359.99 and 0 agree.
            EXPECT_NEAR(DeltaAngle(read[i], c.expected[i]), 0, 0.05f)
                << c.angles.x << " " << c.angles.y << " " << c.angles.z << " axis " << i;
        }
    }
}

TEST(MathTest, EulerAnglesRebuildTheSameRotation) {
    // Several of these read back as different angles for the same turn, so the rotations are
    // compared instead. Pitch 120, yaw 40, roll 10, for example, reads as about 60, 220, 190,
    // because the pitch comes from an arcsine.
    const Vector3 cases[] = {{90, 30, 20},  {-90, 10, 50},   {89.99f, 0, 0},
                             {120, 40, 10}, {0, -0.001f, 0}, {200, 300, 100}};
    for (Vector3 e : cases) {
        const Quaternion q = Euler(e);
        const Vector3 read = EulerAngles(q);
        EXPECT_LT(SameRotationError(Euler(read), q), 0.1f) << e.x << " " << e.y << " " << e.z;
    }
    // An all-zero quaternion is normalized to the identity first, hence the zero angles.
    EXPECT_EQ(EulerAngles(Quaternion(0, 0, 0, 0)), Vector3(0));
}

TEST(MathTest, AngleAxisMatchesEulerAndIgnoresAxisLength) {
    // The axis has length 5, which must not scale the turn.
    EXPECT_LT(Angle(AngleAxis(90, Vector3(0, 5, 0)), Euler(0, 90, 0)), 0.01f);
    EXPECT_LT(Angle(AngleAxis(-30, Vector3(1, 0, 0)), Euler(-30, 0, 0)), 0.01f);
    // None of these axes has a usable direction, so the result must be exactly the identity.
    for (Vector3 axis : {Vector3(0), Vector3(kNaN, 0, 0), Vector3(kInf, 0, 0)}) {
        EXPECT_EQ(AngleAxis(45, axis), Identity());
    }
}

TEST(MathTest, LookRotationPointsForwardWithUpAbove) {
    const Vector3 forwards[] = {{0, 0, 1}, {1, 0, 0}, {0, 0, -1}, {3, 4, 5}, {-1, -2, 0.5f}};
    for (Vector3 f : forwards) {
        const Quaternion q = LookRotation(f);
        EXPECT_TRUE(IsFiniteUnit(q));
        ExpectNear(q * Vector3(0, 0, 1), Normalize(f), 1e-5f);
        const Vector3 up = q * Vector3(0, 1, 0);
        EXPECT_GT(up.y, 0);
        // A level right axis means that no roll was added about forward.
        EXPECT_NEAR(glm::dot(q * Vector3(1, 0, 0), Vector3(0, 1, 0)), 0, 1e-5f);
    }
    EXPECT_LT(Angle(LookRotation(Vector3(1, 0, 1)), Euler(0, 45, 0)), 0.01f);
    // With up along +x, the y axis must swing over to +x, which is a roll of -90.
    EXPECT_LT(Angle(LookRotation(Vector3(0, 0, 1), Vector3(1, 0, 0)), Euler(0, 0, -90)), 0.01f);
}

TEST(MathTest, LookRotationStaysFiniteWhenDegenerate) {
    struct Case {
        Vector3 forward;
        Vector3 up;
    };
    // Up is parallel to forward, opposite to it, zero or NaN here, so the cross product vanishes
    // or has no direction and a substitute axis must step in. Cases with forward on the z axis
    // need the second substitute.
    const Case cases[] = {
        {{0, 1, 0}, {0, 1, 0}},  {{0, -3, 0}, {0, 1, 0}}, {{0, 0, 1}, {0, 0, 1}},
        {{0, 0, -1}, {0, 0, 2}}, {{1, 0, 0}, {0, 0, 0}},  {{1, 0, 0}, {kNaN, 0, 0}},
        {{1, 0, 0}, {-1, 0, 0}},
    };
    for (const Case& c : cases) {
        const Quaternion q = LookRotation(c.forward, c.up);
        EXPECT_TRUE(IsFiniteUnit(q));
        ExpectNear(q * Vector3(0, 0, 1), Normalize(c.forward), 1e-5f);
    }
    // Straight up and down look like pitching with no yaw.
    EXPECT_LT(Angle(LookRotation(Vector3(0, 1, 0)), Euler(-90, 0, 0)), 0.01f);
    EXPECT_LT(Angle(LookRotation(Vector3(0, -1, 0)), Euler(90, 0, 0)), 0.01f);
    for (Vector3 zero : {Vector3(0), Vector3(kNaN), Vector3(kInf, 0, 0)}) {
        EXPECT_EQ(LookRotation(zero), Identity());
    }
}

TEST(MathTest, SlerpClampsAndTakesTheShortArc) {
    const Quaternion a = Identity();
    const Quaternion b = Euler(0, 90, 0);
    EXPECT_LT(Angle(Slerp(a, b, 0.5f), Euler(0, 45, 0)), 0.01f);
    // -b is the same rotation as b, but a blend without the sign flip would go the long way round.
    EXPECT_LT(Angle(Slerp(a, -b, 0.5f), Euler(0, 45, 0)), 0.01f);
    // Out-of-range t stops at the ends instead of extrapolating.
    EXPECT_LT(Angle(Slerp(a, b, -1), a), 0.01f);
    EXPECT_LT(Angle(Slerp(a, b, 2), b), 0.01f);
    // A turn this small takes the straight-blend branch.
    EXPECT_LT(Angle(Slerp(a, Euler(0, 0.01f, 0), 0.5f), Euler(0, 0.005f, 0)), 0.002f);
    // A NaN t is clamped to 0, and a zero quaternion counts as the identity.
    for (float t : {0.0f, 0.25f, 1.0f, kNaN}) {
        EXPECT_TRUE(IsFiniteUnit(Slerp(a, Euler(0, 179.9f, 0), t)));
        EXPECT_TRUE(IsFiniteUnit(Slerp(Quaternion(0, 0, 0, 0), b, t)));
    }
}

TEST(MathTest, AngleBetweenRotations) {
    EXPECT_NEAR(Angle(Identity(), Euler(0, 90, 0)), 90, 1e-3f);
    // The turn crosses 0, so it is 20 and not 340.
    EXPECT_NEAR(Angle(Euler(0, 10, 0), Euler(0, 350, 0)), 20, 1e-3f);
    EXPECT_NEAR(Angle(Euler(30, 20, 10), -Euler(30, 20, 10)), 0, 1e-3f);
    EXPECT_NEAR(Angle(Identity(), Euler(0, 180, 0)), 180, 1e-3f);
    // Here w is about 1 - 1e-7, where acos has too few float digits left to meet this tolerance.
    EXPECT_NEAR(Angle(Identity(), Euler(0, 0.05f, 0)), 0.05f, 1e-3f);
}

TEST(MathTest, NormalizeHandlesZeroAndExtremeLengths) {
    struct Case {
        Vector3 in;
        Vector3 expected;
    };
    // Squaring 1e30 overflows a float and squaring 1e-40 gives zero, so these two cases pass only
    // if the vector is scaled before its length is taken.
    const Case cases[] = {
        {{0, 0, 0}, {0, 0, 0}},
        {{kNaN, 1, 0}, {0, 0, 0}},
        {{kInf, 0, 0}, {0, 0, 0}},
        {{3, 0, 4}, {0.6f, 0, 0.8f}},
        {{1e30f, 0, 1e30f}, {0.70710677f, 0, 0.70710677f}},
        {{0, -1e-40f, 0}, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        ExpectNear(Normalize(c.in), c.expected, 1e-6f);
    }
    EXPECT_EQ(Normalize(Quaternion(0, 0, 0, 0)), Identity());
    EXPECT_EQ(Normalize(Quaternion(kNaN, 0, 0, 0)), Identity());
    EXPECT_TRUE(IsFiniteUnit(Normalize(Quaternion(2, 0, 0, 0))));
}

TEST(MathTest, ClampChecksTheLowerBoundFirst) {
    EXPECT_EQ(Clamp(5, 0, 10), 5);
    EXPECT_EQ(Clamp(-5, 0, 10), 0);
    EXPECT_EQ(Clamp(15, 0, 10), 10);
    // With the bounds swapped, 5 is below the lower bound of 10, and that test returns before the
    // upper bound is looked at.
    EXPECT_EQ(Clamp(5, 10, 0), 10);
    EXPECT_EQ(Clamp(-5, 10, 0), 10);
    EXPECT_EQ(Clamp(2.5f, 0.0f, 1.0f), 1.0f);
    for (auto [in, out] : std::vector<std::pair<float, float>>{
             {-1, 0}, {0.25f, 0.25f}, {3, 1}, {kNaN, 0}, {kInf, 1}, {-kInf, 0}}) {
        EXPECT_EQ(Clamp01(in), out) << in;
    }
}

TEST(MathTest, LerpClampsButUnclampedExtrapolates) {
    EXPECT_EQ(Lerp(10, 20, 0.5f), 15);
    EXPECT_EQ(Lerp(10, 20, 2), 20);
    EXPECT_EQ(Lerp(10, 20, -1), 10);
    EXPECT_EQ(LerpUnclamped(10, 20, 2), 30);
    EXPECT_EQ(LerpUnclamped(10, 20, -1), 0);
    ExpectNear(Lerp(Vector3(0), Vector3(2, 4, 6), 0.5f), Vector3(1, 2, 3), 0);
    ExpectNear(LerpUnclamped(Vector3(0), Vector3(1), 3), Vector3(3), 0);
}

TEST(MathTest, MoveTowardsLandsExactlyOnTarget) {
    EXPECT_EQ(MoveTowards(0, 10, 3), 3);
    EXPECT_EQ(MoveTowards(0, -10, 3), -3);
    EXPECT_EQ(MoveTowards(9, 10, 3), 10);
    EXPECT_EQ(MoveTowards(5, 5, 0), 5);

    float value = 0;
    int steps = 0;
    // The loop waits for exact equality, so the cap ends it if the value never lands.
    while (value != 0.3f && steps < 100) {
        const float next = MoveTowards(value, 0.3f, 0.1f);
        EXPECT_LE(next, 0.3f);
        value = next;
        ++steps;
    }
    EXPECT_EQ(value, 0.3f);
    EXPECT_EQ(steps, 3);

    Vector3 v(0);
    const Vector3 target(3, 0, 4);
    // The target is 5 away, so a step of 2.5 covers half of each component.
    EXPECT_EQ(MoveTowards(v, target, 2.5f), Vector3(1.5f, 0, 2));
    // Steps of 2 cover 4 of the distance of 5, and the third must stop on the target rather than
    // overshoot by 1.
    for (int i = 0; i < 3; ++i) {
        v = MoveTowards(v, target, 2);
    }
    EXPECT_EQ(v, target);
    EXPECT_EQ(MoveTowards(target, target, 0), target);
}

TEST(MathTest, RepeatAndDeltaAngleWrap) {
    struct Case {
        float t, length, expected;
    };
    const Case repeats[] = {
        {5, 3, 2}, {-1, 3, 2}, {3, 3, 0}, {0, 3, 0}, {725, 360, 5}, {1, 0, 0}, {kInf, 360, 0},
    };
    for (const Case& c : repeats) {
        EXPECT_NEAR(Repeat(c.t, c.length), c.expected, 1e-4f) << c.t << " " << c.length;
    }
    // Adding 360 to so small a negative number rounds to 360 itself, so the upper bound is
    // inclusive.
    const float tiny = Repeat(-1e-8f, 360);
    EXPECT_GE(tiny, 0);
    EXPECT_LE(tiny, 360);

    // In this table t and length hold the from and to angles. A half turn comes out as +180 in
    // either direction, and -720 to 30 drops two whole turns.
    const Case deltas[] = {
        {10, 350, -20}, {350, 10, 20}, {0, 180, 180},  {0, -180, 180},
        {0, 540, 180},  {90, 90, 0},   {-720, 30, 30},
    };
    for (const Case& c : deltas) {
        EXPECT_NEAR(DeltaAngle(c.t, c.length), c.expected, 1e-4f) << c.t << " " << c.length;
    }
}

TEST(MathTest, SignTrigAndApproximately) {
    EXPECT_EQ(Sign(0.0f), 1);
    // Negative zero compares equal to zero, so it counts as positive.
    EXPECT_EQ(Sign(-0.0f), 1);
    EXPECT_EQ(Sign(2), 1);
    EXPECT_EQ(Sign(-1e-30f), -1);
    EXPECT_NEAR(Atan2Deg(1, 0), 90, 1e-4f);
    EXPECT_NEAR(Atan2Deg(-1, -1), -135, 1e-4f);
    EXPECT_NEAR(AsinDeg(0.5f), 30, 1e-4f);
    // Slightly above 1, as rounding can produce, is clamped rather than becoming NaN.
    EXPECT_EQ(AsinDeg(1.0000001f), 90);
    EXPECT_EQ(AsinDeg(-5), -90);
    EXPECT_EQ(AsinDeg(kNaN), 0);
    EXPECT_TRUE(Approximately(1, 1 + 1e-7f));
    // The tolerance is relative: about 1 at a million, yet only about 1e-12 for 0 against 1e-6
    // below.
    EXPECT_TRUE(Approximately(1e6f, 1e6f + 0.5f));
    EXPECT_TRUE(Approximately(0, 0));
    EXPECT_FALSE(Approximately(0, 1e-6f));
    EXPECT_FALSE(Approximately(1, 1.001f));
    EXPECT_NEAR(kDeg2Rad * kRad2Deg, 1, 1e-6f);
}

TEST(MathTest, SmoothDampApproachesWithoutPassing) {
    float value = 0;
    float velocity = 0;
    float previous = value;
    // Ten simulated seconds at a smooth time of 0.3 leave ample time to settle.
    for (int i = 0; i < 600; ++i) {
        value = SmoothDamp(value, 10, velocity, 0.3f, 1.0f / 60);
        EXPECT_GE(value, previous);
        EXPECT_LE(value, 10);
        previous = value;
    }
    EXPECT_NEAR(value, 10, 1e-3f);

    // A velocity that would carry it past the target stops on it.
    velocity = 1000;
    // Only 0.1 remains, so this speed would overshoot; the value must land exactly and the
    // velocity must be cleared.
    EXPECT_EQ(SmoothDamp(9.9f, 10, velocity, 0.3f, 0.1f), 10);
    EXPECT_EQ(velocity, 0);

    Vector3 position(0);
    Vector3 speed(0);
    const Vector3 goal(3, -4, 12);
    for (int i = 0; i < 600; ++i) {
        position = SmoothDamp(position, goal, speed, 0.5f, 1.0f / 60);
        // The start is the origin, so goal is also the direction of travel, and a positive product
        // would mean the position had passed it.
        EXPECT_LE(glm::dot(goal, position - goal), 0);
    }
    ExpectNear(position, goal, 1e-3f);
    speed = Vector3(0, 0, 1e4f);
    EXPECT_EQ(SmoothDamp(Vector3(0, 0, 11.9f), Vector3(0, 0, 12), speed, 0.5f, 0.1f),
              Vector3(0, 0, 12));
    EXPECT_EQ(speed, Vector3(0));
}

TEST(MathTest, SmoothDampWithoutTimeKeepsEverything) {
    float velocity = 2.5f;
    // The huge target makes this strict: subtracting 1e8 and adding it back in floats would lose
    // the 0.1, so equality holds only if the start is returned untouched.
    EXPECT_EQ(SmoothDamp(0.1f, 1e8f, velocity, 0.3f, 0), 0.1f);
    EXPECT_EQ(velocity, 2.5f);
    Vector3 speed(1, 2, 3);
    const Vector3 start(0.1f, 0.2f, 0.3f);
    EXPECT_EQ(SmoothDamp(start, Vector3(1e8f), speed, 0.3f, 0), start);
    EXPECT_EQ(speed, Vector3(1, 2, 3));
}

TEST(MathTest, SmoothDampStaysFiniteForDegenerateTimes) {
    // Each pair is smooth time, then dt. Zero, negative, NaN and tiny smooth times are raised to
    // the floor, while an infinite dt makes the velocity NaN and so snaps to the target.
    const float times[][2] = {{0, 1.0f / 60}, {-1, 0.1f},   {kNaN, 0.1f},
                              {0.3f, 1e6f},   {0.3f, kInf}, {1e-30f, 1}};
    for (const auto& t : times) {
        float velocity = 5;
        const float out = SmoothDamp(1, 4, velocity, t[0], t[1]);
        EXPECT_TRUE(std::isfinite(out) && std::isfinite(velocity)) << t[0] << " " << t[1];
        // Even then the result must stay between start and target.
        EXPECT_GE(out, 1);
        EXPECT_LE(out, 4);
        Vector3 speed(5);
        const Vector3 v = SmoothDamp(Vector3(1), Vector3(4), speed, t[0], t[1]);
        EXPECT_TRUE(IsFinite(v) && IsFinite(speed));
    }
}

TEST(MathTest, ExpBlendIsAShareOfTheWay) {
    struct Case {
        float rate, step, expected;
    };
    // Only the product counts, so rate 10 with step 0.1 matches rate 1 with step 1, about 0.632. A
    // negative rate is clamped to 0, and infinity times zero also gives 0.
    const Case cases[] = {
        {0, 1, 0},    {1, 0, 0},    {1, 1, 1 - std::exp(-1.0f)},
        {-1, 1, 0},   {1e6f, 1, 1}, {10, 0.1f, 1 - std::exp(-1.0f)},
        {kInf, 1, 1}, {kInf, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(ExpBlend(c.rate, c.step), c.expected, 1e-6f) << c.rate << " " << c.step;
    }
}

}  // namespace
}  // namespace engine
