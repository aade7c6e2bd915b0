/*
 * Turns one layer-mask value into 32 bits: a number keeps its bit pattern, while an array is
 * looked up name by name in the current project and gathered into a new mask.
 */
#include "platform/data/layer_mask.h"

#include <cstdint>
#include <string>

#include "platform/data/field_codec.h"
#include "platform/scene/engine.h"

namespace engine {

void ReadLayerMask(const Json& value, int& mask, ReadContext& ctx) {
    if (value.is_number()) {
        long long v = 0;
        if (!FieldCodec<long long>::Read(value, v, ctx))
            return;
        // Signed and unsigned spellings both pass, so -1 and 4294967295 both end as -1; a number
        // outside this span leaves mask as it was.
        if (v < INT32_MIN || v > UINT32_MAX)
            ctx.Error("a layer mask is a 32-bit number, got " + value.dump());
        else
            mask = static_cast<int>(static_cast<uint32_t>(v));
        return;
    }
    if (!value.is_array()) {
        ctx.Error("expected a number or an array of layer names, " + DescribeJson(value));
        return;
    }
    Engine* engine = Engine::CurrentOrNull();
    uint32_t bits = 0;
    for (size_t i = 0; i < value.size(); ++i) {
        auto scope = ctx.EnterIndex(i);
        std::string name;
        if (!FieldCodec<std::string>::Read(value[i], name, ctx))
            continue;
        const int layer = engine ? engine->project().NameToLayer(name) : -1;
        if (layer < 0)
            ctx.Error("no layer is named '" + name + "'");
        else
            bits |= 1u << layer;
    }
    // Replaces the old mask even after bad entries: layers 0 and 3 give 9, an empty array gives 0.
    mask = static_cast<int>(bits);
}

}  // namespace engine
