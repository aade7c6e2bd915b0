#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/core/math.h"
#include "platform/data/registration.h"

namespace engine {

// An RGBA colour with float channels, normally in [0, 1].
struct Color {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 1;

    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92156863f, 0.015686275f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }

    Vector4 ToVector() const { return {r, g, b, a}; }
    static Color FromVector(Vector4 v) { return {v.x, v.y, v.z, v.w}; }
    // t clamped to [0, 1].
    static Color Lerp(Color from, Color to, float t);

    bool operator==(const Color& o) const = default;
    Color operator*(const Color& o) const { return {r * o.r, g * o.g, b * o.b, a * o.a}; }
    Color operator*(float s) const { return {r * s, g * s, b * s, a * s}; }
};

// A colour with 8-bit channels, as textures store it.
struct Color32 {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 255;
    bool operator==(const Color32& o) const = default;
};

// Channels clamped to [0, 1] and rounded; NaN gives 0.
Color32 ToColor32(Color c);
Color FromColor32(Color32 c);

// "#RGB", "#RRGGBB" or "#RRGGBBAA" (the '#' is required); nullopt when malformed.
std::optional<Color> ParseHtmlColor(std::string_view text);
// "#RRGGBBAA".
std::string ToHtmlColor(Color c);

// Scene data writes a colour as [r, g, b], [r, g, b, a], {"r": .., "g": .., "b": .., "a": ..}
// or "#RRGGBB" / "#RRGGBBAA".
template <>
struct FieldCodec<Color> {
    static bool Read(const Json& j, Color& out, ReadContext& ctx);
};

}  // namespace engine
