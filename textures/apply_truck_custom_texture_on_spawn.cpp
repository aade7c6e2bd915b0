#include "textures/apply_truck_custom_texture_on_spawn.h"

#include <filesystem>

#include "platform/core/files.h"
#include "platform/core/log.h"
#include "platform/data/type_registry.h"
#include "platform/render/shader.h"
#include "platform/scene/game_object.h"
#include "textures/picture_file.h"
#include "textures/truck_custom_texture_store.h"
#include "textures/truck_id_tag.h"

namespace game {

void ApplyTruckCustomTextureOnSpawn::Fields(engine::TypeBuilder<ApplyTruckCustomTextureOnSpawn>&) {}
ENGINE_REGISTER_COMPONENT(ApplyTruckCustomTextureOnSpawn);

void ApplyTruckCustomTextureOnSpawn::Start() {
    const TruckIdTag* tag = TruckIdTag::FirstOn(gameObject());
    if (!tag || tag->id.empty())
        return;
    const std::string path = TruckCustomTextureStore::GetSavedPath(tag->id);
    if (path.empty() || !engine::IsExistingFile(path))
        return;
    const TruckTextureTargetsByMaterial* list =
        TruckTextureTargetsByMaterial::FirstOn(gameObject());
    if (!list || list->targets.empty()) {
        engine::Log::Warning(
            "[ApplyTruckCustomTextureOnSpawn] Tidak ada TruckTextureTargetsByMaterial di prefab "
            "gameplay ini. Lewati apply agar material lain tidak ikut terganti.");
        return;
    }
    // The file is read and decoded on a worker; the truck is painted in the frame it is done. A
    // saved livery is at most 2048 a side; a bigger picture named in its place comes reduced.
    PictureFile::AsyncLoad load = PictureFile::LoadAsync(path, PictureFile::kMaxStoredSide);
    if (load.operation())
        StartRoutine(ApplyWhenLoaded(path, std::move(load)));
    else
        Apply(path, load.Result());
}

engine::Routine ApplyTruckCustomTextureOnSpawn::ApplyWhenLoaded(std::string path,
                                                                PictureFile::AsyncLoad load) {
    co_await engine::WaitFor(load.operation());
    Apply(path, load.Result());
}

void ApplyTruckCustomTextureOnSpawn::Apply(const std::string& path,
                                           const PictureFile::Loaded& loaded) {
    const TruckTextureTargetsByMaterial* list =
        TruckTextureTargetsByMaterial::FirstOn(gameObject());
    if (!list)
        return;
    engine::Texture2D* texture = LoadNonReadable(path, loaded);
    if (!texture)
        return;
    const auto map = TruckTextureTargetsByMaterial::BuildMaterialPropertyMap(list->targets);
    if (map.empty()) {
        engine::Log::Warning(
            "[ApplyTruckCustomTextureOnSpawn] Targets ada, tapi tidak ada property yang cocok di "
            "material (cek _BaseMap/_MainTex atau override).");
        engine::Destroy(texture);
        return;
    }
    ApplyByMaterialMap(gameObject(), texture, map);
    _applied = engine::Ref<engine::Texture2D>(texture);
}

void ApplyTruckCustomTextureOnSpawn::OnDestroy() {
    if (_applied) {
        engine::Destroy(_applied.get());
        _applied.Reset();
    }
}

engine::Texture2D* ApplyTruckCustomTextureOnSpawn::LoadNonReadable(
    const std::string& path, const PictureFile::Loaded& loaded) {
    if (!loaded.image) {
        if (loaded.refused && loaded.fresh)
            engine::Log::Warning("[ApplyTruckCustomTextureOnSpawn] Livery tidak dimuat: " + path +
                                 ": " + loaded.error);
        return nullptr;
    }
    engine::Texture2D* texture = PictureFile::MakeTexture(
        *loaded.image, std::filesystem::path(path).stem().string(), false, true);
    texture->SetWrapMode(engine::TextureWrapMode::Repeat);
    texture->SetFilterMode(engine::FilterMode::Bilinear);
    return texture;
}

void ApplyTruckCustomTextureOnSpawn::ApplyByMaterialMap(
    engine::GameObject* root, engine::Texture2D* texture,
    const TruckTextureTargetsByMaterial::PropertyMap& map) {
    for (engine::Renderer* renderer : root->GetComponentsInChildren<engine::Renderer>(true)) {
        const auto shared = renderer->SharedMaterials();
        for (size_t i = 0; i < shared.size(); ++i) {
            const engine::Material* material = shared[i].get();
            const std::string* property = TruckTextureTargetsByMaterial::Find(map, material);
            if (!property)
                continue;
            const int slot = static_cast<int>(i);
            SetTextureMPB(renderer, slot, *property, texture);
            if (*property != "_BaseMap" && material->HasProperty("_BaseMap"))
                SetTextureMPB(renderer, slot, "_BaseMap", texture);
            if (*property != "_MainTex" && material->HasProperty("_MainTex"))
                SetTextureMPB(renderer, slot, "_MainTex", texture);
        }
    }
}

void ApplyTruckCustomTextureOnSpawn::SetTextureMPB(engine::Renderer* renderer, int slot,
                                                   const std::string& property,
                                                   engine::Texture* texture) {
    if (!renderer || property.empty() || !texture)
        return;
    engine::MaterialPropertyBlock block;
    // Starts from the slot's present block, so properties set by earlier calls for the same slot
    // are kept.
    renderer->GetPropertyBlock(block, slot);
    block.SetTexture(engine::Shader::PropertyToID(property), texture);
    renderer->SetPropertyBlock(block, slot);
}

}  // namespace game
