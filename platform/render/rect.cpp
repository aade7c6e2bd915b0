/*
 * Reads a Rect from scene JSON, either as four numbers in order or as an object with four named
 * numbers. Both forms fill the same array, and the output is written only once all four values are
 * accepted; otherwise it stays as it was and the context gets the error.
 */
#include "platform/render/rect.h"

#include "platform/data/type_registry.h"

#include <cmath>

namespace engine {

bool FieldCodec<Rect>::Read(const Json& j, Rect& out, ReadContext& ctx) {
    static constexpr const char* kKeys[] = {"x", "y", "width", "height"};
    float v[4] = {0, 0, 0, 0};
    bool shape = false;
    if (j.is_array() && j.size() == 4) {
        shape = true;
        for (size_t i = 0; i < 4 && shape; ++i) {
            shape = j[i].is_number();
            if (shape)
                v[i] = j[i].get<float>();
        }
    } else if (j.is_object() && j.size() == 4) {
        // With exactly four members and all four keys found, there is no room for an unknown key.
        shape = true;
        for (size_t i = 0; i < 4 && shape; ++i) {
            auto it = j.find(kKeys[i]);
            shape = it != j.end() && it->is_number();
            if (shape)
                v[i] = it->get<float>();
        }
    }
    // Tested after the narrowing to float, so that a value which is not finite as a float is
    // refused.
    for (float f : v)
        shape = shape && std::isfinite(f);
    if (!shape) {
        ctx.Error("expected a rectangle [x, y, width, height], " + DescribeJson(j));
        return false;
    }
    out = Rect{v[0], v[1], v[2], v[3]};
    return true;
}

}  // namespace engine
