#pragma once

#include <string>
#include <vector>

#include "cameras/camera_modes_controller.h"
#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/scene/component.h"
#include "platform/ui/image.h"
#include "platform/ui/sprite.h"
#include "platform/ui/text.h"

namespace game {

// The driving interface's camera button: each press moves the rig to its next view (Interior,
// Orbit, Third person, Interior...) and shows the view's name and icon. Scene data binds the
// button's click to OnClickCycleMode.
class CameraModeButton : public engine::Component {
  public:
    engine::Ref<CameraModesController> cameraController;
    engine::Ref<engine::Text> uiLabel;
    std::vector<engine::Ref<engine::Image>> iconImages;
    engine::Ref<engine::Sprite> iconInterior;
    engine::Ref<engine::Sprite> iconOrbit;
    engine::Ref<engine::Sprite> iconThirdPerson;

    void OnClickCycleMode();

    // "Interior", "Orbit", "Third"; another value as its number.
    static std::string ModeName(CamMode m);
    // Shows the mode's name on the label and its icon on the images; without an icon for the
    // mode the images keep theirs.
    void UpdateVisual(CamMode m);

    void Start() override;

    static void Fields(engine::TypeBuilder<CameraModeButton>& t);
};

}  // namespace game
