#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/render/material.h"
#include "platform/scene/component.h"

namespace engine {
class GameObject;
}

namespace game {

// One row of a livery target list: the renderer slots whose shared material is this very asset.
struct MaterialTarget {
    engine::Ref<engine::Material> material;
    // Empty: "_BaseMap", else "_MainTex", when the material's shader has it.
    std::string texturePropertyOverride;

    static void Fields(engine::TypeBuilder<MaterialTarget>& t);
};

// The materials of a truck model whose slots receive the livery.
class TruckTextureTargetsByMaterial : public engine::Component {
  public:
    // A null row in the data is a missing row, skipped by every reader.
    std::vector<std::optional<MaterialTarget>> targets;

    // Material asset (by identity) to the texture property its slots receive, in row order.
    using PropertyMap = std::vector<std::pair<const engine::Material*, std::string>>;

    // The first list on the object or its descendants, inactive ones included.
    static TruckTextureTargetsByMaterial* FirstOn(const engine::GameObject* root);
    // The override when non-empty, else "_BaseMap", else "_MainTex" when the shader has it;
    // empty for none and for a missing material.
    static std::string PickTextureProperty(const engine::Material* material,
                                           std::string_view overrideName);
    // Rows without a material or a property are skipped; a later row wins for its material.
    static PropertyMap BuildMaterialPropertyMap(
        const std::vector<std::optional<MaterialTarget>>& targets);
    // The map's property for a material; none when it is not a key.
    static const std::string* Find(const PropertyMap& map, const engine::Material* material);

    static void Fields(engine::TypeBuilder<TruckTextureTargetsByMaterial>& t);
};

}  // namespace game
