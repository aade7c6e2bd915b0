#pragma once

// Which collider pairs touch after each step, and their enter, stay and exit callbacks.

#include <cstdint>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/ref.h"
#include "platform/physics/collider.h"

class btPersistentManifold;

namespace engine::physics_detail {

class ContactTracker {
  public:
    // Reads the touching pairs of this step from the manifolds the step updated. Pairs of two
    // resting sides (asleep or static) are kept from the last step without reading them again.
    void Collect(const std::vector<btPersistentManifold*>& manifolds);
    // Raises the callbacks of the pairs that began, went on or ended, and of the exits left by
    // dropped colliders. Resting pairs raise no stay.
    void Dispatch();
    // Forgets the pairs of a collider; their exits are raised at the next Dispatch when
    // `report_exit`. During Dispatch the drop waits until it ends.
    void DropPairsOf(Collider* collider, bool report_exit);
    // Wakes the bodies touching the collider.
    void WakePartners(const Collider* collider);

  private:
    struct RawPoint {
        uint64_t id_a;
        uint64_t id_b;
        Collider* a;
        Collider* b;
        bool trigger;
        ContactPoint point;
        float impulse;
    };
    struct PairState {
        uint64_t id_a = 0;
        uint64_t id_b = 0;
        Collider* a = nullptr;
        Collider* b = nullptr;
        Ref<Collider> ref_a;
        Ref<Collider> ref_b;
        bool trigger = false;
        Vector3 impulse{0, 0, 0};  // on a
        Vector3 velocity_a{0, 0, 0};
        Vector3 velocity_b{0, 0, 0};
        std::vector<ContactPoint> contacts;  // normals towards a
        bool resting = false;                // both sides asleep or static at this step
    };
    enum class Phase { Enter, Stay, Exit };

    static bool Before(const PairState& x, const PairState& y);
    void MergePoints();
    void EndDispatch();
    static bool Resting(const PairState& pair);
    void Raise(Phase phase, const PairState& pair);
    void RaiseTrigger(Phase phase, const PairState& pair);
    void RaiseCollision(Phase phase, const PairState& pair);

    // Touching pairs of the last step and of this one, sorted by instance ids.
    std::vector<PairState> pairs_;
    std::vector<PairState> next_;
    std::vector<PairState> merged_;
    std::vector<PairState> pending_exits_;
    std::vector<RawPoint> raw_;
    std::vector<Collider*> deferred_drops_;
    bool dispatching_ = false;
    Collision scratch_;
};

}  // namespace engine::physics_detail
