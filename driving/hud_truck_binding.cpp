/*
 * Reads the truck reference once in Awake and writes it down the object tree in a fixed order:
 * camera rigs, then controls, then listeners.
 */
#include "driving/hud_truck_binding.h"

#include "cameras/camera_modes_controller.h"
#include "driving/mobile_car_input.h"
#include "driving/simple_car_controller_mobile.h"
#include "driving/steering_wheel_ui.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"

namespace game {

void HudTruckBinding::Fields(engine::TypeBuilder<HudTruckBinding>& t) {
    t.Field("truck", &HudTruckBinding::truck);
    t.Field("onTruckBound", &HudTruckBinding::onTruckBound);
}
ENGINE_REGISTER_COMPONENT(HudTruckBinding);

void HudTruckBinding::Awake() {
    engine::GameObject* root = truck.get();
    // Returning here also skips the event, so listeners are never called with a null truck by this
    // method.
    if (!root)
        return;
    for (CameraModesController* rig :
         gameObject()->GetComponentsInChildren<CameraModesController>(true))
        rig->SetPlayer(root->transform());
    // The controls get the controller itself, which may sit below the root, while cameras and
    // listeners get the root.
    if (auto* controller = root->GetComponentInChildren<SimpleCarController_Mobile>(true)) {
        for (MobileCarInput* input : gameObject()->GetComponentsInChildren<MobileCarInput>(true))
            input->controller = controller;
        for (SteeringWheelUI* wheel : gameObject()->GetComponentsInChildren<SteeringWheelUI>(true))
            wheel->controller = controller;
    } else {
        engine::Log::Warning("[HudTruckBinding] " + Label() + ": the truck " + root->name() +
                             " has no SimpleCarController_Mobile");
    }
    // Raised whether or not a controller was found, so a listener must not assume the truck has
    // one.
    onTruckBound.Invoke(root);
}

}  // namespace game
