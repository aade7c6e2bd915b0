#include "platform/scene/world.h"

#include <algorithm>
#include <exception>

#include "platform/core/log.h"
#include "platform/core/ref.h"
#include "platform/scene/project_settings.h"
#include "platform/scene/routine.h"
#include "platform/scene/time.h"

namespace engine {

namespace {
World* current_world = nullptr;

// Lower execution order goes first, and creation sequence breaks ties: order -10 with sequence 9
// comes before order 0 with sequence 2.
bool EntryBefore(int order_a, uint64_t seq_a, int order_b, uint64_t seq_b) {
    return order_a != order_b ? order_a < order_b : seq_a < seq_b;
}
}  // namespace

World* World::Current() {
    return current_world;
}
// Neither the constructor nor the destructor touches this pointer, so whoever sets it must also
// reset it before that world goes away.
void World::SetCurrent(World* world) {
    current_world = world;
}

// The three references are kept, not copied, and the destructor still stops routines through them,
// so they must outlive the world. An active scene exists from the start because Register and the
// searches use it without a null check.
World::World(TimeState& time, RoutineScheduler& routines, const ProjectSettings& project)
    : time_(time), routines_(routines), project_(project) {
    kept_scene_.name = "DontDestroyOnLoad";
    active_scene_ = std::make_unique<Scene>();
    active_scene_->name = "Untitled";
}

World::~World() {
    DestroyAll();
}

// State changed before the callback stays changed when it throws: a component whose OnEnable fails
// still counts as running. Label() is read after the failure, which works even if the callback
// destroyed its own component, since memory is freed later.
void World::Guard(Component* c, const char* what, const std::function<void()>& fn) {
    try {
        fn();
    } catch (const std::exception& e) {
        Log::Error(std::string("Exception in ") + what + " of " + c->Label() + ": " + e.what());
    } catch (...) {
        Log::Error(std::string("Exception in ") + what + " of " + c->Label() + ": unknown");
    }
}

// ---- creation ----

void World::Register(GameObject* object, Transform* parent) {
    object->sequence_ = next_sequence_++;
    auto transform = std::make_unique<Transform>();
    Transform* t = transform.get();
    t->game_object_ = object;
    t->sequence_ = next_sequence_++;
    t->awoken_ = true;
    object->transform_ = t;
    object->components_.push_back(std::move(transform));
    object->ForgetMatches();
    Scene* scene = parent ? parent->gameObject()->scene_ : active_scene_.get();
    object->scene_ = scene;
    object->kept_ = scene == &kept_scene_;
    scene->objects.push_back(object);
    if (parent) {
        t->parent_ = parent;
        parent->children_.push_back(t);
    }
    object->active_in_hierarchy_ =
        object->active_self_ && (!parent || parent->gameObject()->active_in_hierarchy_);
}

GameObject* World::CreateObject(std::string name, Transform* parent) {
    // The subtree of a dying parent may already have been collected, and a child added now would
    // miss the teardown. It becomes a root of the active scene instead.
    if (parent && parent->gameObject()->destroying_)
        parent = nullptr;
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject* object = owned.get();
    owned_.push_back(std::move(owned));
    Register(object, parent);
    return object;
}

GameObject* World::CreateDormant(std::string name, Transform* parent, bool active_self) {
    auto owned = std::unique_ptr<GameObject>(new GameObject(*this, std::move(name)));
    GameObject* object = owned.get();
    // While this flag is set, attaching components or changing activation updates state but runs
    // no callback. RunCreation clears it.
    object->dormant_ = true;
    object->active_self_ = active_self;
    owned_.push_back(std::move(owned));
    Register(object, parent);
    return object;
}

void World::RunCreation(const std::vector<GameObject*>& objects) {
    std::vector<Ref<GameObject>> refs;
    refs.reserve(objects.size());
    // The flag is cleared on the whole batch before the first Awake, so a callback that reaches a
    // later object finds it behaving normally. Refs are held because an earlier callback may
    // destroy a later object.
    for (GameObject* o : objects) {
        o->dormant_ = false;
        refs.emplace_back(o);
    }
    for (auto& ref : refs) {
        GameObject* o = ref.get();
        if (!o || o->destroying_ || !o->active_in_hierarchy_)
            continue;
        // All components of an object awake before the first of them is enabled, so OnEnable can
        // rely on its siblings' Awake. The activity check is repeated per component because a
        // callback may deactivate the object halfway.
        auto comps = o->components();
        for (Component* c : comps)
            AwakeComponent(c);
        for (Component* c : comps)
            if (o->active_in_hierarchy_ && !c->destroying_)
                EnableComponent(c);
    }
}

void World::AttachComponent(GameObject* object, Component* c) {
    c->game_object_ = object;
    c->sequence_ = next_sequence_++;
    if (auto* t = dynamic_cast<Transform*>(c)) {
        object->transform_ = t;
        t->awoken_ = true;
        return;
    }
    // Nothing is lost by returning: RunCreation or Propagate wakes the component once its object
    // becomes active.
    if (object->dormant_ || !object->active_in_hierarchy_)
        return;
    AwakeComponent(c);
    if (object->active_in_hierarchy_ && !c->destroying_)
        EnableComponent(c);
}

// Ignores enabled_, so a disabled component on an active object still gets its Awake. The flag is
// set before the call, which keeps it to one Awake even if the callback re-enters.
void World::AwakeComponent(Component* c) {
    if (c->awoken_ || c->destroying_ || !c->IsBehaviour())
        return;
    c->awoken_ = true;
    Guard(c, "Awake", [c] { c->Awake(); });
}

void World::EnableComponent(Component* c) {
    if (!c->IsBehaviour() || !c->enabled_ || c->running_ || c->destroying_ || !c->awoken_)
        return;
    if (!c->game_object_->active_in_hierarchy_)
        return;
    c->running_ = true;
    ++c->list_generation_;
    // Remembers this particular activation. If OnEnable disables the component, or disables and
    // re-enables it, the number has moved on and the nested call has done its own queuing; going
    // on here would queue the component twice.
    uint32_t generation = c->list_generation_;
    Guard(c, "OnEnable", [c] { c->OnEnable(); });
    if (!c->running_ || c->list_generation_ != generation)
        return;
    // A component's first activation goes through Start before it reaches the frame lists. One
    // that has already started goes straight to them.
    if (!c->started_)
        pending_start_.push_back({c, generation, c->ExecutionOrder(), c->sequence_});
    else
        AddToLists(c);
}

void World::DisableComponent(Component* c) {
    if (!c->running_)
        return;
    // Both changes come before OnDisable, so a nested disable returns at once and existing entries
    // are stale already. An entry queued at generation 5 stops matching when this makes it 6.
    c->running_ = false;
    ++c->list_generation_;
    Guard(c, "OnDisable", [c] { c->OnDisable(); });
}

void World::ComponentEnabledChanged(Component* c, bool value) {
    GameObject* o = c->game_object_;
    if (o->dormant_ || !o->active_in_hierarchy_)
        return;
    // Expects enabled_ to hold the new value already, since EnableComponent tests that field and
    // not this argument. The Awake call does nothing for a component that is already awake.
    if (value) {
        AwakeComponent(c);
        EnableComponent(c);
    } else {
        DisableComponent(c);
    }
}

void World::AddToLists(Component* c) {
    for (CallbackList* list : {&update_, &late_update_, &fixed_update_}) {
        if (c->unused_callbacks_ & list->bit)
            continue;
        // Goes to the side list, not to entries, so a pass in progress keeps its vector intact. A
        // component enabled during Update is therefore first updated in the next RunUpdate.
        list->added.push_back({c, c->list_generation_, c->ExecutionOrder(), c->sequence_});
    }
}

// ---- activation ----

void World::Propagate(GameObject* object, bool parent_active) {
    // An unchanged result ends the walk, because the descendants depend on this value and their
    // own flags. Activating a child under an inactive parent stops here.
    bool now = parent_active && object->active_self_;
    if (now == object->active_in_hierarchy_)
        return;
    // Hooks run while the object still counts as active, ahead of every OnDisable.
    if (!now && !object->dormant_)
        for (size_t i = 0; i < deactivation_hooks_.size(); ++i)
            deactivation_hooks_[i](*object);
    object->active_in_hierarchy_ = now;
    if (!object->dormant_) {
        auto comps = object->components();
        if (now) {
            for (Component* c : comps)
                AwakeComponent(c);
            for (Component* c : comps)
                if (object->active_in_hierarchy_ && !c->destroying_)
                    EnableComponent(c);
        } else {
            routines_.StopAllOf(object);
            for (Component* c : comps)
                DisableComponent(c);
        }
    }
    // The children get the flag as it stands now, not the value computed at the top, because a
    // callback above may have switched the object again.
    auto children = object->transform_->children();
    for (Transform* child : children) {
        GameObject* go = child->gameObject();
        if (!go->destroying_)
            Propagate(go, object->active_in_hierarchy_);
    }
}

// ---- destruction ----

void World::Destroy(GameObject* object) {
    // Repeated calls, including those made from the object's own OnDestroy, end here.
    if (!object || object->destroying_ || !object->alive())
        return;
    if (object->active_in_hierarchy_ && !object->dormant_)
        for (size_t i = 0; i < deactivation_hooks_.size(); ++i)
            deactivation_hooks_[i](*object);
    // The whole subtree is marked before any OnDisable or OnDestroy runs, so a nested Destroy on
    // one of its members does nothing and new children are refused.
    std::vector<GameObject*> subtree;
    object->ForEachInHierarchy([&](GameObject& o) { subtree.push_back(&o); });
    for (GameObject* o : subtree) {
        o->destroying_ = true;
        for (auto& c : o->components_)
            c->destroying_ = true;
    }
    object->transform_->DetachFromParent();
    // Teardown goes in full passes: every component in the subtree is disabled before the first
    // OnDestroy, and all of them get OnDestroy before any is marked destroyed. Callbacks can thus
    // still reach other members of the subtree.
    for (GameObject* o : subtree) {
        routines_.StopAllOf(o);
        for (auto& c : o->components_) {
            std::erase_if(delayed_, [&](const DelayedCall& d) { return d.owner == c.get(); });
            DisableComponent(c.get());
        }
    }
    // Components that never awoke, such as those on an object that was never active, get no
    // OnDestroy.
    for (GameObject* o : subtree)
        for (auto& c : o->components_)
            if (c->awoken_ && c->IsBehaviour()) {
                Component* raw = c.get();
                Guard(raw, "OnDestroy", [raw] { raw->OnDestroy(); });
            }
    for (GameObject* o : subtree) {
        for (auto& c : o->components_)
            c->MarkDestroyed();
        o->MarkDestroyed();
    }
    has_destroyed_ = true;
}

void World::Destroy(Component* c) {
    if (!c || c->destroying_ || !c->alive())
        return;
    if (!c->IsBehaviour()) {
        Log::Error("Can't destroy the Transform of '" + c->gameObject()->name() +
                   "'; destroy the object instead");
        return;
    }
    // The component stays in its object's list with this flag set until FreeDestroyed removes it,
    // so code that walks components has to check the flag.
    c->destroying_ = true;
    routines_.StopAll(c);
    std::erase_if(delayed_, [&](const DelayedCall& d) { return d.owner == c; });
    DisableComponent(c);
    if (c->awoken_)
        Guard(c, "OnDestroy", [c] { c->OnDestroy(); });
    c->MarkDestroyed();
    has_destroyed_ = true;
}

void World::DontDestroyOnLoad(GameObject* object) {
    if (!object || object->destroying_)
        return;
    if (object->transform_->parent()) {
        Log::Warning("DontDestroyOnLoad only works for root objects ('" + object->name() + "')");
        return;
    }
    if (object->kept_)
        return;
    // The subtree moves as a whole, in hierarchy order, to the end of the kept list.
    // ReplaceActiveScene only looks at the active scene's list and so passes these objects by.
    object->ForEachInHierarchy([&](GameObject& o) {
        auto& list = o.scene_->objects;
        list.erase(std::remove(list.begin(), list.end(), &o), list.end());
        o.scene_ = &kept_scene_;
        o.kept_ = true;
        kept_scene_.objects.push_back(&o);
    });
}

Scene& World::ReplaceActiveScene(std::string name, int build_index) {
    // Works on a copy because callbacks can create objects and grow the list. Children are
    // skipped, since destroying their root takes them along.
    auto objects = active_scene_->objects;
    for (GameObject* o : objects)
        if (!o->destroying_ && !o->transform_->parent())
            Destroy(o);
    // The destroyed objects still point to their old scene, so it has to live until they are
    // freed. The flag set below makes FreeDestroyed run its cleanup even if the scene was empty.
    old_scenes_.push_back(std::move(active_scene_));
    active_scene_ = std::make_unique<Scene>();
    active_scene_->name = std::move(name);
    active_scene_->build_index = build_index;
    has_destroyed_ = true;
    return *active_scene_;
}

void World::DestroyAll() {
    for (Scene* scene : {&kept_scene_, active_scene_.get()}) {
        auto objects = scene->objects;
        for (GameObject* o : objects)
            if (!o->destroying_ && !o->transform_->parent())
                Destroy(o);
    }
    FreeDestroyed();
}

void World::CompactList(CallbackList& list) {
    // Stale entries go, and so do those of components that have this list's bit set in
    // unused_callbacks_. The added entries are tested by generation only; RunList checks their bit
    // after merging.
    std::erase_if(list.entries, [&](const Entry& e) {
        return e.component->list_generation_ != e.generation ||
               (e.component->unused_callbacks_ & list.bit);
    });
    std::erase_if(list.added,
                  [](const Entry& e) { return e.component->list_generation_ != e.generation; });
    list.dirty = false;
}

void World::FreeDestroyed() {
    if (!has_destroyed_)
        return;
    has_destroyed_ = false;
    for (CallbackList* list : {&update_, &late_update_, &fixed_update_})
        CompactList(*list);
    std::erase_if(pending_start_, [](const Entry& e) {
        return e.component->destroying_ || e.component->list_generation_ != e.generation;
    });
    for (Scene* scene : {&kept_scene_, active_scene_.get()})
        std::erase_if(scene->objects, [](GameObject* o) { return o->destroying_; });
    for (auto& o : owned_) {
        if (o->destroying_) {
            graveyard_.push_back(std::move(o));
            continue;
        }
        for (auto& c : o->components_)
            if (c->destroying_)
                component_graveyard_.push_back(std::move(c));
        std::erase_if(o->components_, [](const auto& c) { return !c; });
        o->ForgetMatches();
    }
    std::erase_if(owned_, [](const auto& o) { return !o; });
    component_graveyard_.clear();
    graveyard_.clear();
    old_scenes_.clear();
}

// ---- frame phases ----

void World::RunPendingStarts() {
    // A Start may enable further components, which land in a new batch and start in this same
    // call. After 64 rounds the rest waits for the next call, so an endless chain of creations
    // can't hang the frame.
    for (int round = 0; round < 64 && !pending_start_.empty(); ++round) {
        std::vector<Entry> batch;
        batch.swap(pending_start_);
        std::stable_sort(batch.begin(), batch.end(), [](const Entry& a, const Entry& b) {
            return EntryBefore(a.order, a.sequence, b.order, b.sequence);
        });
        for (const Entry& e : batch) {
            Component* c = e.component;
            // Skips components disabled since they were queued and those EnsureStarted has already
            // started.
            if (c->list_generation_ != e.generation || !c->running_ || c->started_)
                continue;
            c->started_ = true;
            Guard(c, "Start", [c] { c->Start(); });
            if (c->running_ && c->list_generation_ == e.generation)
                AddToLists(c);
        }
    }
}

// The flag is set before Start, so the entry still in pending_start_ is skipped later. The result
// is read again at the end because Start itself may disable or destroy the component.
bool World::EnsureStarted(Component* c) {
    if (!c || c->destroying_ || !c->running_)
        return false;
    if (!c->started_) {
        uint32_t generation = c->list_generation_;
        c->started_ = true;
        Guard(c, "Start", [c] { c->Start(); });
        if (c->running_ && c->list_generation_ == generation)
            AddToLists(c);
    }
    return c->running_ && !c->destroying_;
}

void World::MergeAdded(CallbackList& list) {
    if (list.added.empty())
        return;
    bool sorted = true;
    // Each new entry is compared with the current last one, so the sort is skipped when all arrive
    // in order. After (0, 8), an entry (0, 12) can simply be appended, while (-5, 13) forces a
    // sort.
    for (const Entry& e : list.added) {
        if (!list.entries.empty()) {
            const Entry& last = list.entries.back();
            if (!EntryBefore(last.order, last.sequence, e.order, e.sequence))
                sorted = false;
        }
        list.entries.push_back(e);
    }
    list.added.clear();
    if (!sorted)
        std::stable_sort(list.entries.begin(), list.entries.end(),
                         [](const Entry& a, const Entry& b) {
                             return EntryBefore(a.order, a.sequence, b.order, b.sequence);
                         });
}

template <void (Component::*Method)()>
void World::RunList(CallbackList& list, const char* what) {
    MergeAdded(list);
    const size_t n = list.entries.size();
    for (size_t i = 0; i < n; ++i) {
        // An entry is checked right before its call, so a component disabled or destroyed earlier
        // in this pass is not called. Its memory is still readable because FreeDestroyed purges
        // the lists before freeing.
        const Entry e = list.entries[i];
        Component* c = e.component;
        if (c->list_generation_ != e.generation || (c->unused_callbacks_ & list.bit)) {
            list.dirty = true;
            continue;
        }
        // Handles errors as Guard does, but calls the method directly without building a
        // std::function for each entry.
        try {
            (c->*Method)();
        } catch (const std::exception& ex) {
            Log::Error(std::string("Exception in ") + what + " of " + c->Label() + ": " +
                       ex.what());
        } catch (...) {
            Log::Error(std::string("Exception in ") + what + " of " + c->Label() + ": unknown");
        }
        // The bit can become set during the call itself; the entry is then dropped in the
        // compaction below.
        if (c->unused_callbacks_ & list.bit)
            list.dirty = true;
    }
    if (list.dirty)
        CompactList(list);
}

void World::RunFixedUpdate() {
    RunList<&Component::FixedUpdate>(fixed_update_, "FixedUpdate");
}
void World::RunUpdate() {
    RunList<&Component::Update>(update_, "Update");
}
void World::RunLateUpdate() {
    RunList<&Component::LateUpdate>(late_update_, "LateUpdate");
}

void World::RunDelayedCalls() {
    if (delayed_.empty())
        return;
    // Due calls are taken out before any of them runs, so a callback can schedule more without
    // disturbing this loop. A call due exactly now is included, and equal due times run in the
    // order they were scheduled.
    std::vector<DelayedCall> due;
    std::erase_if(delayed_, [&](DelayedCall& d) {
        if (d.due > time_.time)
            return false;
        due.push_back(std::move(d));
        return true;
    });
    std::stable_sort(due.begin(), due.end(), [](const DelayedCall& a, const DelayedCall& b) {
        return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& d : due) {
        // An earlier call in the batch may have destroyed this owner, and Destroy only clears
        // delayed_. The shared life block is tested first because it remains valid even if the
        // owner's memory is gone.
        if (!d.life->alive || d.owner->destroying_)
            continue;
        Guard(d.owner, "delayed call", d.fn);
    }
}

void World::SendFocus(bool focused) {
    // Walks a snapshot, so objects created by a handler are not told. Testing running_ right
    // before each call leaves out components that a previous handler disabled or destroyed.
    for (GameObject* o : LiveObjects()) {
        if (!o->active_in_hierarchy_)
            continue;
        for (Component* c : o->components())
            if (c->running_)
                Guard(c, "OnApplicationFocus", [&] { c->OnApplicationFocus(focused); });
    }
}

void World::SendApplicationQuit() {
    for (GameObject* o : LiveObjects()) {
        if (!o->active_in_hierarchy_)
            continue;
        for (Component* c : o->components())
            if (c->running_)
                Guard(c, "OnApplicationQuit", [c] { c->OnApplicationQuit(); });
    }
}

// ---- searches ----

GameObject* World::FindWithTag(std::string_view tag) const {
    // A tag the project doesn't define gives null without a scan. Otherwise the first active match
    // wins, with kept objects ahead of the active scene.
    if (!project_.IsTagDefined(tag))
        return nullptr;
    for (const Scene* scene : scenes())
        for (GameObject* o : scene->objects)
            if (!o->destroying_ && o->active_in_hierarchy_ && o->tag() == tag)
                return o;
    return nullptr;
}

GameObject* World::FindByName(std::string_view name) const {
    for (const Scene* scene : scenes())
        for (GameObject* o : scene->objects)
            if (!o->destroying_ && o->active_in_hierarchy_ && o->name() == name)
                return o;
    return nullptr;
}

// Includes inactive objects but not those destroyed and waiting to be freed.
std::vector<GameObject*> World::LiveObjects() const {
    std::vector<GameObject*> out;
    for (const Scene* scene : scenes())
        for (GameObject* o : scene->objects)
            if (!o->destroying_)
                out.push_back(o);
    return out;
}

size_t World::ObjectCount() const {
    return LiveObjects().size();
}

GameObject* FindWithTag(std::string_view tag) {
    World* w = World::Current();
    return w ? w->FindWithTag(tag) : nullptr;
}

// Goes through the object's own world, not the current one, so it works with no current world set.
void Destroy(GameObject* object) {
    if (object)
        object->world().Destroy(object);
}

void Destroy(Component* component) {
    if (component && component->gameObject())
        component->gameObject()->world().Destroy(component);
}

void DontDestroyOnLoad(GameObject* object) {
    if (object)
        object->world().DontDestroyOnLoad(object);
}

}  // namespace engine
