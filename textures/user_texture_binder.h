#pragma once

#include <memory>
#include <string>

#include "platform/core/ref.h"
#include "platform/data/registration.h"
#include "platform/render/image_codec.h"
#include "platform/render/material.h"
#include "platform/render/material_property_block.h"
#include "platform/render/renderer.h"
#include "platform/render/texture_2d.h"
#include "platform/scene/component.h"

namespace game {

// Puts the user picture saved under a save key into one texture slot of one material (a
// renderer's, or a material asset), reloading it from the file when enabled, before the first
// frame and whenever the application regains focus; without a picture, a fallback texture or
// the slot's own texture.
class UserTextureBinder : public engine::Component {
  public:
    std::string saveKey = "BannerMarkas";
    engine::Ref<engine::Renderer> targetRenderer;
    int targetMaterialIndex = 0;
    std::string targetMaterialNameContains;
    bool preferNameOverIndex = true;
    engine::Ref<engine::Material> directMaterial;
    std::string textureSlotName = "_BaseMap";
    bool usePropertyBlock = false;
    bool forceBaseColorAlphaOne = true;
    bool setWrapRepeat = true;
    int maxSize = 1024;
    engine::Ref<engine::Texture2D> defaultTextureFallback;
    bool applyFallbackOnStart = true;
    bool applyFallbackOnReset = true;

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void OnApplicationFocus(bool focused) override;
    void OnDestroy() override;

    // The slot's own texture (or the fallback) until the next refresh.
    void ResetToDefault();

    // For tests.
    engine::Texture2D* currentTexture() const { return _currentTexture.get(); }
    int resolvedMaterialIndex() const { return _resolvedMatIndex; }
    const std::string& resolvedSlotName() const { return _resolvedSlotName; }

    static void Fields(engine::TypeBuilder<UserTextureBinder>& t);

  private:
    void TryApplyFromDiskOrFallback();
    bool TryLoadTexture2D(const std::string& path, engine::Texture2D** out);
    void ApplyTexture(engine::Texture2D* texture, bool destroyPrevious, bool owned);
    void ApplyAnyTexture(engine::Texture* texture);
    void ReleaseCurrent();

    int _slotId = -1;
    std::string _resolvedSlotName;
    int _resolvedMatIndex = -1;
    engine::MaterialPropertyBlock _mpb;
    engine::Ref<engine::Texture> _originalDefaultTexture;
    engine::Ref<engine::Texture2D> _currentTexture;
    bool _currentOwned = false;
    bool _inert = false;
    // The pixels of the picture shown, shared with the other binders that show it.
    std::shared_ptr<const engine::ImageCodec::Image> _picture;
};

}  // namespace game
