/*
 * Reads a rectangle from JSON in one of two shapes. The shape is checked in full first, then each
 * number goes through the float codec under its own index or name, and the result is stored last.
 */
#include "platform/ui/ui_rect.h"

#include "platform/data/type_registry.h"

namespace engine {

bool FieldCodec<UiRect>::Read(const Json& j, UiRect& out, ReadContext& ctx) {
    static constexpr const char* kNames[] = {"x", "y", "width", "height"};
    // Works on a copy, so a failed read leaves out as it was.
    float v[4] = {out.x, out.y, out.width, out.height};
    bool shape = false;
    if (j.is_array() && j.size() == 4) {
        shape = true;
        for (size_t i = 0; i < 4 && shape; ++i)
            shape = j[i].is_number();
        if (shape)
            for (size_t i = 0; i < 4; ++i) {
                auto scope = ctx.EnterIndex(i);
                if (!FieldCodec<float>::Read(j[i], v[i], ctx))
                    return false;
            }
    } else if (j.is_object() && j.size() == 4) {
        // Exactly four members with all four names present leaves no room for an unknown key.
        shape = true;
        for (const char* name : kNames) {
            auto it = j.find(name);
            shape = shape && it != j.end() && it->is_number();
        }
        if (shape)
            for (size_t i = 0; i < 4; ++i) {
                auto scope = ctx.Enter(kNames[i]);
                if (!FieldCodec<float>::Read(j[kNames[i]], v[i], ctx))
                    return false;
            }
    }
    if (!shape) {
        ctx.Error(
            "expected a rectangle [x, y, width, height] or an object {\"x\", \"y\", "
            "\"width\", \"height\"}, " +
            DescribeJson(j));
        return false;
    }
    out = {v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace engine
