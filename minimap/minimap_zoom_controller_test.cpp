#include "minimap/minimap_zoom_controller.h"

#include <gtest/gtest.h>

#include "minimap/minimap_test_scene.h"
#include "minimap/slider_handle_resizer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/raw_image.h"
#include "platform/ui/rect_transform.h"

namespace game {
namespace {

using minimap_test::GameObject;
using minimap_test::Vector2;

// The map element: 400 x 400 pixels round the screen point (500, 500).
constexpr Vector2 kMapCentre{500, 500};

class ZoomTest : public minimap_test::MinimapTest {
  protected:
    // The event system is what raises the pointer enter and exit events that the wheel's hover
    // check depends on.
    ZoomTest() {
        world().CreateObject("EventSystem")->AddComponent<engine::EventSystem>();
        canvas = world().CreateObject("Canvas");
        canvas->AddComponent<engine::Canvas>();
    }

    template <class T>
    T* MakeUi(const std::string& name, Vector2 centre, Vector2 size) {
        GameObject* go = world().CreateObject(name, canvas->transform());
        auto* rt = go->AddComponent<engine::RectTransform>();
        // Positions are measured from the middle of the 1920 x 1080 screen, so a centre of (800,
        // 200) becomes (-160, -340).
        rt->anchoredPosition = centre - Vector2(960, 540);
        rt->sizeDelta = size;
        go->AddComponent<engine::Image>();
        return go->AddComponent<T>();
    }
    // The controller on the map element, its fields set before creation.
    template <class Setup>
    MinimapZoomController* MakeController(Setup&& setup, bool with_rect = true) {
        GameObject* go = with_rect ? world().CreateObject("Map", canvas->transform())
                                   : world().CreateObject("Zoom");
        // Kept inactive until setup has run, because the controller's Awake reads the minimap
        // list, buttons and slider once, on activation.
        go->SetActive(false);
        if (with_rect) {
            auto* rt = go->AddComponent<engine::RectTransform>();
            rt->anchoredPosition = kMapCentre - Vector2(960, 540);
            rt->sizeDelta = {400, 400};
            go->AddComponent<engine::RawImage>();
        }
        auto* zoom = go->AddComponent<MinimapZoomController>();
        setup(*zoom);
        go->SetActive(true);
        return zoom;
    }
    MinimapZoomController* MakeController() {
        return MakeController([](MinimapZoomController&) {});
    }
    static float Size(MinimapCameraFollow* m) { return m->camera()->orthographicSize; }

