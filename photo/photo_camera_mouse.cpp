#include "photo/photo_camera_mouse.h"

#include "driving/ui_input_locker.h"
#include "platform/data/type_registry.h"
#include "platform/input/input.h"
#include "platform/input/input_system.h"
#include "platform/ui/event_data.h"
#include "platform/ui/event_system.h"

namespace game {

using engine::Input;

void PhotoCameraMouse::Fields(engine::TypeBuilder<PhotoCameraMouse>& t) {
    t.Field("photoCam", &PhotoCameraMouse::photoCam);
    t.Field("orbitButton", &PhotoCameraMouse::orbitButton);
    t.Field("wheelInches", &PhotoCameraMouse::wheelInches);
}

ENGINE_REGISTER_COMPONENT(PhotoCameraMouse);

void PhotoCameraMouse::OnEnable() {
    if (!photoCam)
        photoCam = GetComponent<OrbitPhotoCamera>();
    _dragging = false;
}

void PhotoCameraMouse::LateUpdate() {
    engine::InputSystem* input = Input::Current();
    if (!photoCam || !photoCam->target || !photoCam->cam || !input || !Input::MousePresent())
        return;
    const engine::EventSystem* events = engine::EventSystem::current();
    const bool overUi =
        events && events->IsPointerOverGameObject(engine::PointerEventData::kMouseLeftId);
    if (Input::TouchCount() > 0 || UIInputLocker::AnyActive()) {
        _dragging = false;
        return;
    }
    if (Input::GetMouseButtonDown(orbitButton))
        _dragging = !overUi;
    if (!Input::GetMouseButton(orbitButton))
        _dragging = false;
    if (_dragging)
        photoCam->Orbit(input->MouseDelta());
    const float wheel = Input::MouseScrollDelta().y;
    if (wheel != 0 && !overUi)
        photoCam->Pinch(wheel * wheelInches);
}

}  // namespace game
