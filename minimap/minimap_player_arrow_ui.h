#pragma once

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"
#include "platform/scene/transform.h"
#include "platform/ui/rect_transform.h"

namespace game {

// The arrow drawn over the minimap picture: after each frame, on a north-up map (northUp), it
// turns clockwise as the truck turns right; otherwise it stays unturned.
class MinimapPlayerArrowUI : public engine::Component {
  public:
    engine::Ref<engine::Transform> player;
    bool northUp = true;

    // For scene bindings (the driving interface's onTruckBound): player = the truck's root.
    void SetPlayer(engine::GameObject* truck);

    void Awake() override;
    void LateUpdate() override;

    static void Fields(engine::TypeBuilder<MinimapPlayerArrowUI>& t);

  private:
    engine::Ref<engine::RectTransform> _rt;
};

}  // namespace game
