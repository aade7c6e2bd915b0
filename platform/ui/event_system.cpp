#include "platform/ui/event_system.h"

#include <algorithm>

#include "platform/data/type_registry.h"
#include "platform/input/input_system.h"
#include "platform/scene/game_object.h"
#include "platform/scene/time.h"
#include "platform/scene/world.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas.h"
#include "platform/ui/pointer_handlers.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/rect_transform_utility.h"
#include "platform/ui/ui_system.h"

namespace engine {

namespace {

constexpr float kMultiClickSeconds = 0.3f;
// Finger ids start at 0 and the mouse takes -1 to -3, so ids counted down from here meet neither.
// A key code of 32 gives -1032, and PressShortcuts gets it back as -1000 - (-1032) = 32.
constexpr int kShortcutPointerBase = -1000;

// The object, from go upwards, with an enabled component that handles I.
template <class I>
GameObject* FindHandler(GameObject* go) {
    for (Transform* t = go ? go->transform() : nullptr; t; t = t->parent()) {
        GameObject* g = t->gameObject();
        for (Component* c : g->components())
            if (dynamic_cast<I*>(c) && c->IsActiveAndEnabled())
                return g;
    }
    return nullptr;
}

// Calls the handler on every enabled component of go that has one.
template <class I>
void Execute(GameObject* go, PointerEventData& data, void (I::*method)(PointerEventData&),
             const char* what) {
    if (!go || !go->alive() || go->destroying())
        return;
    World& world = go->world();
    for (Component* c : go->components()) {
        I* handler = dynamic_cast<I*>(c);
        // The cast is tested first, so components without the interface are never handed to
        // EnsureStarted.
        if (!handler || !world.EnsureStarted(c))
            continue;
        // A handler that throws is logged under this guard, and the loop goes on to the next
        // component.
        World::Guard(c, what, [&] { (handler->*method)(data); });
    }
}

// An empty or expired ref counts as outside. The root itself counts as inside, which lets an
// object that hides itself get its own pointer-up.
bool InSubtree(const Ref<GameObject>& ref, const GameObject& root) {
    GameObject* g = ref.get();
    return g && g->transform()->IsChildOf(root.transform());
}

// Depth is counted rather than flagged because dispatches nest. A handler run by Process (depth 1)
// that hides an object enters ObjectDeactivating (depth 2), and leaving that must bring back 1,
// not 0. The destructor does so on early returns too.
struct Busy {
    explicit Busy(int& depth) : depth_(depth) { ++depth_; }
    ~Busy() { --depth_; }
    int& depth_;
};

}  // namespace

EventSystem* EventSystem::current() {
    UiSystem* ui = UiSystem::Find();
    return ui ? ui->CurrentEventSystem() : nullptr;
}

int EventSystem::ShortcutPointerId(KeyCode key) {
    return kShortcutPointerBase - static_cast<int>(key);
}

bool EventSystem::IsPointerOverGameObject(int pointerId) const {
    if (pointerId >= 0)
        return over_.count(pointerId) > 0;
    // The three mouse buttons share one position and so one flag. Ids below the middle button,
    // shortcut pointers among them, give false.
    return pointerId >= PointerEventData::kMouseMiddleId && mouse_over_;
}

std::vector<RaycastResult> EventSystem::RaycastAll(Vector2 screenPosition) const {
    UiSystem* ui = UiSystem::Find();
    return ui ? ui->RaycastAll(screenPosition) : std::vector<RaycastResult>{};
}

// Makes the record on first use. References into a std::map survive inserting and erasing other
// entries, so callers may hold the result while handlers run.
EventSystem::Pointer& EventSystem::PointerFor(int id) {
    Pointer& p = pointers_[id];
    p.data.pointerId = id;
    return p;
}

// The first placement gives a zero delta, not a jump from an old or default position. After that,
// going from (100, 50) to (106, 50) gives (6, 0), and a frame without movement gives (0, 0).
void EventSystem::Place(Pointer& p, Vector2 position) {
    p.data.delta = p.placed ? position - p.data.position : Vector2(0, 0);
    p.data.position = position;
    p.placed = true;
}

void EventSystem::Process(InputSystem& input, UiSystem& ui) {
    Busy busy(busy_);
    over_.clear();
    mouse_over_ = false;
    const bool focus_lost = input.FocusLostThisFrame();

    std::set<int> live, ended;
    const std::vector<Touch> touches = input.touches();
    for (const Touch& t : touches) {
        const int id = t.fingerId;
        live.insert(id);
        Pointer& p = PointerFor(id);
        p.data.button = InputButton::Left;
        if (t.phase == TouchPhase::Began)
            p.placed = false;
        Place(p, t.position);
        p.data.pointerCurrentRaycast = ui.Raycast(t.position);
        if (p.data.pointerCurrentRaycast.IsValid())
            over_.insert(id);
        GameObject* hit = p.data.pointerCurrentRaycast.gameObject.get();
        if (t.phase == TouchPhase::Began) {
            Release(p, true);
            Press(p, true);
        }
        if (t.phase == TouchPhase::Ended || t.phase == TouchPhase::Canceled) {
            Release(p, t.phase == TouchPhase::Canceled || focus_lost);
            Hover(p, nullptr);
            ended.insert(id);
        } else if (p.pressed) {
            Hover(p, hit);
            Drag(p);
        }
    }
    for (auto it = pointers_.begin(); it != pointers_.end();) {
        if (it->first < 0 || (live.count(it->first) && !ended.count(it->first))) {
            ++it;
            continue;
        }
        // A finger that vanished without ending is a cancel.
        Release(it->second, true);
        Hover(it->second, nullptr);
        it = pointers_.erase(it);
    }

    static constexpr int kMouseIds[] = {PointerEventData::kMouseLeftId,
                                        PointerEventData::kMouseRightId,
                                        PointerEventData::kMouseMiddleId};
    if (input.MousePresent()) {
        const Vector2 position = input.MousePosition();
        const RaycastResult hit = ui.Raycast(position);
        mouse_over_ = hit.IsValid();
        for (int b = 0; b < 3; ++b) {
            Pointer& p = PointerFor(kMouseIds[b]);
            p.data.button = static_cast<InputButton>(b);
            Place(p, position);
            p.data.pointerCurrentRaycast = hit;
            if (b == 0)
                Hover(p, hit.gameObject.get());
            const bool up = input.GetMouseButtonUp(b);
            if (p.pressed && (up || !input.GetMouseButton(b)))
                Release(p, !up || focus_lost);
            if (input.GetMouseButtonDown(b)) {
                Release(p, true);
                Press(p, false);
            }
            Drag(p);
        }
    } else {
        for (int id : kMouseIds)
            if (auto it = pointers_.find(id); it != pointers_.end()) {
                Release(it->second, true);
                Hover(it->second, nullptr);
                it->second.placed = false;
            }
    }
    PressShortcuts(input, ui);
}

void EventSystem::PressShortcuts(InputSystem& input, UiSystem& ui) {
    std::set<KeyCode> taken;
    const std::vector<Ref<Selectable>> controls = ui.selectables();
    for (const Ref<Selectable>& r : controls) {
        auto* button = dynamic_cast<Button*>(r.get());
        if (!button || button->shortcutKey == KeyCode::None || !button->IsActiveAndEnabled() ||
            !button->IsInteractable() || !taken.insert(button->shortcutKey).second ||
            !input.GetKeyDown(button->shortcutKey))
            continue;
        Pointer& p = PointerFor(ShortcutPointerId(button->shortcutKey));
        Release(p, true);
        auto* rect = button->GetComponent<RectTransform>();
        Canvas* canvas = button->GetComponentInParent<Canvas>();
        ScreenCamera* camera = canvas ? canvas->rootCanvas()->EventCamera() : nullptr;
        Vector3 centre = button->transform()->position();
        if (rect) {
            const auto corners = rect->GetWorldCorners();
            centre = (corners[0] + corners[2]) * 0.5f;
        }
        p.data.button = InputButton::Left;
        p.placed = false;
        Place(p, RectTransformUtility::WorldToScreenPoint(camera, centre));
        RaycastResult hit;
        hit.gameObject = button->gameObject();
        hit.camera = camera;
        hit.sortingOrder = canvas ? canvas->rootCanvas()->sortingOrder : 0;
        hit.screenPosition = p.data.position;
        hit.worldPosition = centre;
        p.data.pointerCurrentRaycast = hit;
        Press(p, false);
    }
    for (auto& [id, p] : pointers_) {
        if (id > kShortcutPointerBase || !p.pressed)
            continue;
        const auto key = static_cast<KeyCode>(kShortcutPointerBase - id);
        if (input.GetKeyUp(key) || !input.GetKey(key))
            Release(p, input.FocusLostThisFrame());
    }
}

void EventSystem::Press(Pointer& p, bool touch) {
    PointerEventData& d = p.data;
    GameObject* hit = d.pointerCurrentRaycast.gameObject.get();
    d.Reset();
    d.eligibleForClick = true;
    d.delta = Vector2(0, 0);
    d.dragging = false;
    d.useDragThreshold = true;
    d.pressPosition = d.position;
    d.pointerPressRaycast = d.pointerCurrentRaycast;
    if (touch)
        Hover(p, hit);

    GameObject* down = FindHandler<IPointerDownHandler>(hit);
    GameObject* target = down ? down : FindHandler<IPointerClickHandler>(hit);
    const float now = Time::UnscaledTime();
    if (target && target == d.lastPress.get() && now - d.clickTime < kMultiClickSeconds)
        ++d.clickCount;
    else
        d.clickCount = 1;
    d.clickTime = now;
    d.pointerPress = target;
    d.lastPress = target;
    d.rawPointerPress = hit;
    d.pointerDrag = FindHandler<IDragHandler>(hit);
    p.pressed = true;
    p.dragging = false;

    // The targets are set first: a handler that hides its own control still gets its pointer-up.
    if (down)
        Execute<IPointerDownHandler>(down, d, &IPointerDownHandler::OnPointerDown, "OnPointerDown");
    if (GameObject* drag = d.pointerDrag.get(); drag && p.pressed)
        Execute<IInitializePotentialDragHandler>(
            drag, d, &IInitializePotentialDragHandler::OnInitializePotentialDrag,
            "OnInitializePotentialDrag");
}

void EventSystem::Drag(Pointer& p) {
    PointerEventData& d = p.data;
    if (!p.pressed || !d.pointerDrag || !d.IsPointerMoving())
        return;
    if (!p.dragging) {
        const Vector2 moved = d.position - d.pressPosition;
        const float threshold = static_cast<float>(pixelDragThreshold);
        // Compares squares, and strictly: with a threshold of 10, a move of (6, 8) gives 36 + 64 =
        // 100, which is not below 100, so the drag begins.
        if (d.useDragThreshold && glm::dot(moved, moved) < threshold * threshold)
            return;
        // Set before the call, so a begin-drag handler that hides the target still gets its
        // end-drag from ObjectDeactivating. The test after it then skips the drag call.
        p.dragging = true;
        d.dragging = true;
        Execute<IBeginDragHandler>(d.pointerDrag.get(), d, &IBeginDragHandler::OnBeginDrag,
                                   "OnBeginDrag");
    }
    if (p.dragging)
        if (GameObject* drag = d.pointerDrag.get())
            Execute<IDragHandler>(drag, d, &IDragHandler::OnDrag, "OnDrag");
}

void EventSystem::Release(Pointer& p, bool cancel) {
    if (!p.pressed)
        return;
    PointerEventData& d = p.data;
    // Copies, because a handler may hide a target and so empty these fields. Each is looked up
    // again before its call, as an earlier handler may have destroyed it.
    const Ref<GameObject> press = d.pointerPress;
    const Ref<GameObject> drag = p.dragging ? d.pointerDrag : Ref<GameObject>();
    // Decided before any handler can change the scene. The nearest click handler under the pointer
    // must be the press target itself. If a child took the down and only its parent handles
    // clicks, the two differ and no click is sent.
    const bool click =
        !cancel && d.eligibleForClick && press &&
        FindHandler<IPointerClickHandler>(d.pointerCurrentRaycast.gameObject.get()) == press.get();
    // Cleared before the handlers, so a nested Release returns at once and ObjectDeactivating
    // sends no second end-drag or pointer-up.
    p.pressed = false;
    p.dragging = false;

    if (GameObject* g = drag.get())
        Execute<IEndDragHandler>(g, d, &IEndDragHandler::OnEndDrag, "OnEndDrag");
    if (GameObject* g = press.get())
        Execute<IPointerUpHandler>(g, d, &IPointerUpHandler::OnPointerUp, "OnPointerUp");
    if (click)
        if (GameObject* g = press.get())
            Execute<IPointerClickHandler>(g, d, &IPointerClickHandler::OnPointerClick,
                                          "OnPointerClick");

    // Emptied last, so the handlers above can still read what was pressed and dragged.
    d.eligibleForClick = false;
    d.dragging = false;
    d.pointerPress.Reset();
    d.rawPointerPress.Reset();
    d.pointerDrag.Reset();
}

// Keeps d.hovered ordered from the innermost object outwards, with pointerEnter at its front.
void EventSystem::Hover(Pointer& p, GameObject* target) {
    PointerEventData& d = p.data;
    std::erase_if(d.hovered, [](const Ref<GameObject>& r) { return !r; });
    // With no new target, or when the entered object is gone, everything still hovered is left. In
    // the second case the target's whole chain is then entered afresh.
    if (!target || !d.pointerEnter) {
        const auto leaving = std::exchange(d.hovered, {});
        d.pointerEnter.Reset();
        for (const Ref<GameObject>& r : leaving)
            Execute<IPointerExitHandler>(r.get(), d, &IPointerExitHandler::OnPointerExit,
                                         "OnPointerExit");
        if (!target)
            return;
    }
    if (d.pointerEnter.get() == target)
        return;

    // Objects above both the old and the new target stay entered.
    GameObject* common = nullptr;
    // Finds the nearest object that holds both targets. Going from Left to Right inside one Panel
    // it is Panel, so only Left exits and only Right enters. Moving onto a child of the old target
    // makes the old target common, and nothing exits.
    if (GameObject* old = d.pointerEnter.get())
        for (Transform* a = old->transform(); a && !common; a = a->parent())
            if (target->transform()->IsChildOf(a))
                common = a->gameObject();
    if (GameObject* old = d.pointerEnter.get()) {
        std::vector<GameObject*> leaving;
        for (Transform* t = old->transform(); t && t->gameObject() != common; t = t->parent())
            leaving.push_back(t->gameObject());
        // Taken off the list before the exit calls, so a handler that hides one of these objects
        // doesn't cause a second exit.
        std::erase_if(d.hovered, [&](const Ref<GameObject>& r) {
            return std::find(leaving.begin(), leaving.end(), r.get()) != leaving.end();
        });
        for (GameObject* g : leaving)
            Execute<IPointerExitHandler>(g, d, &IPointerExitHandler::OnPointerExit,
                                         "OnPointerExit");
    }
    d.pointerEnter = target;
    std::vector<GameObject*> entering;
    for (Transform* t = target->transform(); t && t->gameObject() != common; t = t->parent())
        entering.push_back(t->gameObject());
    // Goes in front of the ancestors that stayed: [Left, Panel] has become [Panel] and now turns
    // into [Right, Panel]. Done before the enter calls, so an object hidden by its own enter
    // handler still gets an exit.
    d.hovered.insert(d.hovered.begin(), entering.begin(), entering.end());
    for (GameObject* g : entering)
        Execute<IPointerEnterHandler>(g, d, &IPointerEnterHandler::OnPointerEnter,
                                      "OnPointerEnter");
}

// Has to run while the objects can still take calls. The pointer stays pressed with its targets
// emptied, so moving or lifting it later sends nothing to them.
void EventSystem::ObjectDeactivating(GameObject& object) {
    Busy busy(busy_);
    for (auto& [id, p] : pointers_) {
        PointerEventData& d = p.data;
        // The target is dropped even if no drag has begun, so none can begin later. End-drag is
        // sent only when begin-drag was.
        if (InSubtree(d.pointerDrag, object)) {
            GameObject* g = d.pointerDrag.get();
            d.pointerDrag.Reset();
            if (p.dragging) {
                p.dragging = false;
                d.dragging = false;
                Execute<IEndDragHandler>(g, d, &IEndDragHandler::OnEndDrag, "OnEndDrag");
            }
        }
        if (p.pressed && InSubtree(d.pointerPress, object)) {
            GameObject* g = d.pointerPress.get();
            d.pointerPress.Reset();
            d.eligibleForClick = false;
            Execute<IPointerUpHandler>(g, d, &IPointerUpHandler::OnPointerUp, "OnPointerUp");
        }
        std::vector<GameObject*> leaving;
        for (const Ref<GameObject>& r : d.hovered)
            if (InSubtree(r, object))
                leaving.push_back(r.get());
        if (!leaving.empty()) {
            std::erase_if(d.hovered,
                          [&](const Ref<GameObject>& r) { return !r || InSubtree(r, object); });
            // The list runs outwards, so its front is now the nearest ancestor still shown. When
            // Panel goes from [Wheel, Panel, Canvas], Canvas is left and becomes the entered
            // object.
            d.pointerEnter = d.hovered.empty() ? Ref<GameObject>() : d.hovered.front();
            for (GameObject* g : leaving)
                Execute<IPointerExitHandler>(g, d, &IPointerExitHandler::OnPointerExit,
                                             "OnPointerExit");
        }
    }
}

void EventSystem::ReleaseAllPointers() {
    {
        // The inner block ends this count before busy_ is tested below. Zero there means that no
        // outer dispatch holds a reference into the map.
        Busy busy(busy_);
        for (auto& [id, p] : pointers_) {
            Release(p, true);
            Hover(p, nullptr);
        }
    }
    if (busy_ == 0)
        pointers_.clear();
    over_.clear();
    mouse_over_ = false;
}

void EventSystem::OnEnable() {
    if (UiSystem* ui = UiSystem::Current())
        ui->Add(this);
}

void EventSystem::OnDisable() {
    ReleaseAllPointers();
    if (UiSystem* ui = UiSystem::Find())
        ui->Remove(this);
}

void EventSystem::OnApplicationFocus(bool focused) {
    if (!focused)
        ReleaseAllPointers();
}

void EventSystem::Fields(TypeBuilder<EventSystem>& t) {
    t.Field("pixelDragThreshold", &EventSystem::pixelDragThreshold);
}

ENGINE_REGISTER_COMPONENT(EventSystem);

}  // namespace engine
