/*
 * Turns a truck's list of material rows into a lookup from material to the texture property to
 * write. BuildMaterialPropertyMap runs each row through PickTextureProperty, and Find then
 * searches the result by material pointer. An instance cloned from a listed material is therefore
 * not found.
 */
#include "textures/truck_texture_targets_by_material.h"

#include "platform/data/type_registry.h"
#include "platform/scene/game_object.h"

namespace game {

void MaterialTarget::Fields(engine::TypeBuilder<MaterialTarget>& t) {
    t.Field("material", &MaterialTarget::material);
    t.Field("texturePropertyOverride", &MaterialTarget::texturePropertyOverride);
}
ENGINE_REGISTER_RECORD(MaterialTarget, "MaterialTarget");

void TruckTextureTargetsByMaterial::Fields(engine::TypeBuilder<TruckTextureTargetsByMaterial>& t) {
    t.Field("targets", &TruckTextureTargetsByMaterial::targets);
}
ENGINE_REGISTER_COMPONENT(TruckTextureTargetsByMaterial);

TruckTextureTargetsByMaterial* TruckTextureTargetsByMaterial::FirstOn(
    const engine::GameObject* root) {
    return root ? root->GetComponentInChildren<TruckTextureTargetsByMaterial>(true) : nullptr;
}

// An override is returned without checking that the material has it. Otherwise "_BaseMap" wins
// over "_MainTex", and an empty result means there is nothing to write.
std::string TruckTextureTargetsByMaterial::PickTextureProperty(const engine::Material* material,
                                                               std::string_view overrideName) {
    if (!material || !material->alive())
        return {};
    if (!overrideName.empty())
        return std::string(overrideName);
    if (material->HasProperty("_BaseMap"))
        return "_BaseMap";
    if (material->HasProperty("_MainTex"))
        return "_MainTex";
    return {};
}

// Rows without a material or a usable property are skipped. For a repeated material the later row
// wins but keeps the first position: A to "_BaseMap", B to "_MainTex", A to "_Decal" gives A
// "_Decal", then B "_MainTex".
TruckTextureTargetsByMaterial::PropertyMap TruckTextureTargetsByMaterial::BuildMaterialPropertyMap(
    const std::vector<std::optional<MaterialTarget>>& targets) {
    PropertyMap map;
    for (const std::optional<MaterialTarget>& row : targets) {
        if (!row || !row->material)
            continue;
        const engine::Material* material = row->material.get();
        std::string property = PickTextureProperty(material, row->texturePropertyOverride);
        if (property.empty())
            continue;
        bool replaced = false;
        for (auto& [key, value] : map) {
            if (key == material) {
                value = property;
                replaced = true;
            }
        }
        if (!replaced)
            map.emplace_back(material, std::move(property));
    }
    return map;
}

// The returned pointer refers into the map, so it is valid only while the map lives unchanged.
const std::string* TruckTextureTargetsByMaterial::Find(const PropertyMap& map,
                                                       const engine::Material* material) {
    if (!material)
        return nullptr;
    for (const auto& [key, value] : map)
        if (key == material)
            return &value;
    return nullptr;
}

}  // namespace game
