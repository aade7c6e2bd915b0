#pragma once

#include <array>
#include <optional>
#include <string_view>

#include "platform/data/registration.h"

namespace engine {

// Keys by the names scene data uses ("W", "Space", "Alpha1" for the top-row 1, "Keypad1" for the
// keypad's, "UpArrow", "F1", ...).
// clang-format off
#define ENGINE_KEY_CODES(X)                                                                      \
    X(None)                                                                                      \
    X(Backspace) X(Tab) X(Return) X(Escape) X(Space) X(Delete) X(Insert) X(Home) X(End)          \
    X(PageUp) X(PageDown) X(UpArrow) X(DownArrow) X(LeftArrow) X(RightArrow)                     \
    X(Alpha0) X(Alpha1) X(Alpha2) X(Alpha3) X(Alpha4) X(Alpha5) X(Alpha6) X(Alpha7) X(Alpha8)    \
    X(Alpha9)                                                                                    \
    X(A) X(B) X(C) X(D) X(E) X(F) X(G) X(H) X(I) X(J) X(K) X(L) X(M) X(N) X(O) X(P) X(Q) X(R)    \
    X(S) X(T) X(U) X(V) X(W) X(X) X(Y) X(Z)                                                      \
    X(Keypad0) X(Keypad1) X(Keypad2) X(Keypad3) X(Keypad4) X(Keypad5) X(Keypad6) X(Keypad7)     \
    X(Keypad8) X(Keypad9) X(KeypadPeriod) X(KeypadDivide) X(KeypadMultiply) X(KeypadMinus)      \
    X(KeypadPlus) X(KeypadEnter) X(KeypadEquals)                                                 \
    X(F1) X(F2) X(F3) X(F4) X(F5) X(F6) X(F7) X(F8) X(F9) X(F10) X(F11) X(F12)                  \
    X(Quote) X(Comma) X(Minus) X(Period) X(Slash) X(Semicolon) X(Equals) X(LeftBracket)          \
    X(Backslash) X(RightBracket) X(BackQuote)                                                    \
    X(CapsLock) X(Numlock) X(ScrollLock) X(Print) X(Pause) X(Menu)                               \
    X(LeftShift) X(RightShift) X(LeftControl) X(RightControl) X(LeftAlt) X(RightAlt)             \
    X(LeftCommand) X(RightCommand)
// clang-format on

enum class KeyCode : int {
#define ENGINE_KEY_ENUM(name) name,
    ENGINE_KEY_CODES(ENGINE_KEY_ENUM)
#undef ENGINE_KEY_ENUM
};

inline constexpr int kKeyCodeCount = 0
#define ENGINE_KEY_COUNT(name) +1
    ENGINE_KEY_CODES(ENGINE_KEY_COUNT)
#undef ENGINE_KEY_COUNT
    ;

template <>
struct EnumNames<KeyCode> {
    static constexpr std::array<const char*, kKeyCodeCount> names = {
#define ENGINE_KEY_NAME(name) #name,
        ENGINE_KEY_CODES(ENGINE_KEY_NAME)
#undef ENGINE_KEY_NAME
    };
};

// "W"; "" for a value outside the list.
std::string_view EnumName(KeyCode key);
// Exact, case-sensitive name; nullopt for an unknown name.
std::optional<KeyCode> KeyCodeFromName(std::string_view name);

// Index into per-key tables; -1 for a value outside the list.
inline constexpr int KeyIndex(KeyCode key) {
    const int i = static_cast<int>(key);
    return i >= 0 && i < kKeyCodeCount ? i : -1;
}

}  // namespace engine