    GameObject* canvas = nullptr;
};

// One wheel unit is worth 8: 60 to 52, then two units back to 68, and finally 60 again with the
// hover rule switched off.
TEST_F(ZoomTest, TheWheelZoomsOnlyWhileThePointerIsOverTheMap) {
    MinimapCameraFollow* m = MakeMinimap();
    MinimapZoomController* zoom = MakeController();
    input.MoveMouse({1500, 900});
    input.Scroll(1);
    Frame();
    EXPECT_FLOAT_EQ(Size(m), 60);
    // The move gets a frame of its own, so that the enter event has set the hover flag before the
    // wheel turns.
    input.MoveMouse(kMapCentre);
    Frame();
    input.Scroll(1);
    Frame();
    EXPECT_FLOAT_EQ(Size(m), 52);
    input.Scroll(-2);
    Frame();
    EXPECT_FLOAT_EQ(Size(m), 68);
    input.MoveMouse({1500, 900});
    Frame();
    zoom->scrollOnlyWhenHover = false;
    input.Scroll(1);
    Frame();
    EXPECT_FLOAT_EQ(Size(m), 60);
}

// The gap grows from 100 to 120 pixels, and 20 * 0.15 takes 3 off the size of 60.
TEST_F(ZoomTest, TwoFingersSpreadingOnTheMapZoomIn) {
    MinimapCameraFollow* m = MakeMinimap();
    MakeController();
    input.TouchDown(1, {450, 500});
    input.TouchDown(2, {550, 500});
    // The touches land in this frame and move in the next, so the movement is measured between two
    // known positions.
    Frame();
    input.TouchMove(1, {440, 500});
    input.TouchMove(2, {560, 500});
    Frame();
    EXPECT_NEAR(Size(m), 57, 1e-4f);
    input.TouchUp(1);
    input.TouchUp(2);
    Frame(2);
    // One finger off the map: nothing.
    input.TouchDown(3, {450, 500});
    // The map spans 300 to 700 across, so this finger is outside it. Were it counted, the gap
    // growing from 1050 to 1200 would take 22.5 off the size.
    input.TouchDown(4, {1500, 500});
    Frame();
    input.TouchMove(3, {400, 500});
    input.TouchMove(4, {1600, 500});
    Frame();
    EXPECT_NEAR(Size(m), 57, 1e-4f);
}

// The controller's object has no rectangle here, so touches far from the map's usual place count.
// The gap shrinks from 100 to 80, which adds 3 to 60.
TEST_F(ZoomTest, WithoutARectangleAPinchAnywhereZooms) {
    MinimapCameraFollow* m = MakeMinimap();
    MakeController([](MinimapZoomController&) {}, /*with_rect=*/false);
    input.TouchDown(1, {1500, 300});
    input.TouchDown(2, {1600, 300});
    Frame();
    input.TouchMove(1, {1510, 300});
    input.TouchMove(2, {1590, 300});
    Frame();
    EXPECT_NEAR(Size(m), 63, 1e-4f) << "pinching the fingers together zooms out";
}

// Two limits act in turn: the controller clamps to the first camera's 10..200, and the second
// camera still stops at its own 20 and 100.
TEST_F(ZoomTest, ButtonsStepWithinTheFirstCamerasRangeAndEachCameraKeepsItsOwn) {
    MinimapCameraFollow* first = MakeMinimap([](MinimapCameraFollow& f) { f.orthoSize = 12; });
    MinimapCameraFollow* second = MakeMinimap([](MinimapCameraFollow& f) {
        f.minZoom = 20;
        f.maxZoom = 100;
        f.orthoSize = 50;
    });
    auto* in = MakeUi<engine::Button>("In", {800, 200}, {80, 80});
    auto* out = MakeUi<engine::Button>("Out", {900, 200}, {80, 80});
    auto* reset = MakeUi<engine::Button>("Reset", {1000, 200}, {80, 80});
    int stale = 0;
    // Added before the controller exists, so its Awake should remove it and the counter should
    // stay at 0.
    in->onClick.AddListener([&] { ++stale; });
    MinimapZoomController* zoom = MakeController([&](MinimapZoomController& z) {
        z.zoomInButton = in;
        z.zoomOutButton = out;
        z.resetButton = reset;
    });
    EXPECT_FLOAT_EQ(zoom->minSize(), 10);
    EXPECT_FLOAT_EQ(zoom->maxSize(), 200);
    EXPECT_FLOAT_EQ(zoom->defaultSize(), 12);

    // 12 - 5 would be 7 and stops at 10, while the second camera steps from its own size, 50 to
    // 45.
    in->onClick.Invoke();
    EXPECT_FLOAT_EQ(Size(first), 10);
    EXPECT_FLOAT_EQ(Size(second), 45);
    in->onClick.Invoke();
    EXPECT_FLOAT_EQ(Size(first), 10);
    EXPECT_EQ(stale, 0) << "listeners code added before are removed";
    // Sixty steps of 5 make 300, more than the whole range, so both cameras are sure to reach
    // their limits.
    for (int i = 0; i < 60; ++i)
        out->onClick.Invoke();
    EXPECT_FLOAT_EQ(Size(first), 200);
    EXPECT_FLOAT_EQ(Size(second), 100);
    for (int i = 0; i < 60; ++i)
        in->onClick.Invoke();
    EXPECT_FLOAT_EQ(Size(first), 10);
    EXPECT_FLOAT_EQ(Size(second), 20);
    // Reset asks both cameras for 12, the first one's starting size; the second cannot go below
    // 20.
    reset->onClick.Invoke();
    EXPECT_FLOAT_EQ(Size(first), 12);
    EXPECT_FLOAT_EQ(Size(second), 20);
}

TEST_F(ZoomTest, TheSliderSetsTheSizeAndFollowsTheOtherControlsSilently) {
    MinimapCameraFollow* m = MakeMinimap();
    auto* slider = MakeUi<engine::Slider>("Slider", {800, 300}, {300, 40});
    int raised = 0;
    MinimapZoomController* zoom =
        MakeController([&](MinimapZoomController& z) { z.zoomSlider = slider; });
    slider->onValueChanged.AddListener([&](float) { ++raised; });
    EXPECT_NEAR(slider->value(), 50.0f / 190.0f, 1e-5f) << "synchronised at creation";
    slider->SetValue(0.5f);
    EXPECT_FLOAT_EQ(Size(m), 105);
    EXPECT_FLOAT_EQ(slider->value(), 0.5f);
    zoom->ZoomIn();
    EXPECT_NEAR(slider->value(), 90.0f / 190.0f, 1e-5f);
    EXPECT_EQ(raised, 1) << "only the player's own move";
}

TEST_F(ZoomTest, WithoutAnyMinimapTheControlsChangeNothing) {
    auto* slider = MakeUi<engine::Slider>("Slider", {800, 300}, {300, 40});
    slider->SetValueWithoutNotify(0.25f);
    MinimapZoomController* zoom =
        MakeController([&](MinimapZoomController& z) { z.zoomSlider = slider; });
    EXPECT_FLOAT_EQ(zoom->minSize(), 10);
    EXPECT_FLOAT_EQ(zoom->maxSize(), 200);
    EXPECT_FLOAT_EQ(zoom->defaultSize(), 60);
    zoom->ZoomIn();
    zoom->ResetZoom();
    slider->SetValue(0.75f);
    input.MoveMouse(kMapCentre);
    Frame();
    input.Scroll(1);
    Frame();
    EXPECT_FLOAT_EQ(slider->value(), 0.75f);
}

// The handle stretches over the slider's full height of 40, so the resizer must set a height
// difference of 64 - 40 = 24 to reach 64. Across, the anchors coincide and the width of 30 is used
// as it is.
TEST_F(ZoomTest, TheHandleGetsItsSizeWhateverItsAnchors) {
    auto* slider = MakeUi<engine::Slider>("Slider", {800, 300}, {300, 40});
    GameObject* handle = world().CreateObject("Handle", slider->transform());
    auto* rt = handle->AddComponent<engine::RectTransform>();
    rt->anchorMin = {0.5f, 0};
    rt->anchorMax = {0.5f, 1};
    slider->handleRect = rt;
    auto* resizer = world().CreateObject("Resizer")->AddComponent<SliderHandleResizer>();
    resizer->slider = slider;
    resizer->newSize = {30, 64};
    Frame();
    EXPECT_FLOAT_EQ(rt->rect().width, 30);
    EXPECT_FLOAT_EQ(rt->rect().height, 64);
}

}  // namespace
}  // namespace game
