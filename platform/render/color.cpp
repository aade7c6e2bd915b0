/*
 * Converts colours between float channels, bytes, HTML text and scene data. ParseHtmlColor also
 * serves as the string branch of the scene data reader, while ToHtmlColor goes through ToColor32,
 * so text output has the same clamping and rounding as bytes. The reader gathers its values apart
 * and assigns the result only when all of them are good.
 */
#include "platform/render/color.h"

#include "platform/data/type_registry.h"

#include <cmath>
#include <cstdio>

namespace engine {

namespace {

uint8_t ToByte(float v) {
    // Written as a negation so that NaN, for which v > 0 is false, ends up here. With 1 and above
    // also taken out first, lround sees only values that fit a byte: 0.5 gives 127.5, which rounds
    // to 128.
    if (!(v > 0))
        return 0;
    if (v >= 1)
        return 255;
    return static_cast<uint8_t>(std::lround(v * 255.0f));
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

}  // namespace

Color Color::Lerp(Color from, Color to, float t) {
    t = math::Clamp01(t);
    return {from.r + (to.r - from.r) * t, from.g + (to.g - from.g) * t,
            from.b + (to.b - from.b) * t, from.a + (to.a - from.a) * t};
}

Color32 ToColor32(Color c) {
    return {ToByte(c.r), ToByte(c.g), ToByte(c.b), ToByte(c.a)};
}

Color FromColor32(Color32 c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}

std::optional<Color> ParseHtmlColor(std::string_view text) {
    if (text.size() < 2 || text[0] != '#')
        return std::nullopt;
    text.remove_prefix(1);
    // Every digit is checked before the lambdas below run, so they never compute with -1.
    for (char c : text)
        if (HexDigit(c) < 0)
            return std::nullopt;
    auto pair = [&](size_t i) { return (HexDigit(text[i]) * 16 + HexDigit(text[i + 1])) / 255.0f; };
    // One digit stands for itself twice: 8 becomes 0x88, and 8 * 17 is 136.
    auto single = [&](size_t i) { return HexDigit(text[i]) * 17 / 255.0f; };
    switch (text.size()) {
        case 3:
            return Color(single(0), single(1), single(2), 1);
        case 6:
            return Color(pair(0), pair(2), pair(4), 1);
        case 8:
            return Color(pair(0), pair(2), pair(4), pair(6));
        default:
            return std::nullopt;
    }
}

std::string ToHtmlColor(Color c) {
    const Color32 b = ToColor32(c);
    char text[10];
    std::snprintf(text, sizeof text, "#%02X%02X%02X%02X", b.r, b.g, b.b, b.a);
    return text;
}

bool FieldCodec<Color>::Read(const Json& j, Color& out, ReadContext& ctx) {
    if (j.is_string()) {
        if (auto c = ParseHtmlColor(j.get<std::string>())) {
            out = *c;
            return true;
        }
        ctx.Error("expected a colour \"#RRGGBB\" or \"#RRGGBBAA\", " + DescribeJson(j));
        return false;
    }
    // Alpha starts at 1 for the forms that leave it out.
    float v[4] = {0, 0, 0, 1};
    bool shape = false;
    if (j.is_array() && (j.size() == 3 || j.size() == 4)) {
        shape = true;
        for (const auto& e : j)
            shape = shape && e.is_number();
        if (shape)
            for (size_t i = 0; i < j.size(); ++i)
                v[i] = j[i].get<float>();
    } else if (j.is_object()) {
        static constexpr const char* kKeys[] = {"r", "g", "b", "a"};
        shape = true;
        size_t known = 0;
        for (size_t i = 0; i < 4; ++i) {
            auto it = j.find(kKeys[i]);
            if (it == j.end()) {
                // Only alpha, the last key, may be missing.
                shape = shape && i == 3;
                continue;
            }
            ++known;
            shape = shape && it->is_number();
            if (shape)
                v[i] = it->get<float>();
        }
        // An unknown key makes the object larger than the count of known ones and is refused.
        shape = shape && known == j.size();
    }
    if (!shape) {
        ctx.Error("expected a colour [r, g, b], [r, g, b, a] or \"#RRGGBB\", " + DescribeJson(j));
        return false;
    }
    for (float f : v) {
        if (!std::isfinite(f)) {
            ctx.Error("a colour channel is not a finite number");
            return false;
        }
    }
    out = Color(v[0], v[1], v[2], v[3]);
    return true;
}

}  // namespace engine
