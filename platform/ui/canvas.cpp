#include "platform/ui/canvas.h"

#include <algorithm>
#include <cmath>

#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace engine {

bool Canvas::IsRootCanvas() const {
    const Transform* t = transform();
    for (const Transform* p = t ? t->parent() : nullptr; p; p = p->parent())
        if (p->GetComponent<Canvas>())
            return false;
    return true;
}

Canvas* Canvas::rootCanvas() {
    Canvas* root = this;
    // The walk goes on past the first canvas it meets, so the last one kept is the outermost.
    for (Transform* p = transform()->parent(); p; p = p->parent())
        if (Canvas* c = p->GetComponent<Canvas>())
            root = c;
    return root;
}

ScreenCamera* Canvas::EventCamera() const {
    if (OnScreenOverlay())
        return nullptr;
    return worldCamera.get();
}

bool Canvas::OnScreenOverlay() const {
    return renderMode == RenderMode::ScreenSpaceOverlay ||
           (renderMode == RenderMode::ScreenSpaceCamera && !worldCamera);
}

float Canvas::EffectiveScaleFactor() const {
    return std::isfinite(scaleFactor) && scaleFactor > 0 ? scaleFactor : 1.0f;
}

UiRect Canvas::ScreenArea(Vector2 screen) const {
    if (!OnScreenOverlay())
        return {0, 0, screen.x, screen.y};
    auto inset = [](float v) { return std::isfinite(v) && v > 0 ? v : 0.0f; };
    const float bottom = std::min(inset(screenInsetBottom), screen.y);
    const float top = std::min(inset(screenInsetTop), screen.y - bottom);
    return {0, bottom, screen.x, screen.y - bottom - top};
}

void Canvas::Awake() {
    if (!GetComponent<RectTransform>())
        gameObject()->AddComponent<RectTransform>();
}

void Canvas::OnEnable() {
    if (UiSystem* ui = UiSystem::Current())
        ui->Add(this);
}

void Canvas::OnDisable() {
    if (UiSystem* ui = UiSystem::Find())
        ui->Remove(this);
}

void Canvas::Fields(TypeBuilder<Canvas>& t) {
    t.Field("renderMode", &Canvas::renderMode);
    t.Field("worldCamera", &Canvas::worldCamera);
    t.Field("sortingOrder", &Canvas::sortingOrder);
    t.Field("overrideSorting", &Canvas::overrideSorting);
    t.Field("scaleFactor", &Canvas::scaleFactor);
    t.Field("planeDistance", &Canvas::planeDistance);
    t.Field("screenInsetTop", &Canvas::screenInsetTop);
    t.Field("screenInsetBottom", &Canvas::screenInsetBottom);
}

ENGINE_REGISTER_COMPONENT(Canvas);

}  // namespace engine
