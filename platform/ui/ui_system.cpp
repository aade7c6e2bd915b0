#include "platform/ui/ui_system.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/prefetch.h"
#include "platform/input/input_system.h"
#include "platform/scene/engine.h"
#include "platform/scene/game_object.h"
#include "platform/ui/canvas.h"
#include "platform/ui/canvas_group.h"
#include "platform/ui/event_system.h"
#include "platform/ui/graphic.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/rect_transform_utility.h"
#include "platform/ui/selectable.h"
#include "platform/ui/sprite.h"

namespace engine {

namespace {

// Drops dead entries, then appends the item unless it is listed, so adding twice keeps the first
// position.
template <class T>
void AddTo(std::vector<Ref<T>>& list, T* item) {
    std::erase_if(list, [](const Ref<T>& r) { return !r; });
    if (std::find(list.begin(), list.end(), Ref<T>(item)) == list.end())
        list.emplace_back(item);
}

template <class T>
void RemoveFrom(std::vector<Ref<T>>& list, T* item) {
    std::erase_if(list, [item](const Ref<T>& r) { return !r || r.get() == item; });
}

struct Visit {
    const std::unordered_map<const Graphic*, Vector4>& tints;
    std::vector<UiDrawItem>& items;
    int depth = 0;

    void Walk(GameObject* go, Canvas* root, int order, CanvasGroup::State group) {
        if (!go->ActiveInHierarchy() || go->destroying())
            return;
        if (Canvas* c = go->GetComponent<Canvas>(); c && c != root) {
            if (!c->enabled())
                return;
            if (c->overrideSorting)
                order = c->sortingOrder;
        }
        // The components are visited in place: the walk runs every frame, and lists of them
        // would be made and freed for every object of the interface.
        if (go->ForEachComponent<CanvasGroup>(
                [](CanvasGroup* g) { return g->enabled() && g->ignoreParentGroups; }))
            group = CanvasGroup::State{};
        go->ForEachComponent<CanvasGroup>([&](CanvasGroup* g) {
            if (g->enabled()) {
                group.alpha *= math::Clamp01(g->alpha);
                group.interactable = group.interactable && g->interactable;
                group.blocksRaycasts = group.blocksRaycasts && g->blocksRaycasts;
            }
            return false;
        });
        go->ForEachComponent<Graphic>([&](Graphic* graphic) {
            RectTransform* rect = graphic->rectTransform();
            if (!graphic->enabled() || !rect)
                return false;
            UiDrawItem item;
            item.graphic = graphic;
            item.canvas = root;
            item.overlay = root->OnScreenOverlay();
            item.camera = root->EventCamera();
            item.sortingOrder = order;
            item.depth = depth++;
            item.corners = rect->LaidOutWorldCorners();
            item.color = graphic->color;
            if (auto it = tints.find(graphic); it != tints.end())
                item.color *= it->second;
            item.color.w *= group.alpha;
            const bool seen = root->renderMode != RenderMode::WorldSpace || item.camera;
            item.raycastTarget = graphic->raycastTarget && group.blocksRaycasts && seen;
            items.push_back(item);
            return false;
        });
        // Nothing here changes the hierarchy: the walk reads the child list in place.
        for (Transform* child : go->transform()->children())
            Walk(child->gameObject(), root, order, group);
    }
};

int ModeRank(const Canvas* c) {
    return c->OnScreenOverlay() ? 1 : 0;
}

}  // namespace

UiSystem::UiSystem(Engine& engine)
    : engine_(engine),
      input_(engine.GetService<InputSystem>()),
      self_(std::make_shared<UiSystem*>(this)) {
    input_.after_sample.push_back([this] { AfterInputSample(); });
    // Ahead of the drawing, whichever was made first: the interface drawn then reuses this pass
    // (made while the phase runs, it goes last so that the phase's walk is not disturbed).
    auto layout = [this] { RenderPhaseLayout(); };
    if (engine.rendering())
        engine.render_phase.push_back(layout);
    else
        engine.render_phase.insert(engine.render_phase.begin(), layout);
    engine.world().AddDeactivationHook([weak = std::weak_ptr<UiSystem*>(self_)](GameObject& o) {
        if (auto self = weak.lock())
            (*self)->ObjectDeactivating(o);
    });
}

UiSystem::~UiSystem() {
    // Members are destroyed in reverse order, so self_ would outlive event_systems_. Resetting it
    // first keeps a late deactivation hook from reaching a destroyed list.
    self_.reset();
}

UiSystem* UiSystem::Current() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->GetService<UiSystem>() : nullptr;
}

UiSystem* UiSystem::Find() {
    Engine* e = Engine::CurrentOrNull();
    return e ? e->FindService<UiSystem>() : nullptr;
}

Vector2 UiSystem::ScreenSize() const {
    return {static_cast<float>(input_.ScreenWidth()), static_cast<float>(input_.ScreenHeight())};
}

void UiSystem::UpdateLayout() {
    const uint64_t pass = RectTransform::NewPass();
    std::erase_if(rects_, [](const Ref<RectTransform>& r) { return !r; });
    // A pass runs no component code, so the list stays as it is while it is walked. The rects
    // lie scattered: the ones further on are asked for ahead, then their objects.
    constexpr size_t kRect = 8, kObject = 4;
    const size_t count = rects_.size();
    for (size_t i = 0; i < count; ++i) {
        if (i + kRect < count)
            rects_[i + kRect].Prefetch();
        if (i + kObject < count)
            if (const RectTransform* ahead = rects_[i + kObject].get())
                PrefetchBytes<sizeof(GameObject)>(ahead->gameObject());
        if (RectTransform* rect = rects_[i].get(); rect && rect->gameObject()->ActiveInHierarchy())
            rect->SyncChain(pass);
    }
    laid_out_frame_ = -1;
    std::erase_if(sprites_, [](const std::unique_ptr<Sprite>& s) { return !s->alive(); });
}

