#include "textures/user_texture_routines.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/format.h"
#include "platform/core/log.h"
#include "platform/render/shader.h"
#include "platform/render/texture_copy.h"

namespace game::UserTextureRoutines {

namespace {

// Folds only A to Z, so the result doesn't depend on the locale and the bytes of multi-byte UTF-8
// characters pass through unchanged.
std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c);
    });
    return s;
}

std::string WithoutInstanceSuffix(std::string name) {
    static const std::string suffix = " (Instance)";
    // The search goes on from the cut, so a repeated suffix goes too: "Wall (Instance) (Instance)"
    // becomes "Wall (Instance)", then "Wall".
    for (size_t at = name.find(suffix); at != std::string::npos; at = name.find(suffix, at))
        name.erase(at, suffix.size());
    return name;
}

}  // namespace

std::string ResolveTextureSlotName(const engine::Material* material, const std::string& preferred) {
    if (material) {
        // The order decides when a material has several of these. An empty preferred name is
        // skipped here, but comes back from the last return when nothing matches, so the result
        // can be empty or a name the material lacks.
        for (const std::string& candidate : {preferred, std::string("_BaseMap"),
                                             std::string("_MainTex"), std::string("_BaseColorMap")})
            if (!candidate.empty() && material->HasProperty(candidate))
                return candidate;
    }
    return preferred;
}

int ResolveMaterialIndex(const engine::Renderer* renderer, int byIndex,
                         const std::string& nameContains, bool preferName) {
    if (!renderer)
        return -1;
    const auto& list = renderer->SharedMaterials();
    const int count = static_cast<int>(list.size());
    if (count == 0)
        return -1;
    int found = -1;
    if (!nameContains.empty()) {
        const std::string wanted = Lower(nameContains);
        for (int i = 0; i < count; ++i) {
            const engine::Material* m = list[static_cast<size_t>(i)].get();
            if (!m)
                continue;
            if (Lower(WithoutInstanceSuffix(m->name())).find(wanted) != std::string::npos) {
                found = i;
                break;
            }
        }
    }
    if (found >= 0 && preferName)
        return found;
    if (byIndex >= 0 && byIndex < count)
        return byIndex;
    return found >= 0 ? found : 0;
}

bool ResolveSlotTarget(const engine::Material* direct, const engine::Renderer* renderer,
                       int byIndex, const std::string& nameContains, bool preferName,
                       const std::string& preferredSlot, const SlotTargetErrors& errors,
                       SlotTarget* out) {
    if (!direct && !renderer) {
        engine::Log::Error(errors.noTarget);
        return false;
    }
    const engine::Material* material = direct;
    if (!material) {
        const auto& shared = renderer->SharedMaterials();
        const int count = static_cast<int>(shared.size());
        out->materialIndex = ResolveMaterialIndex(renderer, byIndex, nameContains, preferName);
        if (out->materialIndex < 0 || out->materialIndex >= count) {
            engine::Log::Error(engine::Format(errors.indexOutOfRange, count));
            return false;
        }
        material = shared[static_cast<size_t>(out->materialIndex)].get();
        if (!material) {
            engine::Log::Error(errors.noMaterial);
            return false;
        }
    }
    out->slotName = ResolveTextureSlotName(material, preferredSlot);
    out->slotId = engine::Shader::PropertyToID(out->slotName);
    out->original = material->HasProperty(out->slotId) ? material->GetTexture(out->slotId)
                                                       : engine::Ref<engine::Texture>();
    return true;
}

engine::Material* WriteSlotTexture(engine::Material* direct, engine::Renderer* renderer,
                                   bool usePropertyBlock, int materialIndex, int slotId,
                                   const std::string& slotName,
                                   engine::MaterialPropertyBlock& block, engine::Texture* texture,
                                   const SlotWriteWarnings& warnings) {
    if (direct) {
        if (!direct->HasProperty(slotId)) {
            engine::Log::Warning(warnings.directWithoutSlot + slotName + "'.");
            return nullptr;
        }
        direct->SetTexture(slotId, texture);
        return direct;
    }
    if (!renderer)
        return nullptr;
    if (usePropertyBlock) {
        renderer->GetPropertyBlock(block, materialIndex);
        block.SetTexture(slotId, texture);
        renderer->SetPropertyBlock(block, materialIndex);
        return nullptr;
    }
    std::vector<engine::Ref<engine::Material>> list = renderer->materials();
    engine::Material* copy = materialIndex >= 0 && materialIndex < static_cast<int>(list.size())
                                 ? list[static_cast<size_t>(materialIndex)].get()
                                 : nullptr;
    if (!copy) {
        engine::Log::Warning(warnings.copyMissing);
        return nullptr;
    }
    if (!copy->HasProperty(slotId)) {
        engine::Log::Warning(warnings.copyWithoutSlot + slotName + "'.");
        return nullptr;
    }
    copy->SetTexture(slotId, texture);
    renderer->SetMaterials(std::move(list));
    return copy;
}

engine::Texture2D* MakeReadableCopy(engine::Texture* source, int limitMaxEdge) {
    if (!source)
        throw std::runtime_error("no texture to copy");
    const engine::PictureSize size =
        engine::ImageResize::FitLongestSide(source->width(), source->height(), limitMaxEdge);
    std::string error;
    engine::Texture2D* copy = engine::TextureCopy::ToReadable(
        source, size.width, size.height, {.mipChain = true, .regenerateMipmaps = true}, &error);
    if (!copy)
        throw std::runtime_error(error);
    return copy;
}

void PrepareSampling(engine::Texture* texture, bool wrapRepeat) {
    if (!texture)
        return;
    texture->SetFilterMode(engine::FilterMode::Bilinear);
    texture->SetWrapMode(wrapRepeat ? engine::TextureWrapMode::Repeat
                                    : engine::TextureWrapMode::Clamp);
}

void ForceAlphaOne(engine::Material* material) {
    if (!material)
        return;
    // A material with both properties has only "_BaseColor" looked at; one with neither is left
    // alone.
    const char* property = material->HasProperty("_BaseColor") ? "_BaseColor"
                           : material->HasProperty("_Color")   ? "_Color"
                                                               : nullptr;
    if (!property)
        return;
    engine::Color c = material->GetColor(property);
    // An alpha such as 0.9995 counts as opaque already and causes no write.
    if (c.a < 0.999f)
        material->SetColor(property, engine::Color(c.r, c.g, c.b, 1.0f));
}

engine::Sprite* MakePreviewSprite(engine::Texture* texture) {
    if (!texture)
        return nullptr;
    // The rectangle is in texture pixels, so a 40 x 20 texture gives 0, 0, 40, 20.
    return engine::Sprite::Create(engine::Ref<engine::Object>(texture),
                                  engine::UiRect{0, 0, static_cast<float>(texture->width()),
                                                 static_cast<float>(texture->height())},
                                  {0.5f, 0.5f});
}

}  // namespace game::UserTextureRoutines
