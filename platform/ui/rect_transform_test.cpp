#include "platform/ui/rect_transform.h"

#include <gtest/gtest.h>

#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/rect_transform_utility.h"
#include "platform/ui/ui_system.h"
#include "platform/ui/ui_test_util.h"

namespace engine::ui_test {
namespace {

class RectTransformTest : public UiTest {};

// Compares x and y and ignores z. The tolerance of a thousandth absorbs float rounding in the
// transform maths, and the label tells table cases apart when one fails.
void ExpectNear(Vector3 got, Vector2 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, 1e-3f) << what;
    EXPECT_NEAR(got.y, want.y, 1e-3f) << what;
}

TEST_F(RectTransformTest, RectanglesAreLaidOutInTheirParent) {
    // A 400 x 200 parent in the middle of the screen: its pivot is at (960, 540).
    GameObject* parent = MakeRect("Parent", canvas, {0, 0}, {400, 200});
    // The size is added to the span between the anchors, and the rect is measured from the pivot.
    // In "stretched with a margin" the span is the parent's 400 x 200, so -20 gives 380 x 180,
    // starting at (-190, -90) from a centred pivot. In "stretched across" only x has a span: the
    // width is 400 - 100 = 300, while the height is the plain 30.
    const struct {
        const char* what;
        Vector2 anchor_min, anchor_max, pivot, position, size;
        UiRect rect;
        // World values are the pivot's world position plus the rect's edges. For "bottom-left
        // corner" the parent's corner is (760, 440), the position (10, 5) moves the pivot to (770,
        // 445), and the 50 x 50 size puts the top right at (820, 495).
        Vector2 world_pivot, bottom_left, top_right;
    } cases[] = {
        {"centred",
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0.5f, 0.5f},
         {0, 0},
         {100, 50},
         {-50, -25, 100, 50},
         {960, 540},
         {910, 515},
         {1010, 565}},
        {"stretched",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {0, 0},
         {-200, -100, 400, 200},
         {960, 540},
         {760, 440},
         {1160, 640}},
        {"stretched with a margin",
         {0, 0},
         {1, 1},
         {0.5f, 0.5f},
         {0, 0},
         {-20, -20},
         {-190, -90, 380, 180},
         {960, 540},
         {770, 450},
         {1150, 630}},
        {"bottom-left corner",
         {0, 0},
         {0, 0},
         {0, 0},
         {10, 5},
         {50, 50},
         {0, 0, 50, 50},
         {770, 445},
         {770, 445},
         {820, 495}},
        {"top-right corner",
         {1, 1},
         {1, 1},
         {1, 1},
         {-10, -10},
         {40, 20},
         {-40, -20, 40, 20},
         {1150, 630},
         {1110, 610},
         {1150, 630}},
        {"stretched across",
         {0, 0.5f},
         {1, 0.5f},
         {0.5f, 0},
         {0, 10},
         {-100, 30},
         {-150, 0, 300, 30},
         {960, 550},
         {810, 550},
         {1110, 580}},
    };
    // The cases pile up as siblings under one parent, which works because a sibling has no
    // influence on another's layout.
    for (const auto& c : cases) {
        GameObject* go = MakeRect(c.what, parent, c.position, c.size);
        auto* rt = go->GetComponent<RectTransform>();
        rt->anchorMin = c.anchor_min;
        rt->anchorMax = c.anchor_max;
        rt->pivot = c.pivot;
        // No Frame() runs between the field changes and these reads, so the RectTransform's own
        // accessors must answer from the current anchors and pivot.
        EXPECT_EQ(rt->rect(), c.rect) << c.what;
        const auto corners = rt->GetWorldCorners();
        // Corner 0 is the bottom left and corner 2 the top right, the diagonal that fixes an
        // unrotated rectangle.
        ExpectNear(corners[0], c.bottom_left, c.what);
        ExpectNear(corners[2], c.top_right, c.what);
        ExpectNear(rt->position(), c.world_pivot, c.what);
    }
}

TEST_F(RectTransformTest, ARootCanvasTakesTheScreen) {
    auto* root = canvas->GetComponent<RectTransform>();
    GameObject* corner = MakeRect("Corner", canvas, {-10, -10}, {100, 40});
    auto* rt = corner->GetComponent<RectTransform>();
    // Anchors and pivot all sit on the top-right corner, so the position (-10, -10) is an inset
    // from it: 1920 - 10 = 1910 and 1080 - 10 = 1070.
    rt->anchorMin = rt->anchorMax = rt->pivot = Vector2(1, 1);
    // The checks below read the plain Transform, which holds the layout result once the frame has
    // run.
    Frame();
    EXPECT_EQ(root->rect(), (UiRect{-960, -540, 1920, 1080}));
    ExpectNear(canvas->transform()->position(), {960, 540}, "root");
    ExpectNear(corner->transform()->position(), {1910, 1070}, "read straight off the Transform");

    // The root rectangle follows the new size and the inset stays 10: 800 - 10 = 790 and 600 - 10
    // = 590.
    input.SetScreen(800, 600);
    Frame();
    EXPECT_EQ(root->rect(), (UiRect{-400, -300, 800, 600}));
    ExpectNear(corner->transform()->position(), {790, 590}, "after the screen changed");

    // At scale 2 the canvas measures 800 / 2 = 400 by 600 / 2 = 300 units, but world positions
    // remain pixels. The inset of 10 units therefore covers 20 pixels, giving (780, 580).
    canvas->GetComponent<Canvas>()->scaleFactor = 2;
    Frame();
    EXPECT_EQ(root->rect(), (UiRect{-200, -150, 400, 300}));
    ExpectNear(corner->transform()->position(), {780, 580}, "scaled canvas, in pixels");
}