void UiSystem::RenderPhaseLayout() {
    UpdateLayout();
    laid_out_frame_ = engine_.time().frame_count;
    laid_out_changes_ = Transform::ChangeCount();
    laid_out_screen_ = ScreenSize();
}

const std::vector<UiDrawItem>& UiSystem::BuildDrawList(bool reuse_frame_layout) {
    // Every graphic below reads corners as laid out: by a pass here, or by the render phase's
    // own pass when nothing has moved since (the phase runs no game code in between).
    const bool fresh = reuse_frame_layout && engine_.rendering() &&
                       laid_out_frame_ == engine_.time().frame_count &&
                       laid_out_changes_ == Transform::ChangeCount() &&
                       laid_out_screen_ == ScreenSize();
    if (!fresh)
        UpdateLayout();
    std::vector<Canvas*>& roots = roots_;
    roots.clear();
    for (const Ref<Canvas>& r : canvases_)
        if (Canvas* c = r.get(); c && c->IsActiveAndEnabled() && c->IsRootCanvas())
            roots.push_back(c);
    std::sort(roots.begin(), roots.end(), [](const Canvas* a, const Canvas* b) {
        if (ModeRank(a) != ModeRank(b))
            return ModeRank(a) < ModeRank(b);
        if (a->sortingOrder != b->sortingOrder)
            return a->sortingOrder < b->sortingOrder;
        return a->gameObject()->sequence() < b->gameObject()->sequence();
    });
    tints_.clear();
    for (const Ref<Selectable>& r : selectables_)
        if (Selectable* s = r.get(); s && s->IsActiveAndEnabled())
            if (const Graphic* g = s->targetGraphic.get())
                tints_[g] = s->CurrentTint();
    items_.clear();
    Visit visit{tints_, items_};
    for (Canvas* root : roots)
        visit.Walk(root->gameObject(), root, root->sortingOrder, CanvasGroup::State{});
    std::stable_sort(visit.items.begin(), visit.items.end(),
                     [](const UiDrawItem& a, const UiDrawItem& b) {
                         if (ModeRank(a.canvas) != ModeRank(b.canvas))
                             return ModeRank(a.canvas) < ModeRank(b.canvas);
                         return a.sortingOrder < b.sortingOrder;
                     });
    for (size_t i = 0; i < visit.items.size(); ++i)
        visit.items[i].depth = static_cast<int>(i);
    return items_;
}

std::vector<RaycastResult> UiSystem::RaycastAll(Vector2 screenPosition) {
    std::vector<RaycastResult> hits;
    const auto& items = BuildDrawList();
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        if (!it->raycastTarget)
            continue;
        Vector3 world;
        Vector2 local;
        RectTransform* rect = it->graphic->rectTransform();
        if (!RectTransformUtility::ScreenPointToPlane(*rect->transform(), screenPosition,
                                                      it->camera, &world, &local) ||
            !rect->LaidOutRect().Contains(local))
            continue;
        RaycastResult hit;
        hit.gameObject = it->graphic->gameObject();
        hit.camera = it->camera;
        hit.sortingOrder = it->sortingOrder;
        hit.depth = it->depth;
        hit.screenPosition = screenPosition;
        hit.worldPosition = world;
        hits.push_back(hit);
    }
    return hits;
}

RaycastResult UiSystem::Raycast(Vector2 screenPosition) {
    auto hits = RaycastAll(screenPosition);
    return hits.empty() ? RaycastResult{} : hits.front();
}

EventSystem* UiSystem::CurrentEventSystem() const {
    for (const Ref<EventSystem>& r : event_systems_)
        if (EventSystem* e = r.get(); e && e->IsActiveAndEnabled())
            return e;
    return nullptr;
}

void UiSystem::AfterInputSample() {
    UpdateLayout();
    if (EventSystem* e = CurrentEventSystem())
        e->Process(input_, *this);
}

void UiSystem::ObjectDeactivating(GameObject& object) {
    // Every listed system is told, not just the current one. The copy keeps the loop valid if a
    // handler adds or removes systems.
    const auto systems = event_systems_;
    for (const Ref<EventSystem>& r : systems)
        if (EventSystem* e = r.get())
            e->ObjectDeactivating(object);
}

void UiSystem::Add(RectTransform* r) {
    AddTo(rects_, r);
}
void UiSystem::Remove(RectTransform* r) {
    RemoveFrom(rects_, r);
}
void UiSystem::Add(Canvas* c) {
    AddTo(canvases_, c);
}
void UiSystem::Remove(Canvas* c) {
    RemoveFrom(canvases_, c);
}
void UiSystem::Add(Selectable* s) {
    AddTo(selectables_, s);
}
void UiSystem::Remove(Selectable* s) {
    RemoveFrom(selectables_, s);
}
void UiSystem::Add(EventSystem* e) {
    AddTo(event_systems_, e);
}
void UiSystem::Remove(EventSystem* e) {
    RemoveFrom(event_systems_, e);
}

// Takes ownership. The vector holds pointers, so its growth does not move the sprites and the
// returned address stays good.
Sprite* UiSystem::AdoptSprite(std::unique_ptr<Sprite> sprite) {
    sprites_.push_back(std::move(sprite));
    return sprites_.back().get();
}

}  // namespace engine
