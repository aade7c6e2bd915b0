#include "platform/input/input.h"

#include "platform/input/input_system.h"
#include "platform/scene/engine.h"

namespace engine {

InputSystem* Input::Current() {
    Engine* e = Engine::CurrentOrNull();
    return e ? &e->GetService<InputSystem>() : nullptr;
}

namespace {
// The input system the game may read: none while a block holds it.
InputSystem* GameInput() {
    InputSystem* s = Input::Current();
    return s && !s->GameInputBlocked() ? s : nullptr;
}
}  // namespace

bool Input::GetKey(KeyCode key) {
    InputSystem* s = GameInput();
    return s && s->GetKey(key);
}
bool Input::GetKeyDown(KeyCode key) {
    InputSystem* s = GameInput();
    return s && s->GetKeyDown(key);
}
bool Input::GetKeyUp(KeyCode key) {
    InputSystem* s = GameInput();
    return s && s->GetKeyUp(key);
}
bool Input::AnyKey() {
    InputSystem* s = GameInput();
    return s && s->AnyKey();
}
bool Input::AnyKeyDown() {
    InputSystem* s = GameInput();
    return s && s->AnyKeyDown();
}
bool Input::GetMouseButton(int button) {
    InputSystem* s = GameInput();
    return s && s->GetMouseButton(button);
}
bool Input::GetMouseButtonDown(int button) {
    InputSystem* s = GameInput();
    return s && s->GetMouseButtonDown(button);
}
bool Input::GetMouseButtonUp(int button) {
    InputSystem* s = GameInput();
    return s && s->GetMouseButtonUp(button);
}
Vector2 Input::MousePosition() {
    InputSystem* s = GameInput();
    return s ? s->MousePosition() : Vector2(0, 0);
}
Vector2 Input::MouseScrollDelta() {
    InputSystem* s = GameInput();
    return s ? s->MouseScrollDelta() : Vector2(0, 0);
}
float Input::GetAxis(std::string_view name) {
    InputSystem* s = GameInput();
    return s ? s->GetAxis(name) : 0.0f;
}
bool Input::MousePresent() {
    InputSystem* s = Current();
    return s && s->MousePresent();
}
int Input::TouchCount() {
    InputSystem* s = GameInput();
    return s ? s->TouchCount() : 0;
}
Touch Input::GetTouch(int index) {
    InputSystem* s = GameInput();
    return s ? s->GetTouch(index) : Touch{};
}
bool Input::TouchSupported() {
    InputSystem* s = Current();
    return s && s->TouchSupported();
}

}  // namespace engine
