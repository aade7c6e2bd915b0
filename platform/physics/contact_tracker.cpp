#include "platform/physics/contact_tracker.h"

#include <algorithm>
#include <array>
#include <functional>
#include <utility>

#include <btBulletDynamicsCommon.h>

#include "platform/physics/bullet_convert.h"
#include "platform/physics/filtering_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/scene/game_object.h"
#include "platform/scene/world.h"

namespace engine::physics_detail {

namespace {

// Contact points closer than this count as touching.
constexpr float kTouchDistance = 0.01f;

// The index follows the order of Phase, so 1 with trigger set gives "OnTriggerStay". Reordering
// that enum means reordering both tables.
const char* PhaseName(int phase, bool trigger) {
    static constexpr std::array<const char*, 3> kTriggers = {"OnTriggerEnter", "OnTriggerStay",
                                                             "OnTriggerExit"};
    static constexpr std::array<const char*, 3> kCollisions = {
        "OnCollisionEnter", "OnCollisionStay", "OnCollisionExit"};
    return trigger ? kTriggers[static_cast<size_t>(phase)]
                   : kCollisions[static_cast<size_t>(phase)];
}

// Validity is asked again before each component, since the callback just run may have destroyed
// one of the two colliders that the next call would be handed.
void Deliver(GameObject* go, const char* what, const std::function<bool()>& still_valid,
             const std::function<void(Component*)>& call) {
    if (!go || go->destroying())
        return;
    World& world = go->world();
    for (Component* c : go->components()) {
        if (!still_valid())
            return;
        if (!c->IsBehaviour() || !world.EnsureStarted(c))
            continue;
        World::Guard(c, what, [&] { call(c); });
    }
}

// Whether the Bullet object a collider is part of is still; static objects always are.
bool Still(const Collider* c) {
    const btCollisionObject* o = c->PhysicsState().bullet_object;
    return o && !o->isActive();
}

Vector3 PreStepVelocity(const Collider* c) {
    const Rigidbody* body = c->PhysicsState().body;
    return body ? body->PhysicsState().pre_step_velocity : Vector3(0);
}

}  // namespace

bool ContactTracker::Before(const PairState& x, const PairState& y) {
    return x.id_a != y.id_a ? x.id_a < y.id_a : x.id_b < y.id_b;
}

bool ContactTracker::Resting(const PairState& pair) {
    return Still(pair.a) && Still(pair.b);
}

void ContactTracker::Collect(const std::vector<btPersistentManifold*>& manifolds) {
    for (PairState& s : pairs_)
        s.resting = Resting(s);
    raw_.clear();
    for (const btPersistentManifold* m : manifolds) {
        const btCollisionObject* o0 = m->getBody0();
        const btCollisionObject* o1 = m->getBody1();
        if (!OwnerOf(o0) || !OwnerOf(o1))
            continue;
        const bool trigger = OwnerTrigger(o0) || OwnerTrigger(o1);
        for (int p = 0; p < m->getNumContacts(); ++p) {
            const btManifoldPoint& pt = m->getContactPoint(p);
            if (pt.getDistance() > (trigger ? 0.0f : kTouchDistance))
                continue;
            Collider* a = ColliderOf(o0, pt.m_index0);
            Collider* b = ColliderOf(o1, pt.m_index1);
            if (!a || !b || a == b)
                continue;
            ContactPoint cp;
            cp.point = ToGlm((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            cp.normal = ToGlm(pt.m_normalWorldOnB);  // towards body 0
            cp.separation = pt.getDistance();
            if (a->InstanceId() > b->InstanceId()) {
                std::swap(a, b);
                cp.normal = -cp.normal;
            }
            raw_.push_back(
                {a->InstanceId(), b->InstanceId(), a, b, trigger, cp, pt.getAppliedImpulse()});
        }
    }
    MergePoints();
}

// Sorting brings the points of a pair together even when they come from several manifolds: (1,5),
// (1,7), (1,5) becomes two entries, the first with two contacts.
void ContactTracker::MergePoints() {
    std::stable_sort(raw_.begin(), raw_.end(), [](const RawPoint& x, const RawPoint& y) {
        return x.id_a != y.id_a ? x.id_a < y.id_a : x.id_b < y.id_b;
    });
    size_t count = 0;
    for (size_t i = 0; i < raw_.size();) {
        if (count == next_.size())
            next_.emplace_back();
        // Entries are reused from the last step to keep the capacity of their contact lists. They
        // may be moved-from or hold another pair, so each field has to be set again here.
        PairState& s = next_[count++];
        const RawPoint& first = raw_[i];
        s.id_a = first.id_a;
        s.id_b = first.id_b;
        s.a = first.a;
        s.b = first.b;
        s.ref_a = first.a;
        s.ref_b = first.b;
        s.trigger = first.trigger;
        s.impulse = Vector3(0);
        s.velocity_a = PreStepVelocity(first.a);
        s.velocity_b = PreStepVelocity(first.b);
        s.contacts.clear();
        s.resting = false;
        for (; i < raw_.size() && raw_[i].id_a == s.id_a && raw_[i].id_b == s.id_b; ++i) {
            // Trigger points still advance the loop but leave no contacts or impulse behind.
            if (s.trigger)
                continue;
            s.contacts.push_back(raw_[i].point);
            s.impulse += raw_[i].point.normal * raw_[i].impulse;
        }
    }
    // Cuts off entries left from a step that had more pairs.
    next_.resize(count);
}

void ContactTracker::Raise(Phase phase, const PairState& s) {
    // A destroyed collider empties its reference. The pair is then skipped in silence, and the raw
    // pointers used further on are not touched.
    if (!s.ref_a || !s.ref_b)
        return;
    if (s.trigger)
        RaiseTrigger(phase, s);
    else
        RaiseCollision(phase, s);
}

void ContactTracker::RaiseTrigger(Phase phase, const PairState& s) {
    auto valid = [&s] { return static_cast<bool>(s.ref_a) && static_cast<bool>(s.ref_b); };
    const char* what = PhaseName(static_cast<int>(phase), true);
    // The objects of both colliders and of their bodies, each once, with the other collider.
    std::array<std::pair<GameObject*, Collider*>, 4> receivers{};
    size_t n = 0;
    auto add = [&](GameObject* go, Collider* other) {
        for (size_t i = 0; i < n; ++i)
            if (receivers[i].first == go)
                return;
        receivers[n++] = {go, other};
    };
    Rigidbody* body_a = s.a->PhysicsState().body;
    Rigidbody* body_b = s.b->PhysicsState().body;
    add(s.a->gameObject(), s.b);
    if (body_a)
        add(body_a->gameObject(), s.b);
    add(s.b->gameObject(), s.a);
    if (body_b)
        add(body_b->gameObject(), s.a);
    for (size_t i = 0; i < n; ++i) {
        Collider* other = receivers[i].second;
        Deliver(receivers[i].first, what, valid, [&](Component* c) {
            switch (phase) {
                case Phase::Enter:
                    c->OnTriggerEnter(*other);
                    break;
                case Phase::Stay:
                    c->OnTriggerStay(*other);
                    break;
                case Phase::Exit:
                    c->OnTriggerExit(*other);
                    break;
            }
        });
    }
}

void ContactTracker::RaiseCollision(Phase phase, const PairState& s) {
    auto valid = [&s] { return static_cast<bool>(s.ref_a) && static_cast<bool>(s.ref_b); };
    const char* what = PhaseName(static_cast<int>(phase), false);
    // Each side's body object (or the collider's own when static) hears about the other.
    Collision& col = scratch_;
    for (int side = 0; side < 2; ++side) {
        if (!valid())
            return;
        Collider* self = side == 0 ? s.a : s.b;
        Collider* other = side == 0 ? s.b : s.a;
        Rigidbody* self_body = self->PhysicsState().body;
        const float sign = side == 0 ? 1.0f : -1.0f;
        col.collider = other;
        col.rigidbody = other->PhysicsState().body;
        col.thisCollider = self;
        col.relativeVelocity =
            side == 0 ? s.velocity_b - s.velocity_a : s.velocity_a - s.velocity_b;
        col.impulse = s.impulse * sign;
        col.contacts.assign(s.contacts.begin(), s.contacts.end());
        for (ContactPoint& p : col.contacts)
            p.normal *= sign;
        GameObject* receiver = self_body ? self_body->gameObject() : self->gameObject();
        Deliver(receiver, what, valid, [&](Component* c) {
            switch (phase) {
                case Phase::Enter:
                    c->OnCollisionEnter(col);
                    break;
                case Phase::Stay:
                    c->OnCollisionStay(col);
                    break;
                case Phase::Exit:
                    c->OnCollisionExit(col);
                    break;
            }
        });
    }
}

void ContactTracker::Dispatch() {
    dispatching_ = true;
    std::vector<PairState> left;
    // Emptied before any callback runs. These exits come first, so a pair dropped and touching
    // again gets its exit before its new enter.
    left.swap(pending_exits_);
    for (const PairState& s : left)
        Raise(Phase::Exit, s);
    // Old and new lists are both sorted: walk them together. An old resting pair that Bullet
    // did not report again still touches.
    if (next_.empty()) {
        // Nothing awake touches: the resting pairs stay as they are, the others end.
        for (const PairState& old : pairs_)
            if (!old.resting)
                Raise(Phase::Exit, old);
        std::erase_if(pairs_, [](const PairState& old) { return !old.resting; });
        EndDispatch();
        return;
    }
    // Example: old (1,2), (1,5), (3,4) and new (1,5), (2,3). The walk carries (1,2), raises stay
    // for (1,5) and enter for (2,3), then carries (3,4). Carrying keeps a resting pair and ends
    // any other.
    merged_.clear();
    auto carry = [this](PairState& old) {
        if (old.resting)
            merged_.push_back(std::move(old));
        else
            Raise(Phase::Exit, old);
    };
    size_t i = 0;
    for (PairState& s : next_) {
        while (i < pairs_.size() && Before(pairs_[i], s))
            carry(pairs_[i++]);
        // Equal keys mean neither comes before the other. A woken pair finds its carried entry
        // here, so it gets a stay and no second enter.
        const bool known = i < pairs_.size() && !Before(s, pairs_[i]);
        if (known)
            ++i;
        Raise(known ? Phase::Stay : Phase::Enter, s);
        merged_.push_back(std::move(s));
    }
    while (i < pairs_.size())
        carry(pairs_[i++]);
    // The new list must be in place before EndDispatch, whose drops search pairs_.
    std::swap(pairs_, merged_);
    EndDispatch();
}

void ContactTracker::EndDispatch() {
    // Cleared first, or DropPairsOf would queue the same colliders again.
    dispatching_ = false;
    std::vector<Collider*> drops;
    drops.swap(deferred_drops_);
    for (Collider* c : drops)
        DropPairsOf(c, true);
}

void ContactTracker::DropPairsOf(Collider* collider, bool report_exit) {
    if (dispatching_) {
        deferred_drops_.push_back(collider);
        return;
    }
    // Must come before the erase, because the partners are found through pairs_. A body asleep on
    // the collider would otherwise not notice that its support is gone.
    WakePartners(collider);
    for (auto it = pairs_.begin(); it != pairs_.end();) {
        if (it->a == collider || it->b == collider) {
            if (report_exit)
                pending_exits_.push_back(std::move(*it));
            it = pairs_.erase(it);
        } else {
            ++it;
        }
    }
}

void ContactTracker::WakePartners(const Collider* c) {
    for (const PairState& p : pairs_) {
        if (p.a != c && p.b != c)
            continue;
        const Collider* other = p.a == c ? p.b : p.a;
        const Rigidbody* body = other->PhysicsState().body;
        if (body && body->PhysicsState().body)
            body->PhysicsState().body->activate(true);
    }
}

}  // namespace engine::physics_detail
