#include "platform/input/screen.h"

#include "platform/input/input.h"
#include "platform/input/input_system.h"

namespace engine {

int Screen::width() {
    InputSystem* s = Input::Current();
    return s ? s->ScreenWidth() : 0;
}
int Screen::height() {
    InputSystem* s = Input::Current();
    return s ? s->ScreenHeight() : 0;
}
float Screen::dpi() {
    InputSystem* s = Input::Current();
    return s ? s->ScreenDpi() : 0.0f;
}

}  // namespace engine