TEST_F(RectTransformTest, TheTransformFollowsFieldChangesAndDirectMovesStick) {
    GameObject* go = MakeRect("Box", canvas, {0, 0}, {100, 100});
    auto* rt = go->GetComponent<RectTransform>();
    rt->anchoredPosition = Vector2(100, 50);
    Frame();
    ExpectNear(go->transform()->position(), {1060, 590}, "after the layout pass");

    go->transform()->SetPosition(Vector3(500, 500, 0));
    Frame();
    ExpectNear(go->transform()->position(), {500, 500}, "a direct move is kept");
    EXPECT_EQ(rt->anchoredPosition, Vector2(-460, -40));

    GameObject* child = MakeRect("Child", go, {10, 0}, {10, 10});
    rt->sizeDelta = Vector2(300, 300);
    auto* child_rt = child->GetComponent<RectTransform>();
    child_rt->anchorMin = child_rt->anchorMax = Vector2(0, 0.5f);
    ExpectNear(child_rt->position(), {360, 500}, "read at once, without a frame");
}

TEST_F(RectTransformTest, APointIsTestedInTheRectanglesOwnPlane) {
    GameObject* bar = MakeRect("Bar", canvas, {0, 0}, {200, 20});
    auto* rt = bar->GetComponent<RectTransform>();
    const struct {
        const char* what;
        Vector3 euler;
        Vector3 scale;
        Vector2 point;
        bool inside;
    } cases[] = {
        {"along the bar", {0, 0, 0}, {1, 1, 1}, At(90, 0), true},
        {"above the bar", {0, 0, 0}, {1, 1, 1}, At(0, 15), false},
        {"turned upright: along it", {0, 0, 90}, {1, 1, 1}, At(0, 90), true},
        {"turned upright: where it was", {0, 0, 90}, {1, 1, 1}, At(90, 0), false},
        {"scaled twice the size", {0, 0, 0}, {2, 2, 1}, At(190, 0), true},
        {"left edge inside", {0, 0, 0}, {1, 1, 1}, At(-100, 0), true},
        {"right edge outside", {0, 0, 0}, {1, 1, 1}, At(100, 0), false},
        {"tilted edge-on", {0, 90, 0}, {1, 1, 1}, At(0, 0), false},
    };
    for (const auto& c : cases) {
        rt->SetLocalEulerAngles(c.euler);
        rt->SetLocalScale(c.scale);
        EXPECT_EQ(RectTransformUtility::RectangleContainsScreenPoint(rt, c.point), c.inside)
            << c.what;
    }
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(nullptr, At(0, 0)));
}

TEST_F(RectTransformTest, WorldToScreenPointThroughACameraOrNone) {
    GameObject* eye = world().CreateObject("Eye");
    auto* camera = eye->AddComponent<TestCamera>();
    camera->pixels_per_unit = 2;
    // With no camera, x and y pass through and z is dropped.
    EXPECT_EQ(RectTransformUtility::WorldToScreenPoint(nullptr, Vector3(3, 4, 5)), Vector2(3, 4));
    // The camera puts the world origin at the screen centre: 960 + 3 * 2 = 966 and 540 + 4 * 2 =
    // 548.
    EXPECT_EQ(RectTransformUtility::WorldToScreenPoint(camera, Vector3(3, 4, 5)),
              Vector2(966, 548));

    // A 100 x 100 world-space rectangle at the origin, seen through the camera.
    GameObject* board = world().CreateObject("Board");
    auto* c = board->AddComponent<Canvas>();
    c->renderMode = RenderMode::WorldSpace;
    c->worldCamera = camera;
    auto* rt = board->GetComponent<RectTransform>();
    rt->sizeDelta = Vector2(100, 100);
    // At 2 pixels per unit the right edge, 50 units out, appears at 960 + 100 = 1060. The point
    // 1050 maps to 45 units and is inside; 1070 maps to 55 and is outside.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {1050, 540}, camera));
    EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {1070, 540}, camera));
    // Without the camera the same numbers are taken as world coordinates, so (40, 0) lies within
    // 50 units of the origin.
    EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {40, 0}, nullptr));
}

class CameraProbe : public Component, public IPointerDownHandler {
  public:
    ScreenCamera* seen = nullptr;
    bool called = false;
    void OnPointerDown(PointerEventData& e) override {
        seen = e.PressEventCamera();
        called = true;
    }
};

