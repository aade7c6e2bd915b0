/*
 * Forwards static input queries to the InputSystem of the current engine, looked up anew on each
 * call. Queries about what the player does go through GameInput, which gives null without an
 * engine or during a block, and they then answer with false, zero or an empty touch. Queries about
 * which devices exist use Current directly, so a block doesn't change them.
 */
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
    // Tests the block on the same system that is returned; code that must read input during a
    // block can go through Current instead.
    InputSystem* s = Input::Current();
    return s && !s->game_input_blocked() ? s : nullptr;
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
bool Input::anyKey() {
    InputSystem* s = GameInput();
    return s && s->anyKey();
}
bool Input::anyKeyDown() {
    InputSystem* s = GameInput();
    return s && s->anyKeyDown();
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
Vector2 Input::mousePosition() {
    InputSystem* s = GameInput();
    return s ? s->mousePosition() : Vector2(0, 0);
}
Vector2 Input::mouseScrollDelta() {
    InputSystem* s = GameInput();
    return s ? s->mouseScrollDelta() : Vector2(0, 0);
}
float Input::GetAxis(std::string_view name) {
    InputSystem* s = GameInput();
    return s ? s->GetAxis(name) : 0.0f;
}
bool Input::mousePresent() {
    // Current rather than GameInput: a mouse is still present while the game may not read it.
    InputSystem* s = Current();
    return s && s->mousePresent();
}
int Input::touchCount() {
    InputSystem* s = GameInput();
    return s ? s->touchCount() : 0;
}
Touch Input::GetTouch(int index) {
    InputSystem* s = GameInput();
    // While blocked, no index reaches InputSystem::GetTouch, so its out-of-range error isn't
    // logged then.
    return s ? s->GetTouch(index) : Touch{};
}
bool Input::touchSupported() {
    InputSystem* s = Current();
    return s && s->touchSupported();
}

}  // namespace engine
