#include "platform/ui/rect_transform.h"

#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace engine {

namespace {
Vector2 ScreenSize() {
    if (UiSystem* ui = UiSystem::Current())
        return ui->screenSize();
    return {0, 0};
}
}  // namespace

Canvas* RectTransform::DrivingCanvas() const {
    Canvas* c = GetComponent<Canvas>();
    if (c && c->renderMode != RenderMode::WorldSpace && c->IsRootCanvas())
        return c;
    return nullptr;
}

RectTransform* RectTransform::parentRect() const {
    Transform* p = transform() ? transform()->parent() : nullptr;
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

UiRect RectTransform::rect() const {
    Vector2 size;
    if (Canvas* c = DrivingCanvas()) {
        size = c->ScreenArea(ScreenSize()).size() / c->effectiveScaleFactor();
    } else {
        const RectTransform* p = parentRect();
        const Vector2 parent_size = p ? p->rect().size() : Vector2(0, 0);
        size = (anchorMax - anchorMin) * parent_size + sizeDelta;
    }
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    const UiRect r = rect();
    return {Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0),
            Vector3(r.xMax(), r.yMax(), 0), Vector3(r.xMax(), r.yMin(), 0)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() {
    UpdateLayout();
    return LaidOutWorldCorners();
}

std::array<Vector3, 4> RectTransform::LaidOutWorldCorners() const {
    const UiRect& r = rect_;
    std::array<Vector3, 4> corners = {
        Vector3(r.xMin(), r.yMin(), 0), Vector3(r.xMin(), r.yMax(), 0),
        Vector3(r.xMax(), r.yMax(), 0), Vector3(r.xMax(), r.yMin(), 0)};
    const Matrix4 m = transform()->localToWorldMatrix();
    for (Vector3& c : corners)
        c = Vector3(m * Vector4(c, 1));
    return corners;
}

Vector3 RectTransform::position() {
    UpdateLayout();
    return transform()->position();
}

Quaternion RectTransform::localRotation() const {
    return transform()->localRotation();
}
void RectTransform::setLocalRotation(Quaternion q) {
    transform()->setLocalRotation(q);
}
Vector3 RectTransform::localEulerAngles() const {
    return transform()->localEulerAngles();
}
void RectTransform::setLocalEulerAngles(Vector3 e) {
    transform()->setLocalEulerAngles(e);
}
Vector3 RectTransform::localScale() const {
    return transform()->localScale();
}
void RectTransform::setLocalScale(Vector3 s) {
    transform()->setLocalScale(s);
}

uint64_t RectTransform::NewPass() {
    static uint64_t last = 0;
    return ++last;
}

void RectTransform::UpdateLayout() {
    SyncChain(NewPass());
}

void RectTransform::SyncChain(uint64_t pass) {
    if (pass_ == pass)
        return;
    // Looked up once for the pass: each lookup goes through the object's components.
    Canvas* canvas = DrivingCanvas();
    RectTransform* parent = canvas ? nullptr : parentRect();
    if (parent)
        parent->SyncChain(pass);
    SyncSelf(pass, canvas, parent);
}

void RectTransform::SyncSelf(uint64_t pass, Canvas* canvas, const RectTransform* p) {
    pass_ = pass;
    Transform* t = transform();
    if (!t)
        return;
    if (Canvas* c = canvas) {
        const UiRect area = c->ScreenArea(ScreenSize());
        const float s = c->effectiveScaleFactor();
        const Vector2 size = area.size() / s;
        rect_ = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
        if (c->onScreenOverlay()) {
            const Vector3 at(area.x + pivot.x * area.width, area.y + pivot.y * area.height, 0);
            if (t->position() != at)
                t->setPosition(at);
            if (t->rotation() != math::Identity())
                t->setRotation(math::Identity());
            if (t->localScale() != Vector3(s, s, 1))
                t->setLocalScale(Vector3(s, s, 1));
        }
        synced_ = false;
        return;
    }
    const Vector3 local = t->localPosition();
    if (synced_ && (local.x != written_.x || local.y != written_.y))
        anchoredPosition += Vector2(local.x - written_.x, local.y - written_.y);

    const UiRect parent = !p ? UiRect{} : p->pass_ == pass ? p->rect_ : p->rect();
    const Vector2 size = (anchorMax - anchorMin) * parent.size() + sizeDelta;
    rect_ = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    const Vector2 a_min = parent.position() + anchorMin * parent.size();
    const Vector2 a_max = parent.position() + anchorMax * parent.size();
    const Vector2 at = a_min + (a_max - a_min) * pivot + anchoredPosition;
    if (local.x != at.x || local.y != at.y)
        t->setLocalPosition(Vector3(at.x, at.y, local.z));
    written_ = at;
    synced_ = true;
}

void RectTransform::Awake() {
    if (UiSystem* ui = UiSystem::Current())
        ui->Add(this);
}

void RectTransform::OnDestroy() {
    if (UiSystem* ui = UiSystem::Find())
        ui->Remove(this);
}

void RectTransform::Fields(TypeBuilder<RectTransform>& t) {
    t.Field("anchorMin", &RectTransform::anchorMin);
    t.Field("anchorMax", &RectTransform::anchorMax);
    t.Field("anchoredPosition", &RectTransform::anchoredPosition);
    t.Field("sizeDelta", &RectTransform::sizeDelta);
    t.Field("pivot", &RectTransform::pivot);
}

ENGINE_REGISTER_COMPONENT(RectTransform);

}  // namespace engine
