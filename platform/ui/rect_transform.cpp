#include "platform/ui/rect_transform.h"

#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/ui_system.h"

namespace engine {

namespace {
Vector2 ScreenSize() {
    if (UiSystem* ui = UiSystem::Current())
        return ui->ScreenSize();
    return {0, 0};
}
}  // namespace

// A nested or world-space canvas does not count; its object is laid out by its anchors like any
// other rectangle.
Canvas* RectTransform::DrivingCanvas() const {
    Canvas* c = GetComponent<Canvas>();
    if (c && c->renderMode != RenderMode::WorldSpace && c->IsRootCanvas())
        return c;
    return nullptr;
}

RectTransform* RectTransform::ParentRect() const {
    Transform* p = transform() ? transform()->parent() : nullptr;
    return p ? p->GetComponent<RectTransform>() : nullptr;
}

UiRect RectTransform::rect() const {
    Vector2 size;
    if (Canvas* c = DrivingCanvas()) {
        size = c->ScreenArea(ScreenSize()).size() / c->EffectiveScaleFactor();
    } else {
        const RectTransform* p = ParentRect();
        const Vector2 parent_size = p ? p->rect().size() : Vector2(0, 0);
        size = (anchorMax - anchorMin) * parent_size + sizeDelta;
    }
    return {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
}

std::array<Vector3, 4> RectTransform::GetLocalCorners() const {
    const UiRect r = rect();
    return {Vector3(r.XMin(), r.YMin(), 0), Vector3(r.XMin(), r.YMax(), 0),
            Vector3(r.XMax(), r.YMax(), 0), Vector3(r.XMax(), r.YMin(), 0)};
}

std::array<Vector3, 4> RectTransform::GetWorldCorners() {
    UpdateLayout();
    return LaidOutWorldCorners();
}

std::array<Vector3, 4> RectTransform::LaidOutWorldCorners() const {
    const UiRect& r = rect_;
    std::array<Vector3, 4> corners = {
        Vector3(r.XMin(), r.YMin(), 0), Vector3(r.XMin(), r.YMax(), 0),
        Vector3(r.XMax(), r.YMax(), 0), Vector3(r.XMax(), r.YMin(), 0)};
    const Matrix4 m = transform()->LocalToWorldMatrix();
    for (Vector3& c : corners)
        c = Vector3(m * Vector4(c, 1));
    return corners;
}

Vector3 RectTransform::position() {
    UpdateLayout();
    return transform()->position();
}

Quaternion RectTransform::LocalRotation() const {
    return transform()->LocalRotation();
}
void RectTransform::SetLocalRotation(Quaternion q) {
    transform()->SetLocalRotation(q);
}
Vector3 RectTransform::LocalEulerAngles() const {
    return transform()->LocalEulerAngles();
}
void RectTransform::SetLocalEulerAngles(Vector3 e) {
    transform()->SetLocalEulerAngles(e);
}
Vector3 RectTransform::LocalScale() const {
    return transform()->LocalScale();
}
void RectTransform::SetLocalScale(Vector3 s) {
    transform()->SetLocalScale(s);
}

// The first pass is 1, so a new rectangle, whose pass_ is 0, never looks already synced.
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
    RectTransform* parent = canvas ? nullptr : ParentRect();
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
        const float s = c->EffectiveScaleFactor();
        const Vector2 size = area.size() / s;
        rect_ = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
        if (c->OnScreenOverlay()) {
            const Vector3 at(area.x + pivot.x * area.width, area.y + pivot.y * area.height, 0);
            if (t->position() != at)
                t->SetPosition(at);
            if (t->rotation() != math::Identity())
                t->SetRotation(math::Identity());
            if (t->LocalScale() != Vector3(s, s, 1))
                t->SetLocalScale(Vector3(s, s, 1));
        }
        synced_ = false;
        return;
    }
    const Vector3 local = t->LocalPosition();
    if (synced_ && (local.x != written_.x || local.y != written_.y))
        anchoredPosition += Vector2(local.x - written_.x, local.y - written_.y);

    const UiRect parent = !p ? UiRect{} : p->pass_ == pass ? p->rect_ : p->rect();
    const Vector2 size = (anchorMax - anchorMin) * parent.size() + sizeDelta;
    rect_ = {-pivot.x * size.x, -pivot.y * size.y, size.x, size.y};
    const Vector2 a_min = parent.position() + anchorMin * parent.size();
    const Vector2 a_max = parent.position() + anchorMax * parent.size();
    const Vector2 at = a_min + (a_max - a_min) * pivot + anchoredPosition;
    if (local.x != at.x || local.y != at.y)
        t->SetLocalPosition(Vector3(at.x, at.y, local.z));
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
