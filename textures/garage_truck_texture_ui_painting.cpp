// The garage editor's image operations and the painting of the truck's renderer slots.

#include <cmath>
#include <exception>
#include <stdexcept>

#include "platform/core/error_text.h"
#include "platform/core/files.h"
#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/render/shader.h"
#include "platform/render/texture_copy.h"
#include "platform/scene/game_object.h"
#include "textures/garage_truck_texture_ui.h"
#include "textures/picture_file.h"
#include "textures/truck_custom_texture_store.h"

namespace game {

namespace {

engine::Texture2D* ReadableCopyOf(engine::Texture2D* source, int width, int height,
                                  bool sourceGoes = false) {
    std::string error;
    engine::Texture2D* copy =
        engine::TextureCopy::ToReadable(source, width, height, {.sourceGoes = sourceGoes}, &error);
    if (!copy)
        throw std::runtime_error(error);
    copy->SetWrapMode(engine::TextureWrapMode::Repeat);
    copy->SetFilterMode(engine::FilterMode::Bilinear);
    return copy;
}

}  // namespace

// Scales both sides by the same factor so that the longer one becomes maxSide. A picture already
// within the limit is never enlarged, and a limit of zero or less turns scaling off.
std::pair<int, int> GarageTruckTextureUI::ResizedSize(int w, int h, int maxSide) {
    const int longest = std::max(w, h);
    if (maxSide <= 0 || longest <= maxSide)
        return {w, h};
    const float s = static_cast<float>(maxSide) / static_cast<float>(longest);
    auto side = [s](int v) {
        // The product is taken in float and then rounded, with halves going to the even number in
        // the default rounding mode: 10 x 5 at 5 gives 2.5 and so 2, while 10 x 3 gives 1.5 and
        // also 2. The floor of 1 matters for thin pictures: 5000 x 1 at 2048 gives 0.41, which
        // rounds to 0.
        const float product = s * static_cast<float>(v);
        return std::max(1, static_cast<int>(std::nearbyint(static_cast<double>(product))));
    };
    return {side(w), side(h)};
}

engine::Texture2D* GarageTruckTextureUI::EnsureReadableCopy(engine::Texture2D* source,
                                                            bool sourceGoes) {
    if (!source)
        return nullptr;
    if (source->IsReadable())
        return source;
    return ReadableCopyOf(source, source->width(), source->height(), sourceGoes);
}

engine::Texture2D* GarageTruckTextureUI::ResizeIfNeeded(engine::Texture2D* source, int maxSide) {
    if (maxSide <= 0 || !source)
        return source;
    const auto [w, h] = ResizedSize(source->width(), source->height(), maxSide);
    if (w == source->width() && h == source->height())
        return source;
    return ReadableCopyOf(source, w, h);
}

engine::Texture2D* GarageTruckTextureUI::TryLoadTextureFromFile(const std::string& path) {
    if (path.empty() || !engine::IsExistingFile(path))
        return nullptr;
    try {
        // An unchanged file whose pixels a flow holds is not decoded again.
        const PictureFile::Loaded loaded = PictureFile::Load(path, 0);
        if (!loaded.image) {
            // A file that can't be read is an error; one that does not decode gives none.
            if (loaded.refused)
                throw std::runtime_error(path + ": " + loaded.error);
            return nullptr;
        }
        if (_savedPictureHolds > 0)
            _heldSavedPicture = loaded.image;
        engine::Texture2D* texture = PictureFile::MakeTexture(*loaded.image, "", false, false);
        texture->SetWrapMode(engine::TextureWrapMode::Repeat);
        texture->SetFilterMode(engine::FilterMode::Bilinear);
        return texture;
    } catch (const std::exception& e) {
        engine::Log::Error(
            engine::Format("[GarageTexture] Gagal load: {0}", engine::FullErrorText(e)));
        return nullptr;
    }
}

engine::Texture2D* GarageTruckTextureUI::TryLoadSavedTexture(const std::string& truckId) {
    if (truckId.empty())
        return nullptr;
    return TryLoadTextureFromFile(TruckCustomTextureStore::GetSavedPath(truckId));
}

std::string GarageTruckTextureUI::PickTextureProperty(const engine::Material* material,
                                                      const std::string& overrideName) {
    return TruckTextureTargetsByMaterial::PickTextureProperty(material, overrideName);
}

void GarageTruckTextureUI::ApplyTextureToTargets(engine::GameObject* truck,
                                                 engine::Texture* texture) {
    if (!truck || !texture)
        return;
    const TruckTextureTargetsByMaterial* list = TruckTextureTargetsByMaterial::FirstOn(truck);
    if (list && !list->targets.empty()) {
        ApplyByMaterialTargets(truck, texture, list->targets);
        return;
    }
    for (engine::Renderer* renderer : truck->GetComponentsInChildren<engine::Renderer>(true)) {
        const auto shared = renderer->SharedMaterials();
        for (size_t i = 0; i < shared.size(); ++i) {
            const std::string property = PickTextureProperty(shared[i].get(), "");
            if (!property.empty())
                ApplyToRenderer(renderer, static_cast<int>(i), texture, property);
        }
    }
}

void GarageTruckTextureUI::ApplyByMaterialTargets(
    engine::GameObject* truck, engine::Texture* texture,
    const std::vector<std::optional<MaterialTarget>>& targets) {
    const auto map = TruckTextureTargetsByMaterial::BuildMaterialPropertyMap(targets);
    if (map.empty())
        return;
    for (engine::Renderer* renderer : truck->GetComponentsInChildren<engine::Renderer>(true)) {
        const auto shared = renderer->SharedMaterials();
        for (size_t i = 0; i < shared.size(); ++i)
            if (const std::string* property =
                    TruckTextureTargetsByMaterial::Find(map, shared[i].get()))
                ApplyToRenderer(renderer, static_cast<int>(i), texture, *property);
    }
}

// There is one cached block for each pair of renderer and slot, found by a linear search.
GarageTruckTextureUI::CachedBlock& GarageTruckTextureUI::BlockFor(engine::Renderer* renderer,
                                                                  int slot) {
    for (CachedBlock& cached : _mpbCache)
        if (cached.renderer.get() == renderer && cached.slot == slot)
            return cached;
    CachedBlock made{engine::Ref<engine::Renderer>(renderer), slot, {}};
    // Starting from the block already on the slot keeps values set by others, since the whole
    // block is handed back on each paint. It is read just once: later outside changes are not
    // picked up until the cache is cleared.
    renderer->GetPropertyBlock(made.block, slot);
    _mpbCache.push_back(std::move(made));
    return _mpbCache.back();
}

void GarageTruckTextureUI::SetInMaterials(engine::Renderer* renderer, int slot, int propertyId,
                                          engine::Texture* texture) {
    std::vector<engine::Ref<engine::Material>> list = renderer->materials();
    if (slot < static_cast<int>(list.size())) {
        engine::Material* copy = list[static_cast<size_t>(slot)].get();
        if (copy && copy->HasProperty(propertyId))
            copy->SetTexture(propertyId, texture);
    }
    renderer->SetMaterials(std::move(list));
}

void GarageTruckTextureUI::ApplyToRenderer(engine::Renderer* renderer, int slot,
                                           engine::Texture* texture, const std::string& property) {
    if (!renderer || !texture || property.empty())
        return;
    const int id = engine::Shader::PropertyToID(property);
    if (useMaterialPropertyBlock) {
        CachedBlock& cached = BlockFor(renderer, slot);
        cached.block.SetTexture(id, texture);
        renderer->SetPropertyBlock(cached.block, slot);
    } else {
        SetInMaterials(renderer, slot, id, texture);
    }
    const auto& shared = renderer->SharedMaterials();
    const engine::Material* material =
        slot < static_cast<int>(shared.size()) ? shared[static_cast<size_t>(slot)].get() : nullptr;
    if (!material)
        return;
    if (material->HasProperty("_BaseMap"))
        SetByBlockOrMaterial(renderer, slot, engine::Shader::PropertyToID("_BaseMap"), texture);
    if (material->HasProperty("_MainTex"))
        SetByBlockOrMaterial(renderer, slot, engine::Shader::PropertyToID("_MainTex"), texture);
}

void GarageTruckTextureUI::SetByBlockOrMaterial(engine::Renderer* renderer, int slot,
                                                int propertyId, engine::Texture* texture) {
    if (!useMaterialPropertyBlock) {
        SetInMaterials(renderer, slot, propertyId, texture);
        return;
    }
    CachedBlock& cached = BlockFor(renderer, slot);
    cached.block.SetTexture(propertyId, texture);
    renderer->SetPropertyBlock(cached.block, slot);
}

void GarageTruckTextureUI::ClearAllPropertyBlocks(engine::GameObject* truck) {
    if (!truck)
        return;
    for (engine::Renderer* renderer : truck->GetComponentsInChildren<engine::Renderer>(true)) {
        const size_t slots = renderer->SharedMaterials().size();
        for (size_t i = 0; i < slots; ++i)
            renderer->ClearPropertyBlock(static_cast<int>(i));
    }
    _mpbCache.clear();
}

// The counterpart of ClearAllPropertyBlocks for material mode: once the instances are dropped, the
// renderers draw with the shared assets again.
void GarageTruckTextureUI::ResetInstancedMaterialsToShared(engine::GameObject* truck) {
    if (!truck)
        return;
    for (engine::Renderer* renderer : truck->GetComponentsInChildren<engine::Renderer>(true))
        renderer->DropInstancedMaterials();
}

}  // namespace game
