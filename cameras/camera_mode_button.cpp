/*
 * Steps the camera rig through its views and mirrors the chosen view in a label and a set of
 * icons. Start shows the rig's current mode once, and each press writes the next mode to the rig
 * and then redraws. Nothing here polls the rig, so a mode changed elsewhere stays unshown until
 * the next press.
 */
#include "cameras/camera_mode_button.h"

#include "platform/data/type_registry.h"

namespace game {

void CameraModeButton::Fields(engine::TypeBuilder<CameraModeButton>& t) {
    t.Field("cameraController", &CameraModeButton::cameraController);
    t.Field("uiLabel", &CameraModeButton::uiLabel);
    t.Field("iconImages", &CameraModeButton::iconImages);
    t.Field("iconInterior", &CameraModeButton::iconInterior);
    t.Field("iconOrbit", &CameraModeButton::iconOrbit);
    t.Field("iconThirdPerson", &CameraModeButton::iconThirdPerson);
    t.Method("OnClickCycleMode", &CameraModeButton::OnClickCycleMode);
}

ENGINE_REGISTER_COMPONENT(CameraModeButton);

std::string CameraModeButton::ModeName(CamMode m) {
    switch (m) {
        case CamMode::Interior:
            return "Interior";
        case CamMode::Orbit:
            return "Orbit";
        case CamMode::ThirdPerson:
            return "Third";
    }
    return std::to_string(static_cast<int>(m));
}

void CameraModeButton::UpdateVisual(CamMode m) {
    if (uiLabel)
        uiLabel->text = ModeName(m);
    engine::Ref<engine::Sprite> icon;
    switch (m) {
        case CamMode::ThirdPerson:
            icon = iconThirdPerson;
            break;
        case CamMode::Orbit:
            icon = iconOrbit;
            break;
        case CamMode::Interior:
            icon = iconInterior;
            break;
    }
    // An unset icon and a mode outside the enum both arrive here as null, after the label has
    // already changed.
    if (!icon)
        return;
    for (const auto& image : iconImages) {
        if (image)
            image->sprite = icon;
    }
}

void CameraModeButton::Start() {
    if (cameraController)
        UpdateVisual(cameraController->mode);
}

void CameraModeButton::OnClickCycleMode() {
    if (!cameraController)
        return;
    // The remainder keeps the sign of the mode: 1 -> 2 -> 3 -> 1, and 0 -> 1.
    const CamMode next = static_cast<CamMode>(static_cast<int>(cameraController->mode) % 3 + 1);
    // The rig picks the new mode up in its own updates. A mode of 5 gives 5 % 3 + 1 = 3, and -1
    // gives 0, which the label shows as a number.
    cameraController->mode = next;
    UpdateVisual(next);
}

}  // namespace game