TEST_F(RectTransformTest, PressesOnACameraCanvasCarryItsCamera) {
    GameObject* eye = world().CreateObject("Eye");
    auto* camera = eye->AddComponent<TestCamera>();
    GameObject* board = MakeCanvas("Board", 0);
    auto* c = board->GetComponent<Canvas>();
    c->renderMode = RenderMode::WorldSpace;
    c->worldCamera = camera;
    board->GetComponent<RectTransform>()->sizeDelta = Vector2(100, 100);
    GameObject* panel = MakeRect("Panel", board, {0, 0}, {100, 100});
    auto* on_camera = panel->AddComponent<CameraProbe>();
    GameObject* hud = MakeRect("Hud", canvas, {500, 0}, {100, 100});
    auto* on_overlay = hud->AddComponent<CameraProbe>();

    // Two touch ids let one frame deliver both presses. The first is 40 pixels right of the
    // centre, over the panel; the second hits the hud, which sits 500 pixels to the right and so
    // does not cover the first.
    input.TouchDown(1, {1000, 540});
    input.TouchDown(2, At(500, 0));
    Frame();
    // Stops the test here if the press was missed, before the recorded camera is compared.
    ASSERT_TRUE(on_camera->called);
    EXPECT_EQ(on_camera->seen, camera);
    ASSERT_TRUE(on_overlay->called);
    EXPECT_EQ(on_overlay->seen, nullptr);
}

TEST_F(RectTransformTest, TheDrawListCarriesOrderColoursAndGroupOpacity) {
    GameObject* panel = MakeRect("Panel", canvas, {0, 0}, {400, 400});
    auto* group = panel->AddComponent<CanvasGroup>();
    // The group's opacity applies to the panel itself and to the button below it, which is why
    // both expected alphas are halved.
    group->alpha = 0.5f;
    GameObject* button = MakeRect("Button", panel, {0, 0}, {100, 50});
    button->GetComponent<Image>()->color = Vector4(1, 0, 0, 1);
    auto* b = button->AddComponent<Button>();
    // Puts the button in its disabled state, so its image is drawn with that tint.
    b->interactable = false;
    GameObject* overlay = MakeCanvas("Popup", 3);
    MakeRect("Dialog", overlay, {0, 0}, {10, 10});

    const auto items = UiSystem::Current()->BuildDrawList();
    ASSERT_EQ(items.size(), 3u);
    // Within a canvas a parent comes before its child, so the child is drawn over it. The popup
    // canvas, with sorting order 3, follows the main canvas.
    EXPECT_EQ(items[0].graphic->gameObject()->name(), "Panel");
    EXPECT_EQ(items[1].graphic->gameObject()->name(), "Button");
    EXPECT_EQ(items[2].graphic->gameObject()->name(), "Dialog");
    EXPECT_EQ(items[2].sortingOrder, 3);
    EXPECT_FLOAT_EQ(items[0].color.w, 0.5f);
    // The final colour is image colour x tint x group opacity. Red (1, 0, 0, 1) keeps the tint's
    // red, leaves green at 0, and with the default tint has alpha 0.502 * 0.5 = 0.251.
    const Vector4 disabled = b->colors.disabledColor;
    EXPECT_FLOAT_EQ(items[1].color.x, disabled.x);
    EXPECT_FLOAT_EQ(items[1].color.y, 0);
    EXPECT_FLOAT_EQ(items[1].color.w, disabled.w * 0.5f);
    ExpectNear(items[1].corners[0], {910, 515}, "corners");
    EXPECT_TRUE(items[0].overlay);
    EXPECT_EQ(items[0].camera, nullptr);
}

TEST(UiRectCodec, ReadsArraysAndObjectsAndRefusesTheRest) {
    LogCapture log;
    // The errors provoked below are expected, so they are kept off the terminal and counted
    // through the capture. The switch is static and outlives this test, hence the reset at the
    // end.
    Log::SetTerminalOutput(false);
    ReadContext ctx("scenes/Test.json", "object 'Icon'");
    UiRect r;
    EXPECT_TRUE(FieldCodec<UiRect>::Read(Json::parse("[1, 2, 3, 4]"), r, ctx));
    EXPECT_EQ(r, (UiRect{1, 2, 3, 4}));
    EXPECT_TRUE(FieldCodec<UiRect>::Read(
        Json::parse(R"({"x": 5, "y": 6, "width": 7, "height": 8})"), r, ctx));
    EXPECT_EQ(r, (UiRect{5, 6, 7, 8}));
    // An array that is too short, an object with the wrong size keys, and a value of the wrong
    // kind.
    for (const char* bad : {"[1, 2, 3]", R"({"x": 1, "y": 2, "w": 3, "h": 4})", "\"wide\""})
        EXPECT_FALSE(FieldCodec<UiRect>::Read(Json::parse(bad), r, ctx)) << bad;
    // A refused read leaves the target as it was, here the result of the last good read.
    EXPECT_EQ(r, (UiRect{5, 6, 7, 8}));
    // One error for each refused value and none for the two accepted ones.
    EXPECT_EQ(log.Count(LogLevel::Error), 3u);
    Log::SetTerminalOutput(true);
}

}  // namespace
}  // namespace engine::ui_test
