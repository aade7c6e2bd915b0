#pragma once

#include <set>

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"

namespace game {

// The pointer ids claimed by controls, made on first use on its own object that survives scene
// loads. Emptied when disabled. While the application quits no new one is made.
class TouchClaimRegistry : public engine::Component {
  public:
    // The live registry, made when there is none; none while the application quits (or
    // without a world).
    static TouchClaimRegistry* Instance();
    // True once quitting was asked for or the engine is shutting down.
    static bool ApplicationQuitting();

    // A second claim changes nothing.
    void Claim(int fingerId);
    void Release(int fingerId);
    bool IsClaimed(int fingerId) const;

    void Awake() override;
    void OnDisable() override;

    // Tests only: forgets the registry, as a fresh run would.
    static void ResetForTesting() { _inst.Reset(); }

    static void Fields(engine::TypeBuilder<TouchClaimRegistry>& t);

  private:
    static engine::Ref<TouchClaimRegistry> _inst;
    std::set<int> _claimed;
};

}  // namespace game
