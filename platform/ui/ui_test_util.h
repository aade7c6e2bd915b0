#pragma once

// Shared by the toolkit's tests: an engine with scripted input, an overlay canvas on a
// 1920 x 1080 screen, and probes that write the pointer events they get into a journal.

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/data/testing.h"
#include "platform/input/scripted_input_source.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"
#include "platform/ui/canvas.h"
#include "platform/ui/event_system.h"
#include "platform/ui/image.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen_camera.h"

namespace engine::ui_test {

using Lines = std::vector<std::string>;

inline Lines& Journal() {
    static Lines journal;
    return journal;
}

class ProbeBase : public Component {
  public:
    std::string label = "probe";

  protected:
    void Note(const char* what, const PointerEventData& e) {
        Journal().push_back(label + "." + what + "(" + std::to_string(e.pointerId) + ")");
    }
};

// Takes presses: down, up, click.
class PressProbe : public ProbeBase,
                   public IPointerDownHandler,
                   public IPointerUpHandler,
                   public IPointerClickHandler {
  public:
    void OnPointerDown(PointerEventData& e) override { Note("down", e); }
    void OnPointerUp(PointerEventData& e) override { Note("up", e); }
    void OnPointerClick(PointerEventData& e) override { Note("click", e); }
};

class DragProbe : public ProbeBase,
                  public IBeginDragHandler,
                  public IDragHandler,
                  public IEndDragHandler {
  public:
    void OnBeginDrag(PointerEventData& e) override { Note("begin", e); }
    void OnDrag(PointerEventData& e) override { Note("drag", e); }
    void OnEndDrag(PointerEventData& e) override { Note("end", e); }
};

class HoverProbe : public ProbeBase, public IPointerEnterHandler, public IPointerExitHandler {
  public:
    void OnPointerEnter(PointerEventData& e) override { Note("enter", e); }
    void OnPointerExit(PointerEventData& e) override { Note("exit", e); }
};

// An orthographic camera looking along +z from z = -100, centred on the world origin at the
// screen's centre, `pixels_per_unit` screen pixels to a world unit.
class TestCamera : public ScreenCamera {
  public:
    float pixels_per_unit = 1;
    Vector3 WorldToScreenPoint(Vector3 w) const override {
        return {960 + w.x * pixels_per_unit, 540 + w.y * pixels_per_unit, w.z + 100};
    }
    void ScreenPointToRay(Vector2 s, Vector3* origin, Vector3* direction) const override {
        *origin = {(s.x - 960) / pixels_per_unit, (s.y - 540) / pixels_per_unit, -100};
        *direction = {0, 0, 1};
    }
};

class UiTest : public ::testing::Test {
  protected:
    void SetUp() override {
        Journal().clear();
        events = world().CreateObject("EventSystem")->AddComponent<EventSystem>();
        canvas = MakeCanvas("Canvas", 0);
    }

    World& world() { return test.world(); }
    void Frame(int n = 1) { test.Step(n); }
    Lines Take() { return std::exchange(Journal(), {}); }

    GameObject* MakeCanvas(const std::string& name, int sorting_order) {
        GameObject* go = world().CreateObject(name);
        auto* c = go->AddComponent<Canvas>();
        c->sortingOrder = sorting_order;
        return go;
    }

    // A rectangle of the given size whose centre sits at `center` in its parent's space (the
    // screen for a child of the canvas: the canvas's origin is the screen's centre), with an
    // image that takes pointers.
    GameObject* MakeRect(const std::string& name, GameObject* parent, Vector2 center, Vector2 size,
                         bool image = true) {
        GameObject* go = world().CreateObject(name, parent->transform());
        auto* rt = go->AddComponent<RectTransform>();
        rt->anchoredPosition = center;
        rt->sizeDelta = size;
        if (image)
            go->AddComponent<Image>();
        return go;
    }

    // A screen point from canvas coordinates (origin at the screen's centre).
    static Vector2 At(float x, float y) { return {960 + x, 540 + y}; }

    template <class P>
    P* Probe(GameObject* go, const std::string& label) {
        P* p = go->AddComponent<P>();
        p->label = label;
        return p;
    }

    TestEngine test;
    ScriptedInputSource& input = ScriptedInputSource::Install(test.engine());
    EventSystem* events = nullptr;
    GameObject* canvas = nullptr;
};

}  // namespace engine::ui_test
