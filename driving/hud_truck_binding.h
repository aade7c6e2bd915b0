#pragma once

#include "platform/core/event.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/scene/game_object.h"

namespace game {

// The one place where a driving interface placed in a scene learns its truck: at creation it
// hands `truck` to every widget below its own object, inactive ones included: the camera rigs
// (CameraModesController.SetPlayer), the driving buttons (MobileCarInput.controller) and the
// on-screen wheels (SteeringWheelUI.controller), with the truck's first
// SimpleCarController_Mobile (on its root or below, inactive ones included). It sits on the
// interface's root, so it runs before the widgets' own creation. Without a truck it does nothing;
// a truck without a controller is logged and only the cameras follow it.
//
// Widgets of folders this one does not know take the truck from onTruckBound, raised last with
// the truck's root, through scene data:
//   "onTruckBound": [{"target": {"ref": "panel"}, "method": "SetTruck", "arg": "$event"}]
class HudTruckBinding : public engine::Component {
  public:
    engine::Ref<engine::GameObject> truck;
    engine::Event<engine::GameObject*> onTruckBound;

    void Awake() override;

    static void Fields(engine::TypeBuilder<HudTruckBinding>& t);
};

}  // namespace game
